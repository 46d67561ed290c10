// Times each benchmark script in our Squirrel and its twin in Lua 5.4 (the
// `lua5.4` command) and prints both CPU times and the ratio, one line each.
// Usage: squirrel_bench [--once] [name...]; with no names, all of them.
// --once runs each Squirrel script a single time and not Lua (for profilers
// such as callgrind, which count instructions instead of timing).
#include <algorithm>
#include <sys/resource.h>
#include <ctime>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "squirrel/include/squirrel.h"

namespace {

std::string output;
void capture(HSQUIRRELVM, const SQChar *fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  output += buf;
}

SQInteger iabs(HSQUIRRELVM v) {
  SQInteger i;
  sq_getinteger(v, 2, &i);
  sq_pushinteger(v, i < 0 ? -i : i);
  return 1;
}

SQInteger sqrtfNative(HSQUIRRELVM v) {
  SQFloat f;
  sq_getfloat(v, 2, &f);
  sq_pushfloat(v, sqrtf(f));
  return 1;
}

void registerNative(HSQUIRRELVM v, const char *name, SQFUNCTION f) {
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  sq_newclosure(v, f, 0);
  sq_setparamscheck(v, 2, ".n");
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
}

// CPU time, not wall time: other work on the machine then changes the figures less.
double cpuNow() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}
double childrenCpu() {
  rusage ru;
  getrusage(RUSAGE_CHILDREN, &ru);
  return (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec * 1e-6 + (double)ru.ru_stime.tv_sec +
         (double)ru.ru_stime.tv_usec * 1e-6;
}

double runSquirrel(const std::string &path, std::string &result) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string src = ss.str();
  HSQUIRRELVM v = sq_open(1024);
  sq_setprintfunc(v, capture);
  registerNative(v, "iabs", iabs);
  registerNative(v, "sqrtf", sqrtfNative);
  output.clear();
  double t0 = cpuNow();
  if (SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), path.c_str(), SQFalse))) {
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) output = "error\n";
  } else {
    output = "compile error\n";
  }
  double t1 = cpuNow();
  sq_close(v);
  result = output;
  return t1 - t0;
}

double runLua(const std::string &path) {
  std::string cmd = "lua5.4 " + path + " > /dev/null";
  double t0 = childrenCpu();
  int rc = std::system(cmd.c_str());
  double t1 = childrenCpu();
  return rc == 0 ? t1 - t0 : -1;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> names = {"fib_recursive", "fib_loop",      "arith_int", "arith_float",  "method_calls",
                                    "method_table",  "array_loop",    "fields_string", "table_rw", "table_int",
                                    "closures",      "string_build",  "nbody",     "native_calls"};
  bool once = argc > 1 && std::string(argv[1]) == "--once";
  if (once) argc--, argv++;
  if (argc > 1) names.assign(argv + 1, argv + argc);
  std::string dir = SQUIRREL_BENCH_DIR;
  printf("%-14s %10s %10s %8s  %s\n", "benchmark", "squirrel", "lua5.4", "ratio", "result");
  for (const std::string &n : names) {
    // The best of three runs each, so a busy machine disturbs the figures less.
    std::string result;
    double sq = 1e9, lua = 1e9;
    for (int run = 0; run < 3; run++) {
      sq = std::min(sq, runSquirrel(dir + "/" + n + ".nut", result));
      if (once) {
        lua = -1;
        break;
      }
      lua = std::min(lua, runLua(dir + "/" + n + ".lua"));
    }
    while (!result.empty() && result.back() == '\n') result.pop_back();
    if (lua > 0) printf("%-14s %9.3fs %9.3fs %8.2f  %s\n", n.c_str(), sq, lua, sq / lua, result.c_str());
    else printf("%-14s %9.3fs %10s %8s  %s\n", n.c_str(), sq, "n/a", "-", result.c_str());
    fflush(stdout);
  }
  return 0;
}
