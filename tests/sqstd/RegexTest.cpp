/*
 * Exercises sqstd::Regex through small helpers that compile a pattern, then either require the
 * pattern to cover the whole subject or search for its first occurrence. Subjects are passed as
 * begin/end pointers and results come back as byte offsets from the start of the subject. The
 * cases are table-driven, so each row names its own pattern when it fails. The later tests check
 * capture groups, the exact text of each compile error, and patterns the compiler accepts
 * leniently. They also check that the overrun flag marks an attempt stopped by a limit and is
 * cleared by the next attempt.
 */
#include <gtest/gtest.h>

#include <string>

#include "squirrel/stdlib/Regex.h"

using sqstd::Regex;

namespace {

// A failed compile is recorded as a test failure together with the compiler's reason, but the null
// pointer is still returned, so every caller checks it before use.
std::unique_ptr<Regex> compile(const std::string& pattern) {
  const char* error = "";
  auto rex = Regex::compile(pattern, error);
  EXPECT_TRUE(rex) << pattern << ": " << error;
  return rex;
}

// match must consume the whole range: "abc" on "abcd" is false. A pattern that failed to compile
// also yields false, and compile has already flagged it.
bool wholeMatch(const std::string& pattern, const std::string& s) {
  auto rex = compile(pattern);
  return rex && rex->match(s.data(), s.data() + s.size());
}

// "begin,end" of the first match, or "none".
std::string find(const std::string& pattern, const std::string& s) {
  auto rex = compile(pattern);
  // e is exclusive: "b+" in "abbbc" gives b=1, e=4, printed as "1,4".
  int b, e;
  if (!rex || !rex->search(s.data(), s.data() + s.size(), b, e)) return "none";
  return std::to_string(b) + "," + std::to_string(e);
}

}  // namespace

TEST(Regex, WholeStringMatch) {
  struct Case { const char* pattern; const char* subject; bool matches; };
  // Patterns are C++ literals, so "\\d" reaches the compiler as \d. "(a|ab)c" on "abc" needs a
  // retry of the second alternative, and "a\\bb" fails because there is no word boundary between
  // two word characters.
  const Case cases[] = {
      {"abc", "abc", true},          {"abc", "abcd", false},       {"abc", "xabc", false},
      {"a.c", "a\nc", true},         {"a|b", "b", true},           {"ab|cd", "cd", true},
      {"a*", "", true},              {"a+", "", false},            {"a+", "aaa", true},
      {"colou?r", "color", true},    {"colou?r", "colour", true},  {"a{2}", "aa", true},
      {"a{2}", "aaa", false},        {"a{2,}", "aaaaa", true},     {"a{2,3}", "aaaa", false},
      {"a{0,1}b", "b", true},        {"[a-c]+", "abcab", true},    {"[a-c]+", "abd", false},
      {"[^a-c]+", "xyz", true},      {"[^a-c]", "b", false},       {"[-a]+", "-a-", true},
      {"[a\\-]+", "a-", true},         {"[\\d_]+", "1_2", true},     {"[\\]]", "]", true},
      {"\\d+", "0123", true},        {"\\D", "5", false},          {"\\w+", "_aZ9", true},
      {"\\W", "-", true},            {"\\s\\S", " x", true},       {"\\x+", "09afAF", true},
      {"\\X", "g", true},            {"\\a+", "abZ", true},        {"\\A", "1", true},
      {"\\l+", "abc", true},         {"\\l", "A", false},          {"\\u+", "ABC", true},
      {"\\u", "a", false},           {"\\p+", ".,;!", true},       {"\\P", ".", false},
      {"\\c", "\x01", true},         {"\\C", "a", true},           {"\\t\\n\\r\\f", "\t\n\r\f", true},
      {"\\.\\*\\\\", ".*\\", true},  {"(?:ab)+", "ababab", true},  {"(a|ab)c", "abc", true},
      {"(a*)*b", "aaab", true},      {"(a|b)*abb", "babaabb", true},
      {"^abc$", "abc", true},        {"a\\bb", "ab", false},       {"a\\Bb", "ab", true},
      {"\\bfoo\\b", "foo", true},    {"(x?)*y", "y", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wholeMatch(c.pattern, c.subject), c.matches) << c.pattern << " on \"" << c.subject << "\"";
}

TEST(Regex, SearchFindsTheLeftmostGreedyMatch) {
  struct Case { const char* pattern; const char* subject; const char* found; };
  // Leftmost beats longest: "a*" in "baa" reports the empty match at 0,0 rather than "aa" at 1.
  // Likewise "c|bc" in "abc" reports 1,3, because a match starting at 1 comes before one at 2,
  // whatever order the alternatives are written in.
  const Case cases[] = {
      {"b+", "abbbc", "1,4"},        {"x", "abc", "none"},         {"", "abc", "0,0"},
      {"a*", "baa", "0,0"},          {"^a", "ba", "none"},         {"a$", "aba", "2,3"},
      {"\\bis\\b", "this is", "5,7"}, {"[0-9]+\\.[0-9]+", "v 12.50 x", "2,7"},
      {"c|bc", "abc", "1,3"},        {"o{2,}", "foooo", "1,5"},     {"$", "ab", "2,2"},
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.pattern, c.subject), c.found) << c.pattern << " in " << c.subject;
}

TEST(Regex, CapturesGroupsInOrderOfTheirParentheses) {
  // Group 0 is the whole match and the rest are numbered by their opening parenthesis, while
  // (?:...) takes no number. That gives five groups: bob is 5..8, site.org is 9..17, site is
  // 9..13, and the unmatched (x)? is -1,-1.
  auto rex = compile("(\\w+)@((\\w+)\\.(?:com|org))(x)?");
  std::string s = "mail bob@site.org now";
  int b, e;
  ASSERT_TRUE(rex->search(s.data(), s.data() + s.size(), b, e));
  ASSERT_EQ(rex->groupCount(), 5);
  const int expected[5][2] = {{5, 17}, {5, 8}, {9, 17}, {9, 13}, {-1, -1}};
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(rex->group(g).begin, expected[g][0]) << g;
    EXPECT_EQ(rex->group(g).end, expected[g][1]) << g;
  }
  // A repeated group keeps its last round.
  auto rep = compile("(a|b)+");
  std::string t = "abba";
  ASSERT_TRUE(rep->match(t.data(), t.data() + t.size()));
  // The last round of (a|b)+ on "abba" is the final 'a', at offsets 3..4.
  EXPECT_EQ(rep->group(1).begin, 3);
  EXPECT_EQ(rep->group(1).end, 4);
}

TEST(Regex, MalformedPatternsAreRefusedWithAReason) {
  struct Case { const char* pattern; const char* error; };
  // Messages are compared character for character, so rewording one in the compiler changes these
  // rows.
  const Case cases[] = {
      {"(ab", "expected paren"},
      {"(?:a", "expected paren"},
      {"(?x)", "expected paren"},
      {"(", "letter expected"},
      {"a|", "letter expected"},
      {"()", "expected paren"},
      {"ab)", "unexpected character"},
      {"[ab", "letter expected"},
      {"[\\", "letter expected"},
      {"[a-]", "letter expected"},
      {"[a-", "invalid range"},
      {"[\\d-z]", "cannot use character classes in ranges"},
      {"[a-\\d]", "cannot use character classes in ranges"},
      {"[]", "empty class"},
      {"\x01", "letter expected"},
      {"a**", "nothing to repeat"},
      {"^*", "nothing to repeat"},
      {"a{", "number expected"},
      {"a{x}", "number expected"},
      {"a{2", ", or } expected"},
      {"a{2,3", "expected paren"},
      {"a{2,x}", "expected paren"},
      {"a{99999}", "overflow in numeric constant"},
      {"a{99999999999}", "overflow in numeric constant"},
  };
  for (const Case& c : cases) {
    const char* error = "";
    EXPECT_EQ(Regex::compile(c.pattern, error), nullptr) << c.pattern;
    EXPECT_STREQ(error, c.error) << c.pattern;
  }
  // 200 nested groups are past the compiler's nesting limit, so the pattern is refused rather than
  // recursed into.
  std::string deep(200, '(');
  deep += std::string(200, ')');
  const char* error = "";
  EXPECT_EQ(Regex::compile(deep, error), nullptr);
  EXPECT_STREQ(error, "the pattern is nested too deeply");
}

TEST(Regex, LenientPatternsReadAsTheLanguageAlwaysReadThem) {
  struct Case { const char* pattern; const char* subject; bool matches; };
  const Case cases[] = {
      {"*a", "*a", true},      {"*a", "a", false},         // a quantifier with nothing before it is itself
      {"a\\", "a\\", true},                              // a trailing backslash is a backslash
      {"[z-a]", "z", false},   {"[z-ab]", "b", true},      // a backwards range adds nothing
      {"a{3,1}", "aaa", false}, {"a{3,1}", "", false},     // a count whose maximum is below its minimum
      {"(a|b)*", "abba", true}, {"(a)(b)?", "a", true},
      {")", ")", true},        {"a|)", ")", true},         // a ')' that begins an alternative is itself
      {"(a|))", "a", true},    {"(a|))", ")", true},
      {"", "", true},          {"[-a]", "-", true},        // a '-' first in a class is itself
      {"\t", "\t", true},
  };
  for (const Case& c : cases) EXPECT_EQ(wholeMatch(c.pattern, c.subject), c.matches) << c.pattern << " " << c.subject;
}

TEST(Regex, RunawayMatchingStopsInsteadOfCrashing) {
  // One byte per round is matched without recursion, however long the subject.
  std::string longText(1 << 20, 'a');
  auto dot = compile(".*a");
  EXPECT_TRUE(dot->match(longText.data(), longText.data() + longText.size()));
  // A group repeated many times keeps its open choices on the heap, not the
  // native stack; past the choice limit the attempt stops.
  auto group = compile("(ab)*");
  std::string pairs;
  // 200000 pairs is 400000 bytes, which stays under the choice limit.
  for (int i = 0; i < 200000; ++i) pairs += "ab";
  EXPECT_TRUE(group->match(pairs.data(), pairs.data() + pairs.size()));
  EXPECT_FALSE(group->overrun());
  while (pairs.size() < 4 * Regex::kMaxChoices) pairs += pairs;
  EXPECT_FALSE(group->match(pairs.data(), pairs.data() + pairs.size()));
  // overrun tells a stop at a limit apart from a subject that does not match.
  EXPECT_TRUE(group->overrun());
  // Exponential backtracking runs into the step budget.
  auto nested = compile("(a*)*b");
  // With no 'b' to end on, (a*)* has to try every way of splitting the 40 a's among its rounds.
  std::string as(40, 'a');
  EXPECT_FALSE(nested->match(as.data(), as.data() + as.size()));
  EXPECT_TRUE(nested->overrun());
  // The next attempt starts afresh.
  std::string ok = "aab";
  EXPECT_TRUE(nested->match(ok.data(), ok.data() + ok.size()));
  EXPECT_FALSE(nested->overrun());
}
