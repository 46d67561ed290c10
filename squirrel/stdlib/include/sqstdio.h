/* The io library: the `file` class, stdin/stdout/stderr, dofile, loadfile
 * and writeclosuretofile; and the loaders the host uses for script files. */
#ifndef SQSTDIO_H
#define SQSTDIO_H

#include "squirrel/include/squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQ_SEEK_CUR 0
#define SQ_SEEK_END 1
#define SQ_SEEK_SET 2

typedef void *SQFILE;

/* The C file functions, with every path passed through the engine's opener. */
SQUIRREL_API SQFILE sqstd_fopen(const SQChar *path, const SQChar *mode);
SQUIRREL_API SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
SQUIRREL_API SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
SQUIRREL_API SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin);
SQUIRREL_API SQInteger sqstd_ftell(SQFILE file);
SQUIRREL_API SQInteger sqstd_fflush(SQFILE file);
SQUIRREL_API SQInteger sqstd_fclose(SQFILE file);
SQUIRREL_API SQInteger sqstd_feof(SQFILE file);

/* Pushes a `file` object over `file`; with `own` it closes the file when released. */
SQUIRREL_API SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own);
SQUIRREL_API SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE *file);

/* Compiles a source file (an optional UTF-8 byte-order mark is skipped) or
 * reads a compiled one (tagged 0xFAFA) and pushes its closure. On failure
 * pushes nothing, leaves the reason as the last error and returns SQ_ERROR;
 * compile errors go to the compiler error handler when `printerror` is set. */
SQUIRREL_API SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar *filename, SQBool printerror);
/* Loads the file and calls it with the value on top of the stack as `this`,
 * which stays there; with `retval` the script's result is pushed above it. */
SQUIRREL_API SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar *filename, SQBool retval, SQBool printerror);
/* Writes the closure on top of the stack as a compiled script file. */
SQUIRREL_API SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar *filename);

SQUIRREL_API SQRESULT sqstd_register_iolib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
