// Values and the reference counting every heap object shares.
//
// A Value is the 16-byte tagged SQObject of the public header with ownership:
// copying one adds a reference to a heap object, destroying one drops it. Every
// integer, float and bool write clears the whole payload first, so two values of
// one type are equal as keys exactly when their payload words are equal.
// An object whose count reaches zero is not freed on the spot: it joins the
// shared state's queue of dying objects, and the queue is drained in a loop,
// so freeing a long chain of objects never recurses on the C stack.
#pragma once
#include "squirrel/include/squirrel.h"
#include <cstdint>
#include <cstring>
#include <utility>

namespace sq {
struct SharedState;
}

// The base of every heap object. Objects live in one list per shared state so
// that closing the VM can free all of them, cycles and C-held handles included.
struct SQRefCounted {
  uint32_t refs = 0;
  SQObjectType type;
  bool collectable = false;  // may hold references to other objects (cycle collector)
  uint8_t gcMark = 0;
  int32_t gcRefs = 0;
  SQRefCounted *prev = nullptr, *next = nullptr;
  SQWeakRef *weak = nullptr;  // the one weak reference to this object, if any
  sq::SharedState *ss;

  SQRefCounted(sq::SharedState *s, SQObjectType t);
  virtual ~SQRefCounted();
  // Runs release hooks; called once, just before the object's references are dropped.
  virtual void finalize() {}
  // Drops every reference the object holds to other objects.
  virtual void clearRefs() {}
  // Calls fn for every object this one references (for the cycle collector).
  virtual void traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {}
  // Frees the memory (strings are allocated with their characters inline).
  virtual void destroyMemory() { delete this; }
};

// The copy, assignment and release of a Value are on every instruction's path;
// left to itself the compiler keeps out-of-line copies of them in the loop.
#define SQ_HOT inline __attribute__((always_inline))

namespace sq {

void scheduleFree(SQRefCounted *o);

// Writes a 32-bit payload and clears the rest of the word in one 8-byte store:
// two partial stores would defeat store-to-load forwarding on the next read.
inline void setWord(SQObjectValue &u, uint32_t bits) {
  uint64_t w = bits;
  static_assert(sizeof(SQObjectValue) == sizeof(uint64_t), "one machine word");
  memcpy(&u, &w, sizeof w);
}
inline uint32_t floatBits(SQFloat f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

SQ_HOT void addRef(SQRefCounted *o) { ++o->refs; }
SQ_HOT void releaseRef(SQRefCounted *o) {
  if (--o->refs == 0) scheduleFree(o);
}

struct Value : SQObject {
  SQ_HOT Value() {
    _type = OT_NULL;
    _unVal.pRefCounted = nullptr;
  }
  SQ_HOT explicit Value(SQInteger i) {
    _type = OT_INTEGER;
    setWord(_unVal, (uint32_t)i);
  }
  SQ_HOT explicit Value(SQFloat f) {
    _type = OT_FLOAT;
    setWord(_unVal, floatBits(f));
  }
  SQ_HOT explicit Value(SQRefCounted *o) {
    if (o) {
      _type = o->type;
      _unVal.pRefCounted = o;
      ++o->refs;
    } else {
      _type = OT_NULL;
      _unVal.pRefCounted = nullptr;
    }
  }
  SQ_HOT explicit Value(const SQObject &o) {
    _type = o._type;
    _unVal = o._unVal;
    if (ISREFCOUNTED(_type)) ++_unVal.pRefCounted->refs;
  }
  SQ_HOT static Value boolean(bool b) {
    Value v;
    v._type = OT_BOOL;
    setWord(v._unVal, b ? 1 : 0);
    return v;
  }
  static Value userPointer(void *p) {
    Value v;
    v._type = OT_USERPOINTER;
    v._unVal.pUserPointer = p;
    return v;
  }
  SQ_HOT Value(const Value &o) {
    _type = o._type;
    _unVal = o._unVal;
    if (ISREFCOUNTED(_type)) ++_unVal.pRefCounted->refs;
  }
  SQ_HOT Value(Value &&o) noexcept {
    _type = o._type;
    _unVal = o._unVal;
    o._type = OT_NULL;
    o._unVal.pRefCounted = nullptr;
  }
  SQ_HOT ~Value() {
    if (ISREFCOUNTED(_type)) releaseRef(_unVal.pRefCounted);
  }
  SQ_HOT Value &operator=(const Value &o) {
    if (ISREFCOUNTED(o._type)) ++o._unVal.pRefCounted->refs;
    SQObjectType ot = _type;
    SQRefCounted *old = _unVal.pRefCounted;
    _type = o._type;
    _unVal = o._unVal;
    if (ISREFCOUNTED(ot)) releaseRef(old);
    return *this;
  }
  SQ_HOT Value &operator=(Value &&o) noexcept {
    if (this == &o) return *this;
    SQObjectType ot = _type;
    SQRefCounted *old = _unVal.pRefCounted;
    _type = o._type;
    _unVal = o._unVal;
    o._type = OT_NULL;
    o._unVal.pRefCounted = nullptr;
    if (ISREFCOUNTED(ot)) releaseRef(old);
    return *this;
  }
  // Stores into a value known to hold null (no old reference to drop).
  SQ_HOT void initFromNull(const Value &o) {
    _type = o._type;
    _unVal = o._unVal;
    if (ISREFCOUNTED(_type)) ++_unVal.pRefCounted->refs;
  }
  SQ_HOT void initFromNull(Value &&o) {
    _type = o._type;
    _unVal = o._unVal;
    o._type = OT_NULL;
    o._unVal.pRefCounted = nullptr;
  }
  SQ_HOT void setNull() {
    if (ISREFCOUNTED(_type)) {
      SQRefCounted *old = _unVal.pRefCounted;
      _type = OT_NULL;
      _unVal.pRefCounted = nullptr;
      releaseRef(old);
    } else {
      _type = OT_NULL;
      _unVal.pRefCounted = nullptr;
    }
  }
  SQ_HOT void setInt(SQInteger i) {
    if (ISREFCOUNTED(_type)) {
      *this = Value(i);
      return;
    }
    _type = OT_INTEGER;
    setWord(_unVal, (uint32_t)i);
  }
  SQ_HOT void setFloat(SQFloat f) {
    if (ISREFCOUNTED(_type)) {
      *this = Value(f);
      return;
    }
    _type = OT_FLOAT;
    setWord(_unVal, floatBits(f));
  }
  SQ_HOT void setBool(bool b) {
    if (ISREFCOUNTED(_type)) {
      *this = boolean(b);
      return;
    }
    _type = OT_BOOL;
    setWord(_unVal, b ? 1 : 0);
  }
  bool isNull() const { return _type == OT_NULL; }
  SQObjectType type() const { return _type; }
  SQRefCounted *obj() const { return _unVal.pRefCounted; }
  // Identity for keys: same type and same payload word.
  bool same(const Value &o) const { return _type == o._type && _unVal.pRefCounted == o._unVal.pRefCounted; }
};

inline bool truthy(const SQObject &o) {
  switch (o._type) {
  case OT_NULL: return false;
  case OT_INTEGER: return o._unVal.nInteger != 0;
  case OT_FLOAT: return o._unVal.fFloat != 0.0f;
  case OT_BOOL: return o._unVal.nInteger != 0;
  default: return true;
  }
}

// Float to integer as the x86 the language ran on converts: toward zero, and
// NaN or a value out of range gives INT_MIN (never undefined behaviour).
inline SQInteger floatToInt(SQFloat f) {
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return (SQInteger)0x80000000u;
  return (SQInteger)f;
}

inline SQFloat toFloat(const SQObject &o) {
  return o._type == OT_INTEGER ? (SQFloat)o._unVal.nInteger : o._unVal.fFloat;
}

const char *typeName(SQObjectType t);

}  // namespace sq
