// The register machine's instructions.
//
// Registers are slots of the current frame (0 is `this`, then the parameters,
// then locals, then temporaries). An instruction names up to three registers
// (a, b, c) and one 32-bit argument: a constant index, an immediate, or a jump
// offset relative to the next instruction. Every instruction that writes a
// result writes register a, after reading all its operands. The VM's table of
// handlers lists the opcodes in the order of this enum.
#pragma once

namespace sq {

enum Op : unsigned char {
  OP_LOADK,       // a = literal[arg]
  OP_LOADINT,     // a = arg
  OP_LOADFLOAT,   // a = float bits in arg
  OP_LOADNULLS,   // a .. a+b-1 = null
  OP_LOADBOOL,    // a = arg != 0
  OP_MOVE,        // a = b
  OP_LOADROOT,    // a = root table
  OP_GETNAME,     // a = this[literal[arg]], falling back to the root table
  OP_SETNAME,     // this[literal[arg]] (or root's) = a, the slot must exist
  OP_GET,         // a = b[c]
  OP_GETK,        // a = b[literal[arg]]
  OP_SET,         // a[b] = c
  OP_SETK,        // a[literal[arg]] = c
  OP_NEWSLOT,     // a[b] <- c
  OP_NEWSLOTA,    // class member: a[b] <- c; arg bit 0 static, bit 1 attributes in register arg >> 8
  OP_DELETE,      // a = delete b[c]
  OP_PREPCALL,    // a = b[c], a+1 = b
  OP_PREPCALLK,   // a = b[literal[arg]], a+1 = b
  OP_GETOUTER,    // a = outer[arg]
  OP_SETOUTER,    // outer[arg] = a
  OP_GETPARENT,   // a = delegate of table b, or base of class b
  OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD,
  OP_BAND, OP_BOR, OP_BXOR, OP_SHL, OP_SHR, OP_USHR,
  OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE,
  OP_INC,         // a = b + (signed char)c
  OP_NEG, OP_NOT, OP_BNOT, OP_TYPEOF, OP_CLONE, OP_RESUME,
  OP_INSTANCEOF,  // a = b instanceof c
  OP_IN,          // a = b in c
  OP_JMP,         // pc += arg
  OP_JZ,          // if !a then pc += arg
  OP_JNZ,         // if a then pc += arg
  OP_CALL,        // a = a(a+1 .. a+b), b counts `this`
  OP_TAILCALL,
  OP_RETURN,      // return a if b else null
  OP_NEWTABLE,
  OP_NEWARRAY,    // a = array with room for arg
  OP_APPEND,      // a.append(b)
  OP_CLOSURE,     // a = closure of protos[arg]; defaults then free variables from register b
  OP_CLASS,       // a = class; base in b, attributes in c (255: none)
  OP_YIELD,       // yield a if b else null
  OP_VARGC, OP_VARGV,
  OP_PUSHTRAP,    // catch at pc + arg, error into register a
  OP_POPTRAP,     // pop arg traps
  OP_THROW,
  OP_FOREACH,     // step container a with registers b (iterator), b+1 (key), b+2 (value); done: pc += arg
  OP_DELEGATE,    // a = (delegate b : c)
  // Arithmetic with an integer immediate in arg: a = b op arg.
  OP_ADDI, OP_SUBI, OP_MULI, OP_DIVI, OP_MODI, OP_BANDI, OP_BORI, OP_BXORI, OP_SHLI, OP_SHRI, OP_USHRI,
  // Conditional jumps fused with a comparison: c holds a CmpKind, plus 0x80 to
  // jump when the comparison holds (else when it fails); pc += arg. The I form
  // compares register a with the immediate (signed char)b.
  OP_JCMP, OP_JCMPI,
  OP_PREPNAME,    // a = the name literal[arg] (as GETNAME), a+1 = this: a call of a bare name
  // A counting loop's step: a += (c & 0x10 ? -1 : 1), then if (a cmp b) pc += arg.
  // c & 7 is the CmpKind; with c & 0x08, b is the immediate (signed char)b,
  // with c & 0x20 the limit is literal[b].
  OP_FORSTEP,
  // Arithmetic with a float immediate, its bits in arg: a = b op arg.
  OP_ADDF, OP_SUBF, OP_MULF, OP_DIVF,
  OP_COUNT
};

constexpr unsigned char NO_REG = 255;

enum CmpKind : unsigned char { CMP_LT, CMP_LE, CMP_GT, CMP_GE, CMP_EQ, CMP_NE };

// Whether a comparison of kind k holds, given the sign of a <=> b (-1, 0, 1):
// bit (sign + 1) of the kind's mask. One shift instead of a branch per kind.
inline bool cmpHolds(int kind, int sign) {
  static const unsigned char masks[] = {0x1, 0x3, 0x4, 0x6, 0x2, 0x5};
  return (masks[kind] >> (sign + 1)) & 1;
}

// The plain operator an immediate form falls back to.
inline Op immediateBase(int op) { return (Op)(op >= OP_ADDF ? OP_ADD + (op - OP_ADDF) : OP_ADD + (op - OP_ADDI)); }

}  // namespace sq
