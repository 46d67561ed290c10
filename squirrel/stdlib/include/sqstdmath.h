/* The math library: the C functions, rand/srand on the engine's generator
 * (RAND_MAX 32767), PI and RAND_MAX. */
#ifndef SQSTDMATH_H
#define SQSTDMATH_H

#include "squirrel/include/squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

SQUIRREL_API SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
