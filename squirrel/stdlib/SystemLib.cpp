// The system library's bindings. clock() counts wall-clock seconds since the
// process started, as the C library's clock() does on the platform the game
// was made for (on Linux it would count CPU time, which stands still while
// the game waits for a frame).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/os/Files.h"
#include "platform/process/Shell.h"
#include "squirrel/stdlib/LibSupport.h"
#include "squirrel/stdlib/include/sqstdsystem.h"

using namespace sqstd;

namespace {

// The start is taken on first use, and at the latest while this file's
// static objects are built: the engine opens its VM (and may run scripts
// that read the clock) while other files' static objects are built, in an
// order nobody controls.
std::chrono::steady_clock::time_point processStart() {
  static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  return start;
}
const std::chrono::steady_clock::time_point kStartTaken = processStart();

const SQChar* stringArg(HSQUIRRELVM v, SQInteger idx) {
  const SQChar* s = "";
  sq_getstring(v, idx, &s);
  return s;
}

SQInteger getenv(HSQUIRRELVM v) {
  const char* value = std::getenv(stringArg(v, 2));
  if (!value) return 0;
  sq_pushstring(v, value, -1);
  return 1;
}

SQInteger system(HSQUIRRELVM v) {
  sq_pushinteger(v, Thornwick::process::runShellCommand(stringArg(v, 2)));
  return 1;
}

SQInteger clock(HSQUIRRELVM v) {
  std::chrono::duration<double> since = std::chrono::steady_clock::now() - processStart();
  sq_pushfloat(v, static_cast<SQFloat>(since.count()));
  return 1;
}

SQInteger time(HSQUIRRELVM v) {
  sq_pushinteger(v, static_cast<SQInteger>(std::time(nullptr)));
  return 1;
}

void setSlot(HSQUIRRELVM v, const char* name, SQInteger value) {
  sq_pushstring(v, name, -1);
  sq_pushinteger(v, value);
  sq_newslot(v, -3, SQFalse);
}

SQInteger date(HSQUIRRELVM v) {
  std::time_t t = std::time(nullptr);
  SQInteger format = 'l';
  if (sq_gettop(v) > 1) {
    SQInteger given;
    sq_getinteger(v, 2, &given);
    t = static_cast<std::time_t>(given);
  }
  if (sq_gettop(v) > 2) sq_getinteger(v, 3, &format);
  std::tm parts{};
  std::tm* got = format == 'u' ? std::gmtime(&t) : std::localtime(&t);
  if (!got) return sq_throwerror(v, "crt api failure");
  parts = *got;
  sq_newtable(v);
  setSlot(v, "sec", parts.tm_sec);
  setSlot(v, "min", parts.tm_min);
  setSlot(v, "hour", parts.tm_hour);
  setSlot(v, "day", parts.tm_mday);
  setSlot(v, "month", parts.tm_mon);
  setSlot(v, "year", parts.tm_year + 1900);
  setSlot(v, "wday", parts.tm_wday);
  setSlot(v, "yday", parts.tm_yday);
  return 1;
}

SQInteger remove(HSQUIRRELVM v) {
  if (std::remove(Thornwick::os::nativePath(stringArg(v, 2)).c_str()) != 0)
    return sq_throwerror(v, "remove() failed");
  return 0;
}

SQInteger rename(HSQUIRRELVM v) {
  if (std::rename(Thornwick::os::nativePath(stringArg(v, 2)).c_str(),
                  Thornwick::os::nativePath(stringArg(v, 3)).c_str()) != 0)
    return sq_throwerror(v, "rename() failed");
  return 0;
}

const SQRegFunction kSystemGlobals[] = {
    {"getenv", getenv, 2, ".s"},
    {"system", system, 2, ".s"},
    {"clock", clock, 1, nullptr},
    {"time", time, 1, nullptr},
    {"date", date, -1, ".nn"},
    {"remove", remove, 2, ".s"},
    {"rename", rename, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

extern "C" SQInteger sqstd_register_systemlib(HSQUIRRELVM v) {
  processStart();  // no later than the first VM
  registerFunctions(v, kSystemGlobals);
  return SQ_OK;
}
