#pragma once
// The string library's regular expressions: a pattern parsed into a tree of
// nodes, compiled into a small program and matched by backtracking.
// Quantifiers are greedy and give back one step at a time; alternatives are
// tried left to right; the first match found from the leftmost start wins.
// Group 0 is the whole match, the capturing groups follow in the order of
// their opening parentheses.
//
// Matching never recurses: the choices still open live on a stack of its
// own, so a group repeated over a long text costs memory, not native stack.
// A pattern that backtracks more than kMaxSteps times, or keeps more than
// kMaxChoices choices open, stops the attempt and reports `overrun()`; the
// script binding turns that into an error instead of hanging the game.
//
// Patterns are read leniently where the language always did: a quantifier
// with nothing before it stands for itself, so does a ')' that begins an
// alternative (")" matches a ')'), a trailing '\' is a backslash, a
// backwards range ("[z-a]") adds nothing and a count whose maximum is below
// its minimum never matches. What 2.2.4 refuses is refused with its texts:
// "(?" other than "(?:", a class left open by a range ending in ']', a class
// escape in a range, a control character standing for itself.
#include <bitset>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sqstd {

class Regex {
 public:
  static constexpr long kMaxSteps = 20'000'000;
  static constexpr size_t kMaxChoices = 1 << 20;  // open choices: 20 MB at most
  static constexpr size_t kMaxProgram = 1 << 18;  // instructions a pattern may compile to
  static constexpr int kMaxNesting = 64;
  static constexpr int kMaxRepeat = 0xFFFF;

  struct Span {
    int begin = -1;  // offsets into the subject; -1 when the group did not take part
    int end = -1;
  };

  // Compiles `pattern`; on failure returns null and points `error` at a
  // static text saying why.
  static std::unique_ptr<Regex> compile(std::string_view pattern, const char*& error);

  // Whether the whole of [begin, end) matches.
  bool match(const char* begin, const char* end);

  // The first match inside [begin, end); '^' holds at `begin`. Offsets in
  // `group(n)` are relative to `begin`.
  bool search(const char* begin, const char* end, int& matchBegin, int& matchEnd);

  // Groups including group 0.
  int groupCount() const { return static_cast<int>(groups_.size()); }
  Span group(int n) const { return groups_[n]; }

  // The last attempt ran out of steps or choices (its result is "no match").
  bool overrun() const { return overrun_; }

 private:
  enum class Kind { Char, Any, Set, Bol, Eol, WordBoundary, NotWordBoundary, Group, Repeat };
  struct Node {
    explicit Node(Kind k) : kind(k) {}
    Kind kind;
    unsigned char ch = 0;
    std::bitset<256> set;                     // Set: the accepted bytes
    int capture = -1;                         // Group: index, or -1 for (?: )
    std::vector<std::vector<int>> branches;   // Group: alternatives, each a node sequence
    int child = -1, min = 0, max = 0;         // Repeat
  };
  class Parser;

  // The compiled program.
  enum class Op : unsigned char {
    Char, Any, Set, Bol, Eol, WordBoundary, NotWordBoundary,
    Split,  // try x, else y
    Jump,   // go to x
    Save,   // slot x = position
    Loop,   // after a round of a repeat marked in slot x: if it consumed
            // something, try another round at y, else (or failing that) go on
    Run,    // bytes of set x, at least y and at most z of them, greedily
    Fail, Match
  };
  struct Inst {
    Op op;
    int x = 0, y = 0, z = 0;
  };
  bool emit(int node);
  bool emitRepeat(const Node& r);
  int add(Op op, int x = 0, int y = 0, int z = 0);
  bool execute(int start, bool whole);

  std::vector<Node> nodes_;
  int root_ = 0;
  std::vector<std::bitset<256>> sets_;
  std::vector<Inst> program_;
  int slotCount_ = 0;  // two per group, then one per repeat's round mark
  std::vector<Span> groups_;

  // The state of the running match.
  struct Choice {
    int kind;  // 0: resume at pc, pos; 1: restore slot pc to pos; 2: give back a run
    int pc, pos, count, min;
  };
  std::vector<Choice> choices_;
  std::vector<int> slots_;
  const unsigned char* text_ = nullptr;
  int length_ = 0;
  int matchEnd_ = 0;
  long steps_ = 0;
  bool overrun_ = false;
};

}  // namespace sqstd
