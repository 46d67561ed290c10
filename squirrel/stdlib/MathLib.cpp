// The math library's bindings. rand() and srand() are the engine's 15-bit
// generator (RAND_MAX 32767), which scripts written for the original platform
// assume when they write `rand() % n` or `rand() / RAND_MAX.tofloat()`.
#include <cmath>
#include <cstdlib>

#include "core/Random.h"
#include "squirrel/stdlib/LibSupport.h"
#include "squirrel/stdlib/include/sqstdmath.h"

using namespace sqstd;

namespace {

// The ".n" check admits integers as well as floats; sq_getfloat converts an integer. f stays 0 if
// the read fails.
SQFloat floatArg(HSQUIRRELVM v, SQInteger idx) {
  SQFloat f = 0;
  sq_getfloat(v, idx, &f);
  return f;
}

// Argument 1 is `this`, so the number is at 2; the native function returns one value, the float it
// pushes.
template <SQFloat (*F)(SQFloat)>
SQInteger unary(HSQUIRRELVM v) {
  sq_pushfloat(v, F(floatArg(v, 2)));
  return 1;
}

// Each wrapper gives the template one function address; the overloaded std functions have no
// single address to take.
SQFloat sqrtF(SQFloat x) { return std::sqrt(x); }
SQFloat sinF(SQFloat x) { return std::sin(x); }
SQFloat cosF(SQFloat x) { return std::cos(x); }
SQFloat tanF(SQFloat x) { return std::tan(x); }
SQFloat asinF(SQFloat x) { return std::asin(x); }
SQFloat acosF(SQFloat x) { return std::acos(x); }
SQFloat atanF(SQFloat x) { return std::atan(x); }
SQFloat logF(SQFloat x) { return std::log(x); }
SQFloat log10F(SQFloat x) { return std::log10(x); }
SQFloat expF(SQFloat x) { return std::exp(x); }
SQFloat fabsF(SQFloat x) { return std::fabs(x); }
SQFloat floorF(SQFloat x) { return std::floor(x); }
SQFloat ceilF(SQFloat x) { return std::ceil(x); }

SQInteger atan2(HSQUIRRELVM v) {
  sq_pushfloat(v, std::atan2(floatArg(v, 2), floatArg(v, 3)));
  return 1;
}

SQInteger pow(HSQUIRRELVM v) {
  sq_pushfloat(v, std::pow(floatArg(v, 2), floatArg(v, 3)));
  return 1;
}

// Example: -5 becomes 0u - 4294967291 in 32 bits, which wraps to 5.
SQInteger abs(HSQUIRRELVM v) {
  SQInteger n = 0;
  sq_getinteger(v, 2, &n);
  // abs(INT_MIN) is undefined in C++; the 32-bit machine gives INT_MIN back.
  sq_pushinteger(v, n < 0 ? static_cast<SQInteger>(0u - static_cast<SQUnsignedInteger>(n)) : n);
  return 1;
}

// A negative seed wraps in the cast: -1 seeds with 4294967295. The function returns no value.
SQInteger seedGenerator(HSQUIRRELVM v) {
  SQInteger seed = 0;
  sq_getinteger(v, 2, &seed);
  Thornwick::seedRandom(static_cast<uint32_t>(seed));
  return 0;
}

SQInteger nextNumber(HSQUIRRELVM v) {
  sq_pushinteger(v, Thornwick::nextRandom());
  return 1;
}

// The counts include `this`, matched by the leading '.' of each mask. The null entry ends the list
// for registerFunctions.
const SQRegFunction kMathGlobals[] = {
    {"sqrt", unary<sqrtF>, 2, ".n"},
    {"sin", unary<sinF>, 2, ".n"},
    {"cos", unary<cosF>, 2, ".n"},
    {"tan", unary<tanF>, 2, ".n"},
    {"asin", unary<asinF>, 2, ".n"},
    {"acos", unary<acosF>, 2, ".n"},
    {"atan", unary<atanF>, 2, ".n"},
    {"atan2", atan2, 3, ".nn"},
    {"log", unary<logF>, 2, ".n"},
    {"log10", unary<log10F>, 2, ".n"},
    {"exp", unary<expF>, 2, ".n"},
    {"pow", pow, 3, ".nn"},
    {"fabs", unary<fabsF>, 2, ".n"},
    {"abs", abs, 2, ".n"},
    {"floor", unary<floorF>, 2, ".n"},
    {"ceil", unary<ceilF>, 2, ".n"},
    {"srand", seedGenerator, 2, ".n"},
    {"rand", nextNumber, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Everything goes into the table on top of the stack. RAND_MAX is the generator's own limit, so
// scripts that divide by it stay in step with rand().
extern "C" SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
  registerFunctions(v, kMathGlobals);
  sq_pushstring(v, "RAND_MAX", -1);
  sq_pushinteger(v, Thornwick::kRandMax);
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "PI", -1);
  sq_pushfloat(v, static_cast<SQFloat>(3.14159265358979323846));
  sq_newslot(v, -3, SQFalse);
  return SQ_OK;
}
