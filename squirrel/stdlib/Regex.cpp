#include "squirrel/stdlib/Regex.h"

#include <cctype>
#include <climits>

namespace sqstd {

namespace {

bool isWordByte(unsigned char c) { return c == '_' || std::isalnum(c); }

// The byte classes named by `\x` escapes; false when `c` names none.
bool classEscape(char c, std::bitset<256>& set) {
  int (*test)(int) = nullptr;
  bool negate = std::isupper(static_cast<unsigned char>(c)) && c != 'U' && c != 'L';
  switch (c) {
    case 'a': case 'A': test = [](int b) { return std::isalpha(b); }; break;
    case 'w': case 'W': test = [](int b) { return int(isWordByte(static_cast<unsigned char>(b))); }; break;
    case 's': case 'S': test = [](int b) { return std::isspace(b); }; break;
    case 'd': case 'D': test = [](int b) { return std::isdigit(b); }; break;
    case 'x': case 'X': test = [](int b) { return std::isxdigit(b); }; break;
    case 'c': case 'C': test = [](int b) { return std::iscntrl(b); }; break;
    case 'p': case 'P': test = [](int b) { return std::ispunct(b); }; break;
    // \l and \u are the lower- and upper-case letter classes (no complements).
    case 'l': test = [](int b) { return std::islower(b); }; negate = false; break;
    case 'u': test = [](int b) { return std::isupper(b); }; negate = false; break;
    default: return false;
  }
  set.reset();
  for (int b = 0; b < 256; ++b)
    if ((test(b) != 0) != negate) set.set(b);
  return true;
}

char controlEscape(char c) {
  switch (c) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case 'f': return '\f';
    default: return c;  // any other escaped character stands for itself
  }
}

}  // namespace

class Regex::Parser {
 public:
  Parser(Regex& rex, std::string_view p) : rex_(rex), p_(p) {}

  bool parse(const char*& error) {
    int captures = 1;
    captures_ = &captures;
    int root = add(Node(Kind::Group));
    rex_.nodes_[root].capture = 0;
    if (!branches(root, 0)) {
      error = error_;
      return false;
    }
    if (pos_ < p_.size()) {  // only a stray ')' stops the top level early
      error = "unexpected character";
      return false;
    }
    rex_.root_ = root;
    rex_.groups_.assign(captures, Span{});
    rex_.slotCount_ = 2 * captures;
    rex_.add(Op::Save, 0);
    if (!rex_.emit(root)) {
      error = "the pattern is too large";
      return false;
    }
    rex_.add(Op::Save, 1);
    rex_.add(Op::Match);
    return true;
  }

 private:
  int add(Node n) {
    rex_.nodes_.push_back(std::move(n));
    return static_cast<int>(rex_.nodes_.size()) - 1;
  }
  bool fail(const char* message) {
    error_ = message;
    return false;
  }
  bool atEnd() const { return pos_ >= p_.size(); }

  // Alternatives separated by '|' into the group `g`, up to ')' or the end.
  // As in 2.2.4, a branch's first element is read whatever it is: a ')'
  // there is a plain character (")" and "a|)" match a ')'), and the end of
  // the pattern there is an error, except for a whole pattern that is empty.
  bool branches(int g, int nesting) {
    if (nesting > kMaxNesting) return fail("the pattern is nested too deeply");
    for (bool firstBranch = true;; firstBranch = false) {
      std::vector<int> seq;
      if (atEnd() && (nesting > 0 || !firstBranch)) return fail("letter expected");
      while (!atEnd() && p_[pos_] != '|' && (p_[pos_] != ')' || seq.empty())) {
        int atom = -1;
        if (!this->atom(atom, nesting)) return false;
        if (!quantifier(atom)) return false;
        seq.push_back(atom);
      }
      rex_.nodes_[g].branches.push_back(std::move(seq));
      if (atEnd() || p_[pos_] == ')') return true;
      ++pos_;  // '|'
    }
  }

  bool atom(int& out, int nesting) {
    char c = p_[pos_++];
    switch (c) {
      case '^': out = add(Node(Kind::Bol)); return true;
      case '$': out = add(Node(Kind::Eol)); return true;
      case '.': out = add(Node(Kind::Any)); return true;
      // Nothing to repeat: the character stands for itself.
      case '*': case '+': case '?': case '{': {
        Node lit(Kind::Char);
        lit.ch = static_cast<unsigned char>(c);
        out = add(std::move(lit));
        return true;
      }
      case '[': return set(out);
      case '(': {
        Node g(Kind::Group);
        if (!atEnd() && p_[pos_] == '?') {
          if (p_.substr(pos_, 2) != "?:") return fail("expected paren");
          pos_ += 2;
        } else {
          g.capture = (*captures_)++;
        }
        out = add(std::move(g));
        if (!branches(out, nesting + 1)) return false;
        if (atEnd()) return fail("expected paren");
        ++pos_;
        return true;
      }
      case '\\': {
        if (atEnd()) {
          Node lit(Kind::Char);
          lit.ch = '\\';
          out = add(std::move(lit));
          return true;
        }
        char e = p_[pos_++];
        if (e == 'b') { out = add(Node(Kind::WordBoundary)); return true; }
        if (e == 'B') { out = add(Node(Kind::NotWordBoundary)); return true; }
        Node n(Kind::Set);
        if (classEscape(e, n.set)) { out = add(std::move(n)); return true; }
        Node lit(Kind::Char);
        lit.ch = static_cast<unsigned char>(controlEscape(e));
        out = add(std::move(lit));
        return true;
      }
      default: {
        // A control character other than white space is refused as a literal.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < ' ' && !std::isspace(u)) return fail("letter expected");
        Node lit(Kind::Char);
        lit.ch = u;
        out = add(std::move(lit));
        return true;
      }
    }
  }

  // A bracketed class; the '[' is already read.
  bool set(int& out) {
    Node n(Kind::Set);
    bool negate = false;
    if (!atEnd() && p_[pos_] == '^') { negate = true; ++pos_; }
    bool empty = true;
    if (atEnd()) return fail("letter expected");
    while (!atEnd() && p_[pos_] != ']') {
      unsigned char first;
      if (!setMember(n.set, first)) return false;
      // A range: 'a-z'. A '-' after a member always starts one, as in 2.2.4:
      // its end may be a ']' ("[a-]" leaves the class open), and only a '-'
      // that comes first, or right after a range, is a plain '-'.
      if (!atEnd() && p_[pos_] == '-') {
        if (!rangeStart_) return fail("cannot use character classes in ranges");
        ++pos_;
        if (atEnd()) return fail("invalid range");
        unsigned char last;
        if (!setMember(n.set, last)) return false;
        if (!rangeStart_) return fail("cannot use character classes in ranges");
        // Both ends were added as members; a backwards range adds nothing between them.
        if (last < first) {
          n.set.reset(first);
          n.set.reset(last);
        }
        for (int b = first; b <= last; ++b) n.set.set(b);
      }
      empty = false;
    }
    if (atEnd()) return fail("letter expected");
    ++pos_;
    if (empty) return fail("empty class");
    if (negate) n.set.flip();
    out = add(std::move(n));
    return true;
  }

  // One member of a class: adds it to `s`; `rangeStart_` tells whether it was
  // a single byte (returned in `b`) that may begin a range.
  bool setMember(std::bitset<256>& s, unsigned char& b) {
    if (atEnd()) return fail("letter expected");
    char c = p_[pos_++];
    rangeStart_ = true;
    if (c == '\\') {
      if (atEnd()) return fail("letter expected");
      char e = p_[pos_++];
      std::bitset<256> cls;
      if (classEscape(e, cls)) {
        s |= cls;
        rangeStart_ = false;
        b = 0;
        return true;
      }
      c = controlEscape(e);
    }
    b = static_cast<unsigned char>(c);
    s.set(b);
    return true;
  }

  bool number(int& n) {
    if (atEnd() || !std::isdigit(static_cast<unsigned char>(p_[pos_]))) return fail("number expected");
    long v = 0;
    while (!atEnd() && std::isdigit(static_cast<unsigned char>(p_[pos_]))) {
      v = v * 10 + (p_[pos_++] - '0');
      if (v > kMaxRepeat) return fail("overflow in numeric constant");
    }
    n = static_cast<int>(v);
    return true;
  }

  bool quantifier(int& atom) {
    if (atEnd()) return true;
    int min, max;
    switch (p_[pos_]) {
      case '*': min = 0; max = INT_MAX; ++pos_; break;
      case '+': min = 1; max = INT_MAX; ++pos_; break;
      case '?': min = 0; max = 1; ++pos_; break;
      case '{':
        ++pos_;
        if (!number(min)) return false;
        max = min;
        if (!atEnd() && p_[pos_] == ',') {
          ++pos_;
          max = INT_MAX;
          if (!atEnd() && std::isdigit(static_cast<unsigned char>(p_[pos_])) && !number(max)) return false;
          if (atEnd() || p_[pos_] != '}') return fail("expected paren");
        } else if (atEnd() || p_[pos_] != '}') {
          return fail(", or } expected");
        }
        ++pos_;
        break;
      default: return true;
    }
    Kind k = rex_.nodes_[atom].kind;
    if (k == Kind::Bol || k == Kind::Eol || k == Kind::WordBoundary || k == Kind::NotWordBoundary)
      return fail("nothing to repeat");
    if (!atEnd() && (p_[pos_] == '*' || p_[pos_] == '+' || p_[pos_] == '?' || p_[pos_] == '{'))
      return fail("nothing to repeat");
    Node r(Kind::Repeat);
    r.child = atom;
    r.min = min;
    r.max = max;
    atom = add(std::move(r));
    return true;
  }

  Regex& rex_;
  std::string_view p_;
  size_t pos_ = 0;
  int* captures_ = nullptr;
  bool rangeStart_ = false;
  const char* error_ = "";
};

std::unique_ptr<Regex> Regex::compile(std::string_view pattern, const char*& error) {
  std::unique_ptr<Regex> rex(new Regex);
  Parser parser(*rex, pattern);
  if (!parser.parse(error)) return nullptr;
  return rex;
}

int Regex::add(Op op, int x, int y, int z) {
  program_.push_back(Inst{op, x, y, z});
  return static_cast<int>(program_.size()) - 1;
}

// Emits the code of a node; false when the program would grow past its limit.
bool Regex::emit(int id) {
  if (program_.size() > kMaxProgram) return false;
  const Node& n = nodes_[id];
  switch (n.kind) {
    case Kind::Char: add(Op::Char, n.ch); return true;
    case Kind::Any: add(Op::Any); return true;
    case Kind::Set:
      sets_.push_back(n.set);
      add(Op::Set, static_cast<int>(sets_.size()) - 1);
      return true;
    case Kind::Bol: add(Op::Bol); return true;
    case Kind::Eol: add(Op::Eol); return true;
    case Kind::WordBoundary: add(Op::WordBoundary); return true;
    case Kind::NotWordBoundary: add(Op::NotWordBoundary); return true;
    case Kind::Group: {
      if (n.capture > 0) add(Op::Save, 2 * n.capture);
      // Split first, else next; each branch but the last jumps to the end.
      std::vector<int> toEnd;
      for (size_t b = 0; b < n.branches.size(); ++b) {
        int split = b + 1 < n.branches.size() ? add(Op::Split) : -1;
        if (split >= 0) program_[split].x = split + 1;
        for (int child : n.branches[b])
          if (!emit(child)) return false;
        if (split >= 0) {
          toEnd.push_back(add(Op::Jump));
          program_[split].y = static_cast<int>(program_.size());
        }
      }
      for (int j : toEnd) program_[j].x = static_cast<int>(program_.size());
      if (n.capture > 0) add(Op::Save, 2 * n.capture + 1);
      return true;
    }
    case Kind::Repeat: return emitRepeat(n);
  }
  return false;
}

bool Regex::emitRepeat(const Node& r) {
  const Node& c = nodes_[r.child];
  if (r.max < r.min) {
    add(Op::Fail);
    return true;
  }
  if (c.kind == Kind::Char || c.kind == Kind::Any || c.kind == Kind::Set) {
    // One byte per round: counted in place, then given back one at a time.
    std::bitset<256> set;
    if (c.kind == Kind::Char) set.set(c.ch);
    else if (c.kind == Kind::Any) set.set();
    else set = c.set;
    sets_.push_back(set);
    add(Op::Run, static_cast<int>(sets_.size()) - 1, r.min, r.max);
    return true;
  }
  // The rounds every match needs, all but the last when the rest is unbounded.
  int fixed = r.max == INT_MAX && r.min > 0 ? r.min - 1 : r.min;
  for (int i = 0; i < fixed; ++i)
    if (!emit(r.child)) return false;
  if (r.max == INT_MAX) {
    // mark: slot = position; child; Loop back to mark while rounds consume something.
    int mark = slotCount_++;
    int split = r.min == 0 ? add(Op::Split) : -1;
    int top = add(Op::Save, mark);
    if (split >= 0) program_[split].x = top;
    if (!emit(r.child)) return false;
    add(Op::Loop, mark, top);
    if (split >= 0) program_[split].y = static_cast<int>(program_.size());
    return true;
  }
  // Up to max - min optional rounds, each tried before the rest is skipped.
  std::vector<int> skips;
  for (int i = r.min; i < r.max; ++i) {
    int split = add(Op::Split);
    program_[split].x = split + 1;
    skips.push_back(split);
    if (!emit(r.child)) return false;
  }
  for (int s : skips) program_[s].y = static_cast<int>(program_.size());
  return true;
}

// Runs the program from `start`; choices still open wait on choices_.
bool Regex::execute(int start, bool whole) {
  choices_.clear();
  slots_.assign(static_cast<size_t>(slotCount_), -1);
  int pc = 0, pos = start;
  for (;;) {
    if (++steps_ > kMaxSteps || choices_.size() > kMaxChoices) {
      overrun_ = true;
      return false;
    }
    const Inst& in = program_[static_cast<size_t>(pc)];
    bool ok = true;
    switch (in.op) {
      case Op::Char:
        ok = pos < length_ && text_[pos] == in.x;
        pos++, pc++;
        break;
      case Op::Any:
        ok = pos < length_;
        pos++, pc++;
        break;
      case Op::Set:
        ok = pos < length_ && sets_[static_cast<size_t>(in.x)].test(text_[pos]);
        pos++, pc++;
        break;
      case Op::Bol: ok = pos == 0; pc++; break;
      case Op::Eol: ok = pos == length_; pc++; break;
      case Op::WordBoundary:
      case Op::NotWordBoundary: {
        bool before = pos > 0 && isWordByte(text_[pos - 1]);
        bool after = pos < length_ && isWordByte(text_[pos]);
        ok = (before != after) == (in.op == Op::WordBoundary);
        pc++;
        break;
      }
      case Op::Split:
        choices_.push_back(Choice{0, in.y, pos, 0, 0});
        pc = in.x;
        break;
      case Op::Jump: pc = in.x; break;
      case Op::Save:
        choices_.push_back(Choice{1, in.x, slots_[static_cast<size_t>(in.x)], 0, 0});
        slots_[static_cast<size_t>(in.x)] = pos;
        pc++;
        break;
      case Op::Loop:
        // A round that consumed nothing would repeat forever: stop repeating.
        if (pos != slots_[static_cast<size_t>(in.x)]) {
          choices_.push_back(Choice{0, pc + 1, pos, 0, 0});
          pc = in.y;
        } else {
          pc++;
        }
        break;
      case Op::Run: {
        const std::bitset<256>& set = sets_[static_cast<size_t>(in.x)];
        int most = 0;
        while (most < in.z && pos + most < length_ && set.test(text_[pos + most])) ++most;
        ok = most >= in.y;
        if (ok && most > in.y) choices_.push_back(Choice{2, pc + 1, pos, most - 1, in.y});
        pos += most;
        pc++;
        break;
      }
      case Op::Fail: ok = false; break;
      case Op::Match:
        if (!whole || pos == length_) {
          matchEnd_ = pos;
          for (size_t g = 0; g < groups_.size(); ++g) {
            int b = slots_[2 * g], e = slots_[2 * g + 1];
            groups_[g] = b >= 0 && e >= 0 ? Span{b, e} : Span{};
          }
          return true;
        }
        ok = false;
        break;
    }
    if (ok) continue;
    // Back to the latest open choice, undoing the slots saved since.
    for (;;) {
      if (choices_.empty()) return false;
      Choice c = choices_.back();
      choices_.pop_back();
      if (c.kind == 1) {
        slots_[static_cast<size_t>(c.pc)] = c.pos;
        continue;
      }
      pc = c.pc;
      if (c.kind == 0) {
        pos = c.pos;
      } else {
        pos = c.pos + c.count;
        if (c.count > c.min) choices_.push_back(Choice{2, c.pc, c.pos, c.count - 1, c.min});
      }
      break;
    }
  }
}

bool Regex::match(const char* begin, const char* end) {
  text_ = reinterpret_cast<const unsigned char*>(begin);
  length_ = static_cast<int>(end - begin);
  steps_ = 0;
  overrun_ = false;
  for (Span& g : groups_) g = Span{};
  bool found = execute(0, true);
  if (!found) for (Span& g : groups_) g = Span{};
  return found;
}

bool Regex::search(const char* begin, const char* end, int& matchBegin, int& matchEnd) {
  text_ = reinterpret_cast<const unsigned char*>(begin);
  length_ = static_cast<int>(end - begin);
  steps_ = 0;
  overrun_ = false;
  for (Span& g : groups_) g = Span{};
  for (int start = 0; start <= length_; ++start) {
    if (execute(start, false)) {
      matchBegin = groups_[0].begin;
      matchEnd = matchEnd_;
      return true;
    }
    if (overrun_) break;
  }
  for (Span& g : groups_) g = Span{};
  return false;
}

}  // namespace sqstd
