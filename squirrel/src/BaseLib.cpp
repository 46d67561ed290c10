// The base library (root-table functions) and every type's default delegate.
//
// Each function is a native closure with its parameter check; the default
// delegates are tables in the shared state that lookups fall back to.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "squirrel/src/VM.h"

using namespace sq;

namespace {

struct Reg {
  const char *name;
  SQFUNCTION f;
  SQInteger nparams;
  const char *mask;
};

void registerInto(HSQUIRRELVM v, SQTable *t, const Reg *regs) {
  for (; regs->name; regs++) {
    sq_newclosure(v, regs->f, 0);
    v->at(-1)._unVal.pNativeClosure->host = false;
    sq_setparamscheck(v, regs->nparams, regs->mask);
    sq_setnativeclosurename(v, -1, regs->name);
    t->set(v->ss->str(regs->name), v->at(-1));
    sq_poptop(v);
  }
}

Value &arg(HSQUIRRELVM v, int i) { return v->at(i); }
SQInteger ret(HSQUIRRELVM v, const Value &x) {
  v->push(x);
  return 1;
}
SQInteger retStr(HSQUIRRELVM v, const std::string &s) { return ret(v, v->ss->str(s)); }

// ---- base functions

SQInteger base_seterrorhandler(HSQUIRRELVM v) {
  v->ss->errorHandler = arg(v, 2);
  return 0;
}
SQInteger base_setdebughook(HSQUIRRELVM v) {
  v->ss->debugHook = arg(v, 2);
  return 0;
}
SQInteger base_enabledebuginfo(HSQUIRRELVM v) {
  v->ss->debugInfo = !arg(v, 2).isNull();
  return 0;
}
SQInteger base_getstackinfos(HSQUIRRELVM v) {
  SQInteger level;
  if (SQ_FAILED(sq_getinteger(v, 2, &level))) return sq_throwerror(v, "integer expected");
  SQStackInfos si;
  if (SQ_FAILED(sq_stackinfos(v, level, &si))) return 0;
  SQTable *t = new SQTable(v->ss);
  Value tv(t);
  t->set(v->ss->str("func"), v->ss->str(si.funcname));
  t->set(v->ss->str("src"), v->ss->str(si.source));
  t->set(v->ss->str("line"), Value(si.line));
  SQTable *locals = new SQTable(v->ss);
  Value lv(locals);
  for (SQUnsignedInteger i = 0;; i++) {
    const char *name = sq_getlocal(v, (SQUnsignedInteger)level, i);
    if (!name) break;
    locals->set(v->ss->str(name), v->at(-1));
    sq_poptop(v);
  }
  t->set(v->ss->str("locals"), lv);
  return ret(v, tv);
}
SQInteger base_getroottable(HSQUIRRELVM v) { return ret(v, v->roottable); }
// Both setters answer null, not the table they replaced, as in 2.2.4.
SQInteger base_setroottable(HSQUIRRELVM v) {
  sq_push(v, 2);
  if (SQ_FAILED(sq_setroottable(v))) return SQ_ERROR;
  return 0;
}
SQInteger base_getconsttable(HSQUIRRELVM v) { return ret(v, v->ss->constTable); }
SQInteger base_setconsttable(HSQUIRRELVM v) {
  sq_push(v, 2);
  if (SQ_FAILED(sq_setconsttable(v))) return SQ_ERROR;
  return 0;
}
SQInteger base_assert(HSQUIRRELVM v) {
  if (!truthy(arg(v, 2))) return sq_throwerror(v, "assertion failed");
  return 0;
}
SQInteger base_print(HSQUIRRELVM v) {
  Value s;
  if (!v->toString(arg(v, 2), s)) return SQ_ERROR;
  if (v->ss->printFunc) v->ss->printFunc(v, "%s", cstr(s));
  return 0;
}
SQInteger base_compilestring(HSQUIRRELVM v) {
  const char *src, *name = "unnamedbuffer";
  if (SQ_FAILED(sq_getstring(v, 2, &src))) return sq_throwerror(v, "string expected");
  if (sq_gettop(v) > 2 && SQ_FAILED(sq_getstring(v, 3, &name))) return sq_throwerror(v, "string expected");
  if (SQ_FAILED(sq_compilebuffer(v, src, sq_getsize(v, 2), name, SQFalse))) return SQ_ERROR;
  return 1;
}
SQInteger base_newthread(HSQUIRRELVM v) {
  Value f = arg(v, 2);
  HSQUIRRELVM t = sq_newthread(v, 64);
  t->push(f);
  return 1;
}
// With no value the call or wakeup gets the top of the stack as it stands:
// suspend's own `this`.
SQInteger base_suspend(HSQUIRRELVM v) {
  sq_push(v, sq_gettop(v) > 1 ? 2 : 1);
  return sq_suspendvm(v);
}
// Larger arrays are refused as a script error rather than left to fail allocation.
constexpr SQInteger MAX_ARRAY_SIZE = 1 << 26;

SQInteger base_array(HSQUIRRELVM v) {
  SQInteger n;
  if (SQ_FAILED(sq_getinteger(v, 2, &n)) || n < 0) return sq_throwerror(v, "invalid array size");
  if (n > MAX_ARRAY_SIZE) return sq_throwerror(v, "array size too big");
  SQArray *a = new SQArray(v->ss, n);
  Value av(a);
  if (sq_gettop(v) > 2)
    for (auto &x : a->items) x = arg(v, 3);
  return ret(v, av);
}
SQInteger base_type(HSQUIRRELVM v) { return ret(v, v->ss->str(typeName(arg(v, 2)._type))); }
SQInteger base_dummy(HSQUIRRELVM v) { return 0; }
SQInteger base_collectgarbage(HSQUIRRELVM v) { return ret(v, Value(sq_collectgarbage(v))); }

const Reg baseFuncs[] = {
  {"seterrorhandler", base_seterrorhandler, 2, nullptr},
  {"setdebughook", base_setdebughook, 2, nullptr},
  {"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
  {"getstackinfos", base_getstackinfos, 2, ".n"},
  {"getroottable", base_getroottable, 1, nullptr},
  {"setroottable", base_setroottable, 2, nullptr},
  {"getconsttable", base_getconsttable, 1, nullptr},
  {"setconsttable", base_setconsttable, 2, nullptr},
  {"assert", base_assert, 2, nullptr},
  {"print", base_print, 2, nullptr},
  {"compilestring", base_compilestring, -2, ".ss"},
  {"newthread", base_newthread, 2, ".c"},
  {"suspend", base_suspend, -1, nullptr},
  {"array", base_array, -2, ".n"},
  {"type", base_type, 2, nullptr},
  {"dummy", base_dummy, 0, nullptr},
  {"collectgarbage", base_collectgarbage, 1, nullptr},
  {nullptr, nullptr, 0, nullptr}};

// ---- shared delegate methods

SQInteger obj_weakref(HSQUIRRELVM v) { return ret(v, makeWeakRef(arg(v, 1))); }
SQInteger obj_tostring(HSQUIRRELVM v) {
  Value s;
  if (!v->toString(arg(v, 1), s)) return SQ_ERROR;
  return ret(v, s);
}
SQInteger obj_len(HSQUIRRELVM v) { return ret(v, Value(sq_getsize(v, 1))); }
SQInteger obj_clear(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_clear(v, 1)) ? 0 : SQ_ERROR; }
SQInteger obj_rawin(HSQUIRRELVM v) {
  Value &o = arg(v, 1);
  bool r = false;
  if (o._type == OT_TABLE) r = o._unVal.pTable->find(arg(v, 2)) != nullptr;
  else if (o._type == OT_CLASS) r = o._unVal.pClass->members->find(arg(v, 2)) != nullptr;
  else if (o._type == OT_INSTANCE) r = o._unVal.pInstance->cls->members->find(arg(v, 2)) != nullptr;
  return ret(v, Value::boolean(r));
}

// ---- numbers

SQInteger num_tofloat(HSQUIRRELVM v) {
  Value &o = arg(v, 1);
  return ret(v, Value(o._type == OT_BOOL ? (SQFloat)(o._unVal.nInteger ? 1 : 0) : toFloat(o)));
}
SQInteger num_tointeger(HSQUIRRELVM v) {
  Value &o = arg(v, 1);
  SQInteger i = o._type == OT_FLOAT ? floatToInt(o._unVal.fFloat) : o._unVal.nInteger;
  if (o._type == OT_BOOL) i = o._unVal.nInteger ? 1 : 0;
  return ret(v, Value(i));
}
SQInteger num_tochar(HSQUIRRELVM v) {
  Value &o = arg(v, 1);
  char c = (char)(o._type == OT_FLOAT ? floatToInt(o._unVal.fFloat) : o._unVal.nInteger);
  return ret(v, v->ss->str(&c, 1));
}
const Reg numberDelegate[] = {{"tofloat", num_tofloat, 1, "n|b"},   {"tointeger", num_tointeger, 1, "n|b"},
                              {"tostring", obj_tostring, 1, "."},   {"tochar", num_tochar, 1, "n|b"},
                              {"weakref", obj_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};

// ---- strings

// A text with a '.' reads as a float, any other as a decimal integer (so
// "0x10" is 0 and "1e3" is 1); a text with no number at its start is an error.
bool stringToNumber(const char *s, Value &out) {
  char *end;
  if (strchr(s, '.')) {
    double r = strtod(s, &end);
    if (end == s) return false;
    out = Value((SQFloat)r);
    return true;
  }
  long r = strtol(s, &end, 10);
  if (end == s) return false;
  // As the 32-bit C library reads it: out of range is clamped.
  if (r > 0x7FFFFFFFL) r = 0x7FFFFFFFL;
  if (r < -0x7FFFFFFFL - 1) r = -0x7FFFFFFFL - 1;
  out = Value((SQInteger)r);
  return true;
}
SQInteger str_tointeger(HSQUIRRELVM v) {
  Value n;
  if (!stringToNumber(cstr(arg(v, 1)), n)) return sq_throwerror(v, "cannot convert the string");
  return ret(v, n._type == OT_FLOAT ? Value(floatToInt(n._unVal.fFloat)) : n);
}
SQInteger str_tofloat(HSQUIRRELVM v) {
  Value n;
  if (!stringToNumber(cstr(arg(v, 1)), n)) return sq_throwerror(v, "cannot convert the string");
  return ret(v, n._type == OT_INTEGER ? Value((SQFloat)n._unVal.nInteger) : n);
}
bool sliceBounds(HSQUIRRELVM v, SQInteger len, SQInteger &s, SQInteger &e) {
  s = 0;
  e = len;
  if (sq_gettop(v) > 1 && SQ_FAILED(sq_getinteger(v, 2, &s))) return sq_throwerror(v, "slice out of range"), false;
  if (sq_gettop(v) > 2 && SQ_FAILED(sq_getinteger(v, 3, &e))) return sq_throwerror(v, "slice out of range"), false;
  if (s < 0) s += len;
  if (e < 0) e += len;
  if (s > e) return sq_throwerror(v, "wrong indexes"), false;
  if (s < 0 || e > len) return sq_throwerror(v, "slice out of range"), false;
  return true;
}
SQInteger str_slice(HSQUIRRELVM v) {
  SQString *s = toStr(arg(v, 1));
  SQInteger a, b;
  if (!sliceBounds(v, s->len, a, b)) return SQ_ERROR;
  return ret(v, v->ss->str(s->data + a, b - a));
}
SQInteger str_find(HSQUIRRELVM v) {
  SQString *s = toStr(arg(v, 1)), *sub = toStr(arg(v, 2));
  SQInteger start = 0;
  if (sq_gettop(v) > 2 && SQ_FAILED(sq_getinteger(v, 3, &start))) return sq_throwerror(v, "integer expected");
  if (start < 0 || start > s->len) return 0;
  std::string hay(s->data, (size_t)s->len);
  size_t p = hay.find(std::string(sub->data, (size_t)sub->len), (size_t)start);
  if (p == std::string::npos) return 0;
  return ret(v, Value((SQInteger)p));
}
SQInteger str_case(HSQUIRRELVM v, bool upper) {
  SQString *s = toStr(arg(v, 1));
  std::string r(s->data, (size_t)s->len);
  for (char &c : r) c = (char)(upper ? toupper((unsigned char)c) : tolower((unsigned char)c));
  return retStr(v, r);
}
SQInteger str_tolower(HSQUIRRELVM v) { return str_case(v, false); }
SQInteger str_toupper(HSQUIRRELVM v) { return str_case(v, true); }
const Reg stringDelegate[] = {{"len", obj_len, 1, "s"},          {"tointeger", str_tointeger, 1, "s"},
                              {"tofloat", str_tofloat, 1, "s"},  {"tostring", obj_tostring, 1, "."},
                              {"slice", str_slice, -1, "snn"},   {"find", str_find, -2, "ssn"},
                              {"tolower", str_tolower, 1, "s"},  {"toupper", str_toupper, 1, "s"},
                              {"weakref", obj_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};

// ---- tables

SQInteger tbl_rawget(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_rawget(v, 1)) ? 1 : SQ_ERROR; }
SQInteger tbl_rawset(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_rawset(v, 1)) ? 0 : SQ_ERROR; }
SQInteger tbl_rawdelete(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_rawdeleteslot(v, 1, SQTrue)) ? 1 : SQ_ERROR; }
const Reg tableDelegate[] = {{"len", obj_len, 1, "t"},           {"rawget", tbl_rawget, 2, "t"},
                             {"rawset", tbl_rawset, 3, "t"},     {"rawdelete", tbl_rawdelete, 2, "t"},
                             {"rawin", obj_rawin, 2, "t"},       {"weakref", obj_weakref, 1, nullptr},
                             {"tostring", obj_tostring, 1, "."}, {"clear", obj_clear, 1, "."},
                             {nullptr, nullptr, 0, nullptr}};

// ---- arrays

std::vector<Value> &items(HSQUIRRELVM v) { return arg(v, 1)._unVal.pArray->items; }
SQInteger arr_append(HSQUIRRELVM v) {
  items(v).push_back(arg(v, 2));
  return 0;
}
SQInteger arr_extend(HSQUIRRELVM v) {
  auto other = arg(v, 2)._unVal.pArray->items;
  auto &mine = items(v);
  mine.insert(mine.end(), other.begin(), other.end());
  return 0;
}
SQInteger arr_pop(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_arraypop(v, 1, SQTrue)) ? 1 : SQ_ERROR; }
SQInteger arr_top(HSQUIRRELVM v) {
  auto &a = items(v);
  if (a.empty()) return sq_throwerror(v, "top() on a empty array");
  return ret(v, a.back());
}
SQInteger arr_insert(HSQUIRRELVM v) {
  SQInteger i;
  sq_getinteger(v, 2, &i);
  auto &a = items(v);
  if (i < 0 || (size_t)i > a.size()) return sq_throwerror(v, "index out of range");
  a.insert(a.begin() + i, arg(v, 3));
  return 0;
}
SQInteger arr_remove(HSQUIRRELVM v) {
  SQInteger i;
  sq_getinteger(v, 2, &i);
  auto &a = items(v);
  if (i < 0 || (size_t)i >= a.size()) return sq_throwerror(v, "idx out of range");
  Value r = a[(size_t)i];
  a.erase(a.begin() + i);
  return ret(v, r);
}
SQInteger arr_resize(HSQUIRRELVM v) {
  SQInteger n;
  sq_getinteger(v, 2, &n);
  if (n < 0) return sq_throwerror(v, "negative size");
  if (n > MAX_ARRAY_SIZE) return sq_throwerror(v, "array size too big");
  Value fill = sq_gettop(v) > 2 ? arg(v, 3) : Value();
  items(v).resize((size_t)n, fill);
  return 0;
}
SQInteger arr_reverse(HSQUIRRELVM v) {
  std::reverse(items(v).begin(), items(v).end());
  return 0;
}
// Sorting runs script comparisons on a copy, which replaces the array's
// items when the sort ends, also when a comparison failed part way: the
// array is then left as far as the sort got, as 2.2.4 leaves it. (A
// comparison that changes the array itself loses that change.)
//
// The sort is 2.2.4's quicksort, whose order for equal elements scripts can
// see: the first element of a range is the pivot; from the left, elements
// that compare less than or equal to it are passed over, from the right those
// that compare greater; the two found are swapped until the scans meet, then
// the pivot goes between the two parts, the left part is sorted, then the
// right. The right scan is not bounded by the pivot's own slot: a comparison
// function that contradicts itself (always "greater", say) runs it off the
// range, which is reported as the language reports it.
bool sortCompare(HSQUIRRELVM v, const Value &cmp, const Value &a, const Value &b, int &r) {
  if (cmp.isNull()) return v->compare(a, b, r);
  Value args[2] = {a, b}, out;
  if (!v->callWith(cmp, v->roottable, args, 2, out)) return false;
  // An integer is the answer and a float counts as its integer part (0.5 is
  // "equal"); a bool counts as 1 or 0, null as 0, anything else as "greater".
  switch (out._type) {
  case OT_INTEGER: r = out._unVal.nInteger < 0 ? -1 : out._unVal.nInteger > 0 ? 1 : 0; break;
  case OT_FLOAT: r = out._unVal.fFloat <= -1 ? -1 : out._unVal.fFloat >= 1 ? 1 : 0; break;
  case OT_BOOL: r = out._unVal.nInteger ? 1 : 0; break;
  case OT_NULL: r = 0; break;
  default: r = 1; break;
  }
  return true;
}
bool quickSort(HSQUIRRELVM v, const Value &cmp, std::vector<Value> &a) {
  // The ranges still to sort, the next one last: the left part is sorted
  // before the right as the recursive form would, without native recursion.
  std::vector<std::pair<long, long>> todo;
  todo.emplace_back(0, (long)a.size() - 1);
  while (!todo.empty()) {
    auto [lo, hi] = todo.back();
    todo.pop_back();
    if (lo >= hi) continue;
    Value pivot = a[(size_t)lo];
    long i = lo, j = hi + 1;
    for (;;) {
      int r;
      do {
        if (++i > hi) break;
        if (!sortCompare(v, cmp, a[(size_t)i], pivot, r)) return false;
      } while (r <= 0);
      do {
        if (--j < lo) return v->fail("Invalid qsort, probably compare function defect");
        if (!sortCompare(v, cmp, a[(size_t)j], pivot, r)) return false;
      } while (r > 0);
      if (i >= j) break;
      std::swap(a[(size_t)i], a[(size_t)j]);
    }
    std::swap(a[(size_t)lo], a[(size_t)j]);
    todo.emplace_back(j + 1, hi);
    todo.emplace_back(lo, j - 1);
  }
  return true;
}
SQInteger arr_sort(HSQUIRRELVM v) {
  Value arr = arg(v, 1), cmp = sq_gettop(v) > 1 ? arg(v, 2) : Value();
  std::vector<Value> copy = arr._unVal.pArray->items;
  bool ok = quickSort(v, cmp, copy);
  arr._unVal.pArray->items.swap(copy);
  return ok ? 0 : SQ_ERROR;
}
SQInteger arr_slice(HSQUIRRELVM v) {
  auto &a = items(v);
  SQInteger s, e;
  if (!sliceBounds(v, (SQInteger)a.size(), s, e)) return SQ_ERROR;
  SQArray *r = new SQArray(v->ss);
  Value rv(r);
  r->items.assign(a.begin() + s, a.begin() + e);
  return ret(v, rv);
}
const Reg arrayDelegate[] = {
  {"len", obj_len, 1, "a"},          {"append", arr_append, 2, "a"},      {"extend", arr_extend, 2, "aa"},
  {"push", arr_append, 2, "a"},      {"pop", arr_pop, 1, "a"},            {"top", arr_top, 1, "a"},
  {"insert", arr_insert, 3, "an"},   {"remove", arr_remove, 2, "an"},     {"resize", arr_resize, -2, "an"},
  {"reverse", arr_reverse, 1, "a"},  {"sort", arr_sort, -1, "ac"},        {"slice", arr_slice, -1, "ann"},
  {"weakref", obj_weakref, 1, nullptr}, {"tostring", obj_tostring, 1, "."}, {"clear", obj_clear, 1, "."},
  {nullptr, nullptr, 0, nullptr}};

// ---- closures

// call and acall report an error to the error handler where it happens, inside
// the call, as a host's sq_call does; pcall and pacall ("protected") do not.
// An error leaving a call or acall is reported again by the script that made
// the call unless it catches it there: once for every call level it leaves.
SQInteger callFailed(HSQUIRRELVM v, bool raise) {
  if (raise) v->errorHandled = false;
  return SQ_ERROR;
}
SQInteger callWithHandler(HSQUIRRELVM v, bool raise) {
  int n = sq_gettop(v) - 1;
  Value fn = arg(v, 1), out;
  int base = v->apiBase() + 1;
  if (!v->callValue(fn, n, base, out, raise)) return callFailed(v, raise);
  return ret(v, out);
}
SQInteger fn_call(HSQUIRRELVM v) { return callWithHandler(v, true); }
SQInteger fn_pcall(HSQUIRRELVM v) { return callWithHandler(v, false); }
SQInteger arrayCall(HSQUIRRELVM v, bool raise) {
  Value fn = arg(v, 1), arr = arg(v, 2), out;
  auto a = arr._unVal.pArray->items;
  if (a.empty()) return sq_throwerror(v, "wrong number of parameters");
  int base = v->top;
  for (auto &x : a) v->push(x);
  bool ok = v->callValue(fn, (int)a.size(), base, out, raise);
  v->popTo(base);
  if (!ok) return callFailed(v, raise);
  return ret(v, out);
}
SQInteger fn_acall(HSQUIRRELVM v) { return arrayCall(v, true); }
SQInteger fn_pacall(HSQUIRRELVM v) { return arrayCall(v, false); }
SQInteger fn_bindenv(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_bindenv(v, 1)) ? 1 : SQ_ERROR; }
SQInteger fn_getinfos(HSQUIRRELVM v) {
  Value &f = arg(v, 1);
  SQTable *t = new SQTable(v->ss);
  Value tv(t);
  if (f._type == OT_CLOSURE) {
    SQFunctionProto *p = f._unVal.pClosure->proto;
    t->set(v->ss->str("native"), Value::boolean(false));
    t->set(v->ss->str("name"), p->name);
    t->set(v->ss->str("src"), p->source);
    SQArray *params = new SQArray(v->ss);
    Value pv(params);
    params->items = p->paramNames;
    t->set(v->ss->str("parameters"), pv);
    t->set(v->ss->str("varargs"), Value::boolean(p->varargs));
  } else {
    t->set(v->ss->str("native"), Value::boolean(true));
    t->set(v->ss->str("name"), f._unVal.pNativeClosure->name);
    t->set(v->ss->str("paramscheck"), Value((SQInteger)f._unVal.pNativeClosure->nparamscheck));
  }
  return ret(v, tv);
}
const Reg closureDelegate[] = {{"call", fn_call, -2, "c"},         {"pcall", fn_pcall, -2, "c"},
                               {"acall", fn_acall, 2, "ca"},       {"pacall", fn_pacall, 2, "ca"},
                               {"weakref", obj_weakref, 1, nullptr}, {"tostring", obj_tostring, 1, "."},
                               {"bindenv", fn_bindenv, 2, "c."},   {"getinfos", fn_getinfos, 1, "c"},
                               {nullptr, nullptr, 0, nullptr}};

// ---- generators

SQInteger gen_getstatus(HSQUIRRELVM v) {
  SQGenerator *g = arg(v, 1)._unVal.pGenerator;
  const char *s = g->state == SQGenerator::Suspended ? "suspended" : g->state == SQGenerator::Running ? "running" : "dead";
  return ret(v, v->ss->str(s));
}
const Reg generatorDelegate[] = {{"getstatus", gen_getstatus, 1, "g"}, {"weakref", obj_weakref, 1, nullptr},
                                 {"tostring", obj_tostring, 1, "."},   {nullptr, nullptr, 0, nullptr}};

// ---- threads

// A thread's error becomes the caller's error.
SQInteger threadFailed(HSQUIRRELVM v, SQVM *t) {
  v->lastError = t->lastError;
  v->errorHandled = false;
  return SQ_ERROR;
}

SQInteger thread_call(HSQUIRRELVM v) {
  SQVM *t = arg(v, 1)._unVal.pThread;
  if (t->state != SQ_VMSTATE_IDLE) {
    // The thread refuses the call without an error of its own: the error is null.
    v->lastError = Value();
    v->errorHandled = false;
    return SQ_ERROR;
  }
  if (t->top < 1) return sq_throwerror(v, "the thread has no function");
  Value fn = t->stack[0], out;
  t->popTo(1);
  int base = t->top;
  t->push(v->roottable);
  for (int i = 2; i <= sq_gettop(v); i++) t->push(arg(v, i));
  t->state = SQ_VMSTATE_RUNNING;
  // What the thread's function raises is its caller's to report, but a call
  // that cannot even start (the wrong number of arguments) is reported by
  // the thread itself, before any frame of its own: even when it is caught.
  const bool fits = fn._type != OT_CLOSURE || fn._unVal.pClosure->proto->acceptsArgs(sq_gettop(v));
  bool ok;
  try {
    ok = t->callValue(fn, sq_gettop(v), base, out, false);
  } catch (...) {
    // A C++ exception ends the thread's run; it can be called again.
    t->state = SQ_VMSTATE_IDLE;
    t->popTo(1);
    throw;
  }
  if (t->state == SQ_VMSTATE_SUSPENDED) return ret(v, out);
  t->state = SQ_VMSTATE_IDLE;
  t->popTo(1);
  if (!ok) {
    if (!fits) t->callErrorHandler();
    return threadFailed(v, t);
  }
  return ret(v, out);
}
SQInteger thread_wakeup(HSQUIRRELVM v) {
  SQVM *t = arg(v, 1)._unVal.pThread;
  if (t->state != SQ_VMSTATE_SUSPENDED)
    return sq_throwerror(v, t->state == SQ_VMSTATE_IDLE ? "cannot wakeup a idle thread" : "cannot wakeup a running thread");
  Value in = sq_gettop(v) > 1 ? arg(v, 2) : Value(), out;
  bool ok = t->wakeup(in, out, false);
  if (t->state == SQ_VMSTATE_IDLE) t->popTo(t->top > 0 ? 1 : 0);
  if (!ok) return threadFailed(v, t);
  return ret(v, out);
}
SQInteger thread_getstatus(HSQUIRRELVM v) {
  SQVM *t = arg(v, 1)._unVal.pThread;
  const char *s = t->state == SQ_VMSTATE_IDLE ? "idle" : t->state == SQ_VMSTATE_RUNNING ? "running" : "suspended";
  return ret(v, v->ss->str(s));
}
const Reg threadDelegate[] = {{"call", thread_call, -1, "v"},         {"wakeup", thread_wakeup, -1, "v"},
                              {"getstatus", thread_getstatus, 1, "v"}, {"weakref", obj_weakref, 1, nullptr},
                              {"tostring", obj_tostring, 1, "."},     {nullptr, nullptr, 0, nullptr}};

// ---- classes and instances

SQInteger class_getattributes(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getattributes(v, 1)) ? 1 : SQ_ERROR; }
SQInteger class_setattributes(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_setattributes(v, 1)) ? 1 : SQ_ERROR; }
SQInteger class_instance(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_createinstance(v, 1)) ? 1 : SQ_ERROR; }
const Reg classDelegate[] = {{"getattributes", class_getattributes, 2, "y."},
                             {"setattributes", class_setattributes, 3, "y.."},
                             {"rawin", obj_rawin, 2, "y"},
                             {"weakref", obj_weakref, 1, nullptr},
                             {"tostring", obj_tostring, 1, "."},
                             {"instance", class_instance, 1, "y"},
                             {nullptr, nullptr, 0, nullptr}};

SQInteger inst_getclass(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getclass(v, 1)) ? 1 : SQ_ERROR; }
const Reg instanceDelegate[] = {{"getclass", inst_getclass, 1, "x"},  {"rawin", obj_rawin, 2, "x"},
                                {"weakref", obj_weakref, 1, nullptr}, {"tostring", obj_tostring, 1, "."},
                                {nullptr, nullptr, 0, nullptr}};

SQInteger weak_ref(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getweakrefval(v, 1)) ? 1 : SQ_ERROR; }
const Reg weakrefDelegate[] = {{"ref", weak_ref, 1, "r"}, {"weakref", obj_weakref, 1, nullptr},
                               {"tostring", obj_tostring, 1, "."}, {nullptr, nullptr, 0, nullptr}};

}  // namespace

namespace sq {

void registerBaseLib(SQVM *v) {
  SharedState *ss = v->ss;
  const Reg *tables[DD_COUNT] = {numberDelegate, stringDelegate, tableDelegate, arrayDelegate, closureDelegate,
                                 generatorDelegate, threadDelegate, classDelegate, instanceDelegate,
                                 weakrefDelegate};
  for (int i = 0; i < DD_COUNT; i++) {
    SQTable *t = new SQTable(ss);
    ss->delegates[i] = Value(t);
    registerInto(v, t, tables[i]);
  }
  SQTable *root = v->roottable._unVal.pTable;
  registerInto(v, root, baseFuncs);
  root->set(ss->str("_version_"), ss->str(SQUIRREL_VERSION));
  root->set(ss->str("_charsize_"), Value((SQInteger)1));
  root->set(ss->str("_intsize_"), Value((SQInteger)4));
  root->set(ss->str("_floatsize_"), Value((SQInteger)4));
}

}  // namespace sq
