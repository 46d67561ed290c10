/* The standard error handlers: compile errors and uncaught run-time errors
 * printed through the VM's print function, with the call stack and locals. */
#ifndef SQSTDAUX_H
#define SQSTDAUX_H

#include "squirrel/include/squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

SQUIRREL_API void sqstd_seterrorhandlers(HSQUIRRELVM v);
SQUIRREL_API void sqstd_printcallstack(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
