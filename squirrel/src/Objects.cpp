// Construction of every heap object and the references each one holds.
//
// Each object is linked into its shared state's list when created (GC.cpp
// frees it). clearRefs() drops every reference an object holds and leaves it
// safe to free; traverse() reports the same references to the cycle collector.
// Destructors touch no other object: sq_close frees objects in any order.
#include "squirrel/src/Objects.h"
#include <cstdlib>

// The base constructor links the object before any derived member is built, so an object is on the
// shared state's list even if a later allocation in its own constructor throws.
SQRefCounted::SQRefCounted(sq::SharedState *s, SQObjectType t) : type(t), ss(s) { s->link(this); }
// An object whose constructor threw (out of memory) is still linked.
SQRefCounted::~SQRefCounted() {
  // Each linked object either has a neighbour or is the head of the list, so these three checks
  // together cover an object that is alone in the list.
  if (prev || next || ss->objects == this) ss->unlink(this);
}

namespace sq {

// A raw type bit (as parameter type masks use them) stands for its full type.
static SQObjectType fullType(SQObjectType t) {
  // Each full type is listed here so that a bare type bit can be matched back to it through
  // _RAW_TYPE.
  static const SQObjectType full[] = {OT_NULL, OT_INTEGER, OT_FLOAT, OT_BOOL, OT_STRING, OT_TABLE, OT_ARRAY,
                                      OT_USERDATA, OT_CLOSURE, OT_NATIVECLOSURE, OT_GENERATOR, OT_USERPOINTER,
                                      OT_THREAD, OT_FUNCPROTO, OT_CLASS, OT_INSTANCE, OT_WEAKREF};
  // A value with flag bits set differs from its raw part, so it cannot be a bare bit.
  if ((unsigned)_RAW_TYPE(t) != (unsigned)t) return t;  // already a full type
  for (SQObjectType f : full)
    if ((unsigned)_RAW_TYPE(f) == (unsigned)t) return f;
  // A bit that matches no type, or several bits together, comes back unchanged.
  return t;
}

const char *typeName(SQObjectType t) {
  switch (fullType(t)) {
  case OT_NULL: return "null";
  case OT_INTEGER: return "integer";
  case OT_FLOAT: return "float";
  case OT_BOOL: return "bool";
  case OT_STRING: return "string";
  case OT_TABLE: return "table";
  case OT_ARRAY: return "array";
  case OT_USERDATA: return "userdata";
  // Script closures, native closures and prototypes all share the name "function".
  case OT_CLOSURE: return "function";
  case OT_NATIVECLOSURE: return "function";
  case OT_GENERATOR: return "generator";
  case OT_USERPOINTER: return "userpointer";
  case OT_THREAD: return "thread";
  case OT_FUNCPROTO: return "function";
  case OT_CLASS: return "class";
  case OT_INSTANCE: return "instance";
  case OT_WEAKREF: return "weakref";
  default: return "unknown";
  }
}

}  // namespace sq

// ---- functions and closures

void SQFunctionProto::clearRefs() {
  // Swapping with an empty vector drops the held values and frees the storage as well; clear()
  // would keep the capacity.
  std::vector<sq::Value>().swap(literals);
  std::vector<sq::Value>().swap(protos);
  std::vector<sq::Value>().swap(paramNames);
  std::vector<sq::Value>().swap(outerNames);
  std::vector<sq::LocalInfo>().swap(locals);
  name.setNull();
  source.setNull();
}

// Only reference-counted values are reported: integers, floats, bools and null carry no object.
static void visitAll(std::vector<sq::Value> &vs, void (*fn)(SQRefCounted *, void *), void *ctx) {
  for (auto &v : vs)
    if (ISREFCOUNTED(v._type)) fn(v.obj(), ctx);
}
static void visitOne(sq::Value &v, void (*fn)(SQRefCounted *, void *), void *ctx) {
  if (ISREFCOUNTED(v._type)) fn(v.obj(), ctx);
}

// Only literals and nested prototypes are reported here; the other vectors that clearRefs drops
// are not visited.
void SQFunctionProto::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {
  visitAll(literals, fn, ctx);
  visitAll(protos, fn, ctx);
}

void SQArray::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) { visitAll(items, fn, ctx); }

SQClosure::SQClosure(sq::SharedState *s, SQFunctionProto *p) : SQRefCounted(s, OT_CLOSURE), proto(p) {
  collectable = true;
  // The closure holds a count on its prototype, which clearRefs gives back.
  sq::addRef(p);
}
SQClosure::~SQClosure() {}
void SQClosure::clearRefs() {
  if (proto) {
    SQFunctionProto *p = proto;
    // The field is nulled before the release, so anything the release sets off never sees a
    // pointer to a prototype that may already be freed.
    proto = nullptr;
    sq::releaseRef(p);
  }
  std::vector<sq::Value>().swap(outers);
  std::vector<sq::Value>().swap(defaults);
  env.setNull();
}
void SQClosure::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {
  if (proto) fn(proto, ctx);
  visitAll(outers, fn, ctx);
  visitAll(defaults, fn, ctx);
  visitOne(env, fn, ctx);
}

void SQNativeClosure::clearRefs() {
  std::vector<sq::Value>().swap(outers);
  name.setNull();
  env.setNull();
}
void SQNativeClosure::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {
  visitAll(outers, fn, ctx);
  visitOne(env, fn, ctx);
}

void SQGenerator::clearRefs() {
  closure.setNull();
  std::vector<sq::Value>().swap(regs);
  // With its closure and registers gone, the generator is marked Dead.
  state = Dead;
}
void SQGenerator::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {
  visitOne(closure, fn, ctx);
  visitAll(regs, fn, ctx);
}

// ---- classes and instances

SQClass::SQClass(sq::SharedState *s, SQClass *b) : SQRefCounted(s, OT_CLASS), base(b) {
  collectable = true;
  members = new SQTable(s);
  // The member table is counted like any other reference and released in clearRefs.
  sq::addRef(members);
  if (b) {
    sq::addRef(b);
    // A derived class starts as a copy of its base.
    sq::Value k, v;
    // next() returns -1 after the last slot. Each copied key keeps its encoded index, which still
    // holds because defaults and methods are then copied whole and in the same order.
    for (int i = 0; (i = b->members->next(i, k, v)) >= 0;) members->set(k, v);
    defaults = b->defaults;
    methods = b->methods;
    for (int m = 0; m < sq::MM_COUNT; m++) metamethods[m] = b->metamethods[m];
    fieldAttrs = b->fieldAttrs;
    methodAttrs = b->methodAttrs;
    typetag = b->typetag;
    hook = b->hook;
    udsize = b->udsize;
  }
}
SQClass::~SQClass() {}

bool SQClass::getMember(const SQObject &key, sq::Value &out) const {
  sq::Value *n = members->find(key);
  if (!n) return false;
  SQInteger m = n->_unVal.nInteger;
  // The low bit picks the vector and the rest is the index: 5 is (2 << 1) | 1, so defaults[2]; 4
  // is methods[2]. A field reads the class default, not any instance's value.
  out = (m & 1) ? defaults[(size_t)(m >> 1)] : methods[(size_t)(m >> 1)];
  return true;
}

bool SQClass::getMethod(const SQObject &key, sq::Value &out) const {
  sq::Value *n = members->find(key);
  if (!n) return false;
  SQInteger m = n->_unVal.nInteger;
  // A field's entry has its low bit set, so only methods and statics are returned.
  if (m & 1) return false;
  out = methods[(size_t)(m >> 1)];
  return true;
}

static bool isFunction(const sq::Value &v) { return v._type == OT_CLOSURE || v._type == OT_NATIVECLOSURE; }

bool SQClass::addMember(const sq::Value &key, const sq::Value &val, bool isStatic) {
  if (isFunction(val) && key._type == OT_STRING)
    for (int m = 0; m < sq::MM_COUNT; m++)
      if (ss->metaNames[m].same(key)) {
        metamethods[m] = val;
        return false;
      }
  sq::Value *n = members->find(key);
  // Statics and functions go to methods; only a non-static, non-function value becomes a field.
  bool wantField = !isStatic && !isFunction(val);
  if (n) {
    SQInteger m = n->_unVal.nInteger;
    // A key redefined as the same kind keeps its index. A key that changes kind gets a new slot,
    // and the set below points the key at it. For example, field "x" with entry 1, redefined as a
    // method, becomes methods' last index << 1.
    if (((m & 1) != 0) == wantField) {
      ((m & 1) ? defaults : methods)[(size_t)(m >> 1)] = val;
      return true;
    }
  }
  if (wantField) {
    defaults.push_back(val);
    // The attribute vectors grow in step with their value vectors, so a member's index also finds
    // its attributes.
    fieldAttrs.emplace_back();
    members->set(key, sq::Value((SQInteger)(((defaults.size() - 1) << 1) | 1)));
  } else {
    methods.push_back(val);
    methodAttrs.emplace_back();
    members->set(key, sq::Value((SQInteger)((methods.size() - 1) << 1)));
  }
  return true;
}

bool SQClass::setMember(const SQObject &key, const sq::Value &val) {
  sq::Value *n = members->find(key);
  if (!n) return false;
  SQInteger m = n->_unVal.nInteger;
  ((m & 1) ? defaults : methods)[(size_t)(m >> 1)] = val;
  return true;
}

void SQClass::clearRefs() {
  if (members) {
    SQTable *m = members;
    // The same null-before-release order as the closure's prototype.
    members = nullptr;
    sq::releaseRef(m);
  }
  std::vector<sq::Value>().swap(defaults);
  std::vector<sq::Value>().swap(methods);
  std::vector<sq::Value>().swap(fieldAttrs);
  std::vector<sq::Value>().swap(methodAttrs);
  for (auto &m : metamethods) m.setNull();
  attributes.setNull();
  if (base) {
    SQClass *b = base;
    base = nullptr;
    sq::releaseRef(b);
  }
}

void SQClass::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {
  if (members) fn(members, ctx);
  if (base) fn(base, ctx);
  visitAll(defaults, fn, ctx);
  visitAll(methods, fn, ctx);
  visitAll(fieldAttrs, fn, ctx);
  visitAll(methodAttrs, fn, ctx);
  for (auto &m : metamethods) visitOne(m, fn, ctx);
  visitOne(attributes, fn, ctx);
}

// Each instance gets its own copy of the class defaults, so field indices from the shared member
// table index `fields` directly.
SQInstance::SQInstance(sq::SharedState *s, SQClass *c) : SQRefCounted(s, OT_INSTANCE), cls(c), fields(c->defaults) {
  collectable = true;
  sq::addRef(c);
  // The class and every base are marked locked.
  for (SQClass *k = c; k; k = k->base) k->locked = true;
  hook = c->hook;
  udsize = c->udsize;
  // The host memory is zeroed, and `up` points at it; with no size, `up` stays null.
  if (c->udsize > 0) {
    udmem = calloc(1, (size_t)c->udsize);
    up = udmem;
  }
}
// free() of a null pointer does nothing, so an instance without host memory is fine.
SQInstance::~SQInstance() { free(udmem); }
bool SQInstance::get(const SQObject &key, sq::Value &out) const {
  sq::Value *n = cls->members->find(key);
  if (!n) return false;
  SQInteger m = n->_unVal.nInteger;
  // Field values come from the instance and methods from the class, both through the class's one
  // member table.
  out = (m & 1) ? fields[(size_t)(m >> 1)] : cls->methods[(size_t)(m >> 1)];
  return true;
}
bool SQInstance::instanceOf(const SQClass *c) const {
  for (const SQClass *k = cls; k; k = k->base)
    if (k == c) return true;
  return false;
}
void SQInstance::finalize() {
  if (hook) {
    SQRELEASEHOOK h = hook;
    // The hook is cleared before the call, so it runs at most once even if finalize is reached
    // again.
    hook = nullptr;
    h(up, udsize);
  }
}
void SQInstance::clearRefs() {
  std::vector<sq::Value>().swap(fields);
  if (cls) {
    // The class outlives the fields so a hook could still look at it.
    SQClass *c = cls;
    cls = nullptr;
    sq::releaseRef(c);
  }
}
void SQInstance::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {
  if (cls) fn(cls, ctx);
  visitAll(fields, fn, ctx);
}

SQUserData::SQUserData(sq::SharedState *s, SQInteger sz) : SQRefCounted(s, OT_USERDATA), size(sz) {
  collectable = true;
  // At least one byte is asked for, so a size of zero or less still gets a block of memory.
  data = calloc(1, (size_t)(sz > 0 ? sz : 1));
}
SQUserData::~SQUserData() { free(data); }
void SQUserData::finalize() {
  if (hook) {
    SQRELEASEHOOK h = hook;
    hook = nullptr;
    h(data, size);
  }
}
void SQUserData::clearRefs() {
  // The delegate is the only reference a userdata holds, and it is released with the same
  // null-before-release order.
  if (delegate) {
    SQTable *d = delegate;
    delegate = nullptr;
    sq::releaseRef(d);
  }
}
void SQUserData::traverse(void (*fn)(SQRefCounted *, void *), void *ctx) {
  if (delegate) fn(delegate, ctx);
}
