/* The import add-on: the root-table function import(name). */
#ifndef SQSTDIMPORT_H
#define SQSTDIMPORT_H

#include "squirrel/include/squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Adds "import" to the root table. import(name) runs the script "name.nut"
 * (or `name` itself when it already ends in ".nut") with the root table as
 * `this`; when there is no such script it loads the native module "name.so"
 * (or `name` when it ends in ".so") and calls its sqmodule_load with the root
 * table on top of the stack (see sqmodule.h). Relative names are taken from
 * the working directory. */
SQUIRREL_API SQRESULT sqrat_register_importlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
