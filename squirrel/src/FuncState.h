// The state of one function while it is compiled: code, constants, registers.
//
// Registers are handed out like a stack. The active locals occupy the lowest
// registers (0 is `this`, then the parameters), temporaries sit above them and
// are freed in reverse order; after every statement the temporaries are gone
// again. A local's register is its position among the active locals.
#pragma once
#include <string>
#include <vector>
#include "squirrel/src/Lexer.h"
#include "squirrel/src/Opcodes.h"

namespace sq {

struct Breakable {
  std::vector<int> breaks, continues;
  int trapDepth;
  bool isLoop;
};

struct FuncState {
  FuncState *parent;
  SharedState *ss;
  SQFunctionProto *proto;  // owned through protoRef
  Value protoRef;
  struct Local {
    Value name;
    int startPc;
  };
  std::vector<Local> active;
  int freeReg = 0;
  int maxReg = 1;
  int trapDepth = 0;
  int lastTarget = -1;  // pc that some jump lands on
  int curLine = 1;
  std::vector<Breakable> breakables;
  SQTable *literalIndex;
  Value literalIndexRef;

  FuncState(SharedState *s, FuncState *par, const Value &source);
  int pc() const { return (int)proto->code.size(); }
  int emit(Op op, int a = 0, int b = 0, int c = 0, int arg = 0);
  int literal(const Value &v);
  int allocReg();
  void freeTemp(int r) {
    if (r >= (int)active.size() && r == freeReg - 1) freeReg--;
  }
  int nactive() const { return (int)active.size(); }
  void addLocal(const Value &name);  // the register is the next free one, already allocated
  void popLocals(int n);             // back to n active locals
  int findLocal(const SQString *name) const;
  int findOuter(const SQString *name) const;
  void patchTo(int jumpPc, int target) { proto->code[(size_t)jumpPc].arg = target - (jumpPc + 1); }
  void patchHere(int jumpPc) {
    patchTo(jumpPc, pc());
    lastTarget = pc();
  }
  void markTarget() { lastTarget = pc(); }
  void finish();
};

}  // namespace sq
