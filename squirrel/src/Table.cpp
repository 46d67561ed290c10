// The hash table of the language (see SQTable in Objects.h for its layout).
//
// A growing table's cost is mostly the first touch of its new memory, not the
// moving of keys. So a large array of nodes comes zeroed from calloc, whose
// fresh pages stay untouched until a key lands in them, and the dense layout
// grows its values with realloc, which moves a large block's pages rather
// than its bytes, and keeps only the slots below vhi written.
#include <cstdlib>
#include <cstring>
#include <new>
#include "squirrel/src/Objects.h"

uint32_t SQTable::otherHash(const SQObject &k) {
  uint64_t w = (uint64_t)(uintptr_t)k._unVal.pRefCounted;
  w ^= w >> 29;
  w *= 0x9E3779B97F4A7C15ull;
  return (uint32_t)(w >> 32) ^ (uint32_t)k._type;
}

namespace {
inline bool sameKey(const SQObject &a, const SQObject &b) {
  return a._type == b._type && a._unVal.pRefCounted == b._unVal.pRefCounted;
}

using Node = SQTable::Node;
using sq::Value;

constexpr uint32_t MIN_NODES = 4;
// The capacity that holds n keys.
uint32_t capacityFor(uint32_t n) {
  uint32_t c = MIN_NODES;
  while (c < n) c <<= 1;
  return c;
}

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

// Drops the references held by the nodes and below vhi, then frees both arrays.
void freeAll(Node *nodes, Value *vals, uint32_t cap, uint32_t vhi) {
  for (uint32_t i = 0; nodes && i < cap; i++)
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
  if (hint) cap = capacityFor(hint);
}

SQTable::~SQTable() { freeAll(nodes, vals, cap, vhi); }

SQTable::Node *SQTable::findOther(const SQObject &key) const {
  // A null key would match a dead node.
  if (key._type == OT_NULL || !hi) return nullptr;
  uint32_t i = mainPosition(key);
  for (;;) {
    Node &n = nodes[i];
    if (sameKey(n.key, key)) return &n;
    if (!n.next) return nullptr;
    i = n.next - 1;
  }
}

uint32_t SQTable::freeNode() {
  while (lastFree > 0)
    if (isEmpty(nodes[--lastFree])) return lastFree;
  return UINT32_MAX;
}

void SQTable::insertNode(Value &key, Value &val) {
  for (;;) {
    uint32_t mp = mainPosition(key);
    Node *m = &nodes[mp];
    if (isDead(*m)) {
      uint32_t deadMp = (uint32_t)m->key._unVal.nInteger;
      if (deadMp != mp) {
        // A dead guest of another chain: it leaves that chain and the node is this key's.
        uint32_t p = deadMp;
        while (nodes[p].next - 1 != mp) p = nodes[p].next - 1;
        nodes[p].next = m->next;
        m->next = 0;
      }
      // A dead node at the head of this key's own chain is taken as it stands.
      m->key._type = (SQObjectType)0;
    }
    if (!isEmpty(*m)) {
      uint32_t f = freeNode();
      if (f == UINT32_MAX) {
        rehash(capacityFor(count + 1));
        continue;
      }
      uint32_t otherMp = mainPosition(m->key);
      if (otherMp != mp) {
        // The key here is a guest: it moves to the free node, and this one starts its own chain.
        uint32_t p = otherMp;
        while (nodes[p].next - 1 != mp) p = nodes[p].next - 1;
        nodes[p].next = f + 1;
        memcpy(static_cast<void *>(&nodes[f]), static_cast<void *>(m), sizeof(Node));
        memset(static_cast<void *>(m), 0, sizeof(Node));
      } else {
        nodes[f].next = m->next;
        m->next = f + 1;
        m = &nodes[f];
      }
    }
    // An empty node holds no reference.
    m->key.initFromNull(std::move(key));
    m->val.initFromNull(std::move(val));
    count++;
    return;
  }
}

void SQTable::rehash(uint32_t newCap) {
  Node *old = nodes;
  uint32_t oldCap = cap;
  nodes = static_cast<Node *>(zeroedSlots(newCap, sizeof(Node)));
  cap = hi = newCap;
  lastFree = newCap;
  count = 0;
  for (uint32_t i = 0; i < oldCap; i++) {
    Node &n = old[i];
    if (isLive(n)) {
      Value k, v;
      moveBytes(&k, &n.key, sizeof(Value));
      moveBytes(&v, &n.val, sizeof(Value));
      insertNode(k, v);
    }
  }
  // Every reference moved out; the old slots hold none.
  freeSlots(old, oldCap);
}

// The dense layout's rebuilding: every key stays in its slot, tombstones go.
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

void SQTable::toNodes() {
  Node *n = static_cast<Node *>(zeroedSlots(cap, sizeof(Node)));
  for (uint32_t i = 0; i < vhi; i++) {
    Value &v = vals[i];
    if (isLiveValue(v)) {
      n[i].key.initFromNull(Value((SQInteger)i));
      moveBytes(&n[i].val, &v, sizeof(Value));
    } else if (v._type == DENSE_TOMBSTONE) {
      // A removed key's node, dead at the head of its own chain.
      n[i].key._type = OT_NULL;
      n[i].key._unVal.nInteger = (SQInteger)i;
    }
  }
  freeSlots(vals, cap);
  vals = nullptr;
  vhi = 0;
  used = 0;
  nodes = n;
  hi = lastFree = cap;
}

void SQTable::set(const SQObject &key, const Value &val) {
  if (Value *v = find(key)) {
    *v = val;
    return;
  }
  // Copies first: key or value may live in this table's own slots.
  Value kc(key), vc(val);
  if (isDense()) {
    if (!cap) cap = MIN_NODES;
    uint32_t i = (uint32_t)key._unVal.nInteger;
    if (key._type == OT_INTEGER && i >= cap && used == cap && i < capacityFor(count + 1)) {
      // No node is free, so the table is built anew, and the key fits the new one.
      growDense(capacityFor(count + 1));
    }
    if (key._type == OT_INTEGER && i < cap) {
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
    toNodes();
  }
  insertNode(kc, vc);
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
  // The node stays in its chain, dead, with its key's main position.
  uint32_t mp = mainPosition(n->key);
  Value k = std::move(n->key), v = std::move(n->val);
  n->key._unVal.nInteger = (SQInteger)mp;
  count--;
  return true;
}

void SQTable::clear() {
  Node *oldNodes = nodes;
  Value *oldVals = vals;
  uint32_t oldCap = cap, oldVhi = vhi;
  nodes = nullptr;
  vals = nullptr;
  cap = count = used = lastFree = hi = vhi = 0;
  // Values die after the table is consistent again.
  freeAll(oldNodes, oldVals, oldCap, oldVhi);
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

// A clone has the same nodes, so it iterates in the same order.
SQTable *SQTable::clone() const {
  SQTable *t = new SQTable(ss);
  t->cap = cap;
  if (vals) {
    t->vals = static_cast<Value *>(isSmall(cap) ? ::operator new(sizeof(Value) * cap) : malloc(sizeof(Value) * cap));
    if (!t->vals) throw std::bad_alloc();
    memset(static_cast<void *>(t->vals), 0, sizeof(Value) * vhi);
    t->vhi = vhi;
    for (uint32_t i = 0; i < vhi; i++) {
      if (isLiveValue(vals[i])) t->vals[i].initFromNull(Value(vals[i]));
      else t->vals[i]._type = vals[i]._type;
    }
  } else if (nodes) {
    t->nodes = static_cast<Node *>(zeroedSlots(cap, sizeof(Node)));
    for (uint32_t i = 0; i < cap; i++) {
      const Node &n = nodes[i];
      Node &c = t->nodes[i];
      if (isLive(n)) {
        c.key.initFromNull(Value(n.key));
        c.val.initFromNull(Value(n.val));
      } else if (isDead(n)) {
        c.key._type = OT_NULL;
        c.key._unVal.nInteger = n.key._unVal.nInteger;
      }
      c.next = n.next;
    }
  }
  t->count = count;
  t->used = used;
  t->lastFree = lastFree;
  t->hi = t->nodes ? cap : 0;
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
