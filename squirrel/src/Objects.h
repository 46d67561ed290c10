// The heap objects of the language and the state the VMs of one family share.
//
// Every object is one of the structs below; each knows how to list and drop the
// references it holds, which is all the cycle collector and sq_close need.
// Strings are interned: one SQString per distinct byte sequence in a shared
// state, so string keys compare by pointer.
#pragma once
#include "squirrel/src/Value.h"
#include <string>
#include <vector>

struct SQString : SQRefCounted {
  SQHash hash;
  SQInteger len;
  SQString *chain = nullptr;  // next string in the same bucket of the string table
  char data[1];               // len bytes and a terminating zero, allocated inline

  SQString(sq::SharedState *s) : SQRefCounted(s, OT_STRING) {}
  void destroyMemory() override;
  static SQString *create(sq::SharedState *ss, const char *s, SQInteger len);
};

// Hash table: a power-of-two array of nodes where every key has a main
// position and the keys sharing one are chained through `next`, as 2.2.4's
// table does, so that foreach visits keys where 2.2.4 visits them. A key whose
// main position is taken goes to a free node, found by walking `lastFree`
// down from the top; if the key already there is a guest from another chain
// it moves out to the free node instead, so a chain starts at its own main
// position. With no free node left the array is built anew, twice the size
// when full, the keys placed in node order. A removed key leaves a dead node
// (a null key holding its main position) that stays in its chain until a key
// of that chain takes it or the array is built anew: nothing moves when a key
// goes, so removing keys during a walk skips none. A zeroed node is empty.
// Iteration walks nodes in index order, and the iterator of sq_next/foreach
// is the next node index.
//
// An integer below the capacity has itself as main position (0..n-1 keep
// their order); other keys hash, integers by their bits mixed so that keys
// sharing their low bits, such as (x << 16) | y, spread. So while every key is
// an integer below the capacity, key i can only be in node i and no chain
// exists: such a table keeps its nodes as values alone, `vals`, the dense
// layout. It is the same table in half the memory, found by one index; the
// first key of another kind turns it into nodes exactly as they would have
// been. Every operation gives the same nodes, counts and capacity in either
// layout.
struct SQTable : SQRefCounted {
  struct Node {
    sq::Value key;
    sq::Value val;
    uint32_t next;  // 1 + the index of the next node of this chain, 0 at its end
  };
  Node *nodes = nullptr;      // null in the dense layout
  sq::Value *vals = nullptr;  // the dense layout's slots, made by its first key
  uint32_t cap = 0, count = 0, used = 0;  // used counts live and dead slots of the dense layout
  uint32_t lastFree = 0;                  // free nodes are looked for below this one
  // The nodes' count, 0 in the dense layout: a lookup of any node there stops at once.
  uint32_t hi = 0;
  // Every dense slot at or past `vhi` is empty and may be memory not yet
  // written: a lookup stops there without reading it.
  uint32_t vhi = 0;
  SQTable *delegate = nullptr;

  explicit SQTable(sq::SharedState *s, uint32_t hint = 0);
  ~SQTable() override;
  bool isDense() const { return nodes == nullptr; }
  static bool isEmpty(const Node &n) { return n.key._type == (SQObjectType)0; }
  static bool isDead(const Node &n) { return n.key._type == OT_NULL; }
  static bool isLive(const Node &n) { return n.key._type != (SQObjectType)0 && n.key._type != OT_NULL; }
  // A removed key's slot in the dense layout: a type word no value has.
  static constexpr SQObjectType DENSE_TOMBSTONE = (SQObjectType)_RT_NULL;
  static bool isLiveValue(const sq::Value &v) { return v._type != (SQObjectType)0 && v._type != DENSE_TOMBSTONE; }
  static uint32_t mixInt(uint32_t u) {
    u *= 0x9E3779B1u;
    return u ^ (u >> 15);
  }
  // The main position of a key with a hash (strings carry theirs).
  SQ_HOT uint32_t mainPosition(const SQObject &key) const {
    if (key._type == OT_STRING) return key._unVal.pString->hash & (cap - 1);
    if (key._type == OT_INTEGER) {
      uint32_t u = (uint32_t)key._unVal.nInteger;
      return u < cap ? u : mixInt(u) & (cap - 1);
    }
    return otherHash(key) & (cap - 1);
  }
  static uint32_t otherHash(const SQObject &key);
  // The value of a key, or null. Kept inline for the VM's paths.
  SQ_HOT sq::Value *find(const SQObject &key) const {
    if (key._type == OT_INTEGER) {
      uint32_t i = (uint32_t)key._unVal.nInteger;
      if (i < vhi) return isLiveValue(vals[i]) ? &vals[i] : nullptr;
    }
    Node *n = findNode(key);
    return n ? &n->val : nullptr;
  }
  // Names are interned strings, so a lookup by one compares pointers.
  SQ_HOT Node *findNode(const SQObject &key) const {
    if (key._type != OT_STRING) return findOther(key);
    uint32_t i = key._unVal.pString->hash & (cap - 1);
    if (i >= hi) return nullptr;
    for (;;) {
      Node &n = nodes[i];
      if (n.key._unVal.pRefCounted == key._unVal.pRefCounted && n.key._type == OT_STRING) return &n;
      if (!n.next) return nullptr;
      i = n.next - 1;
    }
  }
  Node *findOther(const SQObject &key) const;
  // findNode for a string key, trying node `hint` first and updating it.
  SQ_HOT Node *findNamed(const SQObject &key, uint32_t &hint) const {
    uint32_t i = hint;
    if (i < hi && nodes[i].key._unVal.pRefCounted == key._unVal.pRefCounted && nodes[i].key._type == OT_STRING)
      return &nodes[i];
    Node *n = findNode(key);
    if (n) hint = (uint32_t)(n - nodes);
    return n;
  }
  bool get(const SQObject &key, sq::Value &out) const {
    sq::Value *v = find(key);
    if (!v) return false;
    out = *v;
    return true;
  }
  // Sets or creates the slot; null keys are refused by the callers.
  void set(const SQObject &key, const sq::Value &val);
  bool remove(const SQObject &key);
  void clear();
  // Iteration: returns the index after the slot found at or after `from`, or -1.
  int next(int from, sq::Value &key, sq::Value &val) const;
  void setDelegate(SQTable *d);
  SQTable *clone() const;
  void clearRefs() override;
  void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) override;

private:
  void rehash(uint32_t newCap);
  void growDense(uint32_t newCap);
  // Moves the dense layout's keys into nodes of the same capacity.
  void toNodes();
  // Places a key that is not in the table; both are moved from.
  void insertNode(sq::Value &key, sq::Value &val);
  uint32_t freeNode();
};

struct SQArray : SQRefCounted {
  std::vector<sq::Value> items;
  explicit SQArray(sq::SharedState *s, SQInteger n = 0) : SQRefCounted(s, OT_ARRAY), items(n) { collectable = true; }
  void clearRefs() override { std::vector<sq::Value>().swap(items); }
  void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) override;
};

namespace sq {
struct Instr {
  uint8_t op, a, b, c;
  int32_t arg;
};
struct LocalInfo {
  Value name;
  int reg;
  int startPc, endPc;
};
}  // namespace sq

// A compiled function: code, constants, nested prototypes and debug info.
struct SQFunctionProto : SQRefCounted {
  std::vector<sq::Instr> code;
  std::vector<int> lines;  // source line of each instruction
  std::vector<sq::Value> literals;
  std::vector<sq::Value> protos;
  std::vector<sq::Value> paramNames;  // `this` first
  std::vector<sq::Value> outerNames;
  std::vector<sq::LocalInfo> locals;
  // Per instruction, the slot where a name lookup last found its key: tried
  // first, and only taken when that slot holds that very key.
  std::vector<uint32_t> hints;
  sq::Value name, source;
  int nparams = 1;  // `this` included
  int ndefaults = 0;
  int stackSize = 1;
  bool varargs = false;
  bool generator = false;
  explicit SQFunctionProto(sq::SharedState *s) : SQRefCounted(s, OT_FUNCPROTO) { collectable = true; }
  // Whether a call with nargs values (`this` included) can start: missing
  // ones need defaults, extra ones varargs.
  bool acceptsArgs(int nargs) const { return nargs > nparams ? varargs : nparams - nargs <= ndefaults; }
  void clearRefs() override;
  void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) override;
};

struct SQClosure : SQRefCounted {
  SQFunctionProto *proto;
  std::vector<sq::Value> outers;
  std::vector<sq::Value> defaults;
  sq::Value env;  // bindenv: a weak reference to the bound `this`, or null
  SQClosure(sq::SharedState *s, SQFunctionProto *p);
  ~SQClosure() override;
  void clearRefs() override;
  void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) override;
};

struct SQNativeClosure : SQRefCounted {
  SQFUNCTION fn;
  std::vector<sq::Value> outers;
  int nparamscheck = 0;
  std::vector<int> typecheck;  // raw type mask per parameter, -1 for any
  sq::Value name;
  sq::Value env;
  // A function of the host program: it may do engine work around the script
  // calls it makes, so it starts only with room for them (see callNative).
  // The language's own library functions are not: each is done or failed whole.
  bool host = true;
  SQNativeClosure(sq::SharedState *s, SQFUNCTION f) : SQRefCounted(s, OT_NATIVECLOSURE), fn(f) { collectable = true; }
  void clearRefs() override;
  void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) override;
};

// A weak reference: the target does not count it; the target's death clears it.
struct SQWeakRef : SQRefCounted {
  SQRefCounted *target;
  SQObjectType targetType;
  SQWeakRef(sq::SharedState *s, SQRefCounted *t) : SQRefCounted(s, OT_WEAKREF), target(t), targetType(t->type) {}
  ~SQWeakRef() override {
    if (target) target->weak = nullptr;
  }
  sq::Value get() const { return target ? sq::Value(target) : sq::Value(); }
};

namespace sq {
enum Meta {
  MM_ADD, MM_SUB, MM_MUL, MM_DIV, MM_MODULO, MM_UNM, MM_TYPEOF, MM_GET, MM_SET, MM_NEWSLOT, MM_DELSLOT,
  MM_CMP, MM_CALL, MM_CLONED, MM_NEXTI, MM_TOSTRING, MM_INHERITED, MM_NEWMEMBER, MM_COUNT
};
}  // namespace sq

// A class. Members map a key to an integer: (index << 1) | 1 for a field (its
// default lives in `defaults`), index << 1 for a method or static (in `methods`).
// A function named as a metamethod is no member: it lives in `metamethods`,
// so `in`, reading and iterating the class do not see it.
struct SQClass : SQRefCounted {
  SQClass *base = nullptr;
  SQTable *members;
  std::vector<sq::Value> defaults, methods;
  std::vector<sq::Value> fieldAttrs, methodAttrs;
  sq::Value metamethods[sq::MM_COUNT];
  sq::Value attributes;
  SQUserPointer typetag = nullptr;
  SQRELEASEHOOK hook = nullptr;
  SQInteger udsize = 0;
  bool locked = false;  // set by the first instance
  SQClass(sq::SharedState *s, SQClass *base);
  ~SQClass() override;
  bool getMember(const SQObject &key, sq::Value &out) const;  // class-level value
  bool getMethod(const SQObject &key, sq::Value &out) const;  // methods/statics only
  // Returns false when the value went to the metamethods.
  bool addMember(const sq::Value &key, const sq::Value &val, bool isStatic);
  bool setMember(const SQObject &key, const sq::Value &val);  // existing member
  void clearRefs() override;
  void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) override;
};

struct SQInstance : SQRefCounted {
  SQClass *cls;
  std::vector<sq::Value> fields;
  SQUserPointer up = nullptr;
  SQRELEASEHOOK hook = nullptr;
  void *udmem = nullptr;
  SQInteger udsize = 0;
  SQInstance(sq::SharedState *s, SQClass *c);
  ~SQInstance() override;
  bool get(const SQObject &key, sq::Value &out) const;
  bool instanceOf(const SQClass *c) const;
  void finalize() override;
  void clearRefs() override;
  void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) override;
};

struct SQUserData : SQRefCounted {
  SQTable *delegate = nullptr;
  SQUserPointer typetag = nullptr;
  SQRELEASEHOOK hook = nullptr;
  SQInteger size;
  void *data;
  SQUserData(sq::SharedState *s, SQInteger sz);
  ~SQUserData() override;
  void finalize() override;
  void clearRefs() override;
  void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) override;
};

namespace sq {
struct Trap {
  int frame;       // index of the frame that pushed it
  int pc;          // catch target
  int excReg;      // register receiving the error
};
}  // namespace sq

struct SQGenerator : SQRefCounted {
  enum State { Suspended, Running, Dead } state = Suspended;
  sq::Value closure;
  std::vector<sq::Value> regs;  // the extra (vararg) arguments first, then the frame's registers
  int vargc = 0;
  std::vector<sq::Trap> traps;  // frame field holds 0
  int pc = 0;
  SQGenerator(sq::SharedState *s, const sq::Value &cl) : SQRefCounted(s, OT_GENERATOR), closure(cl) { collectable = true; }
  void clearRefs() override;
  void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) override;
};

namespace sq {

// Default delegates, one table per kind of value.
enum DelegateKind { DD_NUMBER, DD_STRING, DD_TABLE, DD_ARRAY, DD_CLOSURE, DD_GENERATOR, DD_THREAD, DD_CLASS,
                    DD_INSTANCE, DD_WEAKREF, DD_COUNT };

// Native calls and calls out of native code nest on the native stack: 100
// levels in all, as in 2.2.4, the outermost call included.
constexpr int MAX_NATIVE_NESTING = 100;

struct SharedState {
  SQRefCounted *objects = nullptr;  // every live heap object
  // Objects whose count reached zero, chained through `next` (they have left
  // the list of live objects): queueing one never allocates, so a release in
  // a destructor cannot fail.
  SQRefCounted *dying = nullptr;
  bool draining = false;
  bool closing = false;
  // Native calls and calls from native code, all the VMs together: each level is native stack.
  int nativeNesting = 0;
  int nestingLimit = MAX_NATIVE_NESTING;  // raised a little while an error is reported
  // string table
  std::vector<SQString *> buckets;
  uint32_t nstrings = 0;

  Value registry, constTable;
  Value metaNames[MM_COUNT];
  Value delegates[DD_COUNT];
  Value constructorName, emptyString;
  Value outOfMemoryText;  // made up front: reporting the error must not need memory
  Value errorHandler, debugHook;
  SQCOMPILERERROR compilerErrorHandler = nullptr;
  SQPRINTFUNCTION printFunc = nullptr;
  bool debugInfo = true;
  bool notifyAll = false;
  bool inDebugHook = false;
#ifdef SQ_STEP_BUDGET
  // Fuzz builds: instructions the VMs of this state may still run, together;
  // -1 for no limit (see the VM's dispatch).
  long long stepsLeft = -1;
  unsigned stackMoves = 0;  // counts the places where a stack could grow (SQVM::movesAnyway)
#endif
  std::vector<char> scratch;
  struct SQVM *mainVM = nullptr;

  SharedState();
  SQString *intern(const char *s, SQInteger len);
  SQString *intern(const char *s) { return intern(s, (SQInteger)strlen(s)); }
  Value str(const char *s, SQInteger len) { return Value(intern(s, len)); }
  Value str(const char *s) { return Value(intern(s)); }
  Value str(const std::string &s) { return Value(intern(s.data(), (SQInteger)s.size())); }
  void unintern(SQString *s);
  void link(SQRefCounted *o);
  void unlink(SQRefCounted *o);
  void drain();
  SQInteger collectCycles();
  void freeEverything();
};

inline SQString *toStr(const SQObject &o) { return o._unVal.pString; }
inline const char *cstr(const SQObject &o) { return o._unVal.pString->data; }

}  // namespace sq
