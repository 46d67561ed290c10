// What reading, writing, creating and deleting a slot means for every type,
// and the operators that may reach metamethods.
//
// Lookup order: a table looks in itself and its delegate chain, then in its
// type's default delegate, then calls the delegates' `_get`; an instance looks
// in its class, then calls the class's `_get`, then looks in the instance
// default delegate. A bare name inside a function reads `this` that way and
// then the root table. A stored weak reference reads as its target.
// Metamethods of tables and userdata live in their delegates, those of
// instances in their class. A metamethod that fails mostly counts as absent: a
// `_get` that throws means "no such slot", an `_add` that throws leaves the
// usual "arith op" error, a `_tostring` that throws gives the default text.
// Running out of memory goes through as itself.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include "squirrel/src/VM.h"

using namespace sq;

namespace sq {

// Same type: floats compare by value, any other type by its payload's pointer field, so two tables
// are equal only when they are the same object. Mixed numeric types meet as floats, so 1 == 1.0 is
// true; any other mix of types is unequal.
bool valuesEqual(const Value &a, const Value &b) {
  if (a._type == b._type) {
    if (a._type == OT_FLOAT) return a._unVal.fFloat == b._unVal.fFloat;
    return a._unVal.pRefCounted == b._unVal.pRefCounted;
  }
  if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) return toFloat(a) == toFloat(b);
  return false;
}

// Values that are not reference counted are returned as they are. Each object creates at most one
// weak reference, caches it in `weak`, and hands the same one to every later call.
Value makeWeakRef(const Value &v) {
  if (!ISREFCOUNTED(v._type)) return v;
  SQRefCounted *o = v.obj();
  if (!o->weak) o->weak = new SQWeakRef(o->ss, o);
  return Value(o->weak);
}

// "%d" without printf: numbers are formatted on every concatenation with a string.
static size_t formatInt(char *buf, SQInteger i) {
  char tmp[12];
  size_t n = 0;
  // The magnitude is taken in unsigned arithmetic so the most negative integer has no negation to
  // overflow: -2147483648 gives u = 2147483648. Ten digits fit tmp; buf needs room for sign,
  // digits and terminator.
  uint32_t u = i < 0 ? 0u - (uint32_t)i : (uint32_t)i;
  do {
    tmp[n++] = (char)('0' + u % 10);
    u /= 10;
  } while (u);
  size_t len = 0;
  // The digits sit reversed in tmp: for -45 it holds "54", buf becomes "-45" and 3 is returned.
  if (i < 0) buf[len++] = '-';
  while (n) buf[len++] = tmp[--n];
  buf[len] = 0;
  return len;
}

std::string defaultToString(const Value &v) {
  char buf[64];
  // null has no text of its own: it prints as any other value without one, by type and payload.
  switch (v._type) {
  case OT_INTEGER: return std::string(buf, formatInt(buf, v._unVal.nInteger));
  case OT_FLOAT: snprintf(buf, sizeof buf, "%g", (double)v._unVal.fFloat); return buf;
  case OT_BOOL: return v._unVal.nInteger ? "true" : "false";
  case OT_STRING: return std::string(cstr(v), (size_t)toStr(v)->len);
  case OT_USERPOINTER:
  default:
    // Types without a text of their own print their type name and the payload's pointer bits as
    // hex.
    snprintf(buf, sizeof buf, "(%s : 0x%08llx)", typeName(v._type),
             (unsigned long long)(uintptr_t)v._unVal.pRefCounted);
    return buf;
  }
}

bool setDelegateChecked(SQVM *vm, SQTable *t, SQTable *d) {
  // Follows d and its delegates: if t is among them, the new link would close a loop, so
  // t.setdelegate(t) fails at once. A null d skips the loop and clears the delegate.
  for (SQTable *x = d; x; x = x->delegate)
    if (x == t) return vm->fail("delegate cycle");
  t->setDelegate(d);
  return true;
}

}  // namespace sq

static DelegateKind delegateKind(SQObjectType t, bool &has) {
  has = true;
  switch (t) {
  case OT_INTEGER:
  case OT_FLOAT:
  case OT_BOOL: return DD_NUMBER;
  case OT_STRING: return DD_STRING;
  case OT_TABLE: return DD_TABLE;
  case OT_ARRAY: return DD_ARRAY;
  case OT_CLOSURE:
  case OT_NATIVECLOSURE: return DD_CLOSURE;
  case OT_GENERATOR: return DD_GENERATOR;
  case OT_THREAD: return DD_THREAD;
  case OT_CLASS: return DD_CLASS;
  case OT_INSTANCE: return DD_INSTANCE;
  case OT_WEAKREF: return DD_WEAKREF;
  // Any type not listed sets has to false; the DD_NUMBER returned then must not be used.
  default: has = false; return DD_NUMBER;
  }
}

static bool defaultDelegate(SharedState *ss, const Value &self, const Value &key, Value &out) {
  bool has;
  DelegateKind k = delegateKind(self._type, has);
  // Fails when the type has no default delegate or its entry in ss->delegates is not a table.
  if (!has || ss->delegates[k]._type != OT_TABLE) return false;
  return ss->delegates[k]._unVal.pTable->get(key, out);
}

int SQVM::getForCall(const Value &self, const Value &key, Value &out) {
  int r = get(self, key, out);
  // Only the call path gives a class its default delegate; a plain read of the same name stays
  // missing.
  if (r == GET_MISSING && self._type == OT_CLASS && defaultDelegate(ss, self, key, out)) r = GET_OK;
  return r;
}

// After a metamethod failed: whether the failure may count as its absence.
static bool quietFailure(SQVM *vm) { return !vm->lastError.same(vm->ss->outOfMemoryText); }

// Calls a `_set`-like metamethod (key, value) on self, if self has it. A
// failing `_set` means a missing slot, as a failing `_get` does: the caller
// sees "the index 'k' does not exist", not the metamethod's own error (a
// failing `_newslot` still reports its own).
static int callSetter(SQVM *vm, const Value &self, Meta m, const Value &key, const Value &val, bool meta) {
  Value mm;
  // With meta false, or no such metamethod, nothing is called and the slot reads as missing.
  if (!meta || !vm->getMeta(self, m, mm)) return GET_MISSING;
  Value args[2] = {key, val}, ignored;
  if (vm->callWith(mm, self, args, 2, ignored)) return GET_OK;
  // Only `_set` failures are quieted; a failing `_newslot` keeps its error, GET_ERROR.
  return m == MM_SET && quietFailure(vm) ? GET_MISSING : GET_ERROR;
}

// Calls `_get` (key) on self, if self has it.
static int callGetter(SQVM *vm, const Value &self, const Value &key, Value &out) {
  Value mm;
  if (!vm->getMeta(self, MM_GET, mm)) return GET_MISSING;
  if (vm->callWith(mm, self, &key, 1, out)) return GET_OK;
  return quietFailure(vm) ? GET_MISSING : GET_ERROR;
}

static bool tableChainGet(SQTable *t, const SQObject &key, Value &out) {
  // Starts at t itself, then each delegate in turn; the value found is passed through deref, so a
  // stored weak reference reads as its target.
  for (; t; t = t->delegate)
    if (Value *n = t->find(key)) {
      out = deref(*n);
      return true;
    }
  return false;
}

bool SQVM::getMeta(const Value &self, Meta m, Value &out) {
  const Value &name = ss->metaNames[m];
  switch (self._type) {
  // A table's metamethods are looked up starting from its delegate, never in the table itself.
  case OT_TABLE: return tableChainGet(self._unVal.pTable->delegate, name, out);
  case OT_USERDATA: return tableChainGet(self._unVal.pUserData->delegate, name, out);
  case OT_INSTANCE: {
    SQClass *c = self._unVal.pInstance->cls;
    // Instances read a per-class array indexed by Meta, where null marks an absent metamethod; an
    // instance without a class has none.
    if (!c || c->metamethods[m]._type == OT_NULL) return false;
    out = c->metamethods[m];
    return true;
  }
  default: return false;
  }
}

void SQVM::describeKey(const Value &key, char *buf, size_t n) {
  // Keys other than strings, numbers and bools are described by their type name only.
  std::string s = key._type == OT_STRING || (key._type & SQOBJECT_NUMERIC) || key._type == OT_BOOL
                      ? defaultToString(key)
                      : std::string(typeName(key._type));
  snprintf(buf, n, "%s", s.c_str());
}

bool SQVM::missingIndex(const Value &key) {
  char buf[256];
  describeKey(key, buf, sizeof buf);
  return fail("the index '%s' does not exist", buf);
}

int SQVM::get(const Value &self, const Value &key, Value &out, bool meta, bool defaults) {
  switch (self._type) {
  case OT_TABLE: {
    // Order for tables: own slots and delegate chain, then the default delegate (when defaults is
    // set), then `_get` (when meta is set).
    if (tableChainGet(self._unVal.pTable, key, out)) return GET_OK;
    if (defaults && defaultDelegate(ss, self, key, out)) return GET_OK;
    return meta ? callGetter(this, self, key, out) : GET_MISSING;
  }
  case OT_INSTANCE: {
    SQInstance *inst = self._unVal.pInstance;
    if (inst->get(key, out)) {
      out = deref(out);
      return GET_OK;
    }
    if (meta) {
      int r = callGetter(this, self, key, out);
      // A missing `_get` answer falls through to the default delegate below.
      if (r != GET_MISSING) return r;
    }
    break;
  }
  case OT_CLASS:
    // The class's own methods (instance, rawin, ...) can be called but not
    // read as values: only a call looks for them (getForCall).
    if (self._unVal.pClass->getMember(key, out)) {
      out = deref(out);
      return GET_OK;
    }
    return GET_MISSING;
  case OT_ARRAY:
    if (key._type & SQOBJECT_NUMERIC) {
      // Float keys are converted with floatToInt. Out of range is missing, with no default
      // delegate: arr[3] on three items is missing, while arr["len"] takes the break below and
      // reaches the default delegate.
      SQInteger i = key._type == OT_INTEGER ? key._unVal.nInteger : floatToInt(key._unVal.fFloat);
      auto &items = self._unVal.pArray->items;
      if (i >= 0 && (size_t)i < items.size()) {
        out = deref(items[(size_t)i]);
        return GET_OK;
      }
      return GET_MISSING;
    }
    break;
  case OT_STRING:
    if (key._type & SQOBJECT_NUMERIC) {
      SQInteger i = key._type == OT_INTEGER ? key._unVal.nInteger : floatToInt(key._unVal.fFloat);
      SQString *s = toStr(self);
      if (i >= 0 && i < s->len) {
        // A string index yields the character code as an integer.
        out = Value((SQInteger)(SQChar)s->data[i]);
        return GET_OK;
      }
      return GET_MISSING;
    }
    break;
  case OT_USERDATA: {
    if (tableChainGet(self._unVal.pUserData->delegate, key, out)) return GET_OK;
    return meta ? callGetter(this, self, key, out) : GET_MISSING;
  }
  default: break;
  }
  if (defaults && defaultDelegate(ss, self, key, out)) return GET_OK;
  return GET_MISSING;
}

int SQVM::set(const Value &self, const Value &key, const Value &val, bool meta) {
  switch (self._type) {
  case OT_TABLE: {
    // An existing slot is overwritten where it is found, in the table or in whichever delegate
    // holds it; set never creates a slot, so a missing key goes to `_set`.
    for (SQTable *t = self._unVal.pTable; t; t = t->delegate)
      if (Value *n = t->find(key)) {
        *n = val;
        return GET_OK;
      }
    return callSetter(this, self, MM_SET, key, val, meta);
  }
  case OT_INSTANCE: {
    SQInstance *inst = self._unVal.pInstance;
    if (Value *n = inst->cls->members->find(key)) {
      SQInteger m = n->_unVal.nInteger;
      // The members table maps a key to an integer whose low bit marks a field and whose other
      // bits are its index: m = 5 is field 2. Methods, with the bit clear, cannot be assigned and
      // go to `_set`.
      if (m & 1) {
        inst->fields[(size_t)(m >> 1)] = val;
        return GET_OK;
      }
    }
    return callSetter(this, self, MM_SET, key, val, meta);
  }
  case OT_ARRAY:
    if (key._type & SQOBJECT_NUMERIC) {
      SQInteger i = key._type == OT_INTEGER ? key._unVal.nInteger : floatToInt(key._unVal.fFloat);
      auto &items = self._unVal.pArray->items;
      // Arrays do not grow on assignment: any index outside 0 .. size-1, or a non-numeric key, is
      // missing.
      if (i >= 0 && (size_t)i < items.size()) {
        items[(size_t)i] = val;
        return GET_OK;
      }
    }
    return GET_MISSING;
  case OT_CLASS: {
    // A class with instances keeps its members as they are: the slot reads as missing.
    SQClass *c = self._unVal.pClass;
    if (!c->members->find(key) || c->locked) return GET_MISSING;
    c->setMember(key, val);
    return GET_OK;
  }
  case OT_USERDATA: return callSetter(this, self, MM_SET, key, val, meta);
  default: return GET_MISSING;
  }
}

bool SQVM::newSlot(const Value &self, const Value &key, const Value &val, bool isStatic) {
  if (key._type == OT_NULL) return fail("null cannot be used as index");
  switch (self._type) {
  case OT_TABLE: {
    SQTable *t = self._unVal.pTable;
    // `_newslot` is consulted only for a key the table lacks; an existing slot is simply
    // overwritten.
    if (!t->find(key)) {
      int r = callSetter(this, self, MM_NEWSLOT, key, val, true);
      if (r != GET_MISSING) return r == GET_OK;
    }
    t->set(key, val);
    return true;
  }
  case OT_CLASS: {
    SQClass *c = self._unVal.pClass;
    // A class is locked once instantiated; before that, addMember accepts new members and
    // redefined ones alike.
    if (c->locked) return fail("trying to modify a class that has already been instantiated");
    c->addMember(key, val, isStatic);
    return true;
  }
  case OT_INSTANCE: {
    int r = callSetter(this, self, MM_NEWSLOT, key, val, true);
    if (r != GET_MISSING) return r == GET_OK;
    return fail("class instances do not support the new slot operator");
  }
  default: return fail("indexing %s with %s", typeName(self._type), typeName(key._type));
  }
}

bool SQVM::deleteSlot(const Value &self, const Value &key, Value &out) {
  switch (self._type) {
  case OT_TABLE:
  case OT_USERDATA:
  case OT_INSTANCE: {
    Value mm;
    // A `_delslot` metamethod takes precedence, and its return value stands as the deleted value.
    if (getMeta(self, MM_DELSLOT, mm)) return callWith(mm, self, &key, 1, out);
    if (self._type == OT_INSTANCE) return fail("cannot delete a slot from instance");
    if (self._type != OT_TABLE) return fail("attempt to delete a slot from a %s", typeName(self._type));
    SQTable *t = self._unVal.pTable;
    Value *n = t->find(key);
    // Only the table's own slots are deleted; its delegates are not searched.
    if (!n) return missingIndex(key);
    // The value is copied out before remove, which drops the slot.
    out = *n;
    t->remove(key);
    return true;
  }
  default: return fail("attempt to delete a slot from a %s", typeName(self._type));
  }
}

// A bare name: `this` as `this.name` reads it, then the root table.
bool SQVM::getName(const Value &key, Value &out) {
  // The frame's base slot holds `this`; if the base lies beyond the stack, `this` reads as null
  // and only the root table is searched.
  Value self = frames.back().base < (int)stack.size() ? stack[(size_t)frames.back().base] : Value();
  if (self._type == OT_TABLE || self._type == OT_INSTANCE || self._type == OT_CLASS ||
      self._type == OT_USERDATA) {
    int r = get(self, key, out, true, true);
    if (r == GET_OK) return true;
    // GET_ERROR, such as running out of memory in `_get`, stops the lookup instead of falling
    // through to the root table.
    if (r == GET_ERROR) return false;
  }
  // The root table and its delegates are searched directly, with no `_get` and no default
  // delegate.
  if (roottable._type == OT_TABLE && tableChainGet(roottable._unVal.pTable, key, out)) return true;
  return missingIndex(key);
}

bool SQVM::setName(const Value &key, const Value &val) {
  Value self = stack[(size_t)frames.back().base];
  if (self._type == OT_TABLE || self._type == OT_INSTANCE || self._type == OT_CLASS ||
      self._type == OT_USERDATA) {
    int r = set(self, key, val, true);
    if (r == GET_OK) return true;
    if (r == GET_ERROR) return false;
  }
  if (roottable._type == OT_TABLE) {
    // Assigns only to an existing root slot (meta false, no `_set`): a bare name never declared is
    // reported as a missing index.
    int r = set(roottable, key, val, false);
    if (r == GET_OK) return true;
    if (r == GET_ERROR) return false;
  }
  return missingIndex(key);
}

static char opChar(int op) {
  switch (op) {
  case OP_ADD: return '+';
  case OP_SUB: return '-';
  case OP_MUL: return '*';
  case OP_DIV: return '/';
  // Any op not listed is modulo.
  default: return '%';
  }
}

bool SQVM::arith(int op, const Value &a, const Value &b, Value &out) {
  if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
    // Integer arithmetic wraps at 32 bits, computed unsigned: 2147483647 + 1 gives -2147483648.
    uint32_t x = (uint32_t)a._unVal.nInteger, y = (uint32_t)b._unVal.nInteger;
    switch (op) {
    case OP_ADD: out.setInt((SQInteger)(x + y)); return true;
    case OP_SUB: out.setInt((SQInteger)(x - y)); return true;
    case OP_MUL: out.setInt((SQInteger)(x * y)); return true;
    case OP_DIV:
      if (y == 0) return fail("division by zero");
      // Dividing by -1 is done as an unsigned negation, so -2147483648 / -1 gives -2147483648
      // instead of trapping; modulo by -1 is always 0.
      if (b._unVal.nInteger == -1) out.setInt((SQInteger)(0u - x));
      else out.setInt(a._unVal.nInteger / b._unVal.nInteger);
      return true;
    default:
      if (y == 0) return fail("modulo by zero");
      if (b._unVal.nInteger == -1) out.setInt(0);
      else out.setInt(a._unVal.nInteger % b._unVal.nInteger);
      return true;
    }
  }
  if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) {
    // Mixed integer and float operands are computed in float; dividing by zero gives an infinity
    // or NaN, not an error.
    float x = toFloat(a), y = toFloat(b);
    switch (op) {
    case OP_ADD: out.setFloat(x + y); return true;
    case OP_SUB: out.setFloat(x - y); return true;
    case OP_MUL: out.setFloat(x * y); return true;
    case OP_DIV: out.setFloat(x / y); return true;
    default: out.setFloat(fmodf(x, y)); return true;
    }
  }
  // Either operand being a string makes + a concatenation: "a" + 1 gives "a1", 1.5 + "x" gives
  // "1.5x".
  if (op == OP_ADD && (a._type == OT_STRING || b._type == OT_STRING)) {
    // Strings and integers are read in place; anything else goes through tostring.
    Value hold[2];
    char num[2][16];
    const char *p[2];
    size_t n[2];
    const Value *operand[2] = {&a, &b};
    for (int k = 0; k < 2; k++) {
      const Value &x = *operand[k];
      if (x._type == OT_INTEGER) {
        n[k] = formatInt(num[k], x._unVal.nInteger);
        p[k] = num[k];
        continue;
      }
      if (x._type != OT_STRING) {
        // Other values go through toString, which may call `_tostring`; its failure here
        // propagates only when it is out of memory.
        if (!toString(x, hold[k])) return false;
      } else {
        hold[k] = x;
      }
      p[k] = toStr(hold[k])->data;
      n[k] = (size_t)toStr(hold[k])->len;
    }
    size_t len = n[0] + n[1];
    // A result beyond MAX_STRING_LENGTH is reported as out of memory.
    if (len > (size_t)MAX_STRING_LENGTH) return outOfMemory();
    char small[512];
    std::string big;
    char *buf = small;
    // Results up to 512 bytes are built on the stack; longer ones in a heap buffer.
    if (len > sizeof small) {
      big.resize(len);
      buf = &big[0];
    }
    memcpy(buf, p[0], n[0]);
    memcpy(buf + n[0], p[1], n[1]);
    out = ss->str(buf, (SQInteger)len);
    return true;
  }
  Meta m = op == OP_ADD ? MM_ADD : op == OP_SUB ? MM_SUB : op == OP_MUL ? MM_MUL : op == OP_DIV ? MM_DIV : MM_MODULO;
  Value mm;
  // Only the left operand's metamethod is consulted; its own error replaces the "arith op" error
  // only when it is out of memory.
  if (getMeta(a, m, mm)) {
    if (callWith(mm, a, &b, 1, out)) return true;
    if (!quietFailure(this)) return false;
  }
  return fail("arith op %c on between '%s' and '%s'", opChar(op), typeName(a._type), typeName(b._type));
}

bool SQVM::bitwise(int op, const Value &a, const Value &b, Value &out) {
  if (a._type != OT_INTEGER || b._type != OT_INTEGER)
    return fail("bitwise op between '%s' and '%s'", typeName(a._type), typeName(b._type));
  SQInteger x = a._unVal.nInteger, y = b._unVal.nInteger;
  switch (op) {
  case OP_BAND: out.setInt(x & y); break;
  case OP_BOR: out.setInt(x | y); break;
  case OP_BXOR: out.setInt(x ^ y); break;
  // Shift counts are masked to 0..31, so 1 << 33 gives 2; the left shift is done unsigned so no
  // signed overflow occurs.
  case OP_SHL: out.setInt((SQInteger)((uint32_t)x << (y & 31))); break;
  // OP_SHR is arithmetic: -8 >> 1 gives -4. The default case is the logical shift: -8 >>> 1 gives
  // 2147483644.
  case OP_SHR: out.setInt(x >> (y & 31)); break;
  default: out.setInt((SQInteger)((uint32_t)x >> (y & 31))); break;
  }
  return true;
}

bool SQVM::compare(const Value &a, const Value &b, int &res) {
  if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) {
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
      res = a._unVal.nInteger < b._unVal.nInteger ? -1 : a._unVal.nInteger > b._unVal.nInteger ? 1 : 0;
    } else {
      float x = toFloat(a), y = toFloat(b);
      // NaN makes both tests false, so any comparison involving NaN answers 0.
      res = x < y ? -1 : x > y ? 1 : 0;
    }
    return true;
  }
  if (a._type == OT_STRING && b._type == OT_STRING) {
    SQString *x = toStr(a), *y = toStr(b);
    int c = memcmp(x->data, y->data, (size_t)std::min(x->len, y->len));
    // Equal prefixes are ordered by length, so "ab" < "abc".
    if (c == 0) c = x->len < y->len ? -1 : x->len > y->len ? 1 : 0;
    res = c < 0 ? -1 : c > 0 ? 1 : 0;
    return true;
  }
  Value mm;
  // Only the left operand's `_cmp` is used, and it runs before the null rule, so an instance with
  // `_cmp` compared to null asks the metamethod.
  if ((a._type == OT_TABLE || a._type == OT_INSTANCE || a._type == OT_USERDATA) && getMeta(a, MM_CMP, mm)) {
    // Only an integer is an answer; anything else, or a failure, leaves the
    // comparison undecided. The operands may lie in the stack, which the
    // metamethod may grow and so move: the report names copies.
    Value x = a, y = b, r;
    if (callWith(mm, x, &y, 1, r) && r._type == OT_INTEGER) {
      res = r._unVal.nInteger < 0 ? -1 : r._unVal.nInteger > 0 ? 1 : 0;
      return true;
    }
    if (!quietFailure(this)) return false;
    return compareFailed(x, y);
  }
  if (a._type == OT_NULL || b._type == OT_NULL) {
    // null orders below every other type and equals only null.
    res = a._type == b._type ? 0 : a._type == OT_NULL ? -1 : 1;
    return true;
  }
  if (a._type == b._type) {
    // Two values of the same non-numeric type compare by address, an order that is stable only
    // while both objects live.
    uintptr_t x = (uintptr_t)a._unVal.pRefCounted, y = (uintptr_t)b._unVal.pRefCounted;
    res = x < y ? -1 : x > y ? 1 : 0;
    return true;
  }
  return compareFailed(a, b);
}

// Numbers and strings are named by their value, anything else by its type
// ("comparsion" is the language's own spelling, which scripts search for).
bool SQVM::compareFailed(const Value &a, const Value &b) {
  auto text = [](const Value &v) {
    if ((v._type & SQOBJECT_NUMERIC) || v._type == OT_STRING) return defaultToString(v);
    return std::string(typeName(v._type));
  };
  std::string x = text(a), y = text(b);
  // Each text is cut to 200 characters before it goes into the message.
  if (x.size() > 200) x.resize(200);
  if (y.size() > 200) y.resize(200);
  return fail("comparsion between '%s' and '%s'", x.c_str(), y.c_str());
}

bool SQVM::toString(const Value &v, Value &out) {
  if (v._type == OT_STRING) {
    out = v;
    return true;
  }
  Value mm;
  // Only tables, instances and userdata consult `_tostring`; every other value takes its default
  // text.
  if ((v._type == OT_TABLE || v._type == OT_INSTANCE || v._type == OT_USERDATA) && getMeta(v, MM_TOSTRING, mm)) {
    // A `_tostring` that fails or gives no string leaves the default text of
    // the value. The value may lie in the stack, which the metamethod may
    // grow and so move: the text is a copy's.
    Value self = v, r;
    if (callWith(mm, self, nullptr, 0, r) && r._type == OT_STRING) {
      out = r;
      return true;
    }
    if (!quietFailure(this)) return false;
    out = ss->str(defaultToString(self));
    return true;
  }
  out = ss->str(defaultToString(v));
  return true;
}

bool SQVM::typeOf(const Value &v, Value &out) {
  Value mm;
  if ((v._type == OT_TABLE || v._type == OT_INSTANCE || v._type == OT_USERDATA) && getMeta(v, MM_TYPEOF, mm))
    return callWith(mm, v, nullptr, 0, out);
  out = ss->str(typeName(v._type));
  return true;
}

// `_cloned` may fail: the copy stands all the same.
bool SQVM::clone(const Value &v, Value &out) {
  switch (v._type) {
  case OT_TABLE: {
    out = Value(v._unVal.pTable->clone());
    Value mm, ignored;
    // `_cloned` runs on the copy with the original as its argument; on a quiet failure
    // quietFailure returns true, so clone still succeeds.
    if (getMeta(out, MM_CLONED, mm) && !callWith(mm, out, &v, 1, ignored)) return quietFailure(this);
    return true;
  }
  case OT_ARRAY: {
    SQArray *a = new SQArray(ss);
    // The array copy is shallow: the new array holds the same element values, sharing any objects
    // they refer to.
    a->items = v._unVal.pArray->items;
    out = Value(a);
    return true;
  }
  case OT_INSTANCE: {
    SQInstance *src = v._unVal.pInstance;
    // The copy shares the class; only the field values are copied.
    SQInstance *c = new SQInstance(ss, src->cls);
    out = Value(c);
    c->fields = src->fields;
    Value mm, ignored;
    if (getMeta(out, MM_CLONED, mm) && !callWith(mm, out, &v, 1, ignored)) return quietFailure(this);
    return true;
  }
  default: return fail("cloning a %s", typeName(v._type));
  }
}

bool SQVM::negate(const Value &v, Value &out) {
  if (v._type == OT_INTEGER) {
    // Negation wraps like the other integer operators: -(-2147483648) stays -2147483648.
    out.setInt((SQInteger)(0u - (uint32_t)v._unVal.nInteger));
    return true;
  }
  if (v._type == OT_FLOAT) {
    out.setFloat(-v._unVal.fFloat);
    return true;
  }
  Value mm;
  // Any other type with `_unm` gets its result; a failing `_unm` fails the negation.
  if (getMeta(v, MM_UNM, mm)) return callWith(mm, v, nullptr, 0, out);
  return fail("attempt to negate a %s", typeName(v._type));
}

bool SQVM::exists(const Value &self, const Value &key, bool &res) {
  Value tmp;
  switch (self._type) {
  // Table membership includes the delegate chain but neither the default delegate nor `_get`.
  case OT_TABLE: res = tableChainGet(self._unVal.pTable, key, tmp); return true;
  // An instance answers from its class's members table only; `_get` is not consulted.
  case OT_INSTANCE: res = self._unVal.pInstance->cls->members->find(key) != nullptr; return true;
  case OT_CLASS: res = self._unVal.pClass->members->find(key) != nullptr; return true;
  case OT_ARRAY:
    if (key._type & SQOBJECT_NUMERIC) {
      SQInteger i = key._type == OT_INTEGER ? key._unVal.nInteger : floatToInt(key._unVal.fFloat);
      res = i >= 0 && (size_t)i < self._unVal.pArray->items.size();
    } else {
      res = false;
    }
    return true;
  case OT_USERDATA: res = tableChainGet(self._unVal.pUserData->delegate, key, tmp); return true;
  // Other types use get without metamethods but with the default delegate, so a string answers for
  // a valid character index or a default delegate name.
  default: res = get(self, key, tmp, false, true) == GET_OK; return true;
  }
}

bool SQVM::foreachStep(Value *R, int c, int it, bool &done) {
  // R[c] is copied so the container stays usable if a metamethod or generator grows the stack and
  // moves R. R[it] holds the iteration state, R[it+1] the key, R[it+2] the value.
  Value cont = R[c];
  done = false;
  switch (cont._type) {
  case OT_TABLE: {
    int idx = R[it]._type == OT_INTEGER ? R[it]._unVal.nInteger : 0;
    Value k, v;
    // next returns the position to resume from, or a negative number once the table is exhausted;
    // tables and classes store that position in R[it].
    int n = cont._unVal.pTable->next(idx, k, v);
    if (n < 0) {
      done = true;
      return true;
    }
    R[it].setInt(n);
    R[it + 1] = std::move(k);
    R[it + 2] = deref(v);
    return true;
  }
  case OT_ARRAY: {
    SQInteger idx = R[it]._type == OT_INTEGER ? R[it]._unVal.nInteger : 0;
    auto &items = cont._unVal.pArray->items;
    // The size is read afresh on every step, so elements appended during the loop are visited too.
    if (idx < 0 || (size_t)idx >= items.size()) {
      done = true;
      return true;
    }
    R[it].setInt(idx + 1);
    R[it + 1].setInt(idx);
    R[it + 2] = deref(items[(size_t)idx]);
    return true;
  }
  case OT_STRING: {
    SQInteger idx = R[it]._type == OT_INTEGER ? R[it]._unVal.nInteger : 0;
    SQString *s = toStr(cont);
    if (idx >= s->len) {
      done = true;
      return true;
    }
    R[it].setInt(idx + 1);
    R[it + 1].setInt(idx);
    R[it + 2].setInt((SQInteger)(SQChar)s->data[idx]);
    return true;
  }
  case OT_CLASS: {
    SQClass *cls = cont._unVal.pClass;
    int idx = R[it]._type == OT_INTEGER ? R[it]._unVal.nInteger : 0;
    Value k, v;
    int n = cls->members->next(idx, k, v);
    if (n < 0) {
      done = true;
      return true;
    }
    R[it].setInt(n);
    // The member's value is read through getMember instead of the raw members entry, whose
    // integers are only field and method indices.
    cls->getMember(k, v);
    R[it + 1] = std::move(k);
    R[it + 2] = deref(v);
    return true;
  }
  case OT_GENERATOR: {
    SQGenerator *g = cont._unVal.pGenerator;
    if (g->state == SQGenerator::Dead) {
      done = true;
      return true;
    }
    SQInteger count = R[it]._type == OT_INTEGER ? R[it]._unVal.nInteger : 0;
    Value v;
    int base = frames.back().base;
    if (!resume(g, v)) return false;
    // resume can grow the stack, so R is rebuilt from the frame's base before any register is
    // written.
    R = stack.data() + base;
    if (g->state == SQGenerator::Dead) {
      done = true;
      return true;
    }
    // For generators R[it] counts the values yielded so far; that count becomes the key.
    R[it].setInt(count + 1);
    R[it + 1].setInt(count);
    R[it + 2] = std::move(v);
    return true;
  }
  case OT_INSTANCE:
  case OT_USERDATA: {
    Value mm;
    if (!getMeta(cont, MM_NEXTI, mm)) return fail("_nexti failed");
    int base = frames.back().base;
    Value prev = R[it], k;
    // `_nexti` gets the previous key and returns the next one, null ending the loop; a quiet
    // failure becomes "_nexti failed".
    if (!callWith(mm, cont, &prev, 1, k)) return quietFailure(this) ? fail("_nexti failed") : false;
    R = stack.data() + base;
    if (k.isNull()) {
      done = true;
      return true;
    }
    Value v;
    // The value is read through get, so `_get` may run and move the stack again.
    int r = get(cont, k, v);
    if (r == GET_MISSING) return missingIndex(k);
    if (r == GET_ERROR) return false;
    R = stack.data() + base;
    // k is copied into R[it] before being moved into the key register.
    R[it] = k;
    R[it + 1] = std::move(k);
    R[it + 2] = std::move(v);
    return true;
  }
  default: return fail("cannot iterate %s", typeName(cont._type));
  }
}

bool SQVM::newClass(const Value &base, const Value &attrs, Value &out) {
  // The base must be a class or null.
  if (!base.isNull() && base._type != OT_CLASS) return fail("trying to inherit from a %s", typeName(base._type));
  SQClass *b = base.isNull() ? nullptr : base._unVal.pClass;
  SQClass *c = new SQClass(ss, b);
  out = Value(c);
  c->attributes = attrs;
  // `_inherited` and `_newmember` may fail: the class stands all the same.
  if (b && b->metamethods[MM_INHERITED]._type != OT_NULL) {
    Value mm = b->metamethods[MM_INHERITED], ignored;
    // `_inherited` runs on the new class with the attributes; a quiet failure still returns true,
    // with the class built.
    if (!callWith(mm, out, &attrs, 1, ignored)) return quietFailure(this);
  }
  return true;
}

bool SQVM::classMember(const Value &cls, const Value &key, const Value &val, const Value &attrs, bool isStatic,
                       bool hasAttrs) {
  // A target that is not a class is given an ordinary new slot.
  if (cls._type != OT_CLASS) return newSlot(cls, key, val, isStatic);
  SQClass *c = cls._unVal.pClass;
  if (c->metamethods[MM_NEWMEMBER]._type != OT_NULL) {
    Value mm = c->metamethods[MM_NEWMEMBER];
    Value args[3] = {key, val, attrs}, ignored;
    // Once it returns the member is its business; if it fails, the member
    // is declared as if there were no `_newmember`.
    if (callWith(mm, cls, args, 3, ignored)) return true;
    // A quiet failure of `_newmember` falls through and declares the member normally; out of
    // memory stops here.
    if (!quietFailure(this)) return false;
  }
  if (!newSlot(cls, key, val, isStatic)) return false;
  if (hasAttrs) {
    // A metamethod is no member and keeps no attributes.
    if (Value *n = c->members->find(key)) {
      // The low bit picks fields or methods and the remaining bits the index, as in set: m = 4
      // stores the attributes of method 2.
      SQInteger m = n->_unVal.nInteger;
      ((m & 1) ? c->fieldAttrs : c->methodAttrs)[(size_t)(m >> 1)] = attrs;
    }
  }
  return true;
}
