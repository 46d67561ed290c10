// Times each benchmark script in our Squirrel and its twin in Lua 5.4 (the
// `lua5.4` command) and prints both times and the ratio, one line each.
// Usage: squirrel_bench [name...]; with no names, all of them.
#include <chrono>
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

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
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
  auto t0 = std::chrono::steady_clock::now();
  if (SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), path.c_str(), SQFalse))) {
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) output = "error\n";
  } else {
    output = "compile error\n";
  }
  auto t1 = std::chrono::steady_clock::now();
  sq_close(v);
  result = output;
  return seconds(t0, t1);
}

double runLua(const std::string &path) {
  std::string cmd = "lua5.4 " + path + " > /dev/null";
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system(cmd.c_str());
  auto t1 = std::chrono::steady_clock::now();
  return rc == 0 ? seconds(t0, t1) : -1;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> names = {"fib_recursive", "fib_loop",     "method_calls", "table_rw",
                                    "array_loop",    "string_build", "nbody",        "native_calls"};
  if (argc > 1) names.assign(argv + 1, argv + argc);
  std::string dir = SQUIRREL_BENCH_DIR;
  printf("%-14s %10s %10s %8s  %s\n", "benchmark", "squirrel", "lua5.4", "ratio", "result");
  for (const std::string &n : names) {
    std::string result;
    double sq = runSquirrel(dir + "/" + n + ".nut", result);
    double lua = runLua(dir + "/" + n + ".lua");
    while (!result.empty() && result.back() == '\n') result.pop_back();
    if (lua > 0) printf("%-14s %9.3fs %9.3fs %8.2f  %s\n", n.c_str(), sq, lua, sq / lua, result.c_str());
    else printf("%-14s %9.3fs %10s %8s  %s\n", n.c_str(), sq, "n/a", "-", result.c_str());
    fflush(stdout);
  }
  return 0;
}
