// The key-name table and the virtual-key table that feeds it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "input/KeyMapping.h"
#include "input/KeyNames.h"

namespace Thornwick {
namespace {

// Each of the 122 names falls into exactly one prefix group or fails the test, and 91 + 9 + 18 + 4
// = 122. So with 122 distinct entries the table has no duplicate and no name outside the four
// groups.
TEST(KeyNames, TheTableHoldsTheGamesNamesInOrder) {
  const auto& names = keys::allKeyNames;
  // A set collapses repeated spellings, so its size counts distinct names only, whatever the
  // table's length.
  std::set<std::string_view> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), 122u);

  int keyboard = 0, mouse = 0, pad = 0, stick = 0;
  // The prefixes do not overlap, so the order of the checks decides nothing. A name such as
  // INPUT_CTRL_STICK_RIGHT counts as a pad name; only names beginning INPUT_STICK_LEFT_ count as
  // stick names.
  for (std::string_view n : names) {
    if (n.starts_with("INPUT_KB_")) ++keyboard;
    else if (n.starts_with("INPUT_MS_")) ++mouse;
    else if (n.starts_with("INPUT_CTRL_")) ++pad;
    else if (n.starts_with("INPUT_STICK_LEFT_")) ++stick;
    else ADD_FAILURE() << n;
  }
  // Together with the fixed points below, these counts place keyboard names at indices 0 to 90,
  // mouse names at 91 to 99, pad names at 100 to 117 and stick names at 118 to 121.
  EXPECT_EQ(keyboard, 91);
  EXPECT_EQ(mouse, 9);
  EXPECT_EQ(pad, 18);
  EXPECT_EQ(stick, 4);

  // A few fixed points of the order, and the spellings scripts depend on.
  struct Fixed { std::size_t index; std::string_view name; };
  // The indices pin each group's first and last entry (0 and 90, 91 and 99, 100 and 117, then
  // 121), so shifting a group or inserting a name fails here. Spellings such as ASTERIX are
  // compared exactly as scripts use them.
  for (Fixed f : {Fixed{0, "INPUT_KB_ESC"}, Fixed{16, "INPUT_KB_BACKSPACE"},
                  Fixed{17, "INPUT_KB_Q"}, Fixed{55, "INPUT_KB_1"},
                  Fixed{67, "INPUT_KB_NUMBLOCK_ASTERIX"}, Fixed{90, "INPUT_KB_PAGE_DOWN"},
                  Fixed{91, "INPUT_MS_LBUTTON"}, Fixed{99, "INPUT_MS_WHEEL"},
                  Fixed{100, "INPUT_CTRL_DPAD_UP"}, Fixed{117, "INPUT_CTRL_STICK_RIGHT"},
                  Fixed{121, "INPUT_STICK_LEFT_RIGHT"}})
    EXPECT_EQ(names[f.index], f.name) << f.index;
}

// keyNameForVirtualKey returns an empty name for a code that sets nothing. Several codes may share
// a name: 16 and 160 both give INPUT_KB_SHIFT, and 42 and 44 both give INPUT_KB_PRINT_SCREEN.
TEST(KeyMapping, VirtualKeysSetTheirNames) {
  struct Row { std::uintptr_t vk; std::string_view name; };
  const Row rows[] = {
      {8, "INPUT_KB_BACKSPACE"},   {9, "INPUT_KB_TAB"},          {13, "INPUT_KB_ENTER"},
      {16, "INPUT_KB_SHIFT"},      {160, "INPUT_KB_SHIFT"},      {161, "INPUT_KB_SHIFT_R"},
      {17, "INPUT_KB_CONTROL"},    {18, "INPUT_KB_ALT"},         {19, "INPUT_KB_PAUSE"},
      {20, "INPUT_KB_CAPS"},       {27, "INPUT_KB_ESC"},         {32, "INPUT_KB_SPACE"},
      {33, "INPUT_KB_PAGE_UP"},    {34, "INPUT_KB_PAGE_DOWN"},   {35, "INPUT_KB_END"},
      {36, "INPUT_KB_HOME"},       {37, "INPUT_KB_LEFT"},        {38, "INPUT_KB_UP"},
      {39, "INPUT_KB_RIGHT"},      {40, "INPUT_KB_DOWN"},        {42, "INPUT_KB_PRINT_SCREEN"},
      {44, "INPUT_KB_PRINT_SCREEN"}, {45, "INPUT_KB_INSERT"},    {46, "INPUT_KB_DELETE"},
      {'A', "INPUT_KB_A"},         {'M', "INPUT_KB_M"},          {'Z', "INPUT_KB_Z"},
      {96, "INPUT_KB_NUMBLOCK_0"}, {97, "INPUT_KB_NUMBLOCK_1"},  {105, "INPUT_KB_NUMBLOCK_9"},
      {106, "INPUT_KB_NUMBLOCK_ASTERIX"}, {107, "INPUT_KB_NUMBLOCK_PLUS"},
      {109, "INPUT_KB_NUMBLOCK_MINUS"}, {110, "INPUT_KB_NUMBLOCK_DOT"},
      {111, "INPUT_KB_NUMBLOCK_DIV"}, {112, "INPUT_KB_F1"},      {121, "INPUT_KB_F10"},
      {123, "INPUT_KB_F12"},       {144, "INPUT_KB_NUMBLOCK_LOCK"}, {145, "INPUT_KB_SCROLL_LOCK"},
      {192, "INPUT_KB_TILDE"},
      // Codes that set nothing: the digit row, Windows keys, the separator,
      // F13 and up, left and right Control and Alt, the backslash (past 192),
      // and a code whose low bits alone would read as 'A'.
      {'1', ""}, {'0', ""}, {91, ""}, {93, ""}, {108, ""}, {124, ""}, {146, ""}, {162, ""},
      {165, ""}, {191, ""}, {220, ""}, {7, ""}, {0, ""}, {0x100 + 'A', ""},
  };
  // The code is streamed with each failure so the failing row can be identified.
  for (const Row& r : rows) EXPECT_EQ(keyNameForVirtualKey(r.vk), r.name) << r.vk;
}

// Every code from 0 to 255 is tried, and the keyboard names that no code returns must be exactly
// these thirteen: the ten digits, the backslash, right Alt and keypad Enter.
TEST(KeyMapping, ThirteenNamesAreNeverSetByAnyCode) {
  std::set<std::string_view> reached;
  for (std::uintptr_t vk = 0; vk < 256; ++vk)
    if (std::string_view n = keyNameForVirtualKey(vk); !n.empty()) reached.insert(n);
  std::set<std::string_view> never;
  for (std::string_view n : keys::allKeyNames)
    if (n.starts_with("INPUT_KB_") && !reached.count(n)) never.insert(n);
  // Set equality fails both when one of these becomes reachable and when another keyboard name
  // stops being reachable.
  EXPECT_EQ(never, (std::set<std::string_view>{
                       "INPUT_KB_1", "INPUT_KB_2", "INPUT_KB_3", "INPUT_KB_4", "INPUT_KB_5",
                       "INPUT_KB_6", "INPUT_KB_7", "INPUT_KB_8", "INPUT_KB_9", "INPUT_KB_0",
                       "INPUT_KB_BACKSLASH", "INPUT_KB_ALT_R", "INPUT_KB_NUMBLOCK_ENTER"}));
  // Every name the table gives is one of the 122.
  for (std::string_view n : reached)
    EXPECT_NE(std::find(keys::allKeyNames.begin(), keys::allKeyNames.end(), n),
              keys::allKeyNames.end())
        << n;
}

}  // namespace
}  // namespace Thornwick
