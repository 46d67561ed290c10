// Register allocation, constants and code emission for one function.
#include "squirrel/src/FuncState.h"

namespace sq {

// A function has at most this many registers; the instruction format holds 255.
constexpr int MAX_REGS = 250;

// The proto and the literal index are held through Values stored in this state, which keep them
// alive while the function is compiled.
FuncState::FuncState(SharedState *s, FuncState *par, const Value &source) : parent(par), ss(s) {
  proto = new SQFunctionProto(s);
  protoRef = Value(proto);
  proto->source = source;
  literalIndex = new SQTable(s);
  literalIndexRef = Value(literalIndex);
}

// Returns the new instruction's pc; a, b and c keep only their low 8 bits, and each instruction is
// paired with the current line in proto->lines.
int FuncState::emit(Op op, int a, int b, int c, int arg) {
  proto->code.push_back(Instr{(uint8_t)op, (uint8_t)a, (uint8_t)b, (uint8_t)c, arg});
  proto->lines.push_back(curLine);
  return pc() - 1;
}

// The index maps a value to its slot, so the same constant is stored once: a first "x" gets slot
// 0, and a later "x" returns 0 again.
int FuncState::literal(const Value &v) {
  Value idx;
  if (literalIndex->get(v, idx)) return idx._unVal.nInteger;
  int i = (int)proto->literals.size();
  proto->literals.push_back(v);
  literalIndex->set(v, Value((SQInteger)i));
  return i;
}

// The check runs after the increment, so register 249 is the last one handed out. maxReg keeps the
// peak number of registers in use.
int FuncState::allocReg() {
  int r = freeReg++;
  if (freeReg > MAX_REGS) throw CompileError{"too many locals or temporaries in a function", curLine, 0};
  if (freeReg > maxReg) maxReg = freeReg;
  return r;
}

void FuncState::addLocal(const Value &name) { active.push_back(Local{name, pc()}); }

// Each popped local is recorded with its register (its position in the list) and its live range
// from startPc to the current pc. Setting freeReg to n also drops every temporary above the
// remaining locals.
void FuncState::popLocals(int n) {
  while ((int)active.size() > n) {
    Local &l = active.back();
    proto->locals.push_back(LocalInfo{l.name, (int)active.size() - 1, l.startPc, pc()});
    active.pop_back();
  }
  freeReg = n;
}

// Searching from the innermost local lets a shadowing declaration win. Names are matched by string
// pointer, not by content.
int FuncState::findLocal(const SQString *name) const {
  for (int i = (int)active.size() - 1; i >= 0; i--)
    if (active[(size_t)i].name._unVal.pString == name) return i;
  return -1;
}

int FuncState::findOuter(const SQString *name) const {
  for (size_t i = 0; i < proto->outerNames.size(); i++)
    if (proto->outerNames[i]._unVal.pString == name) return (int)i;
  return -1;
}

// The stack gets one slot more than the register peak, and every instruction starts with a hint of
// 0.
void FuncState::finish() {
  popLocals(0);
  proto->stackSize = maxReg + 1;
  proto->hints.assign(proto->code.size(), 0);
}

}  // namespace sq
