// Compiled closures to bytes and back (sq_writeclosure / sq_readclosure).
//
// The format is this implementation's own: the 16-bit tag 0xFAFA, a format
// word, then each prototype depth first: names, counts, literals (null,
// integer, float, bool, string), nested prototypes, code, lines and locals.
// Closures with free variables, and prototypes whose constants are not
// scalars, cannot be written. Reading checks every count against the bytes
// it has and fails cleanly on a short or malformed stream.
#include <string>
#include "squirrel/src/VM.h"

using namespace sq;

namespace {

// The reader rejects any stream whose word after the tag differs from this one, so a change to the
// layout written below needs a new value here.
constexpr uint32_t FORMAT = 0x53513201;  // "SQ2" and a version
// Largest count the reader accepts for a list or a string length; a larger one fails the stream
// before anything is sized from it, so a length of 2^24 is read but 2^24+1 is not.
constexpr uint32_t MAX_COUNT = 1u << 24;

// Streams a prototype through the host's write callback; ok turns false on the first short write
// or unwritable value and stays false, every later write is skipped, and callers test it once at
// the end.
struct Writer {
  SQWRITEFUNC f;
  SQUserPointer up;
  bool ok = true;
  // A callback that returns anything but n counts as failure; n of zero writes nothing, as for an
  // empty string.
  void bytes(const void *p, SQInteger n) {
    if (ok && n > 0 && f(up, (SQUserPointer)p, n) != n) ok = false;
  }
  void u32(uint32_t x) { bytes(&x, 4); }
  // Each value is its type word, then its payload: nothing for null, four bytes for an integer,
  // bool or float, a length and the bytes, with no terminator, for a string. Any other type fails
  // the whole write.
  void value(const Value &v) {
    u32((uint32_t)v._type);
    switch (v._type) {
    case OT_NULL: break;
    case OT_INTEGER:
    case OT_BOOL: u32((uint32_t)v._unVal.nInteger); break;
    case OT_FLOAT: bytes(&v._unVal.fFloat, 4); break;
    case OT_STRING:
      u32((uint32_t)toStr(v)->len);
      bytes(cstr(v), toStr(v)->len);
      break;
    default: ok = false;
    }
  }
  // Writes fields in exactly the order Reader::proto reads them, with nested prototypes before the
  // code, depth first. Code and lines share one count, so the reader takes the line table to be as
  // long as the code.
  void proto(SQFunctionProto *p) {
    value(p->name);
    value(p->source);
    u32((uint32_t)p->nparams);
    u32((uint32_t)p->ndefaults);
    u32((uint32_t)p->stackSize);
    // Bit 1 is varargs and bit 2 is generator; the reader decodes the same bits.
    u32((p->varargs ? 1u : 0u) | (p->generator ? 2u : 0u));
    u32((uint32_t)p->paramNames.size());
    for (auto &n : p->paramNames) value(n);
    u32((uint32_t)p->outerNames.size());
    for (auto &n : p->outerNames) value(n);
    u32((uint32_t)p->literals.size());
    for (auto &l : p->literals) value(l);
    u32((uint32_t)p->protos.size());
    for (auto &c : p->protos) proto(c._unVal.pFunctionProto);
    u32((uint32_t)p->code.size());
    bytes(p->code.data(), (SQInteger)(p->code.size() * sizeof(Instr)));
    bytes(p->lines.data(), (SQInteger)(p->lines.size() * sizeof(int)));
    u32((uint32_t)p->locals.size());
    for (auto &l : p->locals) {
      value(l.name);
      u32((uint32_t)l.reg);
      u32((uint32_t)l.startPc);
      u32((uint32_t)l.endPc);
    }
  }
};

// Mirrors Writer, with the same sticky ok. Once it is false, every read yields zero or null and
// each loop stops, so a bad stream unwinds without reading further. Strings are interned and
// prototypes made in ss.
struct Reader {
  SQREADFUNC f;
  SQUserPointer up;
  SharedState *ss;
  bool ok = true;
  void bytes(void *p, SQInteger n) {
    if (ok && n > 0 && f(up, p, n) != n) ok = false;
  }
  // Returns 0 after a failed read, so a caller may use the value before testing ok.
  uint32_t u32() {
    uint32_t x = 0;
    bytes(&x, 4);
    return x;
  }
  // Yields 0 when the count is too large or unread, so any loop or size built on it does nothing.
  uint32_t count() {
    uint32_t n = u32();
    if (n > MAX_COUNT) ok = false;
    return ok ? n : 0;
  }
  // Only the five types Writer emits are accepted; any other type word fails the stream, so no
  // non-scalar literal is ever built.
  Value value() {
    uint32_t t = u32();
    if (!ok) return Value();
    switch ((SQObjectType)t) {
    case OT_NULL: return Value();
    case OT_INTEGER: return Value((SQInteger)u32());
    // Any nonzero word reads as true.
    case OT_BOOL: return Value::boolean(u32() != 0);
    case OT_FLOAT: {
      float x = 0;
      bytes(&x, 4);
      return Value(x);
    }
    case OT_STRING: {
      // The length goes through count, so a huge one fails before the string is allocated; a short
      // read returns null rather than a partial string.
      uint32_t n = count();
      std::string s(n, '\0');
      bytes(s.data(), (SQInteger)n);
      return ok ? ss->str(s) : Value();
    }
    default: ok = false; return Value();
    }
  }
  // Each nesting level adds one to depth, and level 201 fails, so a stream of deeply nested
  // prototypes cannot recurse without bound.
  Value proto(int depth) {
    if (depth > 200) ok = false;
    if (!ok) return Value();
    SQFunctionProto *p = new SQFunctionProto(ss);
    Value pv(p);
    p->name = value();
    p->source = value();
    p->nparams = (int)u32();
    p->ndefaults = (int)u32();
    p->stackSize = (int)u32();
    uint32_t flags = u32();
    p->varargs = flags & 1;
    p->generator = (flags & 2) != 0;
    // Each loop tests ok before every element, so a failure mid-list stops reading at once.
    for (uint32_t i = 0, n = count(); ok && i < n; i++) p->paramNames.push_back(value());
    for (uint32_t i = 0, n = count(); ok && i < n; i++) p->outerNames.push_back(value());
    for (uint32_t i = 0, n = count(); ok && i < n; i++) p->literals.push_back(value());
    for (uint32_t i = 0, n = count(); ok && i < n; i++) p->protos.push_back(proto(depth + 1));
    // One count sizes both code and lines, matching the writer, which gives the line table no
    // count of its own.
    uint32_t ncode = count();
    if (!ok) return Value();
    p->code.resize(ncode);
    p->lines.resize(ncode);
    bytes(p->code.data(), (SQInteger)(ncode * sizeof(Instr)));
    bytes(p->lines.data(), (SQInteger)(ncode * sizeof(int)));
    for (uint32_t i = 0, n = count(); ok && i < n; i++) {
      LocalInfo l;
      l.name = value();
      l.reg = (int)u32();
      l.startPc = (int)u32();
      l.endPc = (int)u32();
      p->locals.push_back(l);
    }
    // Nested prototypes were validated by their own calls before this one, so validate can rely on
    // a child's ndefaults and outerNames.
    if (ok && !validate(p)) ok = false;
    // The VM indexes hints by the instruction's pc, so there is one zeroed entry per instruction.
    if (ok) p->hints.assign(ncode, 0);
    return ok ? pv : Value();
  }
  // Every register, constant, free variable, prototype and jump an instruction
  // names must be in range, so that no stream, however damaged, makes the VM
  // read or write outside a frame or a table of the prototype.
  static bool validate(SQFunctionProto *p) {
    // The stack has 1 to 256 slots, nparams is at least 1 and within the stack, ndefaults is below
    // nparams, the code is not empty, and each parameter has a name.
    const int ss = p->stackSize;
    if (ss < 1 || ss > 256 || p->nparams < 1 || p->nparams > ss || p->ndefaults < 0 ||
        p->ndefaults >= p->nparams || p->code.empty() || (int)p->paramNames.size() != p->nparams)
      return false;
    auto isName = [](const Value &v) { return v._type == OT_STRING; };
    auto nameOrNull = [](const Value &v) { return v._type == OT_STRING || v._type == OT_NULL; };
    if (!nameOrNull(p->name) || !nameOrNull(p->source)) return false;
    for (auto &n : p->paramNames)
      if (!isName(n)) return false;
    for (auto &n : p->outerNames)
      if (!isName(n)) return false;
    for (auto &l : p->locals)
      if (!isName(l.name) || l.reg < 0 || l.reg >= ss) return false;
    const int n = (int)p->code.size();
    // The last instruction must be a return, so execution cannot run past the end of the code.
    if (p->code.back().op != OP_RETURN) return false;
    auto reg = [ss](int r) { return r >= 0 && r < ss; };
    // The target is counted from the instruction after the jump, as the VM adds arg after stepping
    // ip; at pc 5, an offset of -6 reaches 0 and -7 fails. It is computed in long long, so an
    // extreme offset cannot overflow.
    auto jumpOk = [n](int pc, int32_t off) {
      long long to = (long long)pc + 1 + off;
      return to >= 0 && to < n;
    };
    for (int pc = 0; pc < n; pc++) {
      const Instr &in = p->code[(size_t)pc];
      // Every opcode's a must be a register; regB and regC mark operands tested after the switch.
      if (in.op >= OP_COUNT || !reg(in.a)) return false;
      bool regB = false, regC = false;
      switch (in.op) {
      case OP_LOADK: case OP_GETNAME: case OP_SETNAME:
        if (in.arg < 0 || (size_t)in.arg >= p->literals.size()) return false;
        break;
      case OP_GETK: case OP_SETK: case OP_PREPCALLK: case OP_PREPNAME:
        if (in.arg < 0 || (size_t)in.arg >= p->literals.size()) return false;
        regB = in.op != OP_PREPNAME;
        regC = in.op == OP_SETK;
        // These write both a and a+1, the function and its object, so a+1 must be a register too.
        if ((in.op == OP_PREPCALLK || in.op == OP_PREPNAME) && !reg(in.a + 1)) return false;
        break;
      case OP_GETOUTER: case OP_SETOUTER:
        if (in.arg < 0 || (size_t)in.arg >= p->outerNames.size()) return false;
        break;
      case OP_CLOSURE: {
        if (in.arg < 0 || (size_t)in.arg >= p->protos.size()) return false;
        SQFunctionProto *c = p->protos[(size_t)in.arg]._unVal.pFunctionProto;
        // The closure takes its defaults, then its free variables, from registers starting at b:
        // with b 10, two defaults and three outers it reads 10 to 14, so 15 may not exceed the
        // stack size.
        if (in.b + c->ndefaults + (int)c->outerNames.size() > ss) return false;
        regB = true;
        break;
      }
      case OP_JMP: case OP_JZ: case OP_JNZ: case OP_PUSHTRAP:
        if (!jumpOk(pc, in.arg)) return false;
        break;
      case OP_FOREACH:
        // A generator's yield writes b, b+1 and b+2.
        if (!jumpOk(pc, in.arg) || !reg(in.b + 2)) return false;
        regB = true;
        break;
      case OP_JCMP: case OP_JCMPI:
        // The low seven bits choose the comparison; bit 0x80 inverts the jump.
        if (!jumpOk(pc, in.arg) || (in.c & 0x7F) > CMP_NE) return false;
        regB = in.op == OP_JCMP;
        break;
      case OP_FORSTEP:
        // Bits 0 to 2 choose the comparison, 0x08 makes b an immediate limit, and 0x20 makes it a
        // literal index; both together are rejected, and b is a register only when neither is set.
        if (!jumpOk(pc, in.arg) || (in.c & 7) > CMP_GE || (in.c & 0x28) == 0x28) return false;
        if ((in.c & 0x20) && (size_t)in.b >= p->literals.size()) return false;
        regB = (in.c & 0x28) == 0;
        break;
      // Clears registers a through a+b-1.
      case OP_LOADNULLS: if (in.a + in.b > ss) return false; break;
      // The arguments sit at a+1 through a+b, so a+b must be below the stack size.
      case OP_CALL: case OP_TAILCALL: if (in.b < 1 || in.a + in.b >= ss) return false; break;
      case OP_MOVE: case OP_GETPARENT: case OP_INC: case OP_NEG: case OP_NOT: case OP_BNOT: case OP_TYPEOF:
      case OP_CLONE: case OP_RESUME: case OP_APPEND: case OP_VARGV:
        regB = true;
        break;
      case OP_ADDI: case OP_SUBI: case OP_MULI: case OP_DIVI: case OP_MODI: case OP_BANDI: case OP_BORI:
      case OP_BXORI: case OP_SHLI: case OP_SHRI: case OP_USHRI: case OP_ADDF: case OP_SUBF: case OP_MULF:
      case OP_DIVF:
        regB = true;
        break;
      case OP_NEWSLOTA:
        // Bit 2 of arg means attributes sit in the register held in arg's second byte.
        if ((in.arg & 2) && !reg((in.arg >> 8) & 0xFF)) return false;
        regB = regC = true;
        break;
      case OP_CLASS:
        if ((in.b != NO_REG && !reg(in.b)) || (in.c != NO_REG && !reg(in.c))) return false;
        break;
      case OP_PREPCALL:
        if (!reg(in.a + 1)) return false;
        regB = regC = true;
        break;
      case OP_GET: case OP_SET: case OP_NEWSLOT: case OP_DELETE: case OP_ADD: case OP_SUB: case OP_MUL:
      case OP_DIV: case OP_MOD: case OP_BAND: case OP_BOR: case OP_BXOR: case OP_SHL: case OP_SHR: case OP_USHR:
      case OP_EQ: case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_INSTANCEOF: case OP_IN:
      case OP_DELEGATE:
        regB = regC = true;
        break;
      default: break;
      }
      if ((regB && !reg(in.b)) || (regC && !reg(in.c))) return false;
    }
    return true;
  }
};

}  // namespace

// Writes the closure on top of the stack without popping it: a two-byte tag, the format word, then
// its prototype tree.
SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up) {
  Value c = v->at(-1);
  if (c._type != OT_CLOSURE) return sq_throwerror(v, "the object is not a closure");
  if (!c._unVal.pClosure->outers.empty()) return sq_throwerror(v, "a closure with free variables cannot be serialized");
  Writer w{writef, up};
  uint16_t tag = SQ_BYTECODE_STREAM_TAG;
  w.bytes(&tag, 2);
  w.u32(FORMAT);
  w.proto(c._unVal.pClosure->proto);
  // The callback may already have received part of the stream.
  if (!w.ok) return sq_throwerror(v, "cannot serialize the closure");
  return SQ_OK;
}

// On success, pushes exactly one new closure.
SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up) {
  Reader r{readf, up, v->ss};
  uint16_t tag = 0;
  r.bytes(&tag, 2);
  if (!r.ok || tag != SQ_BYTECODE_STREAM_TAG) return sq_throwerror(v, "invalid stream");
  if (r.u32() != FORMAT) return sq_throwerror(v, "invalid stream format");
  Value p = r.proto(0);
  // proto returns null whenever ok is false, so either test alone would catch a failure.
  if (!r.ok || p.isNull()) return sq_throwerror(v, "invalid or truncated compiled code");
  // The closure made here has no free variables or defaults to give.
  SQFunctionProto *fp = p._unVal.pFunctionProto;
  if (!fp->outerNames.empty() || fp->ndefaults != 0) return sq_throwerror(v, "invalid compiled code");
  v->push(Value(new SQClosure(v->ss, p._unVal.pFunctionProto)));
  return SQ_OK;
}
