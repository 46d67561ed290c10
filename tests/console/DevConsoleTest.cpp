// The console's lines: what typed lines and output lines leave in the
// buffer and the history (exact texts), the characters it refuses, the
// history walk, the cursor moves, scrolling, the focus requests and what it
// ignores while closed.
#include "console/ConsoleFixture.h"
#include "core/Exception.h"
#include "core/Random.h"

using namespace consoletest;

namespace {

// Answers the focus requests the input system answers, and records them.
class FocusProbe : public IListener {
 public:
  // Every message is refused, so the probe never takes the console's own traffic; it is only there
  // to answer requests.
  bool handleMessage(const std::string&, const RawStore&, uint8_t, float) override { return false; }
  // Only the two focus requests are taken; returning false leaves any other request for other
  // listeners. The name and the "subscriber" handle are both recorded, so the test can check that
  // the console names itself in each request.
  bool handleRequest(const std::string& name, const RawStore& args) override {
    if (name != "input_claim_focus" && name != "input_release_focus") return false;
    requests.push_back(name);
    subscribers.push_back(args.getU32("subscriber"));
    return true;
  }
  std::vector<std::string> requests;
  std::vector<uint32_t> subscribers;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(ConsoleTest, WhileClosedItTakesOnlyTheToggleAndRecordsNothing) {
  EXPECT_FALSE(console->visible);
  EXPECT_FALSE(print("lost"));
  EXPECT_FALSE(key('a'));
  EXPECT_FALSE(key('\r'));
  for (const char* name : {"con_left", "con_right", "con_prevcmd", "con_nextcmd"}) EXPECT_FALSE(message(name)) << name;
  EXPECT_FALSE(wheel(120));
  EXPECT_TRUE(console->buffer.empty());
  EXPECT_TRUE(console->inputLine.empty());
  EXPECT_EQ(console->lineCounter, 0u);
  console->draw(0.1f);
  EXPECT_TRUE(overlay->screenQuads.empty());
  EXPECT_TRUE(overlay->textQueues[0].empty());
  EXPECT_EQ(caretBlinkTimer, 0.0f);
  EXPECT_FALSE(message("something_else"));
}

// The probe is subscribed only to a name nobody sends, yet it is asked both requests, so requests
// reach a registered listener without a subscription to their names.
TEST_F(ConsoleTest, OpeningClaimsTheFocusAndClosingReleasesIt) {
  FocusProbe input;
  router().registerListener(input);
  router().subscribe(input.handle, "focus_probe");
  EXPECT_TRUE(message("con_toggle"));
  EXPECT_TRUE(console->visible);
  EXPECT_TRUE(message("con_toggle"));
  EXPECT_FALSE(console->visible);
  EXPECT_EQ(input.requests, (Lines{"input_claim_focus", "input_release_focus"}));
  EXPECT_EQ(input.subscribers, (std::vector<uint32_t>{console->handle, console->handle}));
  // The handle must not be 0, because the input system reports 0 as its focus holder when nobody
  // holds the focus.
  EXPECT_NE(console->handle, 0u);
}

// send and sendWith only queue; nothing reaches the console until update. The toggle is queued
// first and so is delivered first, which is why the print finds the console open and is kept.
TEST_F(ConsoleTest, ItIsSubscribedToItsMessagesThroughTheRouter) {
  router().send("con_toggle", 9);
  RawStore line;
  line.setT("message", "routed");
  router().sendWith("con_print", 4, line);
  router().update();
  EXPECT_TRUE(console->visible);
  EXPECT_EQ(console->buffer, (Lines{"00000000 routed\n"}));
}

// The cases show that an empty text is accepted but adds no line and leaves the counter alone, one
// trailing line feed is not doubled, a second one is kept, and a leading space stays after the
// number's own separating space.
TEST_F(ConsoleTest, OutputLinesAreNumberedAndEndInOneLineFeed) {
  open();
  struct Case {
    std::string text;
    bool adds;
    std::string stored;
  } cases[] = {
      {"abc", true, "00000000 abc\n"},
      {"", false, ""},
      {"def\n", true, "00000001 def\n"},
      {"two\n\n", true, "00000002 two\n\n"},
      {" x", true, "00000003  x\n"},
  };
  // Counts only the cases that add a line, because the buffer size and lineCounter both advance
  // only then.
  size_t lines = 0;
  for (const Case& c : cases) {
    EXPECT_TRUE(print(c.text)) << c.text;
    if (c.adds) {
      ++lines;
      ASSERT_EQ(console->buffer.size(), lines) << c.text;
      EXPECT_EQ(console->buffer.back(), c.stored);
    }
    EXPECT_EQ(console->lineCounter, lines) << c.text;
  }
}

// The prefix is the counter padded with zeros to at least eight digits, so 99999999 fills it
// exactly and 100000000 takes nine digits instead of being cut.
TEST_F(ConsoleTest, ANumberPastEightDigitsWidensThePrefix) {
  open();
  console->lineCounter = 99999999;
  print("a");
  print("b");
  EXPECT_EQ(console->buffer, (Lines{"99999999 a\n", "100000000 b\n"}));
}

// Each case starts from "ab". The backquote and 0xFF are refused and leave the line as it was,
// backspace drops the last character, and tab, escape, space and 0xE9 are stored as typed.
TEST_F(ConsoleTest, CharactersAreTypedRefusedOrErased) {
  open();
  struct Case {
    char key;
    bool consumed;
    std::string after;  // the input line, starting from "ab"
  } cases[] = {
      {'c', true, "abc"},   {'`', false, "ab"},       {(char)0xFF, false, "ab"}, {'\b', true, "a"},
      {'\t', true, "ab\t"}, {'\x1b', true, "ab\x1b"}, {' ', true, "ab "},        {(char)0xE9, true, "ab\xE9"},
  };
  for (const Case& c : cases) {
    console->inputLine = "ab";
    EXPECT_EQ(key(c.key), c.consumed) << (int)(unsigned char)c.key;
    EXPECT_EQ(console->inputLine, c.after) << (int)(unsigned char)c.key;
  }
  // Backspace on an empty line is still consumed and changes nothing, neither the history nor the
  // buffer.
  console->inputLine.clear();
  EXPECT_TRUE(key('\b'));
  EXPECT_EQ(console->inputLine, "");
  EXPECT_TRUE(console->history.empty());
  EXPECT_TRUE(console->buffer.empty());
}

// Each entered line is echoed as a numbered output line, added to the history and queued to the
// router exactly as typed.
TEST_F(ConsoleTest, AnEnteredLineIsEchoedRememberedAndQueuedAsAConsoleLine) {
  open();
  enter("fov 1");
  enter("Help");  // case matters: not the console's own command
  enter("help ");  // nor is it trimmed
  EXPECT_EQ(console->history, (Lines{"fov 1", "Help", "help "}));
  EXPECT_EQ(console->buffer, (Lines{"00000000 fov 1\n", "00000001 Help\n", "00000002 help \n"}));
  EXPECT_EQ(router().pendingCommands, (Lines{"fov 1", "Help", "help "}));
  EXPECT_EQ(console->inputLine, "");
  EXPECT_EQ(console->lineCounter, 3u);
}

// The answer takes the next number, 00000001, after the echo of the typed line.
TEST_F(ConsoleTest, ALineNobodyTakesIsAnsweredInTheNextFrames) {
  open();
  enter("frobnicate now");
  router().update();  // runs the line; nobody takes it, so the router queues its answer
  router().update();  // delivers the answer
  EXPECT_EQ(console->buffer, (Lines{"00000000 frobnicate now\n", "00000001 ERROR: Unknown command 'frobnicate now'\n"}));
}

// The router's answer to the unknown command arrives while the console is closed, so it is refused
// and dropped, and opening later shows an empty buffer with the counter still at 0.
TEST_F(ConsoleTest, AReplyWhileClosedIsLost) {
  router().queueCommand("frobnicate");
  router().update();
  router().update();
  open();
  EXPECT_TRUE(console->buffer.empty());
  EXPECT_EQ(console->lineCounter, 0u);
}

// Enter on an empty line sets shift, scroll and historyIndex back to 0 but adds nothing to the
// history, the buffer or the router's pending commands.
TEST_F(ConsoleTest, EnterOnAnEmptyLineOnlyResetsTheOffsets) {
  open();
  enter("one");
  console->shift = 7;
  console->scroll = 3;
  console->historyIndex = 1;
  const Lines before = console->buffer;
  EXPECT_TRUE(key('\r'));
  EXPECT_EQ(console->shift, 0u);
  EXPECT_EQ(console->scroll, 0u);
  EXPECT_EQ(console->historyIndex, 0u);
  EXPECT_EQ(console->history, (Lines{"one"}));
  EXPECT_EQ(console->buffer, before);
  EXPECT_EQ(router().pendingCommands, (Lines{"one"}));
}

// help and /? are answered by the console itself: each adds the same six unnumbered lines and
// advances the counter by six, so after two of them the next output line is numbered 12 (2 x 6).
// Both go into the history and neither is queued to the router.
TEST_F(ConsoleTest, HelpAddsSixUnnumberedLinesAndAdvancesTheNumberBySix) {
  open();
  const Lines help = {
      "Ostrel Engine Development Console\n",
      "  help             - Displays this message\n",
      "  clear            - Clears the console buffer\n",
      "  con_savefile     - Dumps the console and command buffer to a file\n",
      "  up/down arrow    - Cycles through previously entered commands\n",
      "  left/right arrow - Shifts the text left/right\n",
  };
  enter("help");
  EXPECT_EQ(console->buffer, help);
  EXPECT_EQ(console->lineCounter, 6u);
  enter("/?");
  print("after");
  Lines both = help;
  both.insert(both.end(), help.begin(), help.end());
  both.push_back("00000012 after\n");
  EXPECT_EQ(console->buffer, both);
  EXPECT_EQ(console->history, (Lines{"help", "/?"}));
  EXPECT_TRUE(router().pendingCommands.empty());
}

// clear empties the buffer and starts the numbers again from 0, but it keeps the history, which
// includes "clear" itself; only "a" and "b" are queued to the router.
TEST_F(ConsoleTest, ClearEmptiesTheBufferAndRestartsTheNumbersButKeepsTheHistory) {
  open();
  enter("a");
  enter("b");
  enter("clear");
  EXPECT_TRUE(console->buffer.empty());
  EXPECT_EQ(console->lineCounter, 0u);
  EXPECT_EQ(console->history, (Lines{"a", "b", "clear"}));
  print("fresh");
  EXPECT_EQ(console->buffer, (Lines{"00000000 fresh\n"}));
  EXPECT_EQ(router().pendingCommands, (Lines{"a", "b"}));
}

// Each tollo takes one number from the engine's generator and picks kTolloLines[number % 12], for
// example 41 % 12 = 5. The loop at the end requires every line to end in exactly one line feed,
// because the console stores it after the number without adding another.
TEST_F(ConsoleTest, TolloPrintsOneOfTwelveLinesChosenByTheEnginesGenerator) {
  open();
  seedRandom(1);  // the sequence starts 41, 18467, 6334
  enter("tollo");
  enter("tollo");
  enter("tollo");
  EXPECT_EQ(console->buffer, (Lines{std::string("00000000 ") + DevConsole::kTolloLines[41 % 12],
                                     std::string("00000001 ") + DevConsole::kTolloLines[18467 % 12],
                                     std::string("00000002 ") + DevConsole::kTolloLines[6334 % 12]}));
  EXPECT_EQ(console->buffer[0], "00000000 Dust settles. Eventually.\n");
  EXPECT_EQ(console->lineCounter, 3u);
  EXPECT_EQ(console->history, (Lines{"tollo", "tollo", "tollo"}));
  EXPECT_TRUE(router().pendingCommands.empty());
  for (const char* line : DevConsole::kTolloLines) {
    std::string text(line);
    EXPECT_TRUE(!text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1) << text;
  }
}

// historyIndex counts back from the newest command: 1 recalls the newest and 3 the oldest of
// three, and stepping back past the oldest stays at 3. Stepping forward past 1 returns to 0 with
// an empty line, and with an empty history both actions return false.
TEST_F(ConsoleTest, TheHistoryWalksBackToTheOldestAndForwardToAnEmptyLine) {
  open();
  EXPECT_FALSE(message("con_prevcmd"));  // nothing to recall yet
  EXPECT_FALSE(message("con_nextcmd"));
  enter("first");
  enter("second");
  enter("third");
  struct Step {
    const char* action;
    const char* line;
    uint32_t index;
  } steps[] = {
      {"con_prevcmd", "third", 1},  {"con_prevcmd", "second", 2}, {"con_prevcmd", "first", 3},
      {"con_prevcmd", "first", 3},  {"con_nextcmd", "second", 2}, {"con_nextcmd", "third", 1},
      {"con_nextcmd", "", 0},       {"con_nextcmd", "", 0},       {"con_prevcmd", "third", 1},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(message(s.action));
    EXPECT_EQ(console->inputLine, s.line) << s.action;
    EXPECT_EQ(console->historyIndex, s.index) << s.action;
  }
  // At index 0 con_nextcmd empties the line, even when it holds text that was typed rather than
  // recalled.
  console->historyIndex = 0;
  console->inputLine = "typed";
  EXPECT_TRUE(message("con_nextcmd"));  // not browsing: the line is emptied
  EXPECT_EQ(console->inputLine, "");
}

// con_left stops at 0, while con_right counts up to 1024 inclusive, and one more step wraps to 0.
TEST_F(ConsoleTest, ShiftMovesBetweenZeroAndTheLimitAndWrapsPastIt) {
  open();
  EXPECT_TRUE(message("con_left"));
  EXPECT_EQ(console->shift, 0u);
  EXPECT_TRUE(message("con_right"));
  EXPECT_TRUE(message("con_right"));
  EXPECT_EQ(console->shift, 2u);
  EXPECT_TRUE(message("con_left"));
  EXPECT_EQ(console->shift, 1u);
  console->shift = 1023;
  message("con_right");
  EXPECT_EQ(console->shift, 1024u);
  message("con_right");
  EXPECT_EQ(console->shift, 0u);
}

// Ten lines under the default 24 shown leave 24 - 10 = 14 lines of padding. With nothing hidden
// the wheel is refused (returns false) and scroll stays 0.
TEST_F(ConsoleTest, AShortBufferDoesNotScroll) {
  open();
  for (int i = 0; i < 10; ++i) print("line");
  console->draw(0.0f);
  EXPECT_EQ(console->emptyLines, 14u);
  EXPECT_FALSE(wheel(120));
  EXPECT_EQ(console->scroll, 0u);
}

// Thirty lines under 24 shown put the first line at 30 - 24 = 6, so scroll ranges from 0 to 6.
// Upward, amount / 120 whole lines are added only if the total stays within 6. Downward, any full
// notch moves exactly one line, however large the amount, and stops at 0.
TEST_F(ConsoleTest, ScrollingUpStopsAtTheOldestLineAndDownGoesOneLineAtATime) {
  open();
  for (int i = 0; i < 30; ++i) print("line");
  console->draw(0.0f);
  ASSERT_EQ(console->firstLine, 6u);
  struct Step {
    int32_t wheel;
    uint32_t scroll;
  } steps[] = {
      {240, 2}, {240, 4}, {360, 4},   // to 7 would pass the oldest line: refused whole
      {119, 4}, {-119, 4},            // less than a notch is no step
      {240, 6}, {120, 6},             // at the oldest line
      {-480, 5}, {-120, 4}, {-120, 3}, {-120, 2}, {-120, 1}, {-120, 0}, {-120, 0},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(wheel(s.wheel)) << s.wheel;
    EXPECT_EQ(console->scroll, s.scroll) << s.wheel;
  }
}

// con_scroll is sent only after 30 lines and a draw, the state in which the wheel is accepted, so
// that the missing wheel_d argument is what the call meets.
TEST_F(ConsoleTest, MessagesWithoutTheirArgumentThrow) {
  open();
  EXPECT_THROW(message("con_print"), Exception);
  EXPECT_THROW(message("typewriter"), Exception);
  for (int i = 0; i < 30; ++i) print("line");
  console->draw(0.0f);
  EXPECT_THROW(message("con_scroll"), Exception);
}
