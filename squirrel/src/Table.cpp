// The hash table of the language.
//
// Open addressing over a power-of-two slot array; a key that finds its home
// slot taken probes on by a step of its own (see SQTable::probeStep). A slot is
// empty when its key is null, a tombstone when its key's type is 0, live
// otherwise. The array grows when live slots and tombstones pass three quarters
// of it, so a probe always ends at an empty slot. Keys hash by their payload
// word; strings are interned and carry their hash.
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
}  // namespace

SQTable::SQTable(sq::SharedState *s, uint32_t hint) : SQRefCounted(s, OT_TABLE) {
  collectable = true;
  if (hint) {
    uint32_t c = 4;
    while (c * 3 < hint * 4 + 4) c <<= 1;
    rehash(c);
  }
}

SQTable::~SQTable() { delete[] nodes; }

SQTable::Node *SQTable::findOther(const SQObject &key) const {
  if (!cap) return nullptr;
  uint32_t h = hashOf(key), mask = cap - 1, i = h & mask, step = 0;
  for (;;) {
    Node &n = nodes[i];
    if (n.key._type == OT_NULL) return nullptr;
    if (sameKey(n.key, key)) return &n;
    if (!step) step = probeStep(h);
    i = (i + step) & mask;
  }
}

void SQTable::rehash(uint32_t newCap) {
  Node *old = nodes;
  uint32_t oldCap = cap;
  nodes = new Node[newCap];
  cap = newCap;
  used = count = 0;
  for (uint32_t i = 0; i < oldCap; i++) {
    Node &n = old[i];
    if (n.key._type != OT_NULL && n.key._type != 0) {
      uint32_t h = hashOf(n.key), mask = cap - 1, j = h & mask, step = probeStep(h);
      while (nodes[j].key._type != OT_NULL) j = (j + step) & mask;
      nodes[j].key = std::move(n.key);
      nodes[j].val = std::move(n.val);
      count++;
      used++;
    }
  }
  delete[] old;
}

void SQTable::set(const SQObject &key, const sq::Value &val) {
  if (Node *n = find(key)) {
    n->val = val;
    return;
  }
  // Copies first: key or value may live in this table's own slots.
  sq::Value kc(key), vc(val);
  if ((used + 1) * 4 > cap * 3) {
    uint32_t c = cap ? cap : 4;
    while ((count + 1) * 2 > c) c <<= 1;  // after rehash at most half full
    rehash(c < 4 ? 4 : c);
  }
  uint32_t h = hashOf(key), mask = cap - 1, i = h & mask, step = probeStep(h);
  while (nodes[i].key._type != OT_NULL && nodes[i].key._type != 0) i = (i + step) & mask;
  if (nodes[i].key._type == OT_NULL) used++;
  nodes[i].key = std::move(kc);
  nodes[i].val = std::move(vc);
  count++;
}

bool SQTable::remove(const SQObject &key) {
  Node *n = find(key);
  if (!n) return false;
  sq::Value k = std::move(n->key), v = std::move(n->val);
  n->key._type = (SQObjectType)0;  // tombstone
  count--;
  return true;
}

void SQTable::clear() {
  Node *old = nodes;
  uint32_t oldCap = cap;
  nodes = nullptr;
  cap = count = used = 0;
  // Values die after the table is consistent again.
  for (uint32_t i = 0; i < oldCap; i++)
    if (old[i].key._type == 0) old[i].key._type = OT_NULL;
  delete[] old;
}

int SQTable::next(int from, sq::Value &key, sq::Value &val) const {
  for (uint32_t i = (uint32_t)(from < 0 ? 0 : from); i < cap; i++) {
    const Node &n = nodes[i];
    if (n.key._type != OT_NULL && n.key._type != 0) {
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
  for (uint32_t i = 0; i < cap; i++)
    if (nodes[i].key._type != OT_NULL && nodes[i].key._type != 0) t->set(nodes[i].key, nodes[i].val);
  t->setDelegate(delegate);
  return t;
}

void SQTable::clearRefs() {
  clear();
  setDelegate(nullptr);
}

void SQTable::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {
  for (uint32_t i = 0; i < cap; i++) {
    Node &n = nodes[i];
    if (n.key._type == OT_NULL || n.key._type == 0) continue;
    if (ISREFCOUNTED(n.key._type)) fn(n.key.obj(), ctx);
    if (ISREFCOUNTED(n.val._type)) fn(n.val.obj(), ctx);
  }
  if (delegate) fn(delegate, ctx);
}
