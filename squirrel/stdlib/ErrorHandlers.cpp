// The standard error handlers. Both print through the VM's print function,
// one print call per line, in the words and layout that hosts and their logs
// have always shown ("OCCURED" included):
//
//   <source> line = (<line>) column = (<column>) : error <message>
//
//   (blank)
//   AN ERROR HAS OCCURED [<message>]
//   (blank)
//   CALLSTACK
//   *FUNCTION [<name>()] <source> line [<line>]     one per frame, innermost first
//   (blank)
//   LOCALS
//   [<name>] <value>                                levels 0 to 9, innermost first
#include <cstdio>

#include "squirrel/stdlib/include/sqstdaux.h"

namespace {

constexpr SQInteger kLocalLevels = 10;

void printValue(HSQUIRRELVM v, SQPRINTFUNCTION print, const SQChar* name) {
  switch (sq_gettype(v, -1)) {
    case OT_NULL: print(v, "[%s] NULL\n", name); break;
    case OT_INTEGER: {
      SQInteger i;
      sq_getinteger(v, -1, &i);
      print(v, "[%s] %d\n", name, i);
      break;
    }
    case OT_FLOAT: {
      SQFloat f;
      sq_getfloat(v, -1, &f);
      // The float widened to double and printed to 14 digits: 0.1 shows as 0.10000000149012.
      print(v, "[%s] %.14g\n", name, static_cast<double>(f));
      break;
    }
    case OT_STRING: {
      const SQChar* s;
      sq_getstring(v, -1, &s);
      print(v, "[%s] \"%s\"\n", name, s);
      break;
    }
    case OT_BOOL: {
      SQBool b;
      sq_getbool(v, -1, &b);
      print(v, "[%s] %s\n", name, b ? "true" : "false");
      break;
    }
    case OT_USERPOINTER: print(v, "[%s] USERPOINTER\n", name); break;
    case OT_TABLE: print(v, "[%s] TABLE\n", name); break;
    case OT_ARRAY: print(v, "[%s] ARRAY\n", name); break;
    case OT_CLOSURE: print(v, "[%s] CLOSURE\n", name); break;
    case OT_NATIVECLOSURE: print(v, "[%s] NATIVECLOSURE\n", name); break;
    case OT_GENERATOR: print(v, "[%s] GENERATOR\n", name); break;
    case OT_USERDATA: print(v, "[%s] USERDATA\n", name); break;
    case OT_THREAD: print(v, "[%s] THREAD\n", name); break;
    case OT_CLASS: print(v, "[%s] CLASS\n", name); break;
    case OT_INSTANCE: print(v, "[%s] INSTANCE\n", name); break;
    case OT_WEAKREF: print(v, "[%s] WEAKREF\n", name); break;
    default: print(v, "[%s] UNKNOWN\n", name); break;
  }
}

SQInteger runtimeErrorHandler(HSQUIRRELVM v) {
  SQPRINTFUNCTION print = sq_getprintfunc(v);
  if (!print) return 0;
  const SQChar* message = nullptr;
  if (sq_gettop(v) >= 2 && SQ_SUCCEEDED(sq_getstring(v, 2, &message)))
    print(v, "\nAN ERROR HAS OCCURED [%s]\n", message);
  else
    print(v, "\nAN ERROR HAS OCCURED [unknown]\n");
  sqstd_printcallstack(v);
  return 0;
}

void compilerErrorHandler(HSQUIRRELVM v, const SQChar* desc, const SQChar* source, SQInteger line,
                          SQInteger column) {
  SQPRINTFUNCTION print = sq_getprintfunc(v);
  if (print) print(v, "%s line = (%d) column = (%d) : error %s\n", source ? source : "", line, column, desc);
}

}  // namespace

extern "C" {

void sqstd_printcallstack(HSQUIRRELVM v) {
  SQPRINTFUNCTION print = sq_getprintfunc(v);
  if (!print) return;
  print(v, "\nCALLSTACK\n");
  SQStackInfos si;
  // Level 0 is the handler (or whoever asked for the dump) itself.
  for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
    print(v, "*FUNCTION [%s()] %s line [%d]\n", si.funcname ? si.funcname : "unknown",
          si.source ? si.source : "NATIVE", si.line);
  }
  print(v, "\nLOCALS\n");
  for (SQInteger level = 0; level < kLocalLevels; ++level) {
    const SQChar* name;
    for (SQUnsignedInteger seq = 0; (name = sq_getlocal(v, level, seq)) != nullptr; ++seq) {
      printValue(v, print, name);
      sq_pop(v, 1);
    }
  }
}

void sqstd_seterrorhandlers(HSQUIRRELVM v) {
  sq_setcompilererrorhandler(v, compilerErrorHandler);
  sq_newclosure(v, runtimeErrorHandler, 0);
  sq_seterrorhandler(v);
}

}  // extern "C"
