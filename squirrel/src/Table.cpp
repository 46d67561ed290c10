// The hash table of the language.
//
// Open addressing over a power-of-two slot array; a key that finds its home
// slot taken probes on by a step of its own (see SQTable::probeStep). A slot is
// empty when its key's type word is zero, a tombstone when its key is null,
// live otherwise. The array grows when live slots and tombstones pass three
// quarters of it, so a probe always ends at an empty slot. Keys hash by their
// payload word; strings are interned and carry their hash. A growth places the
// live keys one by one, in slot order, into an empty array of the new size.
//
// A growing table's cost is mostly the first touch of its new memory, not the
// moving of keys. So the slots are never written before a key lands in them
// or next to them: a large array of nodes comes zeroed from calloc, whose
// fresh pages stay untouched until then, and the dense layout grows its
// values with realloc, which moves a large block's pages rather than its
// bytes, and keeps only the slots below vhi written.
#include <cstdlib>
#include <cstring>
#include <new>
#include "squirrel/src/Objects.h"

namespace {
// An integer is its own hash: small keys then sit in their own slots, in
// order, so a table filled with 0..n-1 iterates them in that order and a
// loop over them walks memory in sequence. Keys that share their low bits,
// such as (x << 16) | y, part ways by their probe steps.
inline uint32_t hashOf(const SQObject &k) {
  if (k._type == OT_STRING) return k._unVal.pString->hash;
  if (k._type == OT_INTEGER) return (uint32_t)k._unVal.nInteger;
  uint64_t w = (uint64_t)(uintptr_t)k._unVal.pRefCounted;
  w ^= w >> 29;
  w *= 0x9E3779B97F4A7C15ull;
  return (uint32_t)(w >> 32) ^ (uint32_t)k._type;
}
inline bool sameKey(const SQObject &a, const SQObject &b) {
  return a._type == b._type && a._unVal.pRefCounted == b._unVal.pRefCounted;
}

using Node = SQTable::Node;
using sq::Value;

// An array of at most this many slots comes from operator new, as every
// other object does, so a failed allocation is met on the same path; a
// larger one lives in malloc's memory. All-zero slots are empty ones: a
// Value whose type word is zero holds no reference, and dropping it does
// nothing, so slots are moved as bytes.
constexpr uint32_t SMALL_SLOTS = 4096;
bool isSmall(uint32_t slots) { return slots <= SMALL_SLOTS; }

// n slots, all empty (zero).
void *zeroedSlots(uint32_t n, size_t size) {
  if (isSmall(n)) {
    void *p = ::operator new(size * n);
    memset(p, 0, size * n);
    return p;
  }
  void *p = calloc(n, size);
  if (!p) throw std::bad_alloc();
  return p;
}

void freeSlots(void *p, uint32_t n) {
  if (!p) return;
  if (isSmall(n)) ::operator delete(p);
  else free(p);
}

void drop(Value &v) {
  if (ISREFCOUNTED(v._type)) sq::releaseRef(v._unVal.pRefCounted);
}

// Drops the references held below hi and vhi, then frees both arrays.
void freeAll(Node *nodes, Value *vals, uint32_t cap, uint32_t hi, uint32_t vhi) {
  for (uint32_t i = 0; i < hi; i++)
    if (SQTable::isLive(nodes[i])) {
      drop(nodes[i].key);
      drop(nodes[i].val);
    }
  for (uint32_t i = 0; i < vhi; i++) drop(vals[i]);
  freeSlots(nodes, cap);
  freeSlots(vals, cap);
}

void moveBytes(void *to, void *from, size_t n) {
  memcpy(to, from, n);
  memset(from, 0, n);
}
}  // namespace

SQTable::SQTable(sq::SharedState *s, uint32_t hint) : SQRefCounted(s, OT_TABLE) {
  collectable = true;
  // Only the capacity: the slots are made by the first key, in its layout.
  if (hint) {
    uint32_t c = 4;
    while (c * 3 < hint * 4 + 4) c <<= 1;
    cap = c;
  }
}

SQTable::~SQTable() { freeAll(nodes, vals, cap, hi, vhi); }

SQTable::Node *SQTable::findOther(const SQObject &key) const {
  // A null key would match a tombstone.
  if (key._type == OT_NULL) return nullptr;
  uint32_t h = hashOf(key), mask = cap - 1, i = h & mask, step = 0;
  for (;;) {
    if (i >= hi) return nullptr;
    Node &n = nodes[i];
    if (isEmpty(n)) return nullptr;
    if (sameKey(n.key, key)) return &n;
    if (!step) step = probeStep(h);
    i = (i + step) & mask;
  }
}

void SQTable::rehash(uint32_t newCap) {
  Node *old = nodes;
  uint32_t oldCap = cap, oldHi = hi;
  nodes = static_cast<Node *>(zeroedSlots(newCap, sizeof(Node)));
  cap = newCap;
  used = count = hi = 0;
  for (uint32_t i = 0; i < oldHi; i++) {
    Node &n = old[i];
    if (isLive(n)) {
      uint32_t h = hashOf(n.key), mask = cap - 1, j = h & mask, step = probeStep(h);
      while (!isEmpty(nodes[j])) j = (j + step) & mask;
      moveBytes(&nodes[j], &n, sizeof(Node));
      if (j >= hi) hi = j + 1;
      count++;
      used++;
    }
  }
  // Every reference moved out; the old slots hold none.
  freeSlots(old, oldCap);
}

// The dense layout's rehash: every key stays in its slot, tombstones go.
void SQTable::growDense(uint32_t newCap) {
  if (vals) {
    void *p;
    if (!isSmall(newCap) && !isSmall(cap)) {
      p = realloc(static_cast<void *>(vals), sizeof(Value) * newCap);
      if (!p) throw std::bad_alloc();
    } else {
      p = isSmall(newCap) ? ::operator new(sizeof(Value) * newCap) : malloc(sizeof(Value) * newCap);
      if (!p) throw std::bad_alloc();
      memcpy(p, static_cast<void *>(vals), sizeof(Value) * vhi);
      freeSlots(vals, cap);
    }
    vals = static_cast<Value *>(p);
    if (used != count)
      for (uint32_t i = 0; i < vhi; i++)
        if (vals[i]._type == DENSE_TOMBSTONE) vals[i]._type = (SQObjectType)0;
  }
  cap = newCap;
  used = count;
}

void SQTable::toNodes(uint32_t newCap, bool fresh) {
  Node *n = static_cast<Node *>(zeroedSlots(newCap, sizeof(Node)));
  uint32_t top = 0;
  for (uint32_t i = 0; i < vhi; i++) {
    Value &v = vals[i];
    if (isLiveValue(v)) {
      n[i].key.initFromNull(Value((SQInteger)i));
      moveBytes(&n[i].val, &v, sizeof(Value));
      top = i + 1;
    } else if (v._type == DENSE_TOMBSTONE && !fresh) {
      n[i].key._type = OT_NULL;
      top = i + 1;
    }
  }
  freeSlots(vals, cap);
  vals = nullptr;
  vhi = 0;
  nodes = n;
  hi = top;
  cap = newCap;
  if (fresh) used = count;
}

void SQTable::set(const SQObject &key, const Value &val) {
  if (Value *v = find(key)) {
    *v = val;
    return;
  }
  // Copies first: key or value may live in this table's own slots.
  Value kc(key), vc(val);
  uint32_t newCap = cap;
  bool grow = (used + 1) * 4 > cap * 3;
  if (grow) {
    uint32_t c = cap ? cap : 4;
    while ((count + 1) * 2 > c) c <<= 1;  // after rehash at most half full
    newCap = c < 4 ? 4 : c;
  }
  if (isDense()) {
    uint32_t i = (uint32_t)key._unVal.nInteger;
    if (key._type == OT_INTEGER && i < newCap) {
      if (grow) growDense(newCap);
      if (!vals) {
        vals = static_cast<Value *>(isSmall(cap) ? ::operator new(sizeof(Value) * cap) : malloc(sizeof(Value) * cap));
        if (!vals) throw std::bad_alloc();
      }
      if (i >= vhi) {
        memset(static_cast<void *>(vals + vhi), 0, sizeof(Value) * (i + 1 - vhi));
        vhi = i + 1;
      }
      if (vals[i]._type == (SQObjectType)0) used++;
      // Neither an empty slot nor a tombstone holds a reference.
      vals[i].initFromNull(std::move(vc));
      count++;
      return;
    }
    toNodes(newCap, grow);
  } else if (grow) {
    rehash(newCap);
  }
  uint32_t h = hashOf(key), mask = cap - 1, i = h & mask, step = probeStep(h);
  while (isLive(nodes[i])) i = (i + step) & mask;
  if (isEmpty(nodes[i])) used++;
  // Neither an empty slot nor a tombstone holds a reference.
  nodes[i].key.initFromNull(std::move(kc));
  nodes[i].val.initFromNull(std::move(vc));
  if (i >= hi) hi = i + 1;
  count++;
}

bool SQTable::remove(const SQObject &key) {
  if (isDense()) {
    Value *v = find(key);
    if (!v) return false;
    Value gone = std::move(*v);
    v->_type = DENSE_TOMBSTONE;
    count--;
    return true;
  }
  Node *n = findNode(key);
  if (!n) return false;
  // Moving the key out leaves it null: the slot is a tombstone.
  Value k = std::move(n->key), v = std::move(n->val);
  count--;
  return true;
}

void SQTable::clear() {
  Node *oldNodes = nodes;
  Value *oldVals = vals;
  uint32_t oldCap = cap, oldHi = hi, oldVhi = vhi;
  nodes = nullptr;
  vals = nullptr;
  cap = count = used = hi = vhi = 0;
  // Values die after the table is consistent again.
  freeAll(oldNodes, oldVals, oldCap, oldHi, oldVhi);
}

int SQTable::next(int from, Value &key, Value &val) const {
  for (uint32_t i = (uint32_t)(from < 0 ? 0 : from); i < vhi; i++)
    if (isLiveValue(vals[i])) {
      key = Value((SQInteger)i);
      val = vals[i];
      return (int)i + 1;
    }
  for (uint32_t i = (uint32_t)(from < 0 ? 0 : from); i < hi; i++) {
    const Node &n = nodes[i];
    if (isLive(n)) {
      key = n.key;
      val = n.val;
      return (int)i + 1;
    }
  }
  return -1;
}

void SQTable::setDelegate(SQTable *d) {
  if (d) sq::addRef(d);
  SQTable *old = delegate;
  delegate = d;
  if (old) sq::releaseRef(old);
}

SQTable *SQTable::clone() const {
  SQTable *t = new SQTable(ss, count);
  Value k, v;
  for (int i = 0; (i = next(i, k, v)) >= 0;) t->set(k, v);
  t->setDelegate(delegate);
  return t;
}

void SQTable::clearRefs() {
  clear();
  setDelegate(nullptr);
}

void SQTable::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {
  for (uint32_t i = 0; i < vhi; i++)
    if (ISREFCOUNTED(vals[i]._type)) fn(vals[i].obj(), ctx);
  for (uint32_t i = 0; i < hi; i++) {
    Node &n = nodes[i];
    if (!isLive(n)) continue;
    if (ISREFCOUNTED(n.key._type)) fn(n.key.obj(), ctx);
    if (ISREFCOUNTED(n.val._type)) fn(n.val.obj(), ctx);
  }
  if (delegate) fn(delegate, ctx);
}
