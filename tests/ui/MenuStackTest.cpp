// The menu list, the stack of open menus, pausing, the messages the system
// answers, and menus or names that are broken.
#include "MenuFixture.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

// Adds two helpers to the fixture: one writes the menus that the game's messages open, and one
// looks a menu up and names it in any failure.
class MenuStackTest : public MenuFixture {
 protected:
  // The five menus the game names, each noting its calls, and "menu_other".
  void writeGameMenus() {
    // All five menus answer priority 1, so they share one bucket in list order. That order fixes
    // `currentIndex`: "menu_main" is 0 and "menu_other" is 4.
    const std::vector<std::string> names = {"menu_main", "menu_pause", "menu_win", "menu_lose", "menu_other"};
    for (const std::string& name : names) writeMenu(name, menuScript(name, "1"));
    writeMenuList(names);
  }
  UIGroup& menu(const std::string& name) {
    UIGroup* m = ui->getMenu(name);
    EXPECT_NE(m, nullptr) << name;
    return *m;
  }
};

// Checks how the list file is read and how each script's "priority" answer is turned into a
// bucket.
TEST_F(MenuStackTest, TheListNamesTheMenusAndEachScriptFilesItsMenuByItsPriority) {
  // Blanks before a name are skipped and after it trimmed, empty lines pass,
  // and a line starting with "}" ends the list.
  write("assets/script/_menus",
        "\t  whole  \r\n\r\n truncated\r\nwordy\r\nnegative\r\nfloaty\r\nmissing\r\n  }\r\nafter\r\n");
  // Each answer differs in kind: 3 is kept, 2.9 becomes 2, a string becomes 0, -3 is filed under 0
  // with a warning, 0.5 becomes 0, and a table without "priority" gets 0 with a warning.
  writeMenu("whole", menuScript("whole", "3"));
  writeMenu("truncated", menuScript("truncated", "2.9"));
  writeMenu("wordy", menuScript("wordy", "\"high\""));
  writeMenu("negative", menuScript("negative", "-3"));
  writeMenu("floaty", menuScript("floaty", "0.5"));
  writeMenu("missing", "ran(\"missing\");\nmenu <- { setup = function(ui) {} };\n");
  writeMenu("after", menuScript("after", "1"));
  // `start` prints its warnings to stderr, so capture must begin before it.
  capture();
  start();
  const std::string said = captured();

  // "after" is absent because the "}" line ended the list before it, so its script is never read.
  EXPECT_EQ(ui->priorities, (std::map<std::string, int>{
                                {"whole", 3}, {"truncated", 2}, {"wordy", 0}, {"negative", 0}, {"floaty", 0},
                                {"missing", 0}}));
  // Names are regrouped by bucket, so the check covers both the key of each bucket and the list
  // order within it.
  std::map<int, std::vector<std::string>> filed;
  for (const auto& [priority, bucket] : ui->buckets)
    for (const auto& m : bucket) filed[priority].push_back(m->name);
  EXPECT_EQ(filed, (std::map<int, std::vector<std::string>>{
                       {0, {"wordy", "negative", "floaty", "missing"}}, {2, {"truncated"}}, {3, {"whole"}}}));
  // Every one of the six functions fetched runs the whole script once.
  EXPECT_EQ(scriptRuns, (std::map<std::string, int>{{"whole", 6},
                                                    {"truncated", 6},
                                                    {"wordy", 6},
                                                    {"negative", 6},
                                                    {"floaty", 6},
                                                    {"missing", 6}}));
  EXPECT_NE(said.find("UserInterface: menu \"negative\" answered priority -3; it is filed under 0\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("UserInterface: menu \"missing\" has no \"priority\" function; its priority is 0\n"),
            std::string::npos)
      << said;
  // With nothing open, name, priority and index rest at "" and -1.
  EXPECT_EQ(ui->currentName, "");
  EXPECT_EQ(ui->currentPriority, -1);
  EXPECT_EQ(ui->currentIndex, -1);
  // The global instance is the started copy, not the prototype `start` built it from.
  EXPECT_EQ(UserInterface::instance, ui.get());
}

TEST_F(MenuStackTest, OpeningPushesAndClosingPopsInTheirOrder) {
  writeGameMenus();
  start();
  ui->open("menu_main");
  ui->open("menu_other");
  // The old top loses focus before the new menu's setup runs, and setup comes before open on a
  // first opening.
  EXPECT_EQ(notes, (Notes{"menu_main setup", "menu_main open", "menu_main gainFocus", "menu_main loseFocus",
                          "menu_other setup", "menu_other open", "menu_other gainFocus"}));
  EXPECT_EQ(ui->currentName, "menu_other");
  EXPECT_EQ(menu("menu_other").previousMenu, "menu_main");
  // Losing focus does not hide: the menu below stays drawn.
  EXPECT_TRUE(menu("menu_main").visible);
  EXPECT_TRUE(menu("menu_other").visible);
  EXPECT_EQ(ui->currentPriority, 1);
  // The index is the position within the bucket: "menu_other" is fifth of the five priority-1
  // menus, so 4.
  EXPECT_EQ(ui->currentIndex, 4);

  notes.clear();
  ui->close("menu_other");
  EXPECT_EQ(notes, (Notes{"menu_other loseFocus", "menu_other close", "menu_main gainFocus"}));
  EXPECT_EQ(ui->currentName, "menu_main");
  EXPECT_EQ(ui->currentIndex, 0);
  EXPECT_FALSE(menu("menu_other").visible);
  // Closing clears the link to the menu below, so a later open records it afresh.
  EXPECT_EQ(menu("menu_other").previousMenu, "");

  // A second opening does not set the menu up again.
  notes.clear();
  // Only the first opening runs setup; a reopen runs just open and the focus calls.
  ui->open("menu_other");
  EXPECT_EQ(notes, (Notes{"menu_main loseFocus", "menu_other open", "menu_other gainFocus"}));
}

TEST_F(MenuStackTest, ClosingAMenuBelowTheTopMakesItsPreviousMenuCurrent) {
  writeGameMenus();
  start();
  ui->open("menu_main");
  ui->open("menu_pause");
  ui->open("menu_other");
  notes.clear();
  // "menu_pause" is closed from under "menu_other", and its own previous menu, "menu_main",
  // becomes current. "menu_other" is left open and visible.
  ui->close("menu_pause");
  EXPECT_EQ(notes, (Notes{"menu_pause loseFocus", "menu_pause close", "menu_main gainFocus"}));
  EXPECT_EQ(ui->currentName, "menu_main");
  EXPECT_TRUE(menu("menu_other").visible);

  // A menu that is not open has no previous menu: closing it empties the stack.
  ui->close("menu_win");
  EXPECT_EQ(ui->currentName, "");
  EXPECT_EQ(ui->currentPriority, -1);
  EXPECT_EQ(ui->currentIndex, -1);
}

// Checks that each menu in the stack is closed from the top down before the new menu opens as the
// base.
TEST_F(MenuStackTest, OpenBaseMenuClosesTheWholeStackThenOpensTheMenu) {
  writeGameMenus();
  start();
  ui->open("menu_main");
  ui->open("menu_pause");
  ui->open("menu_other");
  notes.clear();
  // `run` returns what the script printed to stderr, so empty means no warning was given.
  ASSERT_TRUE(run("gUserInterface.openBaseMenu(\"menu_win\");").empty());
  // Each close hands focus to the menu below, which loses it again at once as the next close
  // begins.
  EXPECT_EQ(notes, (Notes{"menu_other loseFocus", "menu_other close", "menu_pause gainFocus", "menu_pause loseFocus",
                          "menu_pause close", "menu_main gainFocus", "menu_main loseFocus", "menu_main close",
                          "menu_win setup", "menu_win open", "menu_win gainFocus"}));
  EXPECT_EQ(ui->currentName, "menu_win");
  EXPECT_EQ(menu("menu_win").previousMenu, "");

  // An empty name closes the stack and opens nothing.
  run("gUserInterface.openBaseMenu(\"\");");
  EXPECT_EQ(ui->currentName, "");
}

TEST_F(MenuStackTest, OpeningTheCurrentMenuAgainDoesNothingSoOneBackClosesIt) {
  writeGameMenus();
  start();
  // With a level loaded, "player_win" targets "menu_win", which is already current here.
  Core::instance().levelLoaded = true;
  ui->open("menu_win");
  notes.clear();
  // The win message can come twice before the open pauses the fight.
  EXPECT_TRUE(send("player_win"));
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(menu("menu_win").previousMenu, "");
  // The repeated open pushed nothing, so a single back empties the stack and lifts the pause.
  EXPECT_TRUE(send("menu_back"));
  EXPECT_EQ(ui->currentName, "");
  EXPECT_FALSE(Core::instance().gamePaused);
  // Opening "menu_main" twice in a row pushes it once, so `openBaseMenu("")` has only one menu to
  // close.
  run("gUserInterface.open(\"menu_main\"); gUserInterface.open(\"menu_main\"); gUserInterface.openBaseMenu(\"\");");
  EXPECT_EQ(ui->currentName, "");
}

TEST_F(MenuStackTest, TheFirstMenuOverALoadedLevelPausesItAndTheLastToCloseResumesIt) {
  writeGameMenus();
  start();
  Core& core = Core::instance();
  core.levelLoaded = true;
  ui->open("menu_main");
  // Sent before the flag is set, so that objects still hear it.
  EXPECT_EQ(pauses.pausedOnArrival, (std::vector<bool>{false}));
  EXPECT_TRUE(core.gamePaused);
  ui->open("menu_other");
  ui->close("menu_other");
  // A menu opened over one already open sends no second "gamePause".
  EXPECT_EQ(pauses.pausedOnArrival.size(), 1u);
  EXPECT_TRUE(core.gamePaused);
  ui->close("menu_main");
  // Cleared before it is sent.
  EXPECT_EQ(pauses.pausedOnArrival, (std::vector<bool>{false, false}));
  EXPECT_FALSE(core.gamePaused);

  // "UIOnly": no level any more, so menus neither pause nor resume.
  run("gUserInterface.UIOnly();");
  EXPECT_FALSE(core.levelLoaded);
  ui->open("menu_main");
  ui->close("menu_main");
  EXPECT_EQ(pauses.pausedOnArrival.size(), 2u);
  EXPECT_FALSE(core.gamePaused);
  // Without a level, "menu_pause" is consumed yet opens nothing.
  EXPECT_TRUE(send("menu_pause"));
  EXPECT_EQ(ui->currentName, "");
}

// What each message does in each situation.
enum class Situation { NoMenu, NoMenuOverLevel, MainOverLevel, PauseOverMainOverLevel, OtherWithoutLevel };

// One row of the message table: the message, the starting situation, whether it is consumed, and
// the current menu, pause flag and count of "gamePause" messages expected afterwards.
struct MessageCase {
  std::string message;
  Situation situation;
  bool consumed;
  std::string current;  // after
  bool paused;          // after
  int pauseMessages;    // "gamePause" sent by the message
};

TEST_F(MenuStackTest, EachMessageInEachSituation) {
  using S = Situation;
  // Examples from the table: "menu_pause" from no menu over a level opens "menu_pause" and sends
  // one "gamePause". From "menu_pause" over "menu_main" it closes back to "menu_main" and sends
  // none, since the pause continues.
  const MessageCase cases[] = {
      {"menu_next", S::NoMenu, false, "", false, 0},
      {"menu_next", S::MainOverLevel, true, "menu_main", true, 0},
      {"menu_prev", S::NoMenu, false, "", false, 0},
      {"menu_prev", S::MainOverLevel, false, "menu_main", true, 0},
      {"menu_active", S::NoMenu, false, "", false, 0},
      {"menu_active", S::OtherWithoutLevel, true, "menu_other", false, 0},
      {"menu_pause", S::NoMenu, true, "", false, 0},
      {"menu_pause", S::NoMenuOverLevel, true, "menu_pause", true, 1},
      {"menu_pause", S::MainOverLevel, true, "menu_pause", true, 0},
      {"menu_pause", S::PauseOverMainOverLevel, true, "menu_main", true, 0},
      {"menu_pause", S::OtherWithoutLevel, true, "", false, 0},
      {"menu_back", S::NoMenu, true, "", false, 0},
      {"menu_back", S::MainOverLevel, true, "menu_main", true, 0},
      {"menu_back", S::PauseOverMainOverLevel, true, "menu_main", true, 0},
      {"menu_back", S::OtherWithoutLevel, true, "", false, 0},
      {"player_win", S::NoMenuOverLevel, true, "menu_win", true, 1},
      {"player_win", S::MainOverLevel, true, "menu_win", true, 0},
      {"game_over", S::NoMenuOverLevel, true, "menu_lose", true, 1},
      {"player1_death", S::NoMenu, true, "menu_lose", false, 0},
      {"LoadUI", S::NoMenu, false, "", false, 0},
      {"jump", S::MainOverLevel, false, "menu_main", true, 0},
  };
  // The scripts are written once, and each case starts a fresh system over them.
  writeGameMenus();
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.message + " in situation " + std::to_string((int)c.situation));
    Core& core = Core::instance();
    core.gamePaused = false;
    // Only "NoMenu" and "OtherWithoutLevel" run without a level.
    core.levelLoaded = c.situation != S::NoMenu && c.situation != S::OtherWithoutLevel;
    // `start` replaces `ui`; the previous system was already shut down at the end of the last
    // case.
    start();
    if (c.situation == S::MainOverLevel || c.situation == S::PauseOverMainOverLevel) ui->open("menu_main");
    if (c.situation == S::PauseOverMainOverLevel) ui->open("menu_pause");
    if (c.situation == S::OtherWithoutLevel) ui->open("menu_other");
    // The watcher keeps counting across cases, so only the change during this case is compared.
    const size_t before = pauses.pausedOnArrival.size();

    EXPECT_EQ(send(c.message), c.consumed);
    EXPECT_EQ(ui->currentName, c.current);
    EXPECT_EQ(core.gamePaused, c.paused);
    EXPECT_EQ(pauses.pausedOnArrival.size() - before, (size_t)c.pauseMessages);
    // The last case's system is left for `TearDown` to shut down again.
    ui->shutdown();
  }
}

// `setup` runs from priority 0 upward, not in list order.
TEST_F(MenuStackTest, LoadUISetsEveryMenuUpFromPriorityZeroUpward) {
  writeMenuList({"high", "low", "mid"});
  writeMenu("high", menuScript("high", "2"));
  writeMenu("low", menuScript("low", "0"));
  writeMenu("mid", menuScript("mid", "1"));
  start();
  // A second "LoadUI" sets nothing up twice, and neither is consumed.
  EXPECT_FALSE(send("LoadUI"));
  EXPECT_FALSE(send("LoadUI"));
  EXPECT_EQ(notes, (Notes{"low setup", "mid setup", "high setup"}));
}

// Menus that cannot work and names that are no menus: each is answered with
// a line naming it and changes nothing.
TEST_F(MenuStackTest, BrokenMenusAndUnknownNamesChangeNothingAndSaySo) {
  // "absent" is listed but never written, so its script file does not exist.
  writeMenuList({"menu_main", "broken", "empty", "absent"});
  writeMenu("menu_main", menuScript("menu_main", "0"));
  // The table is never closed, so the script fails to compile.
  writeMenu("broken", "menu <- { priority = function() { return 1; }\n");
  // The script runs but defines no "menu" table.
  writeMenu("empty", "x <- 1;\n");
  capture();
  start();
  std::string said = captured();
  EXPECT_NE(said.find("UserInterface: menu \"broken\" has no functions: its script ./assets/script/broken.nut did "
                      "not compile"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("UserInterface: menu \"absent\" has no functions: its script ./assets/script/absent.nut"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("UserInterface: menu \"empty\" has no \"setup\" or \"priority\" function; its priority is 0\n"),
            std::string::npos)
      << said;
  // A menu whose script yields no functions is still filed, under 0.
  EXPECT_EQ(ui->priorities.at("broken"), 0);

  // A menu without functions still opens and closes, and draws nothing.
  Core::instance().levelLoaded = true;
  // A level is loaded so this open pauses; the back that follows must undo the pause.
  ui->open("broken");
  EXPECT_EQ(ui->currentName, "broken");
  EXPECT_TRUE(send("menu_active"));
  EXPECT_TRUE(send("menu_back"));
  EXPECT_EQ(ui->currentName, "");
  EXPECT_FALSE(Core::instance().gamePaused);

  struct Case {
    std::string script;
    std::string line;
  };
  // The shared tail of every warning about a name the list lacks.
  const std::string unlisted = "\": no menu of that name is listed in \"./assets/script/_menus\"; nothing happens\n";
  const Case cases[] = {
      {"gUserInterface.open(\"nope\");", "UserInterface: open \"nope" + unlisted},
      {"gUserInterface.close(\"nope\");", "UserInterface: close \"nope" + unlisted},
      {"gUserInterface.hide(\"nope\");", "UserInterface: hide \"nope" + unlisted},
      {"gUserInterface.show(\"nope\");", "UserInterface: show \"nope" + unlisted},
      {"gUserInterface.hideThis();", "UserInterface: hideThis with no menu open; nothing happens\n"},
      {"gUserInterface.showThis();", "UserInterface: showThis with no menu open; nothing happens\n"},
      {"gUserInterface.closeThis();", "UserInterface: closeThis with no menu open; nothing happens\n"},
      {"gUserInterface.nextStatic();", "UserInterface: nextStatic with no menu open; nothing happens\n"},
      {"gUserInterface.prevStatic();", "UserInterface: prevStatic with no menu open; nothing happens\n"},
      {"gUserInterface.resetStatic();", "UserInterface: resetStatic with no menu open; nothing happens\n"},
      {"gUserInterface.addTimer(1.0, \"tick\");", "UserInterface: addTimer with no menu open; nothing happens\n"},
  };
  // Each warning is printed only the first time; repeating the same call prints nothing.
  for (const Case& c : cases) {
    said = run(c.script);
    EXPECT_EQ(said, c.line) << c.script;
    // Said once: a second time is quiet.
    EXPECT_EQ(run(c.script), "") << c.script;
    EXPECT_EQ(ui->currentName, "");
    EXPECT_FALSE(Core::instance().gamePaused);
  }
  // None of the menus these messages open is listed here, yet each message is still consumed.
  for (const char* message : {"player_win", "game_over", "menu_pause"}) {
    capture();
    EXPECT_TRUE(send(message));
    said = captured();
    const std::string wanted = std::string(message) == "player_win" ? "menu_win"
                               : std::string(message) == "game_over" ? "menu_lose"
                                                                     : "menu_pause";
    EXPECT_EQ(said, "UserInterface: open \"" + wanted + unlisted);
    EXPECT_EQ(ui->currentName, "");
    EXPECT_FALSE(Core::instance().gamePaused);
    // The two "gamePause" messages came from opening and closing "broken" earlier. Failed opens
    // add none.
    EXPECT_TRUE(pauses.pausedOnArrival.size() == 2u) << message;
  }
}

// A script that drives the menus from inside their own calls: the
// language's nesting limit ends the recursion, and the stack is left
// consistent.
TEST_F(MenuStackTest, AMenuClosingItselfFromItsCloseEndsAtTheNestingLimitNotInACrash) {
  // Checks that a close which calls close on its own menu stops at the script nesting limit and
  // leaves a consistent stack.
  writeMenuList({"menu_main", "loop"});
  writeMenu("menu_main", menuScript("menu_main", "0"));
  writeMenu("loop", "menu <- { priority = function() { return 0; }, setup = function(ui) {},"
                    " close = function() { note(\"close\"); gUserInterface.close(\"loop\"); } };\n");
  start();
  ui->open("menu_main");
  ui->open("loop");
  notes.clear();
  ui->close("loop");
  // The bounds allow for the script language's nesting limit without fixing its exact depth.
  EXPECT_GT(notes.size(), 10u);
  EXPECT_LT(notes.size(), 1000u);
  // After the recursion ends, nothing is current and "loop" is closed and unlinked.
  EXPECT_EQ(ui->currentName, "");
  EXPECT_FALSE(ui->getMenu("loop")->visible);
  EXPECT_EQ(ui->getMenu("loop")->previousMenu, "");
}

// No "_menus" file is written, so no menu is loaded, no message is consumed and nothing is drawn.
TEST_F(MenuStackTest, WithoutAMenuListThereAreNoMenus) {
  start();
  EXPECT_TRUE(ui->buckets.empty());
  EXPECT_FALSE(send("menu_next"));
  EXPECT_FALSE(send("menu_active"));
  ui->update();
  EXPECT_TRUE(sprites().empty());
}

}  // namespace
