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

// What to do once the current node has matched: go on along a sequence,
// close a group, try another round of a repeat, or finish.
struct Regex::Cont {
  enum class Kind { Seq, GroupEnd, RepeatNext, Done };
  explicit Cont(Kind k) : kind(k) {}
  Kind kind;
  const std::vector<int>* seq = nullptr;
  size_t index = 0;
  int node = -1;
  int start = 0;
  int count = 0;
  bool whole = false;
  const Cont* next = nullptr;
};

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
      error = "unexpected ')'";
      return false;
    }
    rex_.root_ = root;
    rex_.groups_.assign(captures, Span{});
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
  bool branches(int g, int nesting) {
    if (nesting > kMaxNesting) return fail("the pattern is nested too deeply");
    for (;;) {
      std::vector<int> seq;
      while (!atEnd() && p_[pos_] != '|' && p_[pos_] != ')') {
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
      case '*': case '+': case '?': case '{': return fail("nothing to repeat");
      case '[': return set(out);
      case '(': {
        Node g(Kind::Group);
        if (p_.substr(pos_, 2) == "?:") pos_ += 2;
        else g.capture = (*captures_)++;
        out = add(std::move(g));
        if (!branches(out, nesting + 1)) return false;
        if (atEnd()) return fail("expected ')'");
        ++pos_;
        return true;
      }
      case '\\': {
        if (atEnd()) return fail("the pattern ends in a lone '\\'");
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
        Node lit(Kind::Char);
        lit.ch = static_cast<unsigned char>(c);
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
    while (!atEnd() && p_[pos_] != ']') {
      unsigned char first;
      if (!setMember(n.set, first)) return false;
      // A range: 'a-z'; a '-' first, last or after a class escape is a plain '-'.
      if (rangeStart_ && pos_ + 1 < p_.size() && p_[pos_] == '-' && p_[pos_ + 1] != ']') {
        ++pos_;
        unsigned char last;
        if (!setMember(n.set, last)) return false;
        if (!rangeStart_) return fail("a range cannot end in a class escape");
        if (last < first) return fail("invalid range in the class");
        for (int b = first; b <= last; ++b) n.set.set(b);
      }
      empty = false;
    }
    if (atEnd()) return fail("expected ']'");
    ++pos_;
    if (empty) return fail("empty class");
    if (negate) n.set.flip();
    out = add(std::move(n));
    return true;
  }

  // One member of a class: adds it to `s`; `rangeStart_` tells whether it was
  // a single byte (returned in `b`) that may begin a range.
  bool setMember(std::bitset<256>& s, unsigned char& b) {
    if (atEnd()) return fail("expected ']'");
    char c = p_[pos_++];
    rangeStart_ = true;
    if (c == '\\') {
      if (atEnd()) return fail("the pattern ends in a lone '\\'");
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
    if (atEnd() || !std::isdigit(static_cast<unsigned char>(p_[pos_])))
      return fail("expected a number in the repeat count");
    long v = 0;
    while (!atEnd() && std::isdigit(static_cast<unsigned char>(p_[pos_]))) {
      v = v * 10 + (p_[pos_++] - '0');
      if (v > kMaxRepeat) return fail("the repeat count is too large");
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
          if (!atEnd() && p_[pos_] != '}' && !number(max)) return false;
        }
        if (atEnd() || p_[pos_] != '}') return fail("expected '}'");
        ++pos_;
        if (max < min) return fail("the repeat count's maximum is below its minimum");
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

bool Regex::single(const Node& n, int pos) const {
  if (pos >= length_) return false;
  unsigned char c = text_[pos];
  switch (n.kind) {
    case Kind::Char: return c == n.ch;
    case Kind::Any: return true;
    case Kind::Set: return n.set.test(c);
    default: return false;
  }
}

namespace {
struct Depth {
  int& d;
  explicit Depth(int& x) : d(x) {}
  ~Depth() { --d; }
};
}  // namespace

// Every nested call of run() and node() counts toward the depth limit.
bool Regex::enter() {
  if (overrun_ || ++steps_ > kMaxSteps || depth_ >= kMaxDepth) {
    overrun_ = true;
    return false;
  }
  ++depth_;
  return true;
}

bool Regex::run(const Cont* k, int pos) {
  if (!enter()) return false;
  Depth guard(depth_);
  switch (k->kind) {
    case Cont::Kind::Done:
      if (k->whole && pos != length_) return false;
      matchEnd_ = pos;
      return true;
    case Cont::Kind::Seq: {
      if (k->index == k->seq->size()) return run(k->next, pos);
      Cont c(Cont::Kind::Seq);
      c.seq = k->seq;
      c.index = k->index + 1;
      c.next = k->next;
      return node((*k->seq)[k->index], pos, &c);
    }
    case Cont::Kind::GroupEnd: {
      Span& g = groups_[nodes_[k->node].capture];
      Span saved = g;
      g = {k->start, pos};
      if (run(k->next, pos)) return true;
      g = saved;
      return false;
    }
    case Cont::Kind::RepeatNext:
      // A round that consumed nothing would repeat forever: stop repeating.
      if (pos == k->start) return run(k->next, pos);
      return repeatFrom(k->node, k->count, pos, k->next);
  }
  return false;
}

bool Regex::repeatFrom(int id, int count, int pos, const Cont* k) {
  const Node& r = nodes_[id];
  if (count < r.max) {
    Cont again(Cont::Kind::RepeatNext);
    again.node = id;
    again.start = pos;
    again.count = count + 1;
    again.next = k;
    if (node(r.child, pos, &again)) return true;
    if (overrun_) return false;
  }
  return count >= r.min && run(k, pos);
}

bool Regex::node(int id, int pos, const Cont* k) {
  if (!enter()) return false;
  Depth guard(depth_);

  const Node& n = nodes_[id];
  switch (n.kind) {
    case Kind::Char: case Kind::Any: case Kind::Set:
      return single(n, pos) && run(k, pos + 1);
    case Kind::Bol: return pos == 0 && run(k, pos);
    case Kind::Eol: return pos == length_ && run(k, pos);
    case Kind::WordBoundary: case Kind::NotWordBoundary: {
      bool before = pos > 0 && isWordByte(text_[pos - 1]);
      bool after = pos < length_ && isWordByte(text_[pos]);
      return ((before != after) == (n.kind == Kind::WordBoundary)) && run(k, pos);
    }
    case Kind::Group: {
      Cont close(Cont::Kind::GroupEnd);
      close.node = id;
      close.start = pos;
      close.next = k;
      const Cont* after = n.capture >= 0 ? &close : k;
      for (const std::vector<int>& branch : n.branches) {
        Cont seq(Cont::Kind::Seq);
        seq.seq = &branch;
        seq.next = after;
        if (run(&seq, pos)) return true;
        if (overrun_) return false;
      }
      return false;
    }
    case Kind::Repeat: {
      const Node& c = nodes_[n.child];
      if (c.kind == Kind::Char || c.kind == Kind::Any || c.kind == Kind::Set) {
        // One byte per round: count the run, then give it back a byte at a time.
        int most = 0;
        while (most < n.max && single(c, pos + most)) ++most;
        for (int taken = most; taken >= n.min; --taken) {
          if (run(k, pos + taken)) return true;
          if (overrun_) return false;
        }
        return false;
      }
      return repeatFrom(id, 0, pos, k);
    }
  }
  return false;
}

bool Regex::attempt(int start, bool whole) {
  for (Span& g : groups_) g = Span{};
  Cont done(Cont::Kind::Done);
  done.whole = whole;
  return node(root_, start, &done);
}

bool Regex::match(const char* begin, const char* end) {
  text_ = reinterpret_cast<const unsigned char*>(begin);
  length_ = static_cast<int>(end - begin);
  depth_ = 0;
  steps_ = 0;
  overrun_ = false;
  return attempt(0, true);
}

bool Regex::search(const char* begin, const char* end, int& matchBegin, int& matchEnd) {
  text_ = reinterpret_cast<const unsigned char*>(begin);
  length_ = static_cast<int>(end - begin);
  depth_ = 0;
  steps_ = 0;
  overrun_ = false;
  for (int start = 0; start <= length_; ++start) {
    if (attempt(start, false)) {
      matchBegin = start;
      matchEnd = matchEnd_;
      return true;
    }
    if (overrun_) break;
  }
  for (Span& g : groups_) g = Span{};
  return false;
}

}  // namespace sqstd
