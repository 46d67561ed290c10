// The compiler: one pass of recursive descent from tokens to register code.
//
// An expression is parsed into an Expr that says where its value is or how to
// reach it (a local, a temporary, a slot of an object, a name to look up in
// `this` and then the root table, a free variable). Reading turns it into a
// register; assigning stores into it. Operator precedence is 2.2.4's: `in` and
// `instanceof` sit with `&&` below `|`, and assignment is right-associative and
// an expression. Nesting deeper than a fixed limit is a compile error, so no
// input can exhaust the native stack.
#include "squirrel/src/Compiler.h"
#include <algorithm>
#include <memory>
#include "squirrel/src/FuncState.h"

namespace sq {

namespace {

// Each level of nesting costs a few native frames of the parser; 400 keeps a
// deeply nested source well inside a thread's stack even in sanitizer builds.
constexpr int MAX_NESTING = 400;

// The kinds of place an expression's value can be in. E_VOID is an expression not yet given one,
// and anyReg rejects it as "expression expected". E_NAME is resolved only at run time, by the name
// instructions.
enum EKind { E_VOID, E_LOCAL, E_TEMP, E_FIELD, E_FIELDK, E_NAME, E_OUTER };
// Converting an Expr with anyReg rewrites it in place to E_TEMP. A second read then returns the
// same register and emits nothing more.
struct Expr {
  EKind k = E_VOID;
  int reg = 0;  // local/temp register, or the object's register
  int key = 0;  // key register (E_FIELD), literal index (E_FIELDK, E_NAME), free variable (E_OUTER)
  bool constant = false;  // a temporary holding a constant's value
};

// Opcodes whose only effect is to write register a. store relies on this list to retarget the last
// instruction's destination instead of emitting a MOVE. OP_CALL and OP_LOADNULLS are not listed:
// one fills registers above a, the other a count of them.
bool writesOnlyA(int op) {
  switch (op) {
  case OP_LOADK: case OP_LOADINT: case OP_LOADFLOAT: case OP_LOADBOOL: case OP_MOVE: case OP_LOADROOT:
  case OP_GETNAME: case OP_GET: case OP_GETK: case OP_GETOUTER: case OP_GETPARENT: case OP_ADD: case OP_SUB:
  case OP_MUL: case OP_DIV: case OP_MOD: case OP_BAND: case OP_BOR: case OP_BXOR: case OP_SHL: case OP_SHR:
  case OP_USHR: case OP_EQ: case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_INC:
  case OP_NEG: case OP_NOT: case OP_BNOT: case OP_TYPEOF: case OP_CLONE: case OP_INSTANCEOF: case OP_IN:
  case OP_VARGC: case OP_VARGV: case OP_DELETE: case OP_ADDI: case OP_SUBI: case OP_MULI: case OP_DIVI:
  case OP_MODI: case OP_BANDI: case OP_BORI: case OP_BXORI: case OP_SHLI: case OP_SHRI: case OP_USHRI:
  case OP_ADDF: case OP_SUBF: case OP_MULF: case OP_DIVF: return true;
  default: return false;
  }
}

// Parses and emits in the same step. fs_ is the function being compiled: createFunction swaps in a
// child FuncState for a nested body and restores the parent afterwards.
class Compiler {
public:
  // A null source name is treated as the empty string.
  Compiler(SharedState *ss, const std::string &src, const char *name, SQTable *consts)
      : lex_(src), ss_(ss), consts_(consts) {
    source_ = ss->str(name ? name : "");
  }

  // The top-level code becomes a function named "main". Its only parameter is `this`, and it ends
  // with an implicit RETURN that carries no value.
  Value compile() {
    FuncState main(ss_, nullptr, source_);
    fs_ = &main;
    main.proto->name = ss_->str("main");
    // `this` is declared first, so it sits in register 0. TK_THIS, name stores, `delete name` and
    // calls through a plain value all use register 0 as `this`.
    declareParam(main, ss_->str("this"));
    // Loads the first token; every parsing method expects lex_.tok to be the token it is looking
    // at.
    next();
    // At the top level only a '}' spares a statement its end: an empty
    // statement (a ';' after a '}' or a second ';') needs one too, so
    // `local t = {}; t.x <- 1` on one line does not compile, as in 2.2.4.
    while (lex_.tok != TK_EOF) {
      statement();
      // prevTok_ is the last token consumed, so a statement that ended with its own '}' needs no
      // separator.
      if (prevTok_ != '}') optionalSemicolon();
    }
    fs_->emit(OP_RETURN, 0, 0);
    main.finish();
    return main.protoRef;
  }

private:
  Lexer lex_;
  SharedState *ss_;
  SQTable *consts_;
  Value source_;
  FuncState *fs_ = nullptr;
  int prevTok_ = 0;
  // The current nesting level, raised and lowered by Depth guards around each recursive parse
  // step.
  int depth_ = 0;

  // A scope guard: it counts one level on entry and gives it back on exit. Past MAX_NESTING it
  // throws instead of recursing further.
  struct Depth {
    Compiler &c;
    explicit Depth(Compiler &cc) : c(cc) {
      if (++c.depth_ > MAX_NESTING) c.error("nesting too deep");
    }
    ~Depth() { --c.depth_; }
  };

  // The error position is the lexer's current position, i.e. that of the token that could not be
  // used.
  [[noreturn]] void error(const std::string &m) { throw CompileError{m, lex_.curLine, lex_.curCol}; }
  // The line is recorded before advancing, so instructions emitted after a token is consumed are
  // attributed to the line the lexer is then on.
  void next() {
    if (fs_) fs_->curLine = lex_.line;
    prevTok_ = lex_.tok;
    lex_.next();
  }
  void expect(int t) {
    if (lex_.tok != t) {
      std::string s = "expected '";
      s += Lexer::tokenText(t);
      s += "'";
      error(s);
    }
    next();
  }
  Value identifier() {
    if (lex_.tok != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
    Value v = ss_->str(lex_.text);
    next();
    return v;
  }
  // A newline before the next token ends a statement just as ';' does. A '}' or the end of the
  // source also ends one without consuming anything.
  bool endOfStatement() const {
    return lex_.tok == ';' || lex_.tok == '}' || lex_.tok == TK_EOF || lex_.newlineBefore;
  }
  void optionalSemicolon() {
    if (lex_.tok == ';') {
      next();
      return;
    }
    if (!endOfStatement()) error("end of statement expected (; or lf)");
  }
  // The register is allocated before the local is added, so parameters take registers 0, 1, 2...
  // in declaration order, matching paramNames.
  void declareParam(FuncState &f, const Value &name) {
    f.allocReg();
    f.addLocal(name);
    f.proto->paramNames.push_back(name);
  }
  // Sets the top of the temporaries. maxReg keeps the highest top ever reached.
  void setFree(int n) {
    fs_->freeReg = n;
    if (n > fs_->maxReg) fs_->maxReg = n;
  }

  // ---- turning expressions into registers

  int anyReg(Expr &e) {
    // Puts any expression in some register and returns it. Locals and temporaries are already in
    // one. The other kinds emit the matching read into a fresh register.
    int t;
    switch (e.k) {
    case E_LOCAL:
    case E_TEMP: return e.reg;
    case E_FIELD:
      // The key is freed before the object, reversing their allocation order, so the result can
      // take over the object's register.
      fs_->freeTemp(e.key);
      fs_->freeTemp(e.reg);
      t = fs_->allocReg();
      fs_->emit(OP_GET, t, e.reg, e.key);
      break;
    case E_FIELDK:
      fs_->freeTemp(e.reg);
      t = fs_->allocReg();
      fs_->emit(OP_GETK, t, e.reg, 0, e.key);
      break;
    case E_NAME:
      t = fs_->allocReg();
      fs_->emit(OP_GETNAME, t, 0, 0, e.key);
      break;
    case E_OUTER:
      t = fs_->allocReg();
      fs_->emit(OP_GETOUTER, t, 0, 0, e.key);
      break;
    default: error("expression expected");
    }
    // From here on the expression is a temporary, and reading it again costs nothing.
    e = Expr{E_TEMP, t, 0};
    return t;
  }
  void freeExpr(Expr &e) {
    // Only temporaries are freed. A local's register belongs to the local.
    if (e.k == E_TEMP) fs_->freeTemp(e.reg);
  }
  // An expression evaluated for its effect: reads it once (a bare `a.b` may
  // fail), and drops the copy a postfix `x++` keeps of the old value.
  void discard(Expr &e) {
    // Slots, names and free variables are read here, so a statement like `a.b` still performs the
    // lookup.
    if (e.k != E_LOCAL && e.k != E_TEMP) anyReg(e);
    auto &code = fs_->proto->code;
    size_t n = code.size();
    // A postfix step on a local emits MOVE t, x then INC x, x, d. When the statement drops the
    // result, the MOVE is useless and the INC replaces it. No jump may land on either instruction,
    // the copy must be the step's own register, and it must be a temporary.
    if (e.k == E_TEMP && n >= 2 && fs_->lastTarget < (int)n - 1) {
      Instr mv = code[n - 2], inc = code[n - 1];
      if (mv.op == OP_MOVE && mv.a == e.reg && inc.op == OP_INC && inc.a == mv.b && inc.b == mv.b &&
          e.reg >= fs_->nactive()) {
        code[n - 2] = inc;
        code.pop_back();
        // lines runs parallel to code, one entry per instruction, so every removal pops both.
        fs_->proto->lines.pop_back();
      }
    }
  }
  // Leaves the value in register p (p is at or above the active locals).
  void placeAt(Expr &e, int p) {
    int r = anyReg(e);
    if (r != p) fs_->emit(OP_MOVE, p, r);
    // Everything above p is released, including temporaries the expression used on the way.
    setFree(p + 1);
    e = Expr{E_TEMP, p, 0};
  }
  // The value in a fresh register on top, which the caller may overwrite.
  int toTop(Expr &e) {
    // A local is always copied. Callers such as `||` and `&&` write the other operand's value into
    // the returned register, and that must not change the local.
    if (e.k != E_LOCAL) anyReg(e);
    // The value is already in the topmost temporary, so it can be handed out as it is.
    if (e.k == E_TEMP && e.reg == fs_->freeReg - 1 && e.reg >= fs_->nactive()) return e.reg;
    int p = fs_->freeReg;
    placeAt(e, p);
    return p;
  }
  // Reads the current value without consuming the object/key registers.
  int readKeep(Expr &e) {
    // Unlike anyReg, this leaves e and its object and key registers alone, so a store back into
    // the same slot can follow. A temporary is not a place, so it is rejected.
    int t;
    switch (e.k) {
    case E_LOCAL: return e.reg;
    case E_FIELD: t = fs_->allocReg(); fs_->emit(OP_GET, t, e.reg, e.key); return t;
    case E_FIELDK: t = fs_->allocReg(); fs_->emit(OP_GETK, t, e.reg, 0, e.key); return t;
    case E_NAME: t = fs_->allocReg(); fs_->emit(OP_GETNAME, t, 0, 0, e.key); return t;
    case E_OUTER: t = fs_->allocReg(); fs_->emit(OP_GETOUTER, t, 0, 0, e.key); return t;
    default: error("can't assign expression");
    }
  }
  // Free variables are copies made when the closure was created, and
  // constants are values: neither can be assigned.
  Expr store(Expr &target, Expr &val) {
    // Only a local is written in place. Slots and names get a SET instruction that reads the value
    // register.
    if (target.k == E_OUTER || target.constant) error("free variables cannot be modified");
    int v = anyReg(val);
    switch (target.k) {
    case E_LOCAL: {
      auto &code = fs_->proto->code;
      if (v != target.reg) {
        // If the value was just computed into a temporary by an instruction that writes only that
        // register, its destination becomes the local. For example, `x = a + b` turns ADD t, a, b
        // into ADD x, a, b. A jump landing at the end would mean another path also wrote t, for
        // instance the other branch of `?:`, so the rewrite is skipped then.
        if (v >= fs_->nactive() && !code.empty() && code.back().a == v && writesOnlyA(code.back().op) &&
            fs_->lastTarget != fs_->pc()) {
          code.back().a = (uint8_t)target.reg;
          fs_->freeTemp(v);
        } else {
          fs_->emit(OP_MOVE, target.reg, v);
        }
      }
      // The result is the local itself, so `a = b = c` stores c into b and then reads b.
      return Expr{E_LOCAL, target.reg, 0};
    }
    case E_FIELD: fs_->emit(OP_SET, target.reg, target.key, v); break;
    case E_FIELDK: fs_->emit(OP_SETK, target.reg, 0, v, target.key); break;
    case E_NAME: fs_->emit(OP_SETNAME, v, 0, 0, target.key); break;
    default: error("can't assign expression");
    }
    // The value's register is the result, so an assignment can be used as an expression.
    return Expr{E_TEMP, v, 0};
  }
  // `<-` creates the slot rather than assigning it. NEWSLOT takes its key in a register, so a
  // literal key is first loaded with LOADK. A bare name creates the slot in register 0, i.e. in
  // `this`.
  Expr newSlot(Expr &target, Expr &val) {
    if (target.k == E_OUTER || target.constant) error("free variables cannot be modified");
    int v = anyReg(val);
    int k;
    switch (target.k) {
    case E_FIELD: fs_->emit(OP_NEWSLOT, target.reg, target.key, v); break;
    case E_FIELDK:
      k = fs_->allocReg();
      fs_->emit(OP_LOADK, k, 0, 0, target.key);
      fs_->emit(OP_NEWSLOT, target.reg, k, v);
      break;
    case E_NAME:
      k = fs_->allocReg();
      fs_->emit(OP_LOADK, k, 0, 0, target.key);
      fs_->emit(OP_NEWSLOT, 0, k, v);
      break;
    case E_LOCAL:
    case E_OUTER: error("can't 'create' a local slot");
    default: error("can't assign expression");
    }
    return Expr{E_TEMP, v, 0};
  }
  // On a local, prefix steps in place and yields the local. Postfix first copies the old value
  // into a temporary and yields that copy.
  Expr incDec(Expr &e, int delta, bool postfix) {
    if (e.k == E_LOCAL) {
      if (postfix) {
        int t = fs_->allocReg();
        fs_->emit(OP_MOVE, t, e.reg);
        fs_->emit(OP_INC, e.reg, e.reg, (uint8_t)(int8_t)delta);
        return Expr{E_TEMP, t, 0};
      }
      fs_->emit(OP_INC, e.reg, e.reg, (uint8_t)(int8_t)delta);
      return e;
    }
    // A constant already sits in its own temporary. A free variable is read into one with
    // readKeep.
    if (e.k == E_OUTER || e.constant) {
      // Steps a copy: the free variable (or constant) itself stays as it is.
      int cur = e.constant ? e.reg : readKeep(e);
      if (postfix) {
        int t = fs_->allocReg();
        fs_->emit(OP_INC, t, cur, (uint8_t)(int8_t)delta);
        fs_->freeTemp(t);
        return Expr{E_TEMP, cur, 0};
      }
      fs_->emit(OP_INC, cur, cur, (uint8_t)(int8_t)delta);
      return Expr{E_TEMP, cur, 0};
    }
    // Slots and names are read without giving up the object and key registers, stepped, then
    // stored back. Postfix stores the new value from t and yields the old value still in cur.
    int cur = readKeep(e);
    if (postfix) {
      int t = fs_->allocReg();
      fs_->emit(OP_INC, t, cur, (uint8_t)(int8_t)delta);
      Expr nv{E_TEMP, t, 0};
      store(e, nv);
      return Expr{E_TEMP, cur, 0};
    }
    fs_->emit(OP_INC, cur, cur, (uint8_t)(int8_t)delta);
    Expr nv{E_TEMP, cur, 0};
    store(e, nv);
    return Expr{E_TEMP, cur, 0};
  }

  // ---- expressions

  Expr commaExpr() {
    // Each expression before the last is evaluated only for its effect and then freed. The value
    // of the whole is the last one, e.g. `(f(), 3)` yields 3.
    Expr e = expr();
    while (lex_.tok == ',') {
      next();
      // Reading it performs a pending slot lookup or name lookup, as discard does for a statement.
      if (e.k != E_LOCAL) anyReg(e);
      freeExpr(e);
      e = expr();
    }
    return e;
  }

  Expr expr() {
    // Assignment parses its right side with expr again, so `a = b = c` groups as `a = (b = c)`.
    Depth d(*this);
    Expr e = logicalOr();
    int op = lex_.tok;
    switch (op) {
    case '=':
    case TK_NEWSLOT: {
      next();
      Expr rhs = expr();
      return op == '=' ? store(e, rhs) : newSlot(e, rhs);
    }
    case TK_PLUSEQ:
    case TK_MINUSEQ:
    case TK_MULEQ:
    case TK_DIVEQ:
    case TK_MODEQ: {
      // The target must be a place. A constant is accepted, but the result is computed on its
      // temporary copy only.
      if ((e.k == E_TEMP && !e.constant) || e.k == E_VOID) error("can't assign expression");
      next();
      // The old value is read before the right side is parsed, so for `a.b += f()` the slot is
      // read before f runs.
      int cur = e.constant ? e.reg : readKeep(e);
      Expr rhs = expr();
      int r = anyReg(rhs);
      Op aop = op == TK_PLUSEQ ? OP_ADD : op == TK_MINUSEQ ? OP_SUB : op == TK_MULEQ ? OP_MUL
             : op == TK_DIVEQ ? OP_DIV : OP_MOD;
      if (e.k == E_LOCAL) {
        // A local is updated in place and yields itself, with no store needed.
        fs_->emit(aop, e.reg, e.reg, r);
        return e;
      }
      if (e.k == E_OUTER || e.constant) {
        // As `++` does: the copy is computed, the free variable stays as it is.
        fs_->emit(aop, cur, cur, r);
        fs_->freeTemp(r);
        return Expr{E_TEMP, cur, 0};
      }
      fs_->emit(aop, cur, cur, r);
      Expr nv{E_TEMP, cur, 0};
      store(e, nv);
      return Expr{E_TEMP, cur, 0};
    }
    case '?': {
      next();
      // The condition is freed before the jump, so the result register r may be the one the
      // condition used. JZ reads it before either branch writes.
      int c = anyReg(e);
      freeExpr(e);
      int j = fs_->emit(OP_JZ, c);
      int r = fs_->freeReg;
      Expr a = expr();
      // Both branches are placed in the same register r, so the result is in r whichever path ran.
      placeAt(a, r);
      int jend = fs_->emit(OP_JMP);
      fs_->patchHere(j);
      expect(':');
      // The then-branch's registers are released, so the else branch starts from r as well.
      setFree(r);
      Expr b = expr();
      placeAt(b, r);
      fs_->patchHere(jend);
      return Expr{E_TEMP, r, 0};
    }
    default: return e;
    }
  }

  // The result is a value, not a boolean. If the left side is true, JNZ skips the right side and
  // leaves the left value in r; otherwise the right value overwrites r. The recursive call on the
  // right takes all further `||`, so `a || b || c` nests to the right.
  Expr logicalOr() {
    Expr e = logicalAnd();
    while (lex_.tok == TK_OR) {
      next();
      int r = toTop(e);
      int j = fs_->emit(OP_JNZ, r);
      Expr b = logicalOr();
      placeAt(b, r);
      fs_->patchHere(j);
      e = Expr{E_TEMP, r, 0};
    }
    return e;
  }

  // `&&` mirrors `||` with JZ. `in` and `instanceof` share this level, and their right operand is
  // parsed by binary(1), above `|`.
  Expr logicalAnd() {
    Expr e = binary(1);
    for (;;) {
      if (lex_.tok == TK_AND) {
        next();
        int r = toTop(e);
        int j = fs_->emit(OP_JZ, r);
        Expr b = logicalAnd();
        placeAt(b, r);
        fs_->patchHere(j);
        e = Expr{E_TEMP, r, 0};
      } else if (lex_.tok == TK_IN || lex_.tok == TK_INSTANCEOF) {
        Op op = lex_.tok == TK_IN ? OP_IN : OP_INSTANCEOF;
        next();
        int l = anyReg(e);
        Expr rhs = binary(1);
        int r = anyReg(rhs);
        fs_->freeTemp(r);
        fs_->freeTemp(l);
        int t = fs_->allocReg();
        fs_->emit(op, t, l, r);
        e = Expr{E_TEMP, t, 0};
      } else {
        return e;
      }
    }
  }

  // A larger number binds tighter, and 0 means the token is no binary operator. op is set only
  // when a non-zero level is returned.
  static int precedence(int tok, Op &op) {
    switch (tok) {
    case '|': op = OP_BOR; return 1;
    case '^': op = OP_BXOR; return 2;
    case '&': op = OP_BAND; return 3;
    case TK_EQ: op = OP_EQ; return 4;
    case TK_NE: op = OP_NE; return 4;
    case '<': op = OP_LT; return 5;
    case '>': op = OP_GT; return 5;
    case TK_LE: op = OP_LE; return 5;
    case TK_GE: op = OP_GE; return 5;
    case TK_SHL: op = OP_SHL; return 6;
    case TK_SHR: op = OP_SHR; return 6;
    case TK_USHR: op = OP_USHR; return 6;
    case '+': op = OP_ADD; return 7;
    case '-': op = OP_SUB; return 7;
    case '*': op = OP_MUL; return 8;
    case '/': op = OP_DIV; return 8;
    case '%': op = OP_MOD; return 8;
    default: return 0;
    }
  }

  // Precedence climbing. The right operand is parsed at p + 1, so equal operators group to the
  // left: `a - b - c` is `(a - b) - c`. For `1 + 2 * 3`, the right side of `+` is parsed at level
  // 8, takes `*` (level 8) and returns 2 * 3 first.
  Expr binary(int minPrec) {
    Expr e = unary();
    for (;;) {
      Op op;
      int p = precedence(lex_.tok, op);
      if (p == 0 || p < minPrec) return e;
      next();
      int l = anyReg(e);
      Expr rhs;
      {
        Depth d(*this);
        rhs = binary(p + 1);
      }
      int r = anyReg(rhs);
      int imm;
      // If the right operand was an integer literal just loaded, its load is dropped and the
      // literal goes into the instruction. The opcode's offset from OP_ADD picks the matching
      // immediate form.
      if (op >= OP_ADD && op <= OP_USHR && takeImmediate(r, imm, false)) {
        fs_->freeTemp(r);
        fs_->freeTemp(l);
        int t = fs_->allocReg();
        fs_->emit((Op)(OP_ADDI + (op - OP_ADD)), t, l, 0, imm);
        e = Expr{E_TEMP, t, 0};
        continue;
      }
      // Only `+ - * /` have forms taking a float literal as an immediate.
      if (op >= OP_ADD && op <= OP_DIV && op != OP_MOD && takeFloatImmediate(r, imm)) {
        fs_->freeTemp(r);
        fs_->freeTemp(l);
        int t = fs_->allocReg();
        fs_->emit((Op)(OP_ADDF + (op - OP_ADD)), t, l, 0, imm);
        e = Expr{E_TEMP, t, 0};
        continue;
      }
      // Both operand registers are freed before the result is allocated, so the result may reuse
      // the left one.
      fs_->freeTemp(r);
      fs_->freeTemp(l);
      int t = fs_->allocReg();
      fs_->emit(op, t, l, r);
      e = Expr{E_TEMP, t, 0};
    }
  }

  // When register r was just loaded with an integer literal (and nothing jumps
  // between), drops that load and hands back the literal for an immediate form.
  bool takeImmediate(int r, int &imm, bool small) {
    auto &code = fs_->proto->code;
    // The literal must be in the topmost temporary, so nothing else refers to it. If a jump landed
    // after the load, removing the load would move that jump's target. `small` limits the literal
    // to a signed byte; the callers here pass false, so any 32-bit literal qualifies.
    if (code.empty() || r < fs_->nactive() || r != fs_->freeReg - 1) return false;
    Instr &in = code.back();
    if (in.op != OP_LOADINT || in.a != r || fs_->lastTarget >= fs_->pc()) return false;
    if (small && (in.arg < -128 || in.arg > 127)) return false;
    imm = in.arg;
    code.pop_back();
    fs_->proto->lines.pop_back();
    return true;
  }

  // The same for a float literal: hands back its bits.
  bool takeFloatImmediate(int r, int &bits) {
    auto &code = fs_->proto->code;
    // Same tests as takeImmediate, with no range check on the bits.
    if (code.empty() || r < fs_->nactive() || r != fs_->freeReg - 1) return false;
    Instr &in = code.back();
    if (in.op != OP_LOADFLOAT || in.a != r || fs_->lastTarget >= fs_->pc()) return false;
    bits = in.arg;
    code.pop_back();
    fs_->proto->lines.pop_back();
    return true;
  }

  // Emits "jump unless r is true", fusing a comparison that just produced r
  // (and a small integer literal it compared with). Nothing may jump between
  // the instructions fused, or the jump's target would move.
  int jumpIfFalse(int r) { return conditionalJump(r, false); }
  int jumpIfTrue(int r) { return conditionalJump(r, true); }
  // Bit 0x80 of the kind operand selects "jump when true". For `if (i < 10)`, the code LOADINT t,
  // 10; LT u, i, t becomes a single JCMPI i, 10, CMP_LT.
  int conditionalJump(int r, bool whenTrue) {
    const uint8_t flag = whenTrue ? 0x80 : 0;
    auto &code = fs_->proto->code;
    auto &lines = fs_->proto->lines;
    // A comparison result stored in a local must stay in it, so only a temporary result can be
    // fused away.
    if (!code.empty() && r >= fs_->nactive() && fs_->lastTarget < fs_->pc()) {
      Instr cmp = code.back();
      if (cmp.a == r && cmp.op >= OP_EQ && cmp.op <= OP_GE) {
        static const CmpKind kinds[] = {CMP_EQ, CMP_NE, CMP_LT, CMP_LE, CMP_GT, CMP_GE};
        // The table follows the opcode order EQ, NE, LT, LE, GT, GE that the range test above
        // assumes.
        CmpKind kind = kinds[cmp.op - OP_EQ];
        code.pop_back();
        lines.pop_back();
        // The literal load can go only if it fed the right operand alone. With cmp.c == cmp.b it
        // also supplied the left one. A second jump-target check is needed because pc() has
        // dropped by one.
        if (cmp.c >= fs_->nactive() && cmp.c != cmp.b && !code.empty() && code.back().op == OP_LOADINT &&
            code.back().a == cmp.c && code.back().arg >= -128 && code.back().arg <= 127 &&
            fs_->lastTarget < fs_->pc()) {
          int imm = code.back().arg;
          code.pop_back();
          lines.pop_back();
          return fs_->emit(OP_JCMPI, cmp.b, (uint8_t)(int8_t)imm, kind | flag);
        }
        return fs_->emit(OP_JCMP, cmp.b, cmp.c, kind | flag);
      }
    }
    // No comparison to fuse: test the value in r itself.
    return fs_->emit(whenTrue ? OP_JNZ : OP_JZ, r);
  }

  // A stretch of code cut out to be emitted later (a loop's condition and
  // increment go after its body). Its jumps are relative, so it moves intact.
  struct Snippet {
    std::vector<Instr> code;
    std::vector<int> lines;
    bool endsAtLabel = false;  // something jumps to just after its last instruction
  };
  // Removes everything from index `from` to the end and returns it. lastTarget is pulled back so
  // it never points past the shortened code.
  Snippet cut(int from) {
    Snippet sn;
    auto &code = fs_->proto->code;
    auto &lines = fs_->proto->lines;
    sn.code.assign(code.begin() + from, code.end());
    sn.lines.assign(lines.begin() + from, lines.end());
    // Must be taken before the code shrinks, while pc() is still the snippet's end.
    sn.endsAtLabel = fs_->lastTarget >= fs_->pc();
    code.resize((size_t)from);
    lines.resize((size_t)from);
    if (fs_->lastTarget > from) fs_->lastTarget = from;
    return sn;
  }
  void paste(const Snippet &sn) {
    auto &code = fs_->proto->code;
    auto &lines = fs_->proto->lines;
    code.insert(code.end(), sn.code.begin(), sn.code.end());
    lines.insert(lines.end(), sn.lines.begin(), sn.lines.end());
    // The label at the snippet's end moves with it, so peepholes still see that a jump lands
    // there.
    if (sn.endsAtLabel) fs_->markTarget();
  }

  // The operand is freed first, so the result may take its register.
  Expr unaryOp(Op op) {
    next();
    Expr o = unary();
    int r = anyReg(o);
    freeExpr(o);
    int t = fs_->allocReg();
    fs_->emit(op, t, r);
    return Expr{E_TEMP, t, 0};
  }

  Expr unary() {
    Depth d(*this);
    switch (lex_.tok) {
    case '-': {
      next();
      Expr o = unary();
      int r = anyReg(o);
      auto &code = fs_->proto->code;
      // Negating a literal that was just loaded rewrites the load instead of emitting NEG, so `-5`
      // is one LOADINT -5. No jump may land after that load.
      if (o.k == E_TEMP && r >= fs_->nactive() && !code.empty() && code.back().a == r &&
          fs_->lastTarget != fs_->pc()) {
        Instr &in = code.back();
        if (in.op == OP_LOADINT) {
          // The negation is done in unsigned arithmetic, so the most negative integer wraps to
          // itself rather than overflowing.
          in.arg = (int32_t)(0u - (uint32_t)in.arg);
          return o;
        }
        if (in.op == OP_LOADFLOAT) {
          float f;
          // The float literal is stored as its 32-bit pattern. It is unpacked, negated and packed
          // back.
          memcpy(&f, &in.arg, 4);
          f = -f;
          memcpy(&in.arg, &f, 4);
          return o;
        }
      }
      freeExpr(o);
      int t = fs_->allocReg();
      fs_->emit(OP_NEG, t, r);
      return Expr{E_TEMP, t, 0};
    }
    case '!': return unaryOp(OP_NOT);
    case '~': return unaryOp(OP_BNOT);
    case TK_TYPEOF: return unaryOp(OP_TYPEOF);
    case TK_CLONE: return unaryOp(OP_CLONE);
    case TK_RESUME: return unaryOp(OP_RESUME);
    // Only a slot or a name can be deleted. The instruction yields a value in a fresh temporary.
    case TK_DELETE: {
      next();
      Expr o = unary();
      int t;
      switch (o.k) {
      case E_FIELD:
        fs_->freeTemp(o.key);
        fs_->freeTemp(o.reg);
        t = fs_->allocReg();
        fs_->emit(OP_DELETE, t, o.reg, o.key);
        break;
      case E_FIELDK:
      case E_NAME: {
        // A bare name is deleted from register 0, `this`. Its key is loaded from the literal pool.
        int obj = o.k == E_NAME ? 0 : o.reg;
        int k = fs_->allocReg();
        fs_->emit(OP_LOADK, k, 0, 0, o.key);
        fs_->freeTemp(k);
        fs_->freeTemp(obj);
        t = fs_->allocReg();
        fs_->emit(OP_DELETE, t, obj, k);
        break;
      }
      default: error("can't delete an expression");
      }
      return Expr{E_TEMP, t, 0};
    }
    case TK_PLUSPLUS:
    case TK_MINUSMINUS: {
      int delta = lex_.tok == TK_PLUSPLUS ? 1 : -1;
      next();
      Expr o = unary();
      // `++` needs a place. `++(a + b)` is rejected, while a constant steps its own copy only.
      if ((o.k == E_TEMP && !o.constant) || o.k == E_VOID) error("can't assign expression");
      return incDec(o, delta, false);
    }
    default: return postfix(primary());
    }
  }

  Expr postfix(Expr e) {
    for (;;) {
      switch (lex_.tok) {
      case '.': {
        next();
        // `.parent` reads the parent through its own instruction instead of a slot named "parent".
        if (lex_.tok == TK_PARENT) {
          next();
          int r = anyReg(e);
          freeExpr(e);
          int t = fs_->allocReg();
          fs_->emit(OP_GETPARENT, t, r);
          e = Expr{E_TEMP, t, 0};
          break;
        }
        Value name;
        // The `constructor` keyword is accepted as a member name after '.'.
        if (lex_.tok == TK_CONSTRUCTOR) {
          name = ss_->constructorName;
          next();
        } else {
          name = identifier();
        }
        int obj = anyReg(e);
        // The slot is not read yet. Whatever follows decides whether it is read, assigned,
        // created, deleted or called.
        e = Expr{E_FIELDK, obj, fs_->literal(name)};
        break;
      }
      case '[': {
        next();
        int obj = anyReg(e);
        Expr k = commaExpr();
        int kr = anyReg(k);
        expect(']');
        e = Expr{E_FIELD, obj, kr};
        break;
      }
      case '(': e = call(e); break;
      case TK_PLUSPLUS:
      case TK_MINUSMINUS: {
        // A `++` that starts a new line begins the next statement instead of stepping e: in `x`
        // newline `++y`, y is stepped.
        if (lex_.newlineBefore) return e;
        int delta = lex_.tok == TK_PLUSPLUS ? 1 : -1;
        next();
        if ((e.k == E_TEMP && !e.constant) || e.k == E_VOID) error("can't assign expression");
        e = incDec(e, delta, true);
        break;
      }
      default: return e;
      }
    }
  }

  // A call frame is laid out as the function in base, `this` in base + 1, then the arguments.
  // Method forms fetch the function and their object together. For `f(a, b)`, n counts `this` and
  // both arguments: n = 3.
  Expr call(Expr &e) {
    int base;
    switch (e.k) {
    case E_FIELDK:
      fs_->freeTemp(e.reg);
      base = fs_->allocReg();
      fs_->allocReg();
      fs_->emit(OP_PREPCALLK, base, e.reg, 0, e.key);
      break;
    case E_FIELD:
      fs_->freeTemp(e.key);
      fs_->freeTemp(e.reg);
      base = fs_->allocReg();
      fs_->allocReg();
      fs_->emit(OP_PREPCALL, base, e.reg, e.key);
      break;
    case E_NAME:
      base = fs_->allocReg();
      fs_->allocReg();
      fs_->emit(OP_PREPNAME, base, 0, 0, e.key);
      break;
    default:
      base = toTop(e);
      // A plain value is called with the caller's own `this`, register 0.
      fs_->emit(OP_MOVE, fs_->allocReg(), 0);
      break;
    }
    expect('(');
    int n = 1;
    // Commas between arguments are optional, as in array literals.
    while (lex_.tok != ')') {
      Expr a = expr();
      // Each argument is forced into the next consecutive register, whatever kind of expression it
      // was.
      placeAt(a, base + 1 + n);
      n++;
      if (lex_.tok == ',') next();
    }
    next();
    fs_->curLine = fs_->curLine;  // the call's line is the line of its ')'
    fs_->emit(OP_CALL, base, n);
    // The call's result is in base, and every register above it is free again.
    setFree(base + 1);
    return Expr{E_TEMP, base, 0};
  }

  // Integers, floats, booleans and null get instructions that carry the value directly. Strings
  // and anything else go through the function's literal pool by index.
  Expr loadLiteral(const Value &v) {
    int t = fs_->allocReg();
    switch (v._type) {
    case OT_INTEGER: fs_->emit(OP_LOADINT, t, 0, 0, v._unVal.nInteger); break;
    case OT_FLOAT: {
      int32_t bits;
      // Only four bytes of the float are copied into the instruction's argument.
      memcpy(&bits, &v._unVal.fFloat, 4);
      fs_->emit(OP_LOADFLOAT, t, 0, 0, bits);
      break;
    }
    case OT_BOOL: fs_->emit(OP_LOADBOOL, t, 0, 0, v._unVal.nInteger); break;
    case OT_NULL: fs_->emit(OP_LOADNULLS, t, 1); break;
    default: fs_->emit(OP_LOADK, t, 0, 0, fs_->literal(v)); break;
    }
    return Expr{E_TEMP, t, 0};
  }

  // Lookup order is local, free variable, constant, then a run-time name. A local or free variable
  // with the same name hides a constant.
  Expr resolveName(const Value &name) {
    SQString *s = name._unVal.pString;
    int l = fs_->findLocal(s);
    if (l >= 0) return Expr{E_LOCAL, l, 0};
    int o = fs_->findOuter(s);
    if (o >= 0) return Expr{E_OUTER, 0, o};
    Value c;
    if (consts_ && consts_->get(name, c)) {
      if (c._type == OT_TABLE) {
        // An enum is no value of its own: only its members are.
        if (lex_.tok != '.') error("expected '.'");
        next();
        Value entry = identifier();
        Value v;
        if (!c._unVal.pTable->get(entry, v))
          error("invalid constant [" + std::string(cstr(name)) + "." + std::string(cstr(entry)) + "]");
        Expr e = loadLiteral(v);
        e.constant = true;
        return e;
      }
      Expr e = loadLiteral(c);
      e.constant = true;
      return e;
    }
    // Anything not known at compile time is looked up by name at run time.
    return Expr{E_NAME, 0, fs_->literal(name)};
  }

  Expr primary() {
    switch (lex_.tok) {
    case TK_INTEGER: {
      Value v(lex_.ival);
      next();
      return loadLiteral(v);
    }
    case TK_FLOAT: {
      Value v(lex_.fval);
      next();
      return loadLiteral(v);
    }
    case TK_STRING: {
      Value v = ss_->str(lex_.text);
      next();
      return loadLiteral(v);
    }
    case TK_NULL: next(); return loadLiteral(Value());
    case TK_TRUE: next(); return loadLiteral(Value::boolean(true));
    case TK_FALSE: next(); return loadLiteral(Value::boolean(false));
    case TK_IDENTIFIER: {
      Value name = identifier();
      return resolveName(name);
    }
    case TK_THIS: next(); return Expr{E_LOCAL, 0, 0};
    // `::name` reads a slot of the root table, which LOADROOT loads into a temporary.
    case TK_DOUBLECOLON: {
      next();
      Value name = identifier();
      int t = fs_->allocReg();
      fs_->emit(OP_LOADROOT, t);
      return Expr{E_FIELDK, t, fs_->literal(name)};
    }
    case '(': {
      next();
      Expr e = commaExpr();
      expect(')');
      return e;
    }
    case '[': {
      next();
      int t = fs_->allocReg();
      // The element count is unknown yet. The instruction's argument is patched with it after the
      // closing ']'.
      int at = fs_->emit(OP_NEWARRAY, t);
      int n = 0;
      while (lex_.tok != ']') {
        Expr v = expr();
        int r = anyReg(v);
        fs_->emit(OP_APPEND, t, r);
        // Each element's temporary is released after it is appended, so all elements reuse the
        // registers above t.
        setFree(t + 1);
        n++;
        if (lex_.tok == ',') next();
      }
      next();
      fs_->proto->code[(size_t)at].arg = n;
      return Expr{E_TEMP, t, 0};
    }
    case '{': {
      next();
      int t = fs_->allocReg();
      fs_->emit(OP_NEWTABLE, t);
      tableBody('}', t);
      next();
      return Expr{E_TEMP, t, 0};
    }
    case TK_FUNCTION: {
      next();
      // An anonymous function gets a null name.
      int r = createFunction(Value());
      return Expr{E_TEMP, r, 0};
    }
    case TK_CLASS: {
      next();
      int r = classExpr();
      return Expr{E_TEMP, r, 0};
    }
    case TK_DELEGATE: {
      next();
      // The parent is parsed below `?:` and assignment, so the ':' that follows is not read as
      // part of a conditional.
      Expr p = logicalOr();
      int pr = anyReg(p);
      expect(':');
      Expr t = expr();
      int tr = anyReg(t);
      fs_->freeTemp(tr);
      fs_->freeTemp(pr);
      int r = fs_->allocReg();
      fs_->emit(OP_DELEGATE, r, pr, tr);
      return Expr{E_TEMP, r, 0};
    }
    case TK_VARGC: {
      next();
      int t = fs_->allocReg();
      fs_->emit(OP_VARGC, t);
      return Expr{E_TEMP, t, 0};
    }
    case TK_VARGV: {
      next();
      expect('[');
      Expr i = commaExpr();
      int r = anyReg(i);
      expect(']');
      freeExpr(i);
      int t = fs_->allocReg();
      fs_->emit(OP_VARGV, t, r);
      return Expr{E_TEMP, t, 0};
    }
    default: error("expression expected");
    }
  }

  // One slot of a table literal, attribute list or class body: `name = v`,
  // `[key] = v` or `function name(...) {...}` (in a class also
  // `constructor(...) {...}`). Leaves the key in register k, the value in k + 1.
  void slot(int k, bool inClass) {
    // For a function slot, the closure ends in k + 1. Because k was just allocated, the parent's
    // free register is k + 1, and createFunction puts the closure there both with and without
    // default values.
    if (lex_.tok == TK_FUNCTION || (inClass && lex_.tok == TK_CONSTRUCTOR)) {
      bool ctor = lex_.tok == TK_CONSTRUCTOR;
      next();
      Value name = ctor ? ss_->constructorName : identifier();
      fs_->emit(OP_LOADK, k, 0, 0, fs_->literal(name));
      createFunction(name);
      return;
    }
    if (lex_.tok == '[') {
      next();
      // The key expression is computed from k upward, so it cannot clobber anything below.
      setFree(k);
      Expr ke = commaExpr();
      placeAt(ke, k);
      expect(']');
    } else {
      Value name = identifier();
      fs_->emit(OP_LOADK, k, 0, 0, fs_->literal(name));
    }
    expect('=');
    Expr v = expr();
    placeAt(v, k + 1);
  }

  // Slots of a table literal or an attribute list, up to `term` (not consumed).
  void tableBody(int term, int t) {
    // Each slot uses k and k + 1 above t. After NEWSLOT, setFree(t + 1) releases them for the next
    // slot. Separating commas are optional.
    while (lex_.tok != term) {
      if (lex_.tok == TK_EOF) error(std::string("expected '") + Lexer::tokenText(term) + "'");
      int k = fs_->allocReg();
      slot(k, false);
      fs_->emit(OP_NEWSLOT, t, k, k + 1);
      setFree(t + 1);
      if (lex_.tok == ',') next();
    }
  }

  // Parses parameters, free variables and body; leaves the closure in a
  // register of the enclosing function and returns it.
  int createFunction(const Value &name) {
    // Default values and free-variable values are computed in the parent, in consecutive registers
    // starting at `first`, in the order the CLOSURE instruction reads them. The closure then lands
    // at `first`, or in a fresh register when there are none.
    expect('(');
    FuncState *parent = fs_;
    auto child = std::make_unique<FuncState>(ss_, parent, source_);
    child->proto->name = name;
    child->curLine = parent->curLine;
    declareParam(*child, ss_->str("this"));
    int first = parent->freeReg;
    int nvals = 0, ndefaults = 0;
    while (lex_.tok != ')') {
      if (lex_.tok == TK_VARPARAMS) {
        // `...` must come last and cannot follow default values.
        if (ndefaults > 0) error("function with default parameters cannot have variable number of parameters");
        next();
        child->proto->varargs = true;
        if (lex_.tok != ')') error("expected ')'");
        break;
      }
      Value pname = identifier();
      declareParam(*child, pname);
      if (lex_.tok == '=') {
        next();
        Expr d = expr();
        placeAt(d, first + nvals++);
        ndefaults++;
      } else if (ndefaults > 0) {
        error("expected '='");
      }
      if (lex_.tok == ',') next();
      else if (lex_.tok != ')') error("expected ')' or ','");
    }
    next();
    // `: (a, b)` names free variables. They are resolved in the parent and their current values
    // are copied when the closure is made, which is why store rejects assigning them.
    if (lex_.tok == ':') {
      next();
      expect('(');
      while (lex_.tok != ')') {
        Value oname = identifier();
        child->proto->outerNames.push_back(oname);
        Expr o = resolveName(oname);
        placeAt(o, first + nvals++);
        if (lex_.tok == ',') next();
        else if (lex_.tok != ')') error("expected ')'");
      }
      next();
    }
    // nparams includes `this`.
    child->proto->nparams = (int)child->proto->paramNames.size();
    child->proto->ndefaults = ndefaults;
    fs_ = child.get();
    int savedDepth = depth_;
    {
      Depth d(*this);
      // The body is a single statement, normally a block, and it counts one nesting level on top
      // of the enclosing ones.
      statement();
    }
    depth_ = savedDepth;
    fs_->emit(OP_RETURN, 0, 0);
    child->finish();
    fs_ = parent;
    // The child prototype is the parent's idx-th; CLOSURE refers to it by that index.
    int idx = (int)parent->proto->protos.size();
    parent->proto->protos.push_back(child->protoRef);
    int dst = nvals ? first : parent->allocReg();
    parent->emit(OP_CLOSURE, dst, first, 0, idx);
    setFree(dst + 1);
    return dst;
  }

  int classExpr() {
    // NO_REG marks an absent base class or attribute table. When present, the class takes the
    // base's register, or else the attribute table's, so the CLASS instruction overwrites that
    // operand register with its result.
    int b = NO_REG, c = NO_REG;
    if (lex_.tok == TK_EXTENDS) {
      next();
      Expr be = logicalOr();
      b = toTop(be);
    }
    if (lex_.tok == TK_ATTR_OPEN) {
      next();
      c = fs_->allocReg();
      fs_->emit(OP_NEWTABLE, c);
      tableBody(TK_ATTR_CLOSE, c);
      next();
    }
    int dst = b != NO_REG ? b : c != NO_REG ? c : fs_->allocReg();
    fs_->emit(OP_CLASS, dst, b, c);
    setFree(dst + 1);
    expect('{');
    while (lex_.tok != '}') {
      if (lex_.tok == TK_EOF) error("expected '}'");
      int attrs = NO_REG;
      if (lex_.tok == TK_ATTR_OPEN) {
        next();
        attrs = fs_->allocReg();
        fs_->emit(OP_NEWTABLE, attrs);
        tableBody(TK_ATTR_CLOSE, attrs);
        next();
      }
      bool isStatic = false;
      if (lex_.tok == TK_STATIC) {
        next();
        isStatic = true;
      }
      int k = fs_->allocReg();
      slot(k, true);
      // Bit 0 marks a static member, bit 1 an attribute table, and bits 8 and up hold the table's
      // register. For a static member with attributes in register 7, the flags are 1 | 2 | 7 << 8
      // = 0x703.
      int flags = (isStatic ? 1 : 0) | (attrs != NO_REG ? 2 | (attrs << 8) : 0);
      fs_->emit(OP_NEWSLOTA, dst, k, k + 1, flags);
      // Releases the key, the value and any attribute table, keeping only the class.
      setFree(dst + 1);
      // A ';' or ',' between members is optional.
      if (lex_.tok == ';' || lex_.tok == ',') next();
    }
    next();
    return dst;
  }

  // ---- statements

  void statement() {
    // After every statement, all temporaries are released down to the active locals, so none leaks
    // into the next one.
    Depth d(*this);
    switch (lex_.tok) {
    case ';': next(); break;
    case TK_IF: ifStatement(); break;
    case TK_WHILE: whileStatement(); break;
    case TK_DO: doStatement(); break;
    case TK_FOR: forStatement(); break;
    case TK_FOREACH: foreachStatement(); break;
    case TK_SWITCH: switchStatement(); break;
    case TK_LOCAL: localStatement(); break;
    case TK_RETURN:
    case TK_YIELD: returnStatement(); break;
    case TK_BREAK:
    case TK_CONTINUE: breakStatement(); break;
    case TK_FUNCTION: functionStatement(); break;
    case TK_CLASS: classStatement(); break;
    case TK_ENUM: enumStatement(); break;
    case TK_CONST: constStatement(); break;
    case '{': block(); break;
    case TK_TRY: tryStatement(); break;
    case TK_THROW: {
      next();
      Expr e = commaExpr();
      fs_->emit(OP_THROW, anyReg(e));
      break;
    }
    default: {
      Expr e = commaExpr();
      discard(e);
      break;
    }
    }
    setFree(fs_->nactive());
  }

  // The body of an if, an else or a loop: a local it declares ends with it.
  void scopedStatement() {
    // Locals declared by the body are dropped, so `if (c) local x = 1` declares nothing outside
    // it.
    int n = fs_->nactive();
    statement();
    fs_->popLocals(n);
  }

  void statementList(bool inSwitch) {
    // Inside a switch, the list also stops at the next `case` or `default`.
    while (lex_.tok != '}' && lex_.tok != TK_EOF && !(inSwitch && (lex_.tok == TK_CASE || lex_.tok == TK_DEFAULT))) {
      statement();
      // A statement that ended with '}' or ';' needs no further separator.
      if (prevTok_ != '}' && prevTok_ != ';') optionalSemicolon();
    }
  }

  void block() {
    next();
    int n = fs_->nactive();
    // Only '}' ends a block: at the end of the source the next statement is missing.
    while (lex_.tok != '}') {
      statement();
      if (prevTok_ != '}' && prevTok_ != ';') optionalSemicolon();
    }
    next();
    fs_->popLocals(n);
  }

  int condition() {
    // The register is freed before it is returned, but its value stays until something new is
    // allocated. Every caller emits the jump first.
    expect('(');
    Expr c = commaExpr();
    int r = anyReg(c);
    expect(')');
    freeExpr(c);
    return r;
  }

  // An else-if chain is a loop here, not nesting, so long chains are fine.
  void ifStatement() {
    // Each test's JZ is patched to the next `else`. Each branch but the last ends with a JMP,
    // collected in ends and patched to the end of the whole chain.
    std::vector<int> ends;
    for (;;) {
      next();
      int r = condition();
      int j = jumpIfFalse(r);
      setFree(fs_->nactive());
      scopedStatement();
      // Allows `if (a) x = 1; else y = 2`, where ';' has already ended the branch before `else`.
      if (lex_.tok != '}' && lex_.tok != TK_ELSE && prevTok_ != ';') optionalSemicolon();
      if (lex_.tok != TK_ELSE) {
        fs_->patchHere(j);
        break;
      }
      next();
      ends.push_back(fs_->emit(OP_JMP));
      fs_->patchHere(j);
      if (lex_.tok == TK_IF) continue;
      scopedStatement();
      break;
    }
    for (int e : ends) fs_->patchHere(e);
  }

  // The try depth at the loop's start lets `break` and `continue` pop only the traps opened inside
  // it. isLoop is false for a switch, which takes `break` but not `continue`.
  void beginLoop(bool isLoop) { fs_->breakables.push_back(Breakable{{}, {}, fs_->trapDepth, isLoop}); }
  void endLoop(int continueTarget) {
    Breakable b = std::move(fs_->breakables.back());
    fs_->breakables.pop_back();
    for (int j : b.breaks) fs_->patchTo(j, fs_->pc());
    for (int j : b.continues) fs_->patchTo(j, continueTarget);
    // Jumps land here, so peepholes must not combine instructions across this point.
    fs_->markTarget();
  }

  // Compiles a loop's body as a breakable statement; returns where it starts.
  int loopBody() {
    int body = fs_->pc();
    // The jump back lands here, which makes it a jump target.
    fs_->markTarget();
    beginLoop(true);
    scopedStatement();
    return body;
  }

  // Loops test their condition at the bottom, so one iteration costs one jump:
  //   jump cond; body: ...; cond: if (condition) jump body
  void whileStatement() {
    next();
    // The condition is compiled first to learn its register, then cut out and reattached after the
    // body. The layout becomes JMP cond; body; cond: test, jump to body if true.
    int jcond = fs_->emit(OP_JMP);
    int condStart = fs_->pc();
    int r = condition();
    Snippet cond = cut(condStart);
    setFree(fs_->nactive());
    int body = loopBody();
    int condPc = fs_->pc();
    fs_->patchHere(jcond);
    paste(cond);
    // r still names the condition's register; moving the code does not change it.
    int j = jumpIfTrue(r);
    fs_->patchTo(j, body);
    setFree(fs_->nactive());
    // `continue` goes to the condition.
    endLoop(condPc);
  }

  void doStatement() {
    next();
    // The body comes first and JNZ jumps back while the condition holds. Its offset is relative to
    // the next instruction: start - (pc + 1), a negative number.
    int start = fs_->pc();
    fs_->markTarget();
    beginLoop(true);
    scopedStatement();
    if (prevTok_ != '}' && prevTok_ != ';') optionalSemicolon();
    int condPc = fs_->pc();
    // `continue` lands on the condition, so it is a jump target.
    fs_->markTarget();
    expect(TK_WHILE);
    int r = condition();
    fs_->emit(OP_JNZ, r, 0, 0, start - (fs_->pc() + 1));
    endLoop(condPc);
  }

  void forStatement() {
    next();
    expect('(');
    // Locals declared in the initializer live until the loop ends, when they are popped to n.
    int n = fs_->nactive();
    if (lex_.tok == TK_LOCAL) localStatement();
    else if (lex_.tok != ';') {
      Expr e = commaExpr();
      // An initializer expression is read only for its effect; a slot lookup still happens.
      if (e.k != E_LOCAL && e.k != E_TEMP) anyReg(e);
    }
    expect(';');
    setFree(fs_->nactive());
    int jcond = fs_->emit(OP_JMP);
    int condStart = fs_->pc();
    // Without a condition, r stays -1 and the loop ends in a plain JMP back to the body.
    int r = -1;
    if (lex_.tok != ';') {
      Expr c = commaExpr();
      r = anyReg(c);
    }
    Snippet cond = cut(condStart);
    expect(';');
    setFree(fs_->nactive());
    int incStart = fs_->pc();
    if (lex_.tok != ')') {
      Expr e = commaExpr();
      discard(e);
    }
    setFree(fs_->nactive());
    // Both the condition and the step are now cut out, so the JMP emitted before the condition is
    // the last instruction.
    Snippet inc = cut(incStart);
    expect(')');
    // `for (...; i < n; i++)`: the step and the test become one instruction at
    // the bottom, and the test is done once before the first iteration.
    Instr step;
    // In a counting loop the test runs once before entry, jumping past the loop if false. At the
    // bottom a single FORSTEP steps the local, tests again and jumps back to the body.
    if (r >= 0 && countingLoop(cond, inc, r, step)) {
      fs_->proto->code.pop_back();  // the jump to the bottom test
      fs_->proto->lines.pop_back();
      paste(cond);
      int jexit = jumpIfFalse(r);
      setFree(fs_->nactive());
      int body = loopBody();
      int contPc = fs_->pc();
      fs_->markTarget();
      int j = fs_->emit(OP_FORSTEP, step.a, step.b, step.c);
      fs_->patchTo(j, body);
      fs_->patchHere(jexit);
      setFree(fs_->nactive());
      endLoop(contPc);
      fs_->popLocals(n);
      return;
    }
    int body = loopBody();
    int contPc = fs_->pc();
    fs_->markTarget();
    paste(inc);
    fs_->patchHere(jcond);
    paste(cond);
    // With a condition, the bottom jump is fused with the comparison when possible.
    int j = r >= 0 ? jumpIfTrue(r) : fs_->emit(OP_JMP);
    fs_->patchTo(j, body);
    setFree(fs_->nactive());
    endLoop(contPc);
    fs_->popLocals(n);
  }

  // A loop whose increment is `i++`/`i--` of a local and whose condition is one
  // comparison of that local with a local or a literal. Fills the OP_FORSTEP
  // operands.
  bool countingLoop(const Snippet &cond, const Snippet &inc, int r, Instr &step) {
    // The step must be one INC and the condition one comparison, possibly preceded by the load of
    // its limit. A jump into the condition's end rules the loop out.
    if (inc.code.size() != 1 || cond.endsAtLabel || cond.code.empty() || cond.code.size() > 2) return false;
    const Instr &i = inc.code[0];
    // The step amount is stored as a signed byte in c.
    int delta = (int8_t)i.c;
    if (i.op != OP_INC || i.a != i.b || (delta != 1 && delta != -1) || i.a >= fs_->nactive()) return false;
    const Instr &cmp = cond.code.back();
    if (cmp.op < OP_LT || cmp.op > OP_GE || cmp.a != r || cmp.b != i.a) return false;
    // The opcode's offset from OP_LT gives the comparison kind, so only the ordering comparisons
    // qualify, never `==` or `!=`.
    int kind = CMP_LT + (cmp.op - OP_LT), b, flags = 0;
    if (cond.code.size() == 2) {
      // A literal limit cannot change between the tests.
      const Instr &k = cond.code[0];
      if ((k.op != OP_LOADINT && k.op != OP_LOADK) || k.a != cmp.c) return false;
      // Flag 0x08 means b is the limit itself as a signed byte. 0x20 means b is a literal pool
      // index. No flag means b is a local's register, and 0x10 means counting down. In `for (local
      // i = 0; i < 10; i++)`, b is 10 and c is CMP_LT | 0x08.
      if (k.op == OP_LOADINT && k.arg >= -128 && k.arg <= 127) {
        b = (uint8_t)(int8_t)k.arg;
        flags = 0x08;
      } else {
        b = k.op == OP_LOADK ? k.arg : fs_->literal(Value((SQInteger)k.arg));
        // The pool index must fit in the byte operand.
        if (b > 255) return false;
        flags = 0x20;
      }
    } else {
      // A temporary limit would be gone by the time FORSTEP tests again.
      if (cmp.c >= fs_->nactive()) return false;  // the limit must be a local
      b = cmp.c;
    }
    step = Instr{OP_FORSTEP, i.a, (uint8_t)b, (uint8_t)(kind | flags | (delta < 0 ? 0x10 : 0)), 0};
    return true;
  }

  void foreachStatement() {
    // Four consecutive hidden-or-named locals hold the container, the iterator, the key and the
    // value. With one name only, the key goes to a hidden local.
    next();
    expect('(');
    Value a = identifier(), keyName, valName;
    if (lex_.tok == ',') {
      next();
      keyName = a;
      valName = identifier();
    } else {
      keyName = ss_->str("@INDEX@");
      valName = a;
    }
    expect(TK_IN);
    Expr c = commaExpr();
    expect(')');
    int n = fs_->nactive();
    placeAt(c, n);
    fs_->addLocal(ss_->str("@CONTAINER@"));
    int it = fs_->allocReg();
    // Nulls three registers from it: the iterator, the key and the value.
    fs_->emit(OP_LOADNULLS, it, 3);
    fs_->addLocal(ss_->str("@ITERATOR@"));
    fs_->allocReg();
    fs_->addLocal(keyName);
    fs_->allocReg();
    fs_->addLocal(valName);
    int start = fs_->pc();
    fs_->markTarget();
    // FOREACH advances or jumps out. Its jump is patched to the end after the back JMP, which
    // returns to it each iteration and is also where `continue` goes.
    int j = fs_->emit(OP_FOREACH, n, it);
    beginLoop(true);
    scopedStatement();
    fs_->emit(OP_JMP, 0, 0, 0, start - (fs_->pc() + 1));
    fs_->patchHere(j);
    endLoop(start);
    fs_->popLocals(n);
  }

  void switchStatement() {
    // The value is kept in a hidden local. Each case compares with EQ and jumps to the next case's
    // test on mismatch. A case body that ends without `break` jumps into the next case's body,
    // past that case's test, which gives fall-through.
    next();
    expect('(');
    Expr e = commaExpr();
    expect(')');
    expect('{');
    int n = fs_->nactive();
    placeAt(e, n);
    fs_->addLocal(ss_->str("@SWITCH@"));
    beginLoop(false);
    int jnext = -1, jfall = -1;
    while (lex_.tok == TK_CASE) {
      next();
      if (jnext >= 0) fs_->patchHere(jnext);
      Expr ce = expr();
      int cr = anyReg(ce);
      fs_->freeTemp(cr);
      int t = fs_->allocReg();
      fs_->emit(OP_EQ, t, n, cr);
      jnext = fs_->emit(OP_JZ, t);
      expect(':');
      // Fall-through from the previous body lands here, after the comparison.
      if (jfall >= 0) fs_->patchHere(jfall);
      setFree(fs_->nactive());
      statementList(true);
      jfall = fs_->emit(OP_JMP);
    }
    if (lex_.tok == TK_DEFAULT) {
      next();
      expect(':');
      // With no case matched, control reaches default. A previous body falling through also lands
      // here.
      if (jnext >= 0) fs_->patchHere(jnext);
      if (jfall >= 0) fs_->patchHere(jfall);
      jnext = jfall = -1;
      statementList(true);
    }
    expect('}');
    if (jnext >= 0) fs_->patchHere(jnext);
    if (jfall >= 0) fs_->patchHere(jfall);
    // `continue` only ever targets a loop, so this breakable's continue list stays empty and the
    // target passed is never used.
    endLoop(0);
    fs_->popLocals(n);
  }

  void localStatement() {
    next();
    // `local function` is not supported.
    if (lex_.tok == TK_FUNCTION) error("expected 'IDENTIFIER'");
    for (;;) {
      Value name = identifier();
      // The new local's register is the next one. The initializer is compiled into it before the
      // name is added, so in `local x = x` the right side still refers to the outer x.
      int r = fs_->nactive();
      setFree(r);
      if (lex_.tok == '=') {
        next();
        Expr e = expr();
        placeAt(e, r);
      } else {
        fs_->allocReg();
        fs_->emit(OP_LOADNULLS, r, 1);
      }
      fs_->addLocal(name);
      if (lex_.tok != ',') break;
      next();
    }
  }

  void returnStatement() {
    // A `yield` anywhere marks the function as a generator. A bare `return` or `yield` emits no
    // value.
    bool isYield = lex_.tok == TK_YIELD;
    next();
    if (isYield) fs_->proto->generator = true;
    Op op = isYield ? OP_YIELD : OP_RETURN;
    if (endOfStatement()) {
      fs_->emit(op, 0, 0);
      return;
    }
    Expr e = commaExpr();
    int r = anyReg(e);
    auto &code = fs_->proto->code;
    // A call whose result is returned at once becomes a tail call. This is not done for yield or
    // inside a try, whose trap must stay, nor when a jump lands after the call.
    if (!isYield && fs_->trapDepth == 0 && !code.empty() && code.back().op == OP_CALL && code.back().a == r &&
        fs_->lastTarget != fs_->pc())
      code.back().op = OP_TAILCALL;
    fs_->emit(op, r, 1);
  }

  void breakStatement() {
    // `break` takes the innermost breakable. `continue` takes the innermost loop and skips
    // enclosing switches.
    bool isBreak = lex_.tok == TK_BREAK;
    Breakable *b = nullptr;
    for (int i = (int)fs_->breakables.size() - 1; i >= 0; i--) {
      Breakable &x = fs_->breakables[(size_t)i];
      if (isBreak || x.isLoop) {
        b = &x;
        break;
      }
    }
    if (!b) error(isBreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
    next();
    // Leaving try blocks opened inside the loop pops their traps first, one for each level of
    // depth.
    if (fs_->trapDepth > b->trapDepth) fs_->emit(OP_POPTRAP, 0, 0, 0, fs_->trapDepth - b->trapDepth);
    int j = fs_->emit(OP_JMP);
    (isBreak ? b->breaks : b->continues).push_back(j);
  }

  // The slot a declaration creates: `name` in `this`, or the last part of
  // `a<sep>b<sep>c` in the object the other parts reach. Returns the object's
  // register and leaves the slot's name in `name`.
  int declarationTarget(Value &name, int sep) {
    // A single name targets register 0, `this`. For `function a::b::c()`, `a` is resolved, `a.b`
    // is read into a register, and that register is returned with name set to c.
    name = identifier();
    if (lex_.tok != sep) return 0;
    Expr e = resolveName(name);
    for (;;) {
      next();
      Value part = identifier();
      if (lex_.tok != sep) {
        name = part;
        return anyReg(e);
      }
      int r = anyReg(e);
      e = Expr{E_FIELDK, r, fs_->literal(part)};
    }
  }

  void functionStatement() {
    // Creates the slot with NEWSLOT, so a function statement defines rather than assigns.
    next();
    Value name;
    int obj = declarationTarget(name, TK_DOUBLECOLON);
    int k = fs_->allocReg();
    fs_->emit(OP_LOADK, k, 0, 0, fs_->literal(name));
    int v = createFunction(name);
    fs_->emit(OP_NEWSLOT, obj, k, v);
  }

  void classStatement() {
    // A class statement separates path parts with '.', a function statement with '::'.
    next();
    if (lex_.tok != TK_IDENTIFIER) error("invalid class name");
    Value name;
    int obj = declarationTarget(name, '.');
    int k = fs_->allocReg();
    fs_->emit(OP_LOADK, k, 0, 0, fs_->literal(name));
    int v = classExpr();
    fs_->emit(OP_NEWSLOT, obj, k, v);
  }

  Value scalarConstant() {
    // Only numbers take a leading '-'. Integer negation goes through unsigned arithmetic, so it
    // wraps instead of overflowing.
    bool neg = false;
    if (lex_.tok == '-') {
      next();
      neg = true;
    }
    Value v;
    switch (lex_.tok) {
    case TK_INTEGER: v = Value((SQInteger)(neg ? (SQInteger)(0u - (uint32_t)lex_.ival) : lex_.ival)); break;
    case TK_FLOAT: v = Value(neg ? -lex_.fval : lex_.fval); break;
    case TK_STRING:
      if (neg) error("scalar expected : integer,float");
      v = ss_->str(lex_.text);
      break;
    default: error("scalar expected : integer,float or string");
    }
    next();
    return v;
  }

  void enumStatement() {
    // Members are numbered from 0 by a counter that explicit values do not touch: `enum E { A, B =
    // 10, C }` gives A = 0, B = 10, C = 1.
    next();
    Value name = identifier();
    expect('{');
    SQTable *t = new SQTable(ss_);
    Value tv(t);
    SQInteger counter = 0;
    while (lex_.tok != '}') {
      Value key = identifier();
      Value val;
      if (lex_.tok == '=') {
        next();
        val = scalarConstant();
      } else {
        val = Value(counter++);
      }
      t->set(key, val);
      if (lex_.tok == ',') next();
    }
    next();
    // Without a constant table the enum is dropped, and its name is later compiled as a run-time
    // lookup.
    if (consts_) consts_->set(name, tv);
  }

  void constStatement() {
    next();
    Value name = identifier();
    expect('=');
    Value v = scalarConstant();
    // The constant is known only to code compiled after this statement, through resolveName.
    if (consts_) consts_->set(name, v);
  }

  void tryStatement() {
    // PUSHTRAP's jump is patched to the catch clause. On normal exit, POPTRAP removes the one trap
    // and a JMP skips the catch. trapDepth tells `break`, `continue` and `return` that a trap is
    // open.
    next();
    int excReg = fs_->nactive();
    int trap = fs_->emit(OP_PUSHTRAP, excReg);
    fs_->trapDepth++;
    statement();
    fs_->trapDepth--;
    fs_->emit(OP_POPTRAP, 0, 0, 0, 1);
    int jend = fs_->emit(OP_JMP);
    fs_->patchHere(trap);
    expect(TK_CATCH);
    expect('(');
    Value name = identifier();
    expect(')');
    int n = fs_->nactive();
    setFree(n);
    fs_->allocReg();
    // The catch variable is a local in a fresh register, and it ends with the catch body.
    fs_->addLocal(name);
    statement();
    fs_->popLocals(n);
    fs_->patchHere(jend);
  }
};

}  // namespace

// Compiles a whole source into its main function's prototype. Errors come out as a thrown
// CompileError carrying the line and column.
Value compileSource(SharedState *ss, const std::string &src, const char *sourceName, SQTable *constTable) {
  Compiler c(ss, src, sourceName, constTable);
  return c.compile();
}

}  // namespace sq
