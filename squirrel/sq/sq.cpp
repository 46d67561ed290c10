// The `sq` command: runs a script file with its arguments in ARGS, or reads
// statements from an interactive prompt. Output goes through the VM's print
// function to stdout; errors through the handlers to stderr.
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include "squirrel/include/squirrel.h"
#ifdef SQ_WITH_STDLIB
#include "squirrel/stdlib/include/sqstdlib.h"
#endif

namespace {

// Installed by setupVM as the VM's print function, so everything a script prints reaches stdout
// through the given format.
void printFunc(HSQUIRRELVM, const SQChar *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stdout, fmt, ap);
  va_end(ap);
}

void compileError(HSQUIRRELVM, const SQChar *desc, const SQChar *source, SQInteger line, SQInteger column) {
  // Installed as the compiler's error handler: compile errors go to stderr, leaving stdout for the
  // script's own output.
  fprintf(stderr, "%s line = (%d) column = (%d) : error %s\n", source, line, column, desc);
}

// Prints the error and the call stack when no standard library supplies a handler.
SQInteger runtimeError(HSQUIRRELVM v) {
  const SQChar *msg = "unknown";
  // The error value is argument 2, after the environment; with no second argument the text stays
  // "unknown".
  if (sq_gettop(v) >= 2) sq_getstring(v, 2, &msg);
  fprintf(stderr, "\nAN ERROR HAS OCCURED [%s]\n", msg);
  fprintf(stderr, "\nCALLSTACK\n");
  SQStackInfos si;
  // Walks outward from level 1, one line per frame, and stops at the first level sq_stackinfos
  // cannot describe.
  for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++)
    fprintf(stderr, "*FUNCTION [%s()] %s line [%d]\n", si.funcname, si.source, si.line);
  return 0;
}

void setupVM(HSQUIRRELVM v) {
  sq_setprintfunc(v, printFunc);
  sq_setcompilererrorhandler(v, compileError);
  // The closure has to be on top of the stack when sq_seterrorhandler runs, which takes the
  // handler from there.
  sq_newclosure(v, runtimeError, 0);
  sq_seterrorhandler(v);
  // The register calls below add their functions to the table on top of the stack, which is the
  // root table.
  sq_pushroottable(v);
#ifdef SQ_WITH_STDLIB
  sqstd_register_bloblib(v);
  sqstd_register_iolib(v);
  sqstd_register_systemlib(v);
  sqstd_register_mathlib(v);
  sqstd_register_stringlib(v);
  // Runs after the handlers set above, so with the standard library its handlers are the ones left
  // in place.
  sqstd_seterrorhandlers(v);
#endif
  // Pops the root table, leaving the stack as it was on entry.
  sq_pop(v, 1);
}

int runFile(HSQUIRRELVM v, const char *path, int argc, char **argv) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "sq: cannot open the file '%s'\n", path);
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string src = ss.str();
  // Drops a UTF-8 byte order mark, so the compiler never sees those three bytes as source.
  if (src.size() >= 3 && (unsigned char)src[0] == 0xEF && (unsigned char)src[1] == 0xBB &&
      (unsigned char)src[2] == 0xBF)
    src.erase(0, 3);
  // ARGS: the script's own arguments.
  sq_pushroottable(v);
  sq_pushstring(v, "ARGS", -1);
  sq_newarray(v, 0);
  // The script's name is not included: for `sq a.nut x y`, argc here is 2 and ARGS is ["x", "y"].
  for (int i = 0; i < argc; i++) {
    sq_pushstring(v, argv[i], -1);
    sq_arrayappend(v, -2);
  }
  // Takes the key and the array from the top two places and stores them, as a non-static slot,
  // into the root table below them.
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  // A compile error has already been printed by compileError; on success the compiled closure is
  // on top of the stack.
  if (SQ_FAILED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), path, SQTrue))) return 1;
  sq_pushroottable(v);
  // The root table pushed above is the call's only argument, `this`; no return value is kept, and
  // an error goes to the error handler.
  SQRESULT r = sq_call(v, 1, SQFalse, SQTrue);
  // Pops the closure that was called.
  sq_pop(v, 1);
  fflush(stdout);
  return SQ_SUCCEEDED(r) ? 0 : 1;
}

void interactive(HSQUIRRELVM v) {
  std::string line, buffer;
  printf("%s\nsq> ", SQUIRREL_VERSION);
  fflush(stdout);
  while (std::getline(std::cin, line)) {
    if (line == "quit") break;
    // Each line is compiled on its own, so a statement cannot span lines.
    buffer = line;
    if (SQ_SUCCEEDED(sq_compilebuffer(v, buffer.data(), (SQInteger)buffer.size(), "interactive console", SQTrue))) {
      sq_pushroottable(v);
      sq_call(v, 1, SQFalse, SQTrue);
      sq_pop(v, 1);
    }
    printf("\nsq> ");
    fflush(stdout);
  }
}

}  // namespace

int main(int argc, char **argv) {
  HSQUIRRELVM v = sq_open(1024);
  setupVM(v);
  int rc = 0;
  // argv[1] names the script; everything after it becomes ARGS.
  if (argc > 1) rc = runFile(v, argv[1], argc - 2, argv + 2);
  else interactive(v);
  sq_close(v);
  return rc;
}
