// A virtual machine: one value stack, its call frames and its traps.
//
// The main VM and every thread (`newthread`, sq_newthread) are SQVMs sharing
// one SharedState. Calls between script functions, constructors and generator
// resumes run in one loop without native recursion; calling a native function
// or a metamethod enters callValue(), and all the VMs of one family together
// nest at most MAX_NATIVE_NESTING deep (a thread called from a thread nests
// natively too). A frame's registers
// are stack[base .. base + stackSize); slots at or above `top` hold nothing
// live. Errors are return values (false plus lastError), never C++ exceptions;
// a C++ exception thrown by a native function unwinds the frames it crossed and
// leaves the VM exactly as at the host's call.
#pragma once
#include <vector>
#include "squirrel/src/Objects.h"
#include "squirrel/src/Opcodes.h"

namespace sq {
// Script frames cost no native stack, only memory; a foreach over 20,000
// nested generators still fits.
constexpr int MAX_FRAMES = 32768;
// String lengths are 32-bit; a longer concatenation is out of memory.
constexpr SQInteger MAX_STRING_LENGTH = 0x7FFFFF00;
enum GetResult { GET_OK, GET_MISSING, GET_ERROR };
struct NestingLevel {
  int &n;
  explicit NestingLevel(int &x) : n(x) { ++n; }
  ~NestingLevel() { --n; }
};
}  // namespace sq

struct SQVM : SQRefCounted {
  struct Frame {
    sq::Value func;  // the closure or native closure running here
    const sq::Instr *ip = nullptr;
    int base = 0;
    int target = -1;  // absolute slot for the result; -1 when the result goes back to C
    int vargsBase = 0, vargc = 0;
    bool root = false;  // returning from this frame leaves run()
    bool ctor = false;  // a constructor: the call's result is `this`, not the returned value
    // None of the above nor a generator nor variable arguments, and the
    // result goes to a slot: the return's own path.
    bool plain = false;
    SQGenerator *gen = nullptr;  // resumed by OP_RESUME or OP_FOREACH of the frame below unless root
  };
  // The call frames. Slots past the count stay constructed and hold a null
  // func, so pushing a frame is a few stores, not a vector's out-of-line
  // emplace; popping one drops its func at once.
  class FrameStack {
   public:
    size_t size() const { return n; }
    bool empty() const { return n == 0; }
    Frame &back() { return slots[n - 1]; }
    Frame &operator[](size_t i) { return slots[i]; }
    Frame *begin() { return slots.data(); }
    Frame *end() { return slots.data() + n; }
    void reserve(size_t c) {
      if (c > cap) {
        slots.resize(c);
        cap = c;
      }
    }
    void grow() { reserve(cap ? cap * 2 : 16); }
    void ensureRoom() {
      if (n == cap) grow();
    }
    // Pushing may move every frame: a Frame pointer held across it is stale.
    template <class F>
    void push(F &&fn, const sq::Instr *ip, int base, int target, int vargsBase, int vargc, bool root,
              SQGenerator *gen, bool ctor = false) {
      if (n == cap) grow();
      Frame &f = slots[n++];
      f.func.initFromNull(std::forward<F>(fn));
      f.ip = ip;
      f.base = base;
      f.target = target;
      f.vargsBase = vargsBase;
      f.vargc = vargc;
      f.root = root;
      f.ctor = ctor;
      f.plain = !root && !ctor && !gen && vargc == 0 && target >= 0;
      f.gen = gen;
    }
    void pop_back() { slots[--n].func.setNull(); }
    void resize(size_t m) {
      while (n > m) pop_back();
    }
    void clear() { std::vector<Frame>().swap(slots), n = cap = 0; }

   private:
    std::vector<Frame> slots;
    size_t n = 0, cap = 0;
  };

  std::vector<sq::Value> stack;
  int top = 0;
  FrameStack frames;
  std::vector<sq::Trap> traps;
  sq::Value roottable;
  sq::Value lastError;
  bool errorHandled = false;
  int runDepth = 0;  // nested run() loops
  SQUserPointer foreignPtr = nullptr;
  int state = SQ_VMSTATE_IDLE;
  int suspendTarget = -1;
  int suspendBase = 0;  // `this` of the suspended run's first frame
  bool suspendPending = false;
  bool throwOnResume = false;  // the next run() starts by raising lastError
  sq::Value suspendValue;
  std::vector<sq::Value> handles;  // unused; handles count in the objects themselves

  SQVM(sq::SharedState *ss);
  ~SQVM() override;
  void clearRefs() override;
  void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) override;

  // stack
#ifdef SQ_STEP_BUDGET
  // Fuzz builds also move a stack of up to 1024 slots at one in eight of the
  // places where it could grow, so that a reference into it held across one
  // of them is caught by the sanitizer without a script deep enough to make
  // it grow there. (A larger one is left alone: moving it so often would make
  // deep recursion take quadratic time.)
  bool movesAnyway() { return stack.size() <= 1024 && (++ss->stackMoves & 7) == 0; }
#else
  static constexpr bool movesAnyway() { return false; }
#endif
  void ensureStack(int n) {
    if ((size_t)n > stack.size() || movesAnyway()) growStack(n);
  }
  void growStack(int n);  // moves the stack
  // v may lie in this very stack, which growing it moves: then it is copied first.
  void push(const sq::Value &v) {
    if ((size_t)top + 1 > stack.size() || movesAnyway()) {
      sq::Value keep = v;
      growStack(top + 1);
      stack[(size_t)top++] = std::move(keep);
      return;
    }
    stack[(size_t)top++] = v;
  }
  void popTo(int newTop) {
    while (top > newTop) stack[(size_t)--top].setNull();
    top = newTop;
  }
  int nativeBase = 0;  // stack index of `this` of the running native function (0 when none)
  int apiBase() const { return nativeBase; }
  sq::Value &at(SQInteger idx) { return idx > 0 ? stack[(size_t)(apiBase() + idx - 1)] : stack[(size_t)(top + idx)]; }

  // errors
  bool fail(const char *fmt, ...);
  bool failValue(const sq::Value &v);
  void callErrorHandler();
  void debugEvent(int event, SQFunctionProto *p, int line);  // 'c', 'l' or 'r' to the debug hook

  // calls
  bool callValue(const sq::Value &fn, int nargs, int base, sq::Value &out, bool raiseError);
  bool callNative(SQNativeClosure *nc, int base, int nargs, sq::Value &out) {
    return callNativeTo(nc, base, nargs, &out, -1);
  }
  // The result goes to *out, or with target >= 0 to that stack slot (below base).
  bool callNativeTo(SQNativeClosure *nc, int base, int nargs, sq::Value *out, int target);
  bool pushScriptFrame(sq::Value fn, int base, int nargs, int target, bool root, bool ctor = false);
  // Pushes the frame of a suspended generator on top of the running frame.
  bool enterGenerator(SQGenerator *g, int target, bool root);
  int run(sq::Value &out, bool raiseError, int entry);
  int runLoop(sq::Value &out, bool raiseError, int entry, bool &inError);
  bool outOfMemory();  // sets the error "out of memory" without allocating
  // Pops frames down to n, killing their generators and dropping their registers.
  void unwindTo(int n);
  bool makeGenerator(const sq::Value &fn, int base, int nargs, sq::Value &out);
  bool resume(SQGenerator *g, sq::Value &out);
  // With throwError, the suspend call inside the thread raises lastError instead of returning v.
  bool wakeup(const sq::Value &v, sq::Value &out, bool raiseError, bool throwError = false);
  // Calls fn with `self` as this and the given arguments; any of them may lie
  // in this VM's stack.
  bool callWith(const sq::Value &fn, const sq::Value &self, const sq::Value *args, int nargs, sq::Value &out,
                bool raiseError = false);

  // object access
  int get(const sq::Value &self, const sq::Value &key, sq::Value &out, bool meta = true, bool defaults = true);
  // get() for a call: a class's own methods (instance, rawin, ...) are found
  // only by a call, never read as values.
  int getForCall(const sq::Value &self, const sq::Value &key, sq::Value &out);
  int set(const sq::Value &self, const sq::Value &key, const sq::Value &val, bool meta = true);
  bool newSlot(const sq::Value &self, const sq::Value &key, const sq::Value &val, bool isStatic);
  bool deleteSlot(const sq::Value &self, const sq::Value &key, sq::Value &out);
  bool getName(const sq::Value &key, sq::Value &out);
  bool setName(const sq::Value &key, const sq::Value &val);
  bool getMeta(const sq::Value &self, sq::Meta m, sq::Value &out);
  bool arith(int op, const sq::Value &a, const sq::Value &b, sq::Value &out);
  bool bitwise(int op, const sq::Value &a, const sq::Value &b, sq::Value &out);
  bool compare(const sq::Value &a, const sq::Value &b, int &res);
  bool compareFailed(const sq::Value &a, const sq::Value &b);
  bool toString(const sq::Value &v, sq::Value &out);
  bool typeOf(const sq::Value &v, sq::Value &out);
  bool clone(const sq::Value &v, sq::Value &out);
  bool negate(const sq::Value &v, sq::Value &out);
  bool exists(const sq::Value &self, const sq::Value &key, bool &res);
  bool foreachStep(sq::Value *regs, int c, int it, bool &done);
  bool newClass(const sq::Value &base, const sq::Value &attrs, sq::Value &out);
  bool classMember(const sq::Value &cls, const sq::Value &key, const sq::Value &val, const sq::Value &attrs,
                   bool isStatic, bool hasAttrs);
  bool createInstance(SQClass *cls, sq::Value &out);
  void describeKey(const sq::Value &key, char *buf, size_t n);
  bool missingIndex(const sq::Value &key);

  sq::SharedState *ss;
};

namespace sq {
bool valuesEqual(const Value &a, const Value &b);
inline Value deref(const Value &v) {
  if (v._type == OT_WEAKREF) return v._unVal.pWeakRef->get();
  return v;
}
Value makeWeakRef(const Value &v);
std::string defaultToString(const Value &v);
bool setDelegateChecked(SQVM *vm, SQTable *t, SQTable *d);
bool vmAlive(const SQVM *v);
}  // namespace sq
