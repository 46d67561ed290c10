/* The blob library: `blob` (a growable byte buffer with the stream methods),
 * castf2i, casti2f, swap2, swap4 and swapfloat. */
#ifndef SQSTDBLOB_H
#define SQSTDBLOB_H

#include "squirrel/include/squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pushes a new blob of `size` zero bytes and returns its bytes. */
SQUIRREL_API SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size);
SQUIRREL_API SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer *ptr);
/* The blob's size, or -1 when the value is not a blob. */
SQUIRREL_API SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx);

/* Installs the library into the table on top of the stack, which stays there. */
SQUIRREL_API SQRESULT sqstd_register_bloblib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
