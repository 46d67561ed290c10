// The C API: the stack model and every sq_* function of the public header.
//
// Index 1 is the bottom of the current native frame (or of the whole stack when
// no native function runs), negative indexes count from the top. Handles made
// with sq_addref count in the object itself; a handle released after sq_close
// is recognised by the closed VM being gone from the set of live VMs and only
// reset.
#include <algorithm>
#include <cstdarg>
#include <new>
#include <string>
#include "squirrel/src/Compiler.h"
#include "squirrel/src/VM.h"

using namespace sq;

namespace sq {
void registerBaseLib(SQVM *v);
}


// Returns a reference into the VM stack through v->at. sq_push copies the value before pushing
// rather than holding this reference across the push.
static inline Value &stk(HSQUIRRELVM v, SQInteger idx) { return v->at(idx); }
// Maps an API index to an absolute slot. With apiBase 10 and top 13, index 2 gives slot 11, index
// -1 gives slot 12, and index 4 gives slot 13, which equals top and is rejected. Index 0 is always
// rejected.
static inline bool validIndex(HSQUIRRELVM v, SQInteger idx) {
  int abs = idx > 0 ? v->apiBase() + (int)idx - 1 : v->top + (int)idx;
  return idx != 0 && abs >= 0 && abs < v->top;
}

// Builds the shared state and its main VM. The stack is sized first, then the root table, registry
// and const table are created, and the base library is registered last, once all three exist.
HSQUIRRELVM sq_open(SQInteger initialstacksize) {
  SharedState *ss = new SharedState();
  SQVM *v = new SQVM(ss);
  ss->unlink(v);  // the main VM is owned by sq_close, not by references
  v->refs = 1;
  ss->mainVM = v;
  // A zero or negative initialstacksize falls back to 64 slots, the same default sq_newthread
  // uses.
  v->ensureStack(initialstacksize > 0 ? initialstacksize : 64);
  v->roottable = Value(new SQTable(ss));
  ss->registry = Value(new SQTable(ss));
  ss->constTable = Value(new SQTable(ss));
  registerBaseLib(v);
  return v;
}

// The thread shares the friend's SharedState, root table value and foreign pointer. Unlike the
// main VM, it stays linked in the shared state, so the thread value pushed on friendvm's stack
// holds it. The caller must keep that value, or a handle to it, while using the returned pointer.
HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) {
  SQVM *t = new SQVM(friendvm->ss);
  t->ensureStack(initialstacksize > 0 ? initialstacksize : 64);
  // This copies the Value. A later sq_setroottable on either VM replaces only that VM's field, not
  // the other's.
  t->roottable = friendvm->roottable;
  t->foreignPtr = friendvm->foreignPtr;
  friendvm->push(Value(t));
  return t;
}

// Always tears down the main VM of v's shared state, even when v is a thread. Frames and traps go
// first, then the closing flag is raised, so every value released from here on is dropped with it
// set.
void sq_close(HSQUIRRELVM v) {
  SharedState *ss = v->ss;
  SQVM *main = ss->mainVM;
  main->frames.clear();
  main->traps.clear();
  ss->closing = true;
  {
    // The stack is swapped into a local, so main->stack is already empty while the old values are
    // destroyed at the end of this block.
    std::vector<Value> dropStack;
    dropStack.swap(main->stack);
  }
  // Every root held by the main VM and the shared state is nulled. What survives after this is
  // reachable only from other objects or from handles, and freeEverything reclaims it.
  main->roottable = Value();
  main->lastError = Value();
  main->suspendValue = Value();
  ss->registry = Value();
  ss->constTable = Value();
  ss->errorHandler = Value();
  ss->debugHook = Value();
  for (auto &d : ss->delegates) d = Value();
  for (auto &m : ss->metaNames) m = Value();
  ss->constructorName = Value();
  ss->outOfMemoryText = Value();
  ss->emptyString = Value();
  ss->freeEverything();
  main->type = OT_NULL;
  delete main;
  delete ss;
}

// The top value is popped in every case. A closure or native closure becomes the handler, null
// clears it, and any other type is dropped while the previous handler stays in place.
void sq_seterrorhandler(HSQUIRRELVM v) {
  Value h = stk(v, -1);
  if (h._type == OT_CLOSURE || h._type == OT_NATIVECLOSURE || h._type == OT_NULL) v->ss->errorHandler = h;
  v->popTo(v->top - 1);
}
void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->foreignPtr = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->foreignPtr; }
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc) { v->ss->printFunc = printfunc; }
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->ss->printFunc; }
// Only returns SQ_SUSPEND_FLAG. Neither v nor its state is touched here.
SQRESULT sq_suspendvm(HSQUIRRELVM v) { return SQ_SUSPEND_FLAG; }

// With resumedret, the top value is popped and handed to the thread as the result of its suspend
// call; with retval, the thread's result is pushed. On failure the popped input is gone and
// nothing is pushed.
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror, SQBool throwerror) {
  Value in, out;
  if (resumedret) {
    in = stk(v, -1);
    v->popTo(v->top - 1);
  }
  // With throwerror the suspend call inside the thread raises the last error
  // (set with sq_throwerror beforehand); a try in the thread can catch it.
  if (!v->wakeup(in, out, raiseerror, throwerror)) return SQ_ERROR;
  if (retval) v->push(out);
  return SQ_OK;
}

SQInteger sq_getvmstate(HSQUIRRELVM v) { return v->state; }

// ---- compiling

// Out of memory anywhere in compiling, copying the source included, is a
// compile error like the others.
template <class Source>
static SQRESULT compileText(HSQUIRRELVM v, Source source, const SQChar *sourcename, SQBool raiseerror) {
  // The message and position are carried out of the catch blocks, so that storing the error and
  // calling the handler happen outside the first try.
  std::string msg;
  int line = 0, col = 0;
  bool oom = false;
  try {
    std::string src = source();
    // A zero byte ends the source, as it ends a character feed.
    size_t nul = src.find('\0');
    // For example, a source holding "a", a zero byte, then "b" is compiled as just "a".
    if (nul != std::string::npos) src.resize(nul);
    // The const table is passed only when it is a table; otherwise the compiler gets nullptr.
    SQTable *consts = v->ss->constTable._type == OT_TABLE ? v->ss->constTable._unVal.pTable : nullptr;
    Value proto = compileSource(v->ss, src, sourcename, consts);
    SQClosure *c = new SQClosure(v->ss, proto._unVal.pFunctionProto);
    // The closure is pushed only on success. Any failure leaves the stack as it was.
    v->push(Value(c));
    return SQ_OK;
  } catch (CompileError &e) {
    msg = std::move(e.msg);
    line = e.line;
    col = e.col;
  } catch (const std::bad_alloc &) {
    oom = true;
  }
  // Turning the message into a VM string can itself run out of memory, so it sits in its own try
  // and falls into the same out-of-memory path.
  try {
    if (!oom) v->lastError = v->ss->str(msg);
  } catch (const std::bad_alloc &) {
    oom = true;
  }
  if (oom) v->outOfMemory();
  // The handler runs only when raiseerror is set and one is installed. On out of memory it gets
  // the fixed text "out of memory", and a null sourcename is passed as an empty string.
  if (raiseerror && v->ss->compilerErrorHandler)
    v->ss->compilerErrorHandler(v, oom ? "out of memory" : msg.c_str(), sourcename ? sourcename : "", line, col);
  return SQ_ERROR;
}

// Builds the source one character at a time from the reader callback, so any out-of-memory while
// growing it is caught by compileText.
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename,
                    SQBool raiseerror) {
  return compileText(
      v,
      [&] {
        std::string src;
        for (;;) {
          SQInteger c = read(p);
          // A zero from the reader ends the source. Reads of 'a', 'b', 0 give "ab"; each other
          // value is narrowed to a char.
          if (c == 0) break;
          src += (char)c;
        }
        return src;
      },
      sourcename, raiseerror);
}

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename,
                          SQBool raiseerror) {
  // A negative size means the length is taken with strlen. "abc" with size -1 compiles three
  // bytes; with size 2 it compiles "ab".
  return compileText(v, [&] { return std::string(s, (size_t)(size < 0 ? (SQInteger)strlen(s) : size)); },
                     sourcename, raiseerror);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { v->ss->debugInfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { v->ss->notifyAll = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->ss->compilerErrorHandler = f; }

// ---- stack

void sq_push(HSQUIRRELVM v, SQInteger idx) {
  Value x = stk(v, idx);
  v->push(x);
}
// Drops n slots from the top. With top 10 and n 3, top becomes 7.
void sq_pop(HSQUIRRELVM v, SQInteger n) { v->popTo(v->top - (int)n); }
void sq_poptop(HSQUIRRELVM v) { v->popTo(v->top - 1); }
// Shifts every slot above the removed one down by one and then drops the duplicate top, keeping
// order. With apiBase 0, [a,b,c,d] and idx 2 becomes [a,c,d,d], then [a,c,d].
void sq_remove(HSQUIRRELVM v, SQInteger idx) {
  int abs = idx > 0 ? v->apiBase() + (int)idx - 1 : v->top + (int)idx;
  for (int i = abs; i < v->top - 1; i++) v->stack[(size_t)i] = std::move(v->stack[(size_t)i + 1]);
  v->popTo(v->top - 1);
}
// The count is relative to the current frame base: apiBase 5 and top 8 give 3.
SQInteger sq_gettop(HSQUIRRELVM v) { return v->top - v->apiBase(); }
// With apiBase 5 and top 8, newtop 1 gives t 6 and pops two slots. Newtop 5 gives t 10 and pushes
// two nulls.
void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
  int t = v->apiBase() + (int)newtop;
  if (t < v->top) v->popTo(t);
  else
    while (v->top < t) v->push(Value());
}
// Only guarantees capacity for nsize more slots; top is not changed.
void sq_reservestack(HSQUIRRELVM v, SQInteger nsize) { v->ensureStack(v->top + (int)nsize); }
// Compares the value at -2 with the one at -1 without popping them. r starts at 0, so 0 comes back
// if compare leaves it untouched.
SQInteger sq_cmp(HSQUIRRELVM v) {
  int r = 0;
  v->compare(stk(v, -2), stk(v, -1), r);
  return r;
}
// Pushes a copy of src's value onto dest; src's stack is not popped.
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) { dest->push(stk(src, idx)); }

// ---- creating values

SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) {
  // The value is pushed and the returned pointer is the start of its size-byte data block, for the
  // caller to fill.
  SQUserData *u = new SQUserData(v->ss, (SQInteger)size);
  v->push(Value(u));
  return u->data;
}
void sq_newtable(HSQUIRRELVM v) { v->push(Value(new SQTable(v->ss))); }
void sq_newarray(HSQUIRRELVM v, SQInteger size) { v->push(Value(new SQArray(v->ss, size))); }
// Captures the top nfreevars values as outers in stack order, then pops them and pushes the
// closure. With [..., x, y] and nfreevars 2, outers become [x, y].
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
  SQNativeClosure *nc = new SQNativeClosure(v->ss, func);
  Value nv(nc);
  for (int i = (int)nfreevars; i > 0; i--) nc->outers.push_back(stk(v, -i));
  v->popTo(v->top - (int)nfreevars);
  v->push(nv);
}

// Maps one typemask letter to type bits. A '.' returns -1, meaning any type, and an unknown letter
// returns 0, which sq_setparamscheck rejects.
static int maskOf(char c) {
  switch (c) {
  case 'o': return _RT_NULL;
  case 'i': return _RT_INTEGER;
  case 'f': return _RT_FLOAT;
  case 'n': return _RT_INTEGER | _RT_FLOAT;
  case 's': return _RT_STRING;
  case 't': return _RT_TABLE;
  case 'a': return _RT_ARRAY;
  case 'u': return _RT_USERDATA;
  case 'c': return _RT_CLOSURE | _RT_NATIVECLOSURE;
  case 'b': return _RT_BOOL;
  case 'g': return _RT_GENERATOR;
  case 'p': return _RT_USERPOINTER;
  case 'v': return _RT_THREAD;
  case 'x': return _RT_INSTANCE;
  case 'y': return _RT_CLASS;
  case 'r': return _RT_WEAKREF;
  case '.': return -1;
  default: return 0;
  }
}

// The native closure must be on top; it is not popped. Each letter starts a new parameter's mask
// unless the previous character was '|', which ORs it into the current one. Spaces are skipped.
// For example, "t|a s" yields [table|array, string].
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask) {
  Value &o = stk(v, -1);
  if (o._type != OT_NATIVECLOSURE) return sq_throwerror(v, "native closure expected");
  SQNativeClosure *nc = o._unVal.pNativeClosure;
  nc->nparamscheck = nparamscheck;
  nc->typecheck.clear();
  if (typemask) {
    int cur = 0;
    bool any = false;
    for (const char *p = typemask;; p++) {
      char c = *p;
      if (c == ' ') continue;
      if (c == '|') continue;
      if (c == 0 || (any && p[-1] != '|')) {
        if (any) nc->typecheck.push_back(cur);
        cur = 0;
        any = false;
        if (c == 0) break;
      }
      int m = maskOf(c);
      // An unknown letter ends parsing with an error. At that point nparamscheck and the groups
      // gathered so far are already stored.
      if (m == 0) return sq_throwerror(v, "invalid typemask");
      // Once a '.' appears in a group, the whole group stays -1 whatever else is ORed in.
      cur = (m == -1 || cur == -1) ? -1 : cur | m;
      any = true;
    }
    // Only when a typemask is given, SQ_MATCHTYPEMASKSTRING becomes the number of groups: "ts"
    // sets nparamscheck to 2.
    if (nparamscheck == SQ_MATCHTYPEMASKSTRING) nc->nparamscheck = (int)nc->typecheck.size();
  }
  return SQ_OK;
}

// Takes the environment from the top and the function at idx. It makes a new closure of the same
// kind that copies the outers, holds the environment only through a weak reference, and replaces
// the environment on the stack. The original closure is unchanged.
SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) {
  Value f = stk(v, idx), env = stk(v, -1);
  // Only reference-counted values can be the target of a weak reference, so numbers, bools and
  // null are refused. On any error the environment stays on the stack.
  if (!ISREFCOUNTED(env._type)) return sq_throwerror(v, "invalid environment");
  Value w = makeWeakRef(env), nf;
  if (f._type == OT_CLOSURE) {
    SQClosure *src = f._unVal.pClosure;
    SQClosure *c = new SQClosure(v->ss, src->proto);
    nf = Value(c);
    c->outers = src->outers;
    c->defaults = src->defaults;
    c->env = w;
  } else if (f._type == OT_NATIVECLOSURE) {
    SQNativeClosure *src = f._unVal.pNativeClosure;
    SQNativeClosure *c = new SQNativeClosure(v->ss, src->fn);
    nf = Value(c);
    c->outers = src->outers;
    c->nparamscheck = src->nparamscheck;
    c->typecheck = src->typecheck;
    c->name = src->name;
    c->host = src->host;
    c->env = w;
  } else {
    return sq_throwerror(v, "the target is not a closure");
  }
  v->popTo(v->top - 1);
  v->push(nf);
  return SQ_OK;
}

void sq_pushstring(HSQUIRRELVM v, const SQChar *s, SQInteger len) {
  // A null pointer pushes null instead of a string. A negative len means strlen is used.
  if (!s) {
    v->push(Value());
    return;
  }
  v->push(v->ss->str(s, len < 0 ? (SQInteger)strlen(s) : len));
}
// A number or bool pushed: the slot is written in place when there is room
// and it holds no object; anything else (growing the stack, dropping what the
// slot held) goes out of line, so the common push saves no registers.
static void __attribute__((noinline)) pushSlow(HSQUIRRELVM v, SQObjectType t, uint32_t bits) {
  v->ensureStack(v->top + 1);
  Value x;
  x._type = t;
  sq::setWord(x._unVal, bits);
  v->stack[(size_t)v->top++] = x;
}
static SQ_HOT void pushBits(HSQUIRRELVM v, SQObjectType t, uint32_t bits) {
  size_t i = (size_t)v->top;
  // The slow path is taken when the slot lies past the vector's end or still holds a counted
  // object whose reference must be dropped.
  if (i >= v->stack.size() || ISREFCOUNTED(v->stack[i]._type)) return pushSlow(v, t, bits);
  Value &slot = v->stack[i];
  slot._type = t;
  sq::setWord(slot._unVal, bits);
  v->top++;
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { pushBits(v, OT_FLOAT, sq::floatBits(f)); }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { pushBits(v, OT_INTEGER, (uint32_t)n); }
// Any nonzero b is stored as 1, so 5 is stored as 1.
void sq_pushbool(HSQUIRRELVM v, SQBool b) { pushBits(v, OT_BOOL, b != 0 ? 1u : 0u); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { v->push(Value::userPointer(p)); }
void sq_pushnull(HSQUIRRELVM v) { v->push(Value()); }

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return stk(v, idx)._type; }

// Returns the length for strings, the entry count for tables, the element count for arrays, the
// data size for userdata, and -1 for every other type.
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
  Value &o = stk(v, idx);
  switch (o._type) {
  case OT_STRING: return toStr(o)->len;
  case OT_TABLE: return (SQInteger)o._unVal.pTable->count;
  case OT_ARRAY: return (SQInteger)o._unVal.pArray->items.size();
  case OT_USERDATA: return o._unVal.pUserData->size;
  default: return -1;
  }
}

SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) {
  Value &o = stk(v, idx);
  if (o._type != OT_CLASS) return sq_throwerror(v, "the object is not a class");
  v->push(Value(o._unVal.pClass->base));
  return SQ_OK;
}

// Expects the class at -2 and the instance at -1 and pops neither. Wrong types give SQFalse rather
// than an error.
SQBool sq_instanceof(HSQUIRRELVM v) {
  Value &i = stk(v, -1), &c = stk(v, -2);
  if (i._type != OT_INSTANCE || c._type != OT_CLASS) return SQFalse;
  return i._unVal.pInstance->instanceOf(c._unVal.pClass) ? SQTrue : SQFalse;
}

// Always pushes a string. When the VM's toString fails, it falls back to defaultToString.
void sq_tostring(HSQUIRRELVM v, SQInteger idx) {
  Value o = stk(v, idx), s;
  if (!v->toString(o, s)) s = v->ss->str(defaultToString(o));
  v->push(s);
}

// Uses script truthiness, so no type gives an error.
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool *b) { *b = truthy(stk(v, idx)) ? SQTrue : SQFalse; }

SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar **c) {
  Value &o = stk(v, idx);
  // These getters return SQ_ERROR on a type mismatch without setting lastError, unlike the
  // functions that go through sq_throwerror.
  if (o._type != OT_STRING) return SQ_ERROR;
  *c = cstr(o);
  return SQ_OK;
}
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger *i) {
  Value &o = stk(v, idx);
  // A float is converted through floatToInt; every other type is an error.
  if (o._type == OT_INTEGER) *i = o._unVal.nInteger;
  else if (o._type == OT_FLOAT) *i = floatToInt(o._unVal.fFloat);
  else return SQ_ERROR;
  return SQ_OK;
}
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat *f) {
  Value &o = stk(v, idx);
  // Tests the numeric bit of the type, so both integers and floats pass; toFloat converts
  // integers.
  if (!(o._type & SQOBJECT_NUMERIC)) return SQ_ERROR;
  *f = toFloat(o);
  return SQ_OK;
}
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool *b) {
  Value &o = stk(v, idx);
  if (o._type != OT_BOOL) return SQ_ERROR;
  *b = o._unVal.nInteger ? SQTrue : SQFalse;
  return SQ_OK;
}
SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread) {
  Value &o = stk(v, idx);
  if (o._type != OT_THREAD) return SQ_ERROR;
  *thread = o._unVal.pThread;
  return SQ_OK;
}
SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p) {
  Value &o = stk(v, idx);
  if (o._type != OT_USERPOINTER) return SQ_ERROR;
  *p = o._unVal.pUserPointer;
  return SQ_OK;
}
SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag) {
  Value &o = stk(v, idx);
  if (o._type != OT_USERDATA) return SQ_ERROR;
  // Either output pointer may be null to skip it.
  if (p) *p = o._unVal.pUserData->data;
  if (typetag) *typetag = o._unVal.pUserData->typetag;
  return SQ_OK;
}
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) {
  Value &o = stk(v, idx);
  // Only userdata and classes carry a tag. An instance reports its class's tag through
  // sq_getobjtypetag.
  if (o._type == OT_USERDATA) o._unVal.pUserData->typetag = typetag;
  else if (o._type == OT_CLASS) o._unVal.pClass->typetag = typetag;
  else return sq_throwerror(v, "invalid object type");
  return SQ_OK;
}
SQRESULT sq_getobjtypetag(const HSQOBJECT *o, SQUserPointer *typetag) {
  switch (o->_type) {
  // An instance without a class reports a null tag instead of failing.
  case OT_INSTANCE: *typetag = o->_unVal.pInstance->cls ? o->_unVal.pInstance->cls->typetag : nullptr; break;
  case OT_USERDATA: *typetag = o->_unVal.pUserData->typetag; break;
  case OT_CLASS: *typetag = o->_unVal.pClass->typetag; break;
  default: return SQ_ERROR;
  }
  return SQ_OK;
}
SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag) {
  if (SQ_FAILED(sq_getobjtypetag(&stk(v, idx), typetag))) return sq_throwerror(v, "invalid object type");
  return SQ_OK;
}
void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {
  Value &o = stk(v, idx);
  // Types other than userdata, instance and class are ignored without an error.
  if (o._type == OT_USERDATA) o._unVal.pUserData->hook = hook;
  else if (o._type == OT_INSTANCE) o._unVal.pInstance->hook = hook;
  else if (o._type == OT_CLASS) o._unVal.pClass->hook = hook;
}
// There is one buffer per shared state, and it only ever grows. It always holds at least minsize+1
// bytes, so minsize 10 gives 11, and even minsize 0 gives a real pointer. A later call that grows
// the buffer can move it.
SQChar *sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) {
  auto &s = v->ss->scratch;
  if (minsize < 0) minsize = 0;
  if (s.size() < (size_t)minsize + 1) s.resize((size_t)minsize + 1);
  return s.data();
}

SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi) {
  // Level 0 is the innermost frame and counts outward. Native frames give SQ_ERROR.
  if (level < 0 || (size_t)level >= v->frames.size()) return SQ_ERROR;
  auto &f = v->frames[v->frames.size() - 1 - (size_t)level];
  if (f.func._type != OT_CLOSURE) return SQ_ERROR;
  SQFunctionProto *p = f.func._unVal.pClosure->proto;
  fi->funcid = p;
  fi->name = p->name._type == OT_STRING ? cstr(p->name) : "unknown";
  fi->source = p->source._type == OT_STRING ? cstr(p->source) : "unknown";
  return SQ_OK;
}

// Script closures report the prototype's parameter count. Native closures report nparamscheck as
// sq_setparamscheck stored it.
SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams, SQUnsignedInteger *nfreevars) {
  Value &o = stk(v, idx);
  if (o._type == OT_CLOSURE) {
    *nparams = (SQUnsignedInteger)o._unVal.pClosure->proto->nparams;
    *nfreevars = (SQUnsignedInteger)o._unVal.pClosure->outers.size();
    return SQ_OK;
  }
  if (o._type == OT_NATIVECLOSURE) {
    *nparams = (SQUnsignedInteger)o._unVal.pNativeClosure->nparamscheck;
    *nfreevars = (SQUnsignedInteger)o._unVal.pNativeClosure->outers.size();
    return SQ_OK;
  }
  return sq_throwerror(v, "the object is not a closure");
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar *name) {
  Value &o = stk(v, idx);
  if (o._type != OT_NATIVECLOSURE) return sq_throwerror(v, "the object is not a nativeclosure");
  o._unVal.pNativeClosure->name = v->ss->str(name);
  return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) {
  Value &o = stk(v, idx);
  if (o._type != OT_INSTANCE) return sq_throwerror(v, "the object is not a class instance");
  o._unVal.pInstance->up = p;
  return SQ_OK;
}

// A null typetag skips the check. Otherwise the class and each of its bases are searched. For an
// instance of B derived from A, where only A is tagged T, asking for T succeeds.
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag) {
  Value &o = stk(v, idx);
  if (o._type != OT_INSTANCE) return sq_throwerror(v, "the object is not a class instance");
  SQInstance *inst = o._unVal.pInstance;
  if (typetag) {
    bool found = false;
    for (SQClass *c = inst->cls; c; c = c->base)
      if (c->typetag == typetag) {
        found = true;
        break;
      }
    if (!found) return sq_throwerror(v, "invalid type tag");
  }
  *p = inst->up;
  return SQ_OK;
}

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) {
  Value &o = stk(v, idx);
  if (o._type != OT_CLASS) return sq_throwerror(v, "the object is not a class");
  if (o._unVal.pClass->locked) return sq_throwerror(v, "the class is locked");
  o._unVal.pClass->udsize = udsize;
  return SQ_OK;
}

// Base is popped only when hasbase is set and it is a class. On the error path it stays on the
// stack.
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) {
  Value base;
  if (hasbase) {
    base = stk(v, -1);
    if (base._type != OT_CLASS) return sq_throwerror(v, "invalid base type");
    v->popTo(v->top - 1);
  }
  Value c(new SQClass(v->ss, hasbase ? base._unVal.pClass : nullptr));
  v->push(c);
  return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) {
  Value &o = stk(v, idx);
  if (o._type != OT_CLASS) return sq_throwerror(v, "the object is not a class");
  Value inst;
  v->createInstance(o._unVal.pClass, inst);
  v->push(inst);
  return SQ_OK;
}

// The attribute slot the key names: null for the class itself, else a member.
static Value *attributeSlot(HSQUIRRELVM v, SQInteger idx, const Value &key) {
  Value &o = stk(v, idx);
  if (o._type != OT_CLASS) {
    sq_throwerror(v, "the object is not a class");
    return nullptr;
  }
  SQClass *c = o._unVal.pClass;
  if (key.isNull()) return &c->attributes;
  Value *n = c->members->find(key);
  if (!n) {
    sq_throwerror(v, "wrong index");
    return nullptr;
  }
  SQInteger m = n->_unVal.nInteger;
  return &((m & 1) ? c->fieldAttrs : c->methodAttrs)[(size_t)(m >> 1)];
}

// Takes the key at -2 and the value at -1, pops both and pushes the attribute's previous value. On
// error the stack is unchanged.
SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) {
  Value key = stk(v, -2), val = stk(v, -1);
  Value *slot = attributeSlot(v, idx, key);
  if (!slot) return SQ_ERROR;
  Value old = *slot;
  *slot = val;
  v->popTo(v->top - 2);
  v->push(old);
  return SQ_OK;
}

SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) {
  // A null key reads the class's own attributes. The key is replaced by the attribute's value.
  Value key = stk(v, -1);
  Value *slot = attributeSlot(v, idx, key);
  if (!slot) return SQ_ERROR;
  Value r = *slot;
  v->popTo(v->top - 1);
  v->push(r);
  return SQ_OK;
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) {
  Value &o = stk(v, idx);
  if (o._type != OT_INSTANCE) return sq_throwerror(v, "the object is not a class instance");
  v->push(Value(o._unVal.pInstance->cls));
  return SQ_OK;
}

void sq_weakref(HSQUIRRELVM v, SQInteger idx) { v->push(makeWeakRef(stk(v, idx))); }

SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t) {
  int k;
  switch (t) {
  // Integers, floats and bools share the number delegate.
  case OT_INTEGER: case OT_FLOAT: case OT_BOOL: k = DD_NUMBER; break;
  case OT_STRING: k = DD_STRING; break;
  case OT_TABLE: k = DD_TABLE; break;
  case OT_ARRAY: k = DD_ARRAY; break;
  case OT_CLOSURE: case OT_NATIVECLOSURE: k = DD_CLOSURE; break;
  case OT_GENERATOR: k = DD_GENERATOR; break;
  case OT_THREAD: k = DD_THREAD; break;
  case OT_CLASS: k = DD_CLASS; break;
  case OT_INSTANCE: k = DD_INSTANCE; break;
  case OT_WEAKREF: k = DD_WEAKREF; break;
  default: return sq_throwerror(v, "the type doesn't have a default delegate");
  }
  v->push(v->ss->delegates[k]);
  return SQ_OK;
}

// ---- slots

void sq_pushroottable(HSQUIRRELVM v) { v->push(v->roottable); }
void sq_pushregistrytable(HSQUIRRELVM v) { v->push(v->ss->registry); }
void sq_pushconsttable(HSQUIRRELVM v) { v->push(v->ss->constTable); }
// Null is accepted as a root table. Only this VM's field changes; threads created earlier keep the
// table they copied.
SQRESULT sq_setroottable(HSQUIRRELVM v) {
  Value t = stk(v, -1);
  if (t._type != OT_TABLE && t._type != OT_NULL) return sq_throwerror(v, "ivalid type");
  v->roottable = t;
  v->popTo(v->top - 1);
  return SQ_OK;
}
// The const table belongs to the shared state and is what compileText hands to every later
// compile.
SQRESULT sq_setconsttable(HSQUIRRELVM v) {
  Value t = stk(v, -1);
  if (t._type != OT_TABLE) return sq_throwerror(v, "ivalid type, expected table");
  v->ss->constTable = t;
  v->popTo(v->top - 1);
  return SQ_OK;
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
  Value self = stk(v, idx);
  // Needs at least three values in the current frame. Key and value are popped before self's type
  // is checked, so they are gone on that error too.
  if (v->top - v->apiBase() < 3) return sq_throwerror(v, "not enough params in the stack");
  Value key = stk(v, -2), val = stk(v, -1);
  v->popTo(v->top - 2);
  if (self._type != OT_TABLE && self._type != OT_CLASS) return sq_throwerror(v, "invalid type");
  return v->newSlot(self, key, val, bstatic != 0) ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  // The key is popped whether or not the deletion succeeds. The removed value is pushed only with
  // pushval.
  Value self = stk(v, idx), key = stk(v, -1), out;
  v->popTo(v->top - 1);
  if (!v->deleteSlot(self, key, out)) return SQ_ERROR;
  if (pushval) v->push(out);
  return SQ_OK;
}

SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
  Value self = stk(v, idx), key = stk(v, -2), val = stk(v, -1);
  v->popTo(v->top - 2);
  int r = v->set(self, key, val);
  // A missing key goes through missingIndex, and the call still returns SQ_ERROR.
  if (r == GET_MISSING) v->missingIndex(key);
  return r == GET_OK ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
  Value self = stk(v, idx), key = stk(v, -1), out;
  v->popTo(v->top - 1);
  int r = v->get(self, key, out);
  if (r == GET_MISSING) v->missingIndex(key);
  if (r != GET_OK) return SQ_ERROR;
  v->push(out);
  return SQ_OK;
}

// Reads without the delegate lookup that sq_get goes through; for arrays, v->get is called with
// both of its flags false. Key is always popped. A missing key is an error, and the result is
// dereferenced before being pushed.
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
  Value self = stk(v, idx), key = stk(v, -1), out;
  v->popTo(v->top - 1);
  bool ok = false;
  switch (self._type) {
  case OT_TABLE: ok = self._unVal.pTable->get(key, out); break;
  case OT_CLASS: ok = self._unVal.pClass->getMember(key, out); break;
  case OT_INSTANCE: ok = self._unVal.pInstance->get(key, out); break;
  case OT_ARRAY: ok = v->get(self, key, out, false, false) == GET_OK; break;
  default: return sq_throwerror(v, "rawget works only on array/table/instance and class");
  }
  if (!ok) return sq_throwerror(v, "the index doesn't exist");
  v->push(deref(out));
  return SQ_OK;
}

SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
  Value self = stk(v, idx), key = stk(v, -2), val = stk(v, -1);
  v->popTo(v->top - 2);
  switch (self._type) {
  case OT_TABLE:
    // Tables refuse a null key.
    if (key.isNull()) return sq_throwerror(v, "null key");
    self._unVal.pTable->set(key, val);
    return SQ_OK;
  case OT_CLASS:
    // A class with instances keeps its layout: an existing member takes the
    // value as what it is (a method's slot stays a method's, a field's default
    // a field's), since making a method a field would leave the instances one
    // field short.
    if (self._unVal.pClass->locked) {
      if (!self._unVal.pClass->setMember(key, val))
        return sq_throwerror(v, "trying to modify a class that has already been instantiated");
      return SQ_OK;
    }
    self._unVal.pClass->addMember(key, val, false);
    return SQ_OK;
  case OT_INSTANCE:
  case OT_ARRAY: {
    int r = v->set(self, key, val, false);
    // For a missing index on an instance or array, the result of missingIndex decides between
    // SQ_OK and SQ_ERROR.
    if (r == GET_MISSING) return v->missingIndex(key) ? SQ_OK : SQ_ERROR;
    return r == GET_OK ? SQ_OK : SQ_ERROR;
  }
  default: return sq_throwerror(v, "rawset works only on array/table/class and instance");
  }
}

// Works only on tables. A missing key is not an error: out stays null, so null is pushed when
// pushval is set.
SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  Value self = stk(v, idx), key = stk(v, -1);
  v->popTo(v->top - 1);
  if (self._type != OT_TABLE) return sq_throwerror(v, "rawdeleteslot works only on tables");
  Value out;
  self._unVal.pTable->get(key, out);
  self._unVal.pTable->remove(key);
  if (pushval) v->push(out);
  return SQ_OK;
}

static SQArray *arrayAt(HSQUIRRELVM v, SQInteger idx) {
  Value &o = stk(v, idx);
  return o._type == OT_ARRAY ? o._unVal.pArray : nullptr;
}

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
  SQArray *a = arrayAt(v, idx);
  if (!a) return sq_throwerror(v, "the object is not an array");
  a->items.push_back(stk(v, -1));
  v->popTo(v->top - 1);
  return SQ_OK;
}
// The removed element is pushed only when pushval is set. An empty array is an error.
SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  SQArray *a = arrayAt(v, idx);
  if (!a) return sq_throwerror(v, "the object is not an array");
  if (a->items.empty()) return sq_throwerror(v, "empty array");
  Value last = std::move(a->items.back());
  a->items.pop_back();
  if (pushval) v->push(last);
  return SQ_OK;
}
SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) {
  SQArray *a = arrayAt(v, idx);
  if (!a) return sq_throwerror(v, "the object is not an array");
  if (newsize < 0) return sq_throwerror(v, "negative size");
  // Growing fills the new slots with default Values, which are null.
  a->items.resize((size_t)newsize);
  return SQ_OK;
}
SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) {
  SQArray *a = arrayAt(v, idx);
  if (!a) return sq_throwerror(v, "the object is not an array");
  std::reverse(a->items.begin(), a->items.end());
  return SQ_OK;
}
SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) {
  SQArray *a = arrayAt(v, idx);
  if (!a) return sq_throwerror(v, "the object is not an array");
  // The valid range is 0 to size-1.
  if (itemidx < 0 || (size_t)itemidx >= a->items.size()) return sq_throwerror(v, "index out of range");
  a->items.erase(a->items.begin() + itemidx);
  return SQ_OK;
}
SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) {
  SQArray *a = arrayAt(v, idx);
  if (!a) return sq_throwerror(v, "the object is not an array");
  // destpos may equal size, so on a three-element array position 3 appends. The value is popped
  // only after it is inserted.
  if (destpos < 0 || (size_t)destpos > a->items.size()) return sq_throwerror(v, "index out of range");
  a->items.insert(a->items.begin() + destpos, stk(v, -1));
  v->popTo(v->top - 1);
  return SQ_OK;
}

// Expects the delegate at -1: a table, or null to clear. Tables go through setDelegateChecked. The
// delegate is popped only on success.
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) {
  Value self = stk(v, idx), d = stk(v, -1);
  if (d._type != OT_TABLE && d._type != OT_NULL) return sq_throwerror(v, "invalid type");
  SQTable *dt = d._type == OT_TABLE ? d._unVal.pTable : nullptr;
  if (self._type == OT_TABLE) {
    if (!setDelegateChecked(v, self._unVal.pTable, dt)) return SQ_ERROR;
  } else if (self._type == OT_USERDATA) {
    SQUserData *u = self._unVal.pUserData;
    // The new delegate is referenced before the old one is released, so assigning the same table
    // again cannot free it in between.
    if (dt) sq::addRef(dt);
    if (u->delegate) sq::releaseRef(u->delegate);
    u->delegate = dt;
  } else {
    return sq_throwerror(v, "invalid type");
  }
  v->popTo(v->top - 1);
  return SQ_OK;
}
SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) {
  Value &self = stk(v, idx);
  if (self._type == OT_TABLE) v->push(Value(self._unVal.pTable->delegate));
  else if (self._type == OT_USERDATA) v->push(Value(self._unVal.pUserData->delegate));
  else return sq_throwerror(v, "wrong type");
  return SQ_OK;
}
SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) {
  Value o = stk(v, idx), out;
  if (!v->clone(o, out)) return SQ_ERROR;
  v->push(out);
  return SQ_OK;
}
SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
  Value &o = stk(v, idx);
  Value val = stk(v, -1);
  std::vector<Value> *outers = o._type == OT_CLOSURE ? &o._unVal.pClosure->outers
                               : o._type == OT_NATIVECLOSURE ? &o._unVal.pNativeClosure->outers : nullptr;
  if (!outers || nval >= outers->size()) return sq_throwerror(v, "invalid free var index");
  (*outers)[nval] = val;
  v->popTo(v->top - 1);
  return SQ_OK;
}

// The iterator at -1 holds an integer position, and null starts at 0. Each call writes the next
// position into it and pushes key and value. For array [x, y]: push 0, x, then push 1, y, then
// SQ_ERROR without lastError marks the end.
SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) {
  Value self = stk(v, idx);
  Value &it = stk(v, -1);
  int pos = it._type == OT_INTEGER ? it._unVal.nInteger : 0;
  Value k, val;
  switch (self._type) {
  case OT_TABLE: {
    int n = self._unVal.pTable->next(pos, k, val);
    if (n < 0) return SQ_ERROR;
    stk(v, -1).setInt(n);
    val = deref(val);
    break;
  }
  case OT_ARRAY: {
    auto &items = self._unVal.pArray->items;
    if ((size_t)pos >= items.size()) return SQ_ERROR;
    stk(v, -1).setInt(pos + 1);
    k = Value((SQInteger)pos);
    val = deref(items[(size_t)pos]);
    break;
  }
  case OT_CLASS: {
    int n = self._unVal.pClass->members->next(pos, k, val);
    if (n < 0) return SQ_ERROR;
    stk(v, -1).setInt(n);
    // A class's members table stores encoded indexes (see attributeSlot), so the real value is
    // fetched with getMember.
    self._unVal.pClass->getMember(k, val);
    break;
  }
  default: return sq_throwerror(v, "cannot iterate");
  }
  v->push(k);
  v->push(val);
  return SQ_OK;
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) {
  Value &o = stk(v, idx);
  if (o._type != OT_WEAKREF) return sq_throwerror(v, "the object must be a weakref");
  v->push(o._unVal.pWeakRef->get());
  return SQ_OK;
}

SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) {
  Value o = stk(v, idx);
  if (o._type == OT_TABLE) o._unVal.pTable->clear();
  else if (o._type == OT_ARRAY) o._unVal.pArray->items.clear();
  else return sq_throwerror(v, "clear only works on table and array");
  return SQ_OK;
}

// ---- calls

SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
  // The function lies just below its params arguments. With top 10 and params 2, base is 8, the
  // function is at slot 7 and the arguments at 8 and 9. Afterwards the arguments are dropped but
  // the function stays for the caller to pop.
  int base = v->top - (int)params;
  Value fn = v->stack[(size_t)(base - 1)], out;
  size_t frames = v->frames.size();
  bool ok = v->callValue(fn, (int)params, base, out, raiseerror != 0);
  // Suspended by this call: the callee and its arguments stay for the wakeup.
  if (v->state == SQ_VMSTATE_SUSPENDED && v->frames.size() > frames) return SQ_OK;
  v->popTo(base);
  if (!ok) return SQ_ERROR;
  if (retval) v->push(out);
  return SQ_OK;
}

// The generator at -1 is not popped. The error handler runs only when raiseerror is set and the
// error has not already been handled, a flag sq_throwerror clears.
SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) {
  Value g = stk(v, -1), out;
  if (g._type != OT_GENERATOR) return sq_throwerror(v, "only generators can be resumed");
  if (!v->resume(g._unVal.pGenerator, out)) {
    if (raiseerror && !v->errorHandled) v->callErrorHandler();
    return SQ_ERROR;
  }
  if (retval) v->push(out);
  return SQ_OK;
}

// idx counts the closure's outers first, then the locals live at the current instruction, newest
// register first. With one outer, idx 0 is that outer and idx 1 the newest live local. Each hit
// pushes the value and returns its name.
const SQChar *sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx) {
  if ((size_t)level >= v->frames.size()) return nullptr;
  auto &f = v->frames[v->frames.size() - 1 - (size_t)level];
  if (f.func._type != OT_CLOSURE) return nullptr;
  SQClosure *cl = f.func._unVal.pClosure;
  SQFunctionProto *p = cl->proto;
  if (idx < cl->outers.size()) {
    v->push(cl->outers[idx]);
    return cstr(p->outerNames[idx]);
  }
  idx -= (SQUnsignedInteger)cl->outers.size();
  // ip is one past the instruction being run, so one is subtracted to test local ranges against
  // it.
  int pc = (int)(f.ip - p->code.data()) - 1;
  // Live locals, newest register first, so `this` comes last.
  std::vector<const LocalInfo *> live;
  for (auto &l : p->locals)
    if (l.startPc <= pc && pc < l.endPc) live.push_back(&l);
  std::sort(live.begin(), live.end(), [](const LocalInfo *a, const LocalInfo *b) { return a->reg > b->reg; });
  if (idx >= live.size()) return nullptr;
  v->push(v->stack[(size_t)(f.base + live[idx]->reg)]);
  return cstr(live[idx]->name);
}

const SQChar *sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
  Value &o = stk(v, idx);
  if (o._type == OT_CLOSURE) {
    SQClosure *c = o._unVal.pClosure;
    if (nval >= c->outers.size()) return nullptr;
    Value x = c->outers[nval];
    v->push(x);
    return cstr(c->proto->outerNames[nval]);
  }
  if (o._type == OT_NATIVECLOSURE) {
    SQNativeClosure *c = o._unVal.pNativeClosure;
    if (nval >= c->outers.size()) return nullptr;
    Value x = c->outers[nval];
    v->push(x);
    // A native closure has no outer names, so a fixed name comes back along with the pushed value.
    return "@NATIVE";
  }
  return nullptr;
}

SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err) {
  // A null message becomes an empty string. errorHandled is cleared so that sq_resume can still
  // call the error handler.
  v->lastError = v->ss->str(err ? err : "");
  v->errorHandled = false;
  return SQ_ERROR;
}
void sq_reseterror(HSQUIRRELVM v) { v->lastError.setNull(); }
void sq_getlasterror(HSQUIRRELVM v) { v->push(v->lastError); }

// ---- handles

SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po) {
  // Copies type and payload without adding a reference. A handle that must outlive the stack slot
  // needs sq_addref.
  Value &o = stk(v, idx);
  po->_type = o._type;
  po->_unVal = o._unVal;
  return SQ_OK;
}
void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { v->push(Value(obj)); }
void sq_addref(HSQUIRRELVM v, HSQOBJECT *po) {
  if (ISREFCOUNTED(po->_type)) sq::addRef(po->_unVal.pRefCounted);
}
// Returns true for values that are not reference counted, and when this was the last reference.
// That is judged before the release, from refs <= 1. The handle is reset before the object is
// released.
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT *po) {
  if (!ISREFCOUNTED(po->_type)) return SQTrue;
  if (!sq::vmAlive(v)) {
    // The VM is gone and took every object with it.
    sq_resetobject(po);
    return SQTrue;
  }
  SQRefCounted *o = po->_unVal.pRefCounted;
  bool last = o->refs <= 1;
  sq_resetobject(po);
  sq::releaseRef(o);
  return last ? SQTrue : SQFalse;
}
void sq_resetobject(HSQOBJECT *po) {
  po->_type = OT_NULL;
  po->_unVal.pRefCounted = nullptr;
}
const SQChar *sq_objtostring(const HSQOBJECT *o) { return o->_type == OT_STRING ? o->_unVal.pString->data : nullptr; }
SQBool sq_objtobool(const HSQOBJECT *o) { return truthy(*o) ? SQTrue : SQFalse; }
// Non-numeric types give 0 rather than an error, and sq_objtofloat below does the same.
SQInteger sq_objtointeger(const HSQOBJECT *o) {
  return o->_type == OT_INTEGER ? o->_unVal.nInteger : o->_type == OT_FLOAT ? floatToInt(o->_unVal.fFloat) : 0;
}
SQFloat sq_objtofloat(const HSQOBJECT *o) {
  return o->_type == OT_FLOAT ? o->_unVal.fFloat : o->_type == OT_INTEGER ? (SQFloat)o->_unVal.nInteger : 0;
}

SQInteger sq_collectgarbage(HSQUIRRELVM v) { return v->ss->collectCycles(); }

void *sq_malloc(SQUnsignedInteger size) { return malloc(size); }
// The old size is ignored; only the new size goes to realloc.
void *sq_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger newsize) { return realloc(p, newsize); }
void sq_free(void *p, SQUnsignedInteger) { free(p); }

SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos *si) {
  // Any level a script passes to getstackinfos, the most negative included.
  if (level < 0 || (size_t)level >= v->frames.size()) return SQ_ERROR;
  auto &f = v->frames[v->frames.size() - 1 - (size_t)level];
  // Defaults cover native frames: the function is "unknown", the source "NATIVE" and the line -1.
  // A named native closure still reports its name.
  si->funcname = "unknown";
  si->source = "NATIVE";
  si->line = -1;
  if (f.func._type == OT_CLOSURE) {
    SQFunctionProto *p = f.func._unVal.pClosure->proto;
    if (p->name._type == OT_STRING) si->funcname = cstr(p->name);
    si->source = p->source._type == OT_STRING ? cstr(p->source) : "unknown";
    int pc = (int)(f.ip - p->code.data()) - 1;
    si->line = pc >= 0 && (size_t)pc < p->lines.size() ? p->lines[(size_t)pc] : 0;
  } else if (f.func._type == OT_NATIVECLOSURE) {
    SQNativeClosure *n = f.func._unVal.pNativeClosure;
    if (n->name._type == OT_STRING) si->funcname = cstr(n->name);
  }
  return SQ_OK;
}

void sq_setdebughook(HSQUIRRELVM v) {
  // Any type is stored as the hook, and the value is popped.
  v->ss->debugHook = stk(v, -1);
  v->popTo(v->top - 1);
}
