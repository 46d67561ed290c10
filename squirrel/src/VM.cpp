// The VM loop and calls.
//
// run() executes the frames pushed from its entry frame upward; script-to-script
// calls push a frame and stay in the loop, tail calls reuse the frame. An error
// jumps to the newest trap pushed by a frame of this run; with none, the error
// handler sees the frames still in place (when asked to) and then the run's
// frames are unwound. Ordinary instructions neither allocate nor throw: the
// stack grows only when a frame needs more room than it has.
#include "squirrel/src/VM.h"
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <set>
#include <string>

using namespace sq;

// Every VM that exists, so that a handle released after sq_close can tell.
static std::set<const SQVM *> &liveVMs() {
  static std::set<const SQVM *> s;
  return s;
}
bool sq::vmAlive(const SQVM *v) { return v && liveVMs().count(v) != 0; }

SQVM::SQVM(SharedState *s) : SQRefCounted(s, OT_THREAD), ss(s) {
  liveVMs().insert(this);
  collectable = true;
  stack.resize(64);
  frames.reserve(16);
}
SQVM::~SQVM() { liveVMs().erase(this); }

void SQVM::clearRefs() {
  frames.clear();
  traps.clear();
  std::vector<Value>().swap(stack);
  top = 0;
  roottable.setNull();
  lastError.setNull();
  suspendValue.setNull();
}

void SQVM::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {
  for (auto &v : stack)
    if (ISREFCOUNTED(v._type)) fn(v.obj(), ctx);
  for (auto &f : frames)
    if (ISREFCOUNTED(f.func._type)) fn(f.func.obj(), ctx);
  if (ISREFCOUNTED(roottable._type)) fn(roottable.obj(), ctx);
  if (ISREFCOUNTED(lastError._type)) fn(lastError.obj(), ctx);
  if (ISREFCOUNTED(suspendValue._type)) fn(suspendValue.obj(), ctx);
}

void SQVM::growStack(int n) {
  size_t sz = stack.size();
  while (sz < (size_t)n) sz *= 2;
#ifdef SQ_STEP_BUDGET
  // Moved even when it is large enough (movesAnyway).
  std::vector<Value> moved(sz);
  for (size_t i = 0; i < stack.size(); i++) moved[i] = std::move(stack[i]);
  stack.swap(moved);
#else
  stack.resize(sz);
#endif
}

bool SQVM::fail(const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  lastError = ss->str(buf);
  errorHandled = false;
  return false;
}

bool SQVM::failValue(const Value &v) {
  lastError = v;
  errorHandled = false;
  return false;
}

void SQVM::callErrorHandler() {
  errorHandled = true;
  if (ss->errorHandler.isNull()) return;
  Value h = ss->errorHandler, err = lastError, dummy;
  // The report of an error at the nesting limit needs a few levels past it.
  int limit = ss->nestingLimit;
  ss->nestingLimit = std::max(limit, ss->nativeNesting + 8);
  callWith(h, roottable, &err, 1, dummy, false);
  ss->nestingLimit = limit;
  lastError = err;
  errorHandled = true;
}

void SQVM::debugEvent(int event, SQFunctionProto *p, int line) {
  if (ss->inDebugHook) return;
  ss->inDebugHook = true;
  Value args[4] = {Value((SQInteger)event), p->source, Value((SQInteger)line), p->name}, ignored;
  Value hook = ss->debugHook, err = lastError;
  callWith(hook, roottable, args, 4, ignored, false);
  lastError = err;
  ss->inDebugHook = false;
}

bool SQVM::callWith(const Value &fn, const Value &self, const Value *args, int nargs, Value &out, bool raiseError) {
  int base = top;
  Value f = fn;
  if ((size_t)(top + nargs + 1) > stack.size() || movesAnyway()) {
    // The values may lie in this stack, which growing it moves: they go to
    // their slots of the new stack before the old one is let go.
    std::vector<Value> grown(std::max(stack.size() * 2, (size_t)(top + nargs + 1)));
    grown[(size_t)top] = self;
    for (int i = 0; i < nargs; i++) grown[(size_t)(top + 1 + i)] = args[i];
    for (int i = 0; i < top; i++) grown[(size_t)i] = std::move(stack[(size_t)i]);
    stack.swap(grown);
  } else {
    stack[(size_t)top] = self;
    for (int i = 0; i < nargs; i++) stack[(size_t)(top + 1 + i)] = args[i];
  }
  top += nargs + 1;
  bool ok = callValue(f, nargs + 1, base, out, raiseError);
  popTo(base);
  return ok;
}

bool SQVM::pushScriptFrame(Value fn, int base, int nargs, int target, bool root, bool ctor) {
  SQClosure *cl = fn._unVal.pClosure;
  SQFunctionProto *p = cl->proto;
  if ((int)frames.size() >= MAX_FRAMES) return fail("stack overflow");
  int np = p->nparams, vargsBase = 0, vargc = 0;
  if (nargs != np) {
    if (!p->acceptsArgs(nargs)) return fail("wrong number of parameters");
    if (nargs < np) {
      ensureStack(base + np);
      for (int k = nargs; k < np; k++) stack[(size_t)(base + k)] = cl->defaults[(size_t)(k - (np - p->ndefaults))];
    } else {
      vargc = nargs - np;
      vargsBase = base;
      std::rotate(stack.begin() + base, stack.begin() + base + np, stack.begin() + base + nargs);
      base += vargc;
    }
  }
  ensureStack(base + p->stackSize + 8);
  if (!cl->env.isNull()) stack[(size_t)base] = cl->env._unVal.pWeakRef->get();
  frames.push(std::move(fn), p->code.data(), base, target, vargsBase, vargc, root, nullptr, ctor);
  top = base + p->stackSize;
  return true;
}

bool SQVM::makeGenerator(const Value &fn, int base, int nargs, Value &out) {
  SQClosure *cl = fn._unVal.pClosure;
  SQFunctionProto *p = cl->proto;
  int np = p->nparams;
  if (!p->acceptsArgs(nargs)) return fail("wrong number of parameters");
  SQGenerator *g = new SQGenerator(ss, fn);
  Value gv(g);
  int vargc = nargs > np ? nargs - np : 0;
  g->vargc = vargc;
  g->regs.resize((size_t)(vargc + p->stackSize));
  for (int k = 0; k < vargc; k++) g->regs[(size_t)k] = stack[(size_t)(base + np + k)];
  Value *regs = g->regs.data() + vargc;
  for (int k = 0; k < np; k++)
    regs[k] = k < nargs ? stack[(size_t)(base + k)] : cl->defaults[(size_t)(k - (np - p->ndefaults))];
  if (!cl->env.isNull()) regs[0] = cl->env._unVal.pWeakRef->get();
  out = std::move(gv);
  return true;
}

bool SQVM::enterGenerator(SQGenerator *g, int target, bool root) {
  if (g->state == SQGenerator::Dead) return fail("resuming dead generator");
  if (g->state == SQGenerator::Running) return fail("resuming active generator");
  if ((int)frames.size() >= MAX_FRAMES) return fail("stack overflow");
  SQFunctionProto *p = g->closure._unVal.pClosure->proto;
  int vargsBase = top, base = top + g->vargc;
  ensureStack(base + p->stackSize + 8);
  for (int k = 0; k < g->vargc + p->stackSize; k++) stack[(size_t)(vargsBase + k)] = std::move(g->regs[(size_t)k]);
  frames.push(g->closure, p->code.data() + g->pc, base, target, vargsBase, g->vargc, root, g);
  int fi = (int)frames.size() - 1;
  for (auto &t : g->traps) traps.push_back(Trap{fi, t.pc, t.excReg});
  g->traps.clear();
  g->state = SQGenerator::Running;
  top = base + p->stackSize;
  return true;
}

bool SQVM::resume(SQGenerator *g, Value &out) {
  Value keep(g);
  int savedTop = top;
  if (!enterGenerator(g, -1, true)) return false;
  int r = run(out, false, (int)frames.size() - 1);
  popTo(savedTop);
  return r != 0;
}

bool SQVM::wakeup(const Value &v, Value &out, bool raiseError, bool throwError) {
  if (state != SQ_VMSTATE_SUSPENDED) return fail("cannot wakeup a thread that is not suspended");
  if (throwError) throwOnResume = true;
  else if (suspendTarget >= 0) stack[(size_t)suspendTarget] = v;
  state = SQ_VMSTATE_RUNNING;
  int r = run(out, raiseError, 0);
  if (r == 2) return true;
  // Done: what lay below the first call's `this` (a thread's function) stays.
  state = SQ_VMSTATE_IDLE;
  popTo(std::min(top, suspendBase));
  return r == 1;
}

void SQVM::unwindTo(int n) {
  while ((int)frames.size() > n) {
    Frame &fr = frames.back();
    if (fr.gen) fr.gen->state = SQGenerator::Dead;
    if (fr.func._type == OT_CLOSURE) {
      int low = fr.vargc ? fr.vargsBase : fr.base;
      int end = fr.base + fr.func._unVal.pClosure->proto->stackSize;
      for (int k = low; k < end && k < (int)stack.size(); k++) stack[(size_t)k].setNull();
    }
    frames.pop_back();
  }
}

bool SQVM::createInstance(SQClass *cls, Value &out) {
  SQInstance *inst = new SQInstance(ss, cls);
  out = Value(inst);
  return true;
}

// The failure of a native's type mask, out of the call path.
static bool __attribute__((noinline)) badParamType(SQVM *vm, int k, const Value &a, int mask) {
  std::string expected;
  for (int bit = 0; bit < 17; bit++)
    if (mask & (1 << bit)) {
      if (!expected.empty()) expected += "|";
      expected += typeName((SQObjectType)(1 << bit));
    }
  return vm->fail("parameter %d has an invalid type '%s' ; expected: '%s'", k, typeName(a._type), expected.c_str());
}

// Inlined into its two callers, the VM loop's call and callValue(): in the
// loop the call's registers and the frame stay where the loop keeps them.
__attribute__((always_inline)) inline bool SQVM::callNativeTo(SQNativeClosure *nc, int base, int nargs, Value *out, int target) {
  // A host function starts only with room for itself, the script functions
  // it calls and their library calls: engine work it begins is never left
  // half done because a script it needed could not run. At the limit the
  // call itself fails, a script error in the script that made it.
  SharedState *s = ss;
  if (s->nativeNesting + (nc->host ? 3 : 1) > s->nestingLimit) return fail("Native stack overflow");
  if (nc->nparamscheck > 0 ? nargs != nc->nparamscheck : nc->nparamscheck < 0 && nargs < -nc->nparamscheck)
    return fail("wrong number of parameters");
  if (const int *masks = nc->typecheck.data()) {
    int nt = std::min((int)nc->typecheck.size(), nargs);
    const Value *args = stack.data() + base;
    // Every raw type is one set bit, so the "any type" mask (-1) passes without a test of its own.
    for (int k = 0; k < nt; k++)
      if (!(masks[k] & _RAW_TYPE(args[k]._type))) return badParamType(this, k, args[k], masks[k]);
  }
  NestingLevel nest(s->nativeNesting);
  const int savedTop = top;
  const size_t nouters = nc->outers.size();
  // Both may run out of memory; nothing has changed yet.
  ensureStack(base + nargs + (int)nouters + 24);
  frames.ensureRoom();
  top = base + nargs;
  if (nc->env._type != OT_NULL) stack[(size_t)base] = nc->env._unVal.pWeakRef->get();
  for (size_t k = 0; k < nouters; k++) stack[(size_t)top++] = nc->outers[k];
  frames.push(Value(nc), nullptr, base, -1, 0, 0, false, nullptr);
  size_t myFrame = frames.size();
  int savedNativeBase = nativeBase;
  nativeBase = base;
  SQInteger ret;
  try {
    ret = nc->fn(this);
  } catch (const std::bad_alloc &) {
    // Out of memory in a native function is a script error like any other.
    nativeBase = savedNativeBase;
    frames.resize(myFrame);
    top = std::max(top, base + nargs);
    ret = -1;
    outOfMemory();
  } catch (...) {
    nativeBase = savedNativeBase;
    frames.resize(myFrame - 1);
    popTo(std::max(savedTop, base + nargs));
    top = savedTop;
    throw;
  }
  nativeBase = savedNativeBase;
  if (frames.size() > myFrame) frames.resize(myFrame);
  if (ret == SQ_SUSPEND_FLAG) {
    suspendValue = top > base + nargs + (int)nouters ? stack[(size_t)(top - 1)] : Value();
    suspendPending = true;
    ret = 0;
  }
  Value *lo = stack.data() + base, *hi = stack.data() + top;
  // The result goes to its stack slot (target, below base; left as it was
  // when the call failed) or to out.
  Value &dst = target >= 0 ? stack[(size_t)target] : *out;
  if (ret > 0 && hi > lo) dst = std::move(hi[-1]);
  else if (ret >= 0 || target < 0) dst.setNull();
  frames.pop_back();
  // The arguments and whatever the function pushed die now, not when the
  // slots are next overwritten: release hooks run when the last reference goes.
  for (Value *x = lo; x < hi; x++)
    if (ISREFCOUNTED(x->_type)) x->setNull();
  top = savedTop;
  return ret >= 0;
}

bool SQVM::callValue(const Value &fn, int nargs, int base, Value &out, bool raiseError) {
  if (ss->nativeNesting >= ss->nestingLimit) {
    fail("Native stack overflow");
    if (raiseError) callErrorHandler();
    return false;
  }
  NestingLevel nest(ss->nativeNesting);
  bool ok;
  switch (fn._type) {
  case OT_CLOSURE: {
    if (fn._unVal.pClosure->proto->generator) {
      ok = makeGenerator(fn, base, nargs, out);
      break;
    }
    int savedTop = top;
    if (!pushScriptFrame(fn, base, nargs, -1, true)) {
      ok = false;
      break;
    }
    int entry = (int)frames.size() - 1, savedRunDepth = runDepth;
    size_t savedTraps = traps.size();
    int r;
    try {
      r = run(out, raiseError, entry);
    } catch (...) {
      // A C++ exception from a native function: drop this run's frames and leave.
      while ((int)frames.size() > entry) frames.pop_back();
      traps.resize(std::min(traps.size(), savedTraps));
      runDepth = savedRunDepth;
      popTo(savedTop);
      throw;
    }
    if (r == 2) return true;
    top = savedTop;
    return r == 1;
  }
  case OT_NATIVECLOSURE:
    ok = callNative(fn._unVal.pNativeClosure, base, nargs, out);
    suspendPending = false;  // a host calling suspend() itself suspends nothing
    break;
  case OT_CLASS: {
    SQClass *cls = fn._unVal.pClass;
    Value inst, ctor;
    createInstance(cls, inst);
    ok = true;
    if (cls->getMethod(ss->constructorName, ctor)) {
      stack[(size_t)base] = inst;
      Value ignored;
      ok = callValue(ctor, nargs, base, ignored, raiseError);
      if (!ok) return false;
    }
    out = inst;
    break;
  }
  case OT_TABLE:
  case OT_INSTANCE:
  case OT_USERDATA: {
    Value mm;
    if (!getMeta(fn, MM_CALL, mm)) {
      ok = fail("attempt to call '%s'", typeName(fn._type));
      break;
    }
    int nb = top;
    ensureStack(top + nargs + 1);
    stack[(size_t)top++] = fn;
    for (int k = 0; k < nargs; k++) {
      Value a = stack[(size_t)(base + k)];
      stack[(size_t)top++] = a;
    }
    ok = callValue(mm, nargs + 1, nb, out, raiseError);
    popTo(nb);
    return ok;
  }
  default: ok = fail("attempt to call '%s'", typeName(fn._type)); break;
  }
  if (!ok && raiseError && !errorHandled) callErrorHandler();
  return ok;
}

// A table's slot for a key. A literal name (`literal` and a string key)
// tries first the slot where its instruction last found it, `hint`.
static SQ_HOT Value *tableSlot(SQTable *t, const Value &key, bool literal, uint32_t &hint) {
  if (literal && key._type == OT_STRING) {
    SQTable::Node *node = t->findNamed(key, hint);
    return node ? &node->val : nullptr;
  }
  return t->find(key);
}

// Drops what the registers [x, e) hold, as a frame ends. Testing four type
// words at a time (reading a little past e, inside the spare slots every
// frame has) measured no better: `this` is nearly always an object.
static SQ_HOT void dropRegisters(Value *x, Value *e) {
  for (; x < e; x++)
    if (ISREFCOUNTED(x->_type)) x->setNull();
}

static inline SQInteger wrapAdd(SQInteger a, SQInteger b) { return (SQInteger)((uint32_t)a + (uint32_t)b); }
static inline SQInteger wrapSub(SQInteger a, SQInteger b) { return (SQInteger)((uint32_t)a - (uint32_t)b); }
static inline SQInteger wrapMul(SQInteger a, SQInteger b) { return (SQInteger)((uint32_t)a * (uint32_t)b); }

// Out of memory inside an instruction becomes the script error "out of memory"
// at that instruction: a try can catch it, and the usual report is printed.
// Every container the loop grows is left as it was when its growth fails.
int SQVM::run(Value &out, bool raiseError, int entry) {
  const int depth = runDepth;
  bool inError = false;
  for (;;) {
    try {
      return runLoop(out, raiseError, entry, inError);
    } catch (const std::bad_alloc &) {
      runDepth = depth;
      // Memory ran out while this run was reporting an error: no second report.
      bool again = inError;
      inError = false;
      outOfMemory();
      if (again) errorHandled = true;
      if ((int)frames.size() <= entry) {
        // The entry frame itself was gone (a tail call that could not grow the stack).
        if (raiseError && !errorHandled) callErrorHandler();
        while (!traps.empty() && traps.back().frame >= entry) traps.pop_back();
        return 0;
      }
      throwOnResume = true;
    }
  }
}

bool SQVM::outOfMemory() {
  lastError = ss->outOfMemoryText;
  errorHandled = false;
  return false;
}

int SQVM::runLoop(Value &out, bool raiseError, int entry, bool &inError) {
  runDepth++;
  Frame *f;
  Value *R;
  const Instr *ip;
  const Instr *code;
  const Value *K;
  SQFunctionProto *proto;
#define LOADFRAME()                                   \
  do {                                                \
    f = &frames.back();                               \
    proto = f->func._unVal.pClosure->proto;           \
    code = proto->code.data();                        \
    ip = f->ip;                                       \
    K = proto->literals.data();                       \
    R = stack.data() + f->base;                       \
  } while (0)
#define REFRESH()                          \
  do {                                     \
    f = &frames.back();                    \
    R = stack.data() + f->base;            \
    hooked = ss->debugHook._type != OT_NULL; \
    dispatch = hooked ? hookTable : labels; \
  } while (0)
// The frame's ip is stored only before something that can look at it (a call
// out, an error), not on every instruction. Anything that may call out can
// push frames and move them all, so `f` and `R` are reloaded after it.
#define CHECK(x)     \
  do {               \
    f->ip = ip;      \
    if (!(x)) {      \
      REFRESH();     \
      goto error;    \
    }                \
  } while (0)
// For a call whose ip was stored before it: `f` may be stale already.
#define CHECKED(x)   \
  do {               \
    if (!(x)) {      \
      REFRESH();     \
      goto error;    \
    }                \
  } while (0)

  // The running instruction is read where it lies, never copied: a copy
  // would be one more value for the registers to hold across calls. Only a
  // jump or a frame change moves ip, and none reads `in` after that.
#define in (ip[-1])

  // Ends a handler by dispatching the next instruction from right there:
  // each handler's own indirect jump predicts better than one shared jump,
  // and the compiler then keeps ip and the registers' base in machine
  // registers. A computed goto runs no destructors, so NEXT() stands only
  // where no local with one is in scope; elsewhere a handler ends with
  // `continue`, which dispatches from the top of the loop.
#ifdef SQ_STEP_BUDGET
  // Fuzz builds count instructions at one place: every dispatch goes through
  // the top of the loop. Release builds never see the counter.
#define NEXT() goto hookCheck
#else
  // With a debug hook set, `dispatch` is hookTable, whose every entry
  // leads to the hook's check first; so the check costs nothing without one.
#define NEXT()                \
  do {                        \
    ip++;                     \
    goto *dispatch[in.op];    \
  } while (0)
#endif
  // The handlers by opcode, in the order of enum Op.
  static const void *const labels[] = {
    &&L_OP_LOADK, &&L_OP_LOADINT, &&L_OP_LOADFLOAT, &&L_OP_LOADNULLS, &&L_OP_LOADBOOL, &&L_OP_MOVE,
    &&L_OP_LOADROOT, &&L_OP_GETNAME, &&L_OP_SETNAME, &&L_OP_GET, &&L_OP_GETK, &&L_OP_SET, &&L_OP_SETK,
    &&L_OP_NEWSLOT, &&L_OP_NEWSLOTA, &&L_OP_DELETE, &&L_OP_PREPCALL, &&L_OP_PREPCALLK, &&L_OP_GETOUTER,
    &&L_OP_SETOUTER, &&L_OP_GETPARENT, &&L_OP_ADD, &&L_OP_SUB, &&L_OP_MUL, &&L_OP_DIV, &&L_OP_MOD,
    &&L_OP_BAND, &&L_OP_BOR, &&L_OP_BXOR, &&L_OP_SHL, &&L_OP_SHR, &&L_OP_USHR, &&L_OP_EQ, &&L_OP_NE,
    &&L_OP_LT, &&L_OP_LE, &&L_OP_GT, &&L_OP_GE, &&L_OP_INC, &&L_OP_NEG, &&L_OP_NOT, &&L_OP_BNOT,
    &&L_OP_TYPEOF, &&L_OP_CLONE, &&L_OP_RESUME, &&L_OP_INSTANCEOF, &&L_OP_IN, &&L_OP_JMP, &&L_OP_JZ,
    &&L_OP_JNZ, &&L_OP_CALL, &&L_OP_TAILCALL, &&L_OP_RETURN, &&L_OP_NEWTABLE, &&L_OP_NEWARRAY, &&L_OP_APPEND,
    &&L_OP_CLOSURE, &&L_OP_CLASS, &&L_OP_YIELD, &&L_OP_VARGC, &&L_OP_VARGV, &&L_OP_PUSHTRAP, &&L_OP_POPTRAP,
    &&L_OP_THROW, &&L_OP_FOREACH, &&L_OP_DELEGATE, &&L_OP_ADDI, &&L_OP_SUBI, &&L_OP_MULI, &&L_OP_DIVI,
    &&L_OP_MODI, &&L_OP_BANDI, &&L_OP_BORI, &&L_OP_BXORI, &&L_OP_SHLI, &&L_OP_SHRI, &&L_OP_USHRI, &&L_OP_JCMP,
    &&L_OP_JCMPI, &&L_OP_PREPNAME, &&L_OP_FORSTEP, &&L_OP_ADDF, &&L_OP_SUBF, &&L_OP_MULF, &&L_OP_DIVF
  };
  static_assert(sizeof labels / sizeof labels[0] == OP_COUNT, "one handler per opcode");
  static const void *const hookTable[] = {
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry,
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry,
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry,
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry,
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry,
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry,
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry,
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry,
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry,
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry,
    &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry, &&hookEntry
  };
  static_assert(sizeof hookTable / sizeof hookTable[0] == OP_COUNT, "one entry per opcode");
  // With a debug hook set, every instruction checks for a new line (see
  // hookTable); without one nothing is checked.
  bool hooked = ss->debugHook._type != OT_NULL;
  const void *const *dispatch = hooked ? hookTable : labels;
#ifdef SQ_STEP_BUDGET
  (void)dispatch;  // every dispatch goes through the budget's count instead
#endif
  int hookLine = -1;
  size_t hookDepth = frames.size() - 1;  // a frame above this depth is a new call
  LOADFRAME();
  if (throwOnResume) {
    // A thread woken with an error: it is raised at the suspend call.
    throwOnResume = false;
    errorHandled = false;
    goto error;
  }
  for (;;) {
    // The error path sits at the top of the loop so that a jump to it from
    // outside the loop (above) skips no initialisation.
    if (false) {
    error:
      inError = true;
      if (ss->notifyAll && raiseError && !errorHandled) callErrorHandler();
      if (!traps.empty() && traps.back().frame >= entry) {
        Trap t = traps.back();
        traps.pop_back();
        unwindTo(t.frame + 1);
        LOADFRAME();
        top = f->base + proto->stackSize;
        R[t.excReg] = lastError;
        ip = code + t.pc;
        inError = false;
        continue;
      }
      if (raiseError && !errorHandled) callErrorHandler();
      unwindTo(entry);
      while (!traps.empty() && traps.back().frame >= entry) traps.pop_back();
      inError = false;
      runDepth--;
      return 0;
    }
    if (false) {
    hookEntry:
      // From hookTable: NEXT() stepped past the instruction the check is for.
      ip--;
      goto hookCheck;
    }
  hookCheck:
    if (hooked) {
      int pc = (int)(ip - code);
      int line = proto->lines[(size_t)pc];
      if (frames.size() > hookDepth && pc == 0) {
        hookLine = -1;
        debugEvent('c', proto, line);
      }
      hookDepth = frames.size();
      if (line != hookLine && ss->debugInfo) {
        hookLine = line;
        f->ip = ip + 1;
        debugEvent('l', proto, line);
      }
      REFRESH();
    }
#ifdef SQ_STEP_BUDGET
    // A spent budget stays spent: every instruction after it fails, so no
    // try, loop or callback from a native function runs on.
    if (ss->stepsLeft == 0) {
      f->ip = ip + 1;
      fail("instruction budget spent");
      goto error;
    }
    if (ss->stepsLeft > 0) ss->stepsLeft--;
#endif
    ip++;
    goto *labels[in.op];
    {
    L_OP_LOADK: R[in.a] = K[in.arg]; NEXT();
    L_OP_LOADINT: R[in.a].setInt(in.arg); NEXT();
    L_OP_LOADFLOAT: {
      float fl;
      memcpy(&fl, &in.arg, 4);
      R[in.a].setFloat(fl);
      NEXT();
    }
    L_OP_LOADNULLS:
      for (int k = 0; k < in.b; k++) R[in.a + k].setNull();
      NEXT();
    L_OP_LOADBOOL: R[in.a].setBool(in.arg != 0); NEXT();
    L_OP_MOVE: R[in.a] = R[in.b]; NEXT();
    L_OP_LOADROOT: R[in.a] = roottable; NEXT();
    L_OP_GETNAME:
    L_OP_PREPNAME: {
      const Value &key = K[in.arg];
      if (R[0]._type == OT_TABLE) {
        uint32_t &hint = proto->hints[(size_t)(ip - 1 - code)];
        SQTable::Node *n = R[0]._unVal.pTable->findNamed(key, hint);
        if (!n && roottable._type == OT_TABLE && !R[0]._unVal.pTable->delegate)
          n = roottable._unVal.pTable->findNamed(key, hint);
        if (n && n->val._type != OT_WEAKREF) {
          R[in.a] = n->val;
          if (in.op == OP_PREPNAME) R[in.a + 1] = R[0];
          NEXT();
        }
      } else if (R[0]._type == OT_INSTANCE) {
        // A member named bare inside a method.
        SQInstance *inst = R[0]._unVal.pInstance;
        if (Value *n = tableSlot(inst->cls->members, key, true, proto->hints[(size_t)(ip - 1 - code)])) {
          SQInteger m = n->_unVal.nInteger;
          const Value &v = (m & 1) ? inst->fields[(size_t)(m >> 1)] : inst->cls->methods[(size_t)(m >> 1)];
          if (v._type != OT_WEAKREF) {
            R[in.a] = v;
            if (in.op == OP_PREPNAME) R[in.a + 1] = R[0];
            NEXT();
          }
        }
      }
      Value v;
      CHECK(getName(K[in.arg], v));
      REFRESH();
      R[in.a] = std::move(v);
      if (in.op == OP_PREPNAME) R[in.a + 1] = R[0];
      continue;
    }
    L_OP_SETNAME: {
      if (R[0]._type == OT_INSTANCE) {
        SQInstance *inst = R[0]._unVal.pInstance;
        Value *n = tableSlot(inst->cls->members, K[in.arg], true, proto->hints[(size_t)(ip - 1 - code)]);
        if (n && (n->_unVal.nInteger & 1)) {
          inst->fields[(size_t)(n->_unVal.nInteger >> 1)] = R[in.a];
          NEXT();
        }
      } else if (R[0]._type == OT_TABLE) {
        if (SQTable::Node *n = R[0]._unVal.pTable->findNamed(K[in.arg], proto->hints[(size_t)(ip - 1 - code)])) {
          n->val = R[in.a];
          NEXT();
        }
      }
      Value v = R[in.a];
      CHECK(setName(K[in.arg], v));
      REFRESH();
      continue;
    }
    L_OP_GET:
    L_OP_GETK: {
      if (in.op == OP_GET && R[in.b]._type == OT_ARRAY && R[in.c]._type == OT_INTEGER) {
        // An array read by an integer register first: the loop-over-an-array case.
        auto &items = R[in.b]._unVal.pArray->items;
        uint32_t idx = (uint32_t)R[in.c]._unVal.nInteger;
        if (idx < items.size() && items[idx]._type != OT_WEAKREF) {
          R[in.a] = items[idx];
          NEXT();
        }
      }
      const Value &obj = R[in.b];
      const Value &key = in.op == OP_GET ? R[in.c] : K[in.arg];
      if (obj._type == OT_TABLE) {
        Value *n = tableSlot(obj._unVal.pTable, key, in.op == OP_GETK, proto->hints[(size_t)(ip - 1 - code)]);
        if (n && n->_type != OT_WEAKREF) {
          R[in.a] = *n;
          NEXT();
        }
      } else if (obj._type == OT_ARRAY && key._type == OT_INTEGER) {
        auto &items = obj._unVal.pArray->items;
        uint32_t idx = (uint32_t)key._unVal.nInteger;
        if (idx < items.size() && items[idx]._type != OT_WEAKREF) {
          R[in.a] = items[idx];
          NEXT();
        }
      } else if (obj._type == OT_INSTANCE) {
        SQInstance *inst = obj._unVal.pInstance;
        Value *n = tableSlot(inst->cls->members, key, in.op == OP_GETK, proto->hints[(size_t)(ip - 1 - code)]);
        if (n) {
          SQInteger m = n->_unVal.nInteger;
          const Value &v = (m & 1) ? inst->fields[(size_t)(m >> 1)] : inst->cls->methods[(size_t)(m >> 1)];
          if (v._type != OT_WEAKREF) {
            R[in.a] = v;
            NEXT();
          }
        }
      }
      Value o = obj, k = key, v;
      f->ip = ip;
      int r = get(o, k, v);
      if (r == GET_MISSING) missingIndex(k);
      CHECKED(r == GET_OK);
      REFRESH();
      R[in.a] = std::move(v);
      continue;
    }
    L_OP_PREPCALL:
    L_OP_PREPCALLK: {
      // A function found in the table itself or in the instance's class:
      // `this` is the object. A literal name tries first the slot where it
      // was last found.
      const Value &key = in.op == OP_PREPCALL ? R[in.c] : K[in.arg];
      const bool literal = in.op == OP_PREPCALLK;
      uint32_t &hint = proto->hints[(size_t)(ip - 1 - code)];
      const Value *n = nullptr;
      if (R[in.b]._type == OT_TABLE) {
        n = tableSlot(R[in.b]._unVal.pTable, key, literal, hint);
      } else if (R[in.b]._type == OT_INSTANCE) {
        SQInstance *inst = R[in.b]._unVal.pInstance;
        if (const Value *m = tableSlot(inst->cls->members, key, literal, hint)) {
          SQInteger x = m->_unVal.nInteger;
          n = (x & 1) ? &inst->fields[(size_t)(x >> 1)] : &inst->cls->methods[(size_t)(x >> 1)];
        }
      }
      if (n && n->_type != OT_WEAKREF) {
        // The function is held before any register's old value goes (a
        // release hook could change the table), and `this` is stored
        // first: the function's register may be the table's own.
        {
          Value fnv = *n;
          R[in.a + 1] = R[in.b];
          R[in.a] = std::move(fnv);
        }
        NEXT();
      }
      // Everything else (delegates, _get, classes, weak references, the
      // default methods) takes the general lookup.
      Value o = R[in.b];
      Value v;
      int r;
      Value k = key;
      f->ip = ip;
      r = getForCall(o, k, v);
      if (r == GET_MISSING) missingIndex(k);
      CHECKED(r == GET_OK);
      REFRESH();
      R[in.a] = std::move(v);
      // A member function taken from a class runs with the caller's `this`;
      // the class's own methods (instance, getattributes, ...) get the class.
      if (o._type == OT_CLASS && o._unVal.pClass->members->find(k)) R[in.a + 1] = R[0];
      else R[in.a + 1] = std::move(o);
      continue;
    }
    L_OP_SET:
    L_OP_SETK: {
      const Value &key = in.op == OP_SET ? R[in.b] : K[in.arg];
      Value &obj = R[in.a];
      if (obj._type == OT_TABLE) {
        Value *n = tableSlot(obj._unVal.pTable, key, in.op == OP_SETK, proto->hints[(size_t)(ip - 1 - code)]);
        if (n) {
          *n = R[in.c];
          NEXT();
        }
      } else if (obj._type == OT_ARRAY && key._type == OT_INTEGER) {
        auto &items = obj._unVal.pArray->items;
        uint32_t idx = (uint32_t)key._unVal.nInteger;
        if (idx < items.size()) {
          items[idx] = R[in.c];
          NEXT();
        }
      } else if (obj._type == OT_INSTANCE) {
        SQInstance *inst = obj._unVal.pInstance;
        Value *n = tableSlot(inst->cls->members, key, in.op == OP_SETK, proto->hints[(size_t)(ip - 1 - code)]);
        if (n && (n->_unVal.nInteger & 1)) {
          inst->fields[(size_t)(n->_unVal.nInteger >> 1)] = R[in.c];
          NEXT();
        }
      }
      Value o = obj, k = key, v = R[in.c];
      f->ip = ip;
      int r = set(o, k, v);
      if (r == GET_MISSING) missingIndex(k);
      CHECKED(r == GET_OK);
      REFRESH();
      continue;
    }
    L_OP_NEWSLOT: {
      Value o = R[in.a], k = R[in.b], v = R[in.c];
      CHECK(newSlot(o, k, v, false));
      REFRESH();
      continue;
    }
    L_OP_NEWSLOTA: {
      Value o = R[in.a], k = R[in.b], v = R[in.c], attrs;
      bool hasAttrs = (in.arg & 2) != 0;
      if (hasAttrs) attrs = R[(in.arg >> 8) & 0xFF];
      CHECK(classMember(o, k, v, attrs, (in.arg & 1) != 0, hasAttrs));
      REFRESH();
      continue;
    }
    L_OP_DELETE: {
      Value o = R[in.b], k = R[in.c], v;
      CHECK(deleteSlot(o, k, v));
      REFRESH();
      R[in.a] = std::move(v);
      continue;
    }
    L_OP_GETOUTER: R[in.a] = f->func._unVal.pClosure->outers[(size_t)in.arg]; NEXT();
    L_OP_SETOUTER: f->func._unVal.pClosure->outers[(size_t)in.arg] = R[in.a]; NEXT();
    L_OP_GETPARENT: {
      const Value &o = R[in.b];
      if (o._type == OT_TABLE) {
        R[in.a] = Value(o._unVal.pTable->delegate);
      } else if (o._type == OT_CLASS) {
        R[in.a] = Value(o._unVal.pClass->base);
      } else {
        CHECK(fail("parent cannot be applied to '%s'", typeName(o._type)));
      }
      NEXT();
    }
    // Integers wrap; an integer with a float gives a float; anything else
    // (strings, metamethods, errors) takes the general path.
#define FAST_ARITH(INTOP, FLOATOP)                                      \
  {                                                                     \
    const Value &a = R[in.b], &b = R[in.c];                             \
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {               \
      R[in.a].setInt(INTOP(a._unVal.nInteger, b._unVal.nInteger));      \
      NEXT();                                                           \
    }                                                                   \
    if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) { \
      R[in.a].setFloat(toFloat(a) FLOATOP toFloat(b));                  \
      NEXT();                                                           \
    }                                                                   \
    goto arith;                                                         \
  }
    L_OP_ADD: FAST_ARITH(wrapAdd, +)
    L_OP_SUB: FAST_ARITH(wrapSub, -)
    L_OP_MUL: FAST_ARITH(wrapMul, *)
#undef FAST_ARITH
    L_OP_DIV:
    L_OP_MOD:
    // Strings, metamethods and errors: the general operation.
#define ARITH_CALL(op, rhs)           \
  {                                   \
    Value x = R[in.b], y = rhs, v;    \
    CHECK(arith(op, x, y, v));        \
    REFRESH();                        \
    R[in.a] = std::move(v);           \
    continue;                         \
  }
    arith:
      ARITH_CALL(in.op, R[in.c])
    L_OP_BAND:
    L_OP_BOR:
    L_OP_BXOR:
    L_OP_SHL:
    L_OP_SHR:
    L_OP_USHR: {
      const Value &a = R[in.b], &b = R[in.c];
      if (a._type == OT_INTEGER && b._type == OT_INTEGER && in.op == OP_BAND) {
        R[in.a].setInt(a._unVal.nInteger & b._unVal.nInteger);
        NEXT();
      }
      Value v;
      CHECK(bitwise(in.op, R[in.b], R[in.c], v));
      R[in.a] = std::move(v);
      continue;
    }
    L_OP_EQ: R[in.a].setBool(valuesEqual(R[in.b], R[in.c])); NEXT();
    L_OP_NE: R[in.a].setBool(!valuesEqual(R[in.b], R[in.c])); NEXT();
    L_OP_LT:
    L_OP_LE:
    L_OP_GT:
    L_OP_GE: {
      const Value &a = R[in.b], &b = R[in.c];
      int c;
      if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
        c = a._unVal.nInteger < b._unVal.nInteger ? -1 : a._unVal.nInteger > b._unVal.nInteger ? 1 : 0;
      } else {
        Value x = a, y = b;
        CHECK(compare(x, y, c));
        REFRESH();
      }
      bool res = in.op == OP_LT ? c < 0 : in.op == OP_LE ? c <= 0 : in.op == OP_GT ? c > 0 : c >= 0;
      R[in.a].setBool(res);
      NEXT();
    }
    L_OP_INC: {
      const Value &a = R[in.b];
      int d = (int8_t)in.c;
      if (a._type == OT_INTEGER) {
        R[in.a].setInt(wrapAdd(a._unVal.nInteger, d));
        NEXT();
      }
      if (a._type == OT_FLOAT) {
        R[in.a].setFloat(a._unVal.fFloat + (float)d);
        NEXT();
      }
      Value x = a, y((SQInteger)d), v;
      CHECK(arith(OP_ADD, x, y, v));
      REFRESH();
      R[in.a] = std::move(v);
      continue;
    }
    // An operation on one value that may run a metamethod.
#define UNARY_CALL(fn)       \
  {                          \
    Value x = R[in.b], v;    \
    CHECK(fn(x, v));         \
    REFRESH();               \
    R[in.a] = std::move(v);  \
    continue;                \
  }
    L_OP_NEG: UNARY_CALL(negate)
    L_OP_NOT: R[in.a].setBool(!truthy(R[in.b])); NEXT();
    L_OP_BNOT:
      if (R[in.b]._type != OT_INTEGER) CHECK(fail("attempt to perform a bitwise op on a %s", typeName(R[in.b]._type)));
      R[in.a].setInt(~R[in.b]._unVal.nInteger);
      NEXT();
    L_OP_TYPEOF: UNARY_CALL(typeOf)
    L_OP_CLONE: UNARY_CALL(clone)
#undef UNARY_CALL
    L_OP_RESUME: {
      // The generator's frame runs in this loop: a chain of generators
      // resuming one another costs no native stack.
      const Value &x = R[in.b];
      if (x._type != OT_GENERATOR) CHECK(fail("trying to resume a '%s',only genenerator can be resumed", typeName(x._type)));
      f->ip = ip;
      CHECKED(enterGenerator(x._unVal.pGenerator, f->base + in.a, false));
      LOADFRAME();
      continue;
    }
    L_OP_INSTANCEOF: {
      const Value &a = R[in.b], &b = R[in.c];
      if (a._type != OT_INSTANCE || b._type != OT_CLASS)
        CHECK(fail("cannot apply instanceof between a %s and a %s", typeName(b._type), typeName(a._type)));
      R[in.a].setBool(a._unVal.pInstance->instanceOf(b._unVal.pClass));
      NEXT();
    }
    L_OP_IN: {
      bool res;
      Value k = R[in.b], o = R[in.c];
      CHECK(exists(o, k, res));
      REFRESH();
      R[in.a].setBool(res);
      continue;
    }
    L_OP_JMP: ip += in.arg; NEXT();
    L_OP_JZ:
      if (!truthy(R[in.a])) ip += in.arg;
      NEXT();
    L_OP_JNZ:
      if (truthy(R[in.a])) ip += in.arg;
      NEXT();
    L_OP_TAILCALL: {
      const Value &fn = R[in.a];
      if (fn._type == OT_CLOSURE && !fn._unVal.pClosure->proto->generator && !f->gen) {
        Value callee = fn;
        int nargs = in.b;
        int fi = (int)frames.size() - 1;
        while (!traps.empty() && traps.back().frame >= fi) traps.pop_back();
        int low = f->vargc ? f->vargsBase : f->base;
        int oldEnd = f->base + proto->stackSize;
        for (int k = 0; k < nargs; k++) stack[(size_t)(low + k)] = std::move(R[in.a + 1 + k]);
        for (int k = low + nargs; k < oldEnd; k++) stack[(size_t)k].setNull();
        int target = f->target;
        bool root = f->root;
        f->ip = ip;
        frames.pop_back();
        if (!pushScriptFrame(std::move(callee), low, nargs, target, root)) {
          if ((int)frames.size() <= entry) {
            // The entry frame itself was replaced: nothing of this run is left.
            if (raiseError && !errorHandled) callErrorHandler();
            runDepth--;
            return 0;
          }
          LOADFRAME();
          goto error;
        }
        LOADFRAME();
        continue;
      }
    }
      // Anything else is called as OP_CALL calls it.
    L_OP_CALL: {
      const Value &fn = R[in.a];
      int base = f->base + in.a + 1;
      if (fn._type == OT_CLOSURE && !fn._unVal.pClosure->proto->generator) {
        SQClosure *cl = fn._unVal.pClosure;
        SQFunctionProto *p = cl->proto;
        // The common case inline: exact arguments, no bound environment, room on the stack.
        if (in.b == p->nparams && cl->env._type == OT_NULL && (int)frames.size() < MAX_FRAMES &&
            (size_t)(base + p->stackSize + 8) <= stack.size()) {
          f->ip = ip;
          int target = f->base + in.a;
          frames.push(fn, p->code.data(), base, target, 0, 0, false, nullptr);
          top = base + p->stackSize;
          // LOADFRAME() from what is known already.
          f = &frames.back();
          proto = p;
          code = ip = p->code.data();
          K = p->literals.data();
          R = stack.data() + base;
          NEXT();
        }
        CHECK(pushScriptFrame(fn, base, in.b, f->base + in.a, false));
        LOADFRAME();
        NEXT();
      }
      if (fn._type == OT_CLASS) {
        // A script constructor runs as a frame of this loop, so the error
        // handler sees it; the call's result is the new instance.
        SQClass *cls = fn._unVal.pClass;
        Value ctor;
        if (cls->getMethod(ss->constructorName, ctor) && ctor._type == OT_CLOSURE &&
            !ctor._unVal.pClosure->proto->generator) {
          f->ip = ip;
          Value inst;
          createInstance(cls, inst);
          stack[(size_t)base] = std::move(inst);
          CHECKED(pushScriptFrame(std::move(ctor), base, in.b, f->base + in.a, false, true));
          LOADFRAME();
          continue;
        }
      }
      f->ip = ip;
      if (fn._type == OT_NATIVECLOSURE) {
        // The callee stays alive in its register: nothing a native does
        // reaches the caller's registers. The result goes straight there.
        bool ok = callNativeTo(fn._unVal.pNativeClosure, base, in.b, nullptr, f->base + in.a);
        REFRESH();
        if (!ok) goto error;
        if (suspendPending) goto callSuspended;
        NEXT();
      }
      {
        Value res, callee = fn;
        bool ok = callValue(callee, in.b, base, res, false);
        REFRESH();
        if (!ok) goto error;
        if (suspendPending) goto callSuspended;
        R[in.a] = std::move(res);
      }
      NEXT();
    }
    callSuspended: {
      // Only the outermost run of a VM suspends, the main VM's too; its
      // host then wakes it (sq_wakeupvm) or leaves it so.
      suspendPending = false;
      if (runDepth > 1 || entry != 0) CHECK(fail("cannot suspend through native calls/metamethods"));
      suspendTarget = f->base + in.a;
      suspendBase = frames[0].vargc ? frames[0].vargsBase : frames[0].base;
      state = SQ_VMSTATE_SUSPENDED;
      out = suspendValue;
      suspendValue.setNull();
      runDepth--;
      return 2;
    }
    L_OP_RETURN: {
      if (f->plain && !hooked) {
        // The usual return, to a script caller's register: no hook, no
        // constructor, generator or variable arguments.
        {
          Value v;
          if (in.b) v = std::move(R[in.a]);
          int fi = (int)frames.size() - 1;
          while (!traps.empty() && traps.back().frame >= fi) traps.pop_back();
          dropRegisters(R, R + proto->stackSize);
          int target = f->target;
          frames.pop_back();
          LOADFRAME();
          top = f->base + proto->stackSize;
          stack[(size_t)target] = std::move(v);
        }
        NEXT();
      }
      if (hooked) {
        f->ip = ip;
        debugEvent('r', proto, proto->lines[(size_t)(ip - code - 1)]);
        REFRESH();
        hookLine = -1;
      }
      {
        Value v;
        if (f->ctor) v = R[0];
        else if (in.b) v = std::move(R[in.a]);
        int fi = (int)frames.size() - 1;
        while (!traps.empty() && traps.back().frame >= fi) traps.pop_back();
        SQGenerator *gen = f->gen;
        if (gen) gen->state = SQGenerator::Dead;
        int low = f->vargc ? f->vargsBase : f->base;
        dropRegisters(stack.data() + low, stack.data() + f->base + proto->stackSize);
        bool root = f->root;
        int target = f->target;
        frames.pop_back();
        if (root) {
          out = std::move(v);
          runDepth--;
          return 1;
        }
        LOADFRAME();
        top = f->base + proto->stackSize;
        if (target >= 0) stack[(size_t)target] = std::move(v);
        else if (gen) ip += ip[-1].arg;  // a generator's return ends the foreach that resumed it
      }
      NEXT();
    }
    // Instructions that allocate store their ip: out of memory reports their line.
    L_OP_NEWTABLE:
      f->ip = ip;
      R[in.a] = Value(new SQTable(ss));
      NEXT();
    L_OP_NEWARRAY: {
      f->ip = ip;
      SQArray *a = new SQArray(ss);
      a->items.reserve((size_t)in.arg);
      R[in.a] = Value(a);
      NEXT();
    }
    L_OP_APPEND:
      f->ip = ip;
      R[in.a]._unVal.pArray->items.push_back(R[in.b]);
      NEXT();
    L_OP_CLOSURE: {
      f->ip = ip;
      SQFunctionProto *p = proto->protos[(size_t)in.arg]._unVal.pFunctionProto;
      SQClosure *cl = new SQClosure(ss, p);
      Value cv(cl);
      int r = in.b;
      for (int k = 0; k < p->ndefaults; k++) cl->defaults.push_back(R[r++]);
      for (size_t k = 0; k < p->outerNames.size(); k++) cl->outers.push_back(R[r++]);
      R[in.a] = std::move(cv);
      continue;
    }
    L_OP_CLASS: {
      Value base = in.b != NO_REG ? R[in.b] : Value(), attrs = in.c != NO_REG ? R[in.c] : Value(), v;
      CHECK(newClass(base, attrs, v));
      REFRESH();
      R[in.a] = std::move(v);
      continue;
    }
    L_OP_YIELD: {
      SQGenerator *g = f->gen;
      if (!g) CHECK(fail("yield outside a generator"));
      Value v;
      if (in.b) v = R[in.a];
      for (int k = -f->vargc; k < proto->stackSize; k++) g->regs[(size_t)(k + f->vargc)] = std::move(R[k]);
      g->pc = (int)(ip - code);
      int fi = (int)frames.size() - 1;
      size_t firstTrap = traps.size();
      while (firstTrap > 0 && traps[firstTrap - 1].frame >= fi) firstTrap--;
      for (size_t t = firstTrap; t < traps.size(); t++) g->traps.push_back(Trap{0, traps[t].pc, traps[t].excReg});
      traps.resize(firstTrap);
      g->state = SQGenerator::Suspended;
      bool root = f->root;
      int target = f->target;
      frames.pop_back();
      if (root) {
        out = std::move(v);
        runDepth--;
        return 1;
      }
      LOADFRAME();
      top = f->base + proto->stackSize;
      if (target >= 0) {
        stack[(size_t)target] = std::move(v);
      } else {
        // Resumed by the foreach just behind the caller's ip.
        const Instr &by = ip[-1];
        SQInteger count = R[by.b]._type == OT_INTEGER ? R[by.b]._unVal.nInteger : 0;
        R[by.b].setInt(count + 1);
        R[by.b + 1].setInt(count);
        R[by.b + 2] = std::move(v);
      }
      continue;
    }
    L_OP_VARGC: R[in.a].setInt(f->vargc); NEXT();
    L_OP_VARGV: {
      const Value &i = R[in.b];
      if (!(i._type & SQOBJECT_NUMERIC)) CHECK(fail("indexing 'vargv' with %s", typeName(i._type)));
      SQInteger idx = i._type == OT_INTEGER ? i._unVal.nInteger : floatToInt(i._unVal.fFloat);
      if (f->vargc == 0) CHECK(fail("the function doesn't have var args"));
      if (idx < 0 || idx >= f->vargc) CHECK(fail("vargv index out of range"));
      R[in.a] = stack[(size_t)(f->vargsBase + idx)];
      NEXT();
    }
    L_OP_PUSHTRAP:
      traps.push_back(Trap{(int)frames.size() - 1, (int)(ip - code) + in.arg, in.a});
      NEXT();
    L_OP_POPTRAP:
      for (int k = 0; k < in.arg && !traps.empty(); k++) traps.pop_back();
      NEXT();
    L_OP_THROW:
      f->ip = ip;
      failValue(R[in.a]);
      goto error;
    L_OP_FOREACH: {
      if (R[in.a]._type == OT_GENERATOR) {
        // Resumed in this loop; its yield fills the key and value, its return ends the loop.
        SQGenerator *g = R[in.a]._unVal.pGenerator;
        if (g->state == SQGenerator::Dead) {
          ip += in.arg;
          NEXT();
        }
        f->ip = ip;
        CHECKED(enterGenerator(g, -1, false));
        LOADFRAME();
        continue;
      }
      bool done;
      CHECK(foreachStep(R, in.a, in.b, done));
      REFRESH();
      if (done) ip += in.arg;
      NEXT();
    }
    L_OP_DELEGATE: {
      const Value &p = R[in.b], &t = R[in.c];
      if (p._type != OT_TABLE && p._type != OT_NULL) CHECK(fail("using '%s' as delegate", typeName(p._type)));
      if (t._type != OT_TABLE) CHECK(fail("delegating a '%s'", typeName(t._type)));
      Value tv = t;
      CHECK(setDelegateChecked(this, tv._unVal.pTable, p._type == OT_TABLE ? p._unVal.pTable : nullptr));
      R[in.a] = std::move(tv);
      continue;
    }
    // An integer (or float) register with an immediate; anything else, and
    // division, which can fail, take the general path.
#define IMM_ARITH(OP, INTOP, FLOATOP)                              \
  L_##OP: {                                                        \
    const Value &a = R[in.b];                                      \
    if (a._type == OT_INTEGER) {                                   \
      R[in.a].setInt(INTOP(a._unVal.nInteger, (SQInteger)in.arg)); \
      NEXT();                                                      \
    }                                                              \
    if (a._type == OT_FLOAT) {                                     \
      R[in.a].setFloat(a._unVal.fFloat FLOATOP (SQFloat)in.arg);   \
      NEXT();                                                      \
    }                                                              \
    goto immArith;                                                 \
  }
    IMM_ARITH(OP_ADDI, wrapAdd, +)
    IMM_ARITH(OP_SUBI, wrapSub, -)
    IMM_ARITH(OP_MULI, wrapMul, *)
#undef IMM_ARITH
    L_OP_DIVI:
    L_OP_MODI:
    immArith:
      ARITH_CALL(immediateBase(in.op), Value((SQInteger)in.arg))
    // A number with a float immediate always gives a float.
#define FLOAT_IMM(OP, FLOATOP)                                  \
  L_##OP: {                                                     \
    const Value &a = R[in.b];                                   \
    if (a._type & SQOBJECT_NUMERIC) {                           \
      SQFloat k;                                                \
      memcpy(&k, &in.arg, 4);                                   \
      R[in.a].setFloat(toFloat(a) FLOATOP k);                   \
      NEXT();                                                   \
    }                                                           \
    goto floatImmArith;                                         \
  }
    FLOAT_IMM(OP_ADDF, +)
    FLOAT_IMM(OP_SUBF, -)
    FLOAT_IMM(OP_MULF, *)
    FLOAT_IMM(OP_DIVF, /)
#undef FLOAT_IMM
    floatImmArith: {
      SQFloat k;
      memcpy(&k, &in.arg, 4);
      ARITH_CALL(immediateBase(in.op), Value(k))
    }
#undef ARITH_CALL
#define IMM_BITWISE(OP, EXPR)                \
  L_##OP:                                    \
    if (R[in.b]._type == OT_INTEGER) {       \
      SQInteger x = R[in.b]._unVal.nInteger; \
      SQInteger y = in.arg;                  \
      R[in.a].setInt(EXPR);                  \
      NEXT();                                \
    }                                        \
    goto immBitwise;
    IMM_BITWISE(OP_BANDI, x & y)
    IMM_BITWISE(OP_BORI, x | y)
    IMM_BITWISE(OP_BXORI, x ^ y)
    IMM_BITWISE(OP_SHLI, (SQInteger)((uint32_t)x << (y & 31)))
    IMM_BITWISE(OP_SHRI, x >> (y & 31))
    IMM_BITWISE(OP_USHRI, (SQInteger)((uint32_t)x >> (y & 31)))
#undef IMM_BITWISE
    immBitwise: {
      Value v, y((SQInteger)in.arg);
      CHECK(bitwise(immediateBase(in.op), R[in.b], y, v));
      R[in.a] = std::move(v);
      continue;
    }
    L_OP_JCMP:
    L_OP_JCMPI: {
      const Value &a = R[in.a];
      if (a._type == OT_INTEGER && (in.op == OP_JCMPI || R[in.b]._type == OT_INTEGER)) {
        SQInteger x = a._unVal.nInteger, y = in.op == OP_JCMPI ? (SQInteger)(int8_t)in.b : R[in.b]._unVal.nInteger;
        if (cmpHolds(in.c & 0x7F, (x > y) - (x < y)) == (in.c >= 0x80)) ip += in.arg;
        NEXT();
      }
      Value imm;
      if (in.op == OP_JCMPI) imm.setInt((int8_t)in.b);
      const Value &b = in.op == OP_JCMPI ? imm : R[in.b];
      bool res;
      const int kind = in.c & 0x7F;
      if (kind >= CMP_EQ) {
        res = valuesEqual(a, b) == (kind == CMP_EQ);
      } else {
        int c;
        if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
          c = a._unVal.nInteger < b._unVal.nInteger ? -1 : a._unVal.nInteger > b._unVal.nInteger ? 1 : 0;
        } else if (a._type == OT_FLOAT && b._type == OT_FLOAT) {
          c = a._unVal.fFloat < b._unVal.fFloat ? -1 : a._unVal.fFloat > b._unVal.fFloat ? 1 : 0;
        } else {
          Value x = a, y = b;
          CHECK(compare(x, y, c));
          REFRESH();
        }
        res = kind == CMP_LT ? c < 0 : kind == CMP_LE ? c <= 0 : kind == CMP_GT ? c > 0 : c >= 0;
      }
      if (res == ((in.c & 0x80) != 0)) ip += in.arg;
      continue;
    }
    L_OP_FORSTEP: {
      Value &x = R[in.a];
      const unsigned flags = in.c;
      if ((flags & ~0x20u) == CMP_LT && x._type == OT_INTEGER) {
        // The usual loop, `i < n; i++` with n in a register or a literal:
        // no decoding of the step and the comparison.
        const Value &lim = (flags & 0x20) ? K[in.b] : R[in.b];
        if (lim._type == OT_INTEGER) {
          SQInteger nv = wrapAdd(x._unVal.nInteger, 1);
          setWord(x._unVal, (uint32_t)nv);  // x stays an integer
          if (nv < lim._unVal.nInteger) ip += in.arg;
          NEXT();
        }
      }
      const int d = 1 - (int)((flags >> 3) & 2), kind = flags & 7;
      const bool imm = (flags & 0x08) != 0;
      if (x._type == OT_INTEGER) {
        SQInteger y;
        const Value *lim = imm ? nullptr : (flags & 0x20) ? &K[in.b] : &R[in.b];
        if (!lim) y = (SQInteger)(int8_t)in.b;
        else if (lim->_type == OT_INTEGER) y = lim->_unVal.nInteger;
        else goto forGeneral;
        SQInteger nv = wrapAdd(x._unVal.nInteger, d);
        setWord(x._unVal, (uint32_t)nv);  // x stays an integer
        if (cmpHolds(kind, (nv > y) - (nv < y))) ip += in.arg;
        NEXT();
      }
    forGeneral:
      // Anything but integers: the step and the test in general form.
      Value a = x, one((SQInteger)d), v;
      CHECK(arith(OP_ADD, a, one, v));
      REFRESH();
      R[in.a] = v;
      Value limit = imm ? Value((SQInteger)(int8_t)in.b) : (in.c & 0x20) ? K[in.b] : R[in.b];
      int c;
      CHECK(compare(v, limit, c));
      REFRESH();
      bool res = kind == CMP_LT ? c < 0 : kind == CMP_LE ? c <= 0 : kind == CMP_GT ? c > 0 : c >= 0;
      if (res) ip += in.arg;
      continue;
    }
    }
  }
#undef LOADFRAME
#undef REFRESH
#undef CHECK
#undef CHECKED
#undef in
#undef NEXT
}
