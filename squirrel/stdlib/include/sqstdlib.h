/* Every standard library of the language in one include: blob, io, system,
 * math, string, the error handlers and the import add-on. */
#ifndef SQSTDLIB_H
#define SQSTDLIB_H

#include "squirrel/stdlib/include/sqstdaux.h"
#include "squirrel/stdlib/include/sqstdblob.h"
#include "squirrel/stdlib/include/sqstdimport.h"
#include "squirrel/stdlib/include/sqstdio.h"
#include "squirrel/stdlib/include/sqstdmath.h"
#include "squirrel/stdlib/include/sqstdstring.h"
#include "squirrel/stdlib/include/sqstdsystem.h"

#endif
