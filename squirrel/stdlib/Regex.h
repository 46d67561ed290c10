#pragma once
// The string library's regular expressions: a pattern compiled once into a
// tree of nodes and matched by backtracking. Quantifiers are greedy and give
// back one step at a time; alternatives are tried left to right; the first
// match found from the leftmost start wins. Group 0 is the whole match, the
// capturing groups follow in the order of their opening parentheses.
//
// Matching never recurses without bound: a subject long enough to need more
// nested attempts than kMaxDepth, or a pattern that backtracks more than
// kMaxSteps times, stops the attempt and reports `overrun()`; the script
// binding turns that into an error instead of crashing or hanging the game.
#include <bitset>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sqstd {

class Regex {
 public:
  static constexpr int kMaxDepth = 8000;  // nested calls; a few MB of stack at most
  static constexpr long kMaxSteps = 20'000'000;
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

  // The last attempt ran out of depth or steps (its result is "no match").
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
  struct Cont;
  class Parser;

  bool single(const Node& n, int pos) const;
  bool enter();
  bool run(const Cont* k, int pos);
  bool node(int id, int pos, const Cont* k);
  bool repeatFrom(int id, int count, int pos, const Cont* k);
  bool attempt(int start, bool whole);

  std::vector<Node> nodes_;
  int root_ = 0;
  std::vector<Span> groups_;
  const unsigned char* text_ = nullptr;
  int length_ = 0;
  int matchEnd_ = 0;
  int depth_ = 0;
  long steps_ = 0;
  bool overrun_ = false;
};

}  // namespace sqstd
