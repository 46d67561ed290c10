// Navigation and activation with the menu sound on the sound engine's
// recording output, fetching a menu's functions, and the script classes
// "UserInterface" and "UIGroup" as scripts see them.
#include "MenuFixture.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

using MenuScriptTest = MenuFixture;

constexpr const char* kButtons =
    "ui.addStatic(\"back.png\", 0.5, 0.5, 1.0, 1.0, 1.0);"
    "ui.addDynamic(\"a.png\", \"a_hi.png\", \"onA\", 0.5, 0.3, 0.2, 0.1, 1.0);"
    "ui.addDynamic(\"b.png\", \"b_hi.png\", \"onB\", 0.5, 0.5, 0.2, 0.1, 1.0);"
    "ui.addDynamic(\"c.png\", \"c_hi.png\", \"onC\", 0.5, 0.7, 0.2, 0.1, 1.0);"
    "ui.addDynamic(\"d.png\", \"d_hi.png\", \"unknown\", 0.5, 0.9, 0.2, 0.1, 1.0);";
constexpr const char* kCallbacks =
    "onA = function() { note(\"onA\"); }, onB = function() { note(\"onB\"); }, onC = function() { note(\"onC\"); }";

TEST_F(MenuScriptTest, NextAndPrevStepThroughTheButtonsInARingWithOneSoundEach) {
  writeMenuList({"menu_main", "menu_still"});
  writeMenu("menu_main", menuScript("menu_main", "0", kButtons, kCallbacks));
  writeMenu("menu_still", menuScript("menu_still", "0", "ui.addStatic(\"back.png\", 0.5, 0.5, 1.0, 1.0, 1.0);"));
  start();
  ui->open("menu_main");
  const UIGroup& m = *ui->getMenu("menu_main");
  // A button whose callback the script lacks is drawn but never selected.
  EXPECT_EQ(m.script.dynamicNames, (std::vector<std::string>{"onA", "onB", "onC"}));
  EXPECT_EQ(m.elements.size(), 5u);
  EXPECT_EQ(m.selected, "onA");
  struct Step {
    const char* message;
    const char* selected;
    int sounds;  // so far
  };
  const Step steps[] = {
      {"menu_next", "onB", 1}, {"menu_next", "onC", 2}, {"menu_next", "onA", 3},
      {"menu_prev", "onC", 4}, {"menu_prev", "onB", 5},
  };
  for (const Step& s : steps) {
    send(s.message);
    EXPECT_EQ(m.selected, s.selected) << s.message;
    EXPECT_EQ(menuSounds(), s.sounds) << s.message;
  }
  notes.clear();
  EXPECT_TRUE(send("menu_active"));
  EXPECT_EQ(notes, (Notes{"onB"}));
  EXPECT_EQ(menuSounds(), 7);  // activating posts it twice

  // Without buttons: no step and no sound; activating still sounds twice.
  ui->open("menu_still");
  EXPECT_TRUE(send("menu_next"));
  EXPECT_FALSE(send("menu_prev"));
  EXPECT_EQ(menuSounds(), 7);
  notes.clear();
  EXPECT_TRUE(send("menu_active"));
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(menuSounds(), 9);
}

TEST_F(MenuScriptTest, EveryFetchRunsTheWholeScriptAndEmptiesTheMenuTable) {
  writeMenuList({"menu_main"});
  // setup fetches three callbacks (one of them twice) and a timer's; the
  // table is empty again after each fetch, so a function must not reach
  // its siblings through it.
  writeMenu("menu_main", menuScript("menu_main", "0",
                                    "ui.addDynamic(\"a.png\", \"\", \"onA\", 0, 0, 0, 0, 1.0);"
                                    "ui.addDynamic(\"b.png\", \"\", \"onB\", 0, 0, 0, 0, 1.0);"
                                    "ui.addDynamic(\"a.png\", \"\", \"onA\", 0, 0, 0, 0, 1.0);"
                                    "ui.addTimer(1.0, \"onC\");"
                                    "note(\"in setup the table holds \" + menu.len());",
                                    kCallbacks));
  start();
  EXPECT_EQ(scriptRuns["menu_main"], 6);
  send("LoadUI");
  EXPECT_EQ(scriptRuns["menu_main"], 9);
  EXPECT_EQ(notes, (Notes{"menu_main setup", "in setup the table holds 0"}));
  send("LoadUI");
  EXPECT_EQ(scriptRuns["menu_main"], 9);
}

TEST_F(MenuScriptTest, ACallbackRunsInsideTheMenusAndCanDriveThem) {
  writeMenuList({"menu_main", "menu_options"});
  writeMenu("menu_main", menuScript("menu_main", "0",
                                    "ui.addDynamic(\"o.png\", \"\", \"toOptions\", 0, 0, 0, 0, 1.0);",
                                    "toOptions = function() { gUserInterface.open(\"menu_options\"); }"));
  writeMenu("menu_options", menuScript("menu_options", "1",
                                       "ui.addDynamic(\"x.png\", \"\", \"leave\", 0, 0, 0, 0, 1.0);",
                                       "leave = function() { gUserInterface.closeThis(); }"));
  start();
  ui->open("menu_main");
  send("menu_active");
  EXPECT_EQ(ui->currentName, "menu_options");
  send("menu_active");
  EXPECT_EQ(ui->currentName, "menu_main");
}

// The methods of both classes, with the number of arguments each takes.
TEST_F(MenuScriptTest, TheScriptClassesHaveTheirMethodsWithExactArity) {
  writeMenuList({"menu_main"});
  writeMenu("menu_main", menuScript("menu_main", "0"));
  start();
  struct Method {
    const char* owner;
    const char* name;
    int arguments;
  };
  const Method methods[] = {
      {"UserInterface", "openBaseMenu", 1}, {"UserInterface", "hide", 1},       {"UserInterface", "show", 1},
      {"UserInterface", "open", 1},         {"UserInterface", "close", 1},      {"UserInterface", "hideThis", 0},
      {"UserInterface", "showThis", 0},     {"UserInterface", "closeThis", 0},  {"UserInterface", "UIOnly", 0},
      {"UserInterface", "nextStatic", 0},   {"UserInterface", "prevStatic", 0}, {"UserInterface", "resetStatic", 0},
      {"UserInterface", "addTimer", 2},     {"UIGroup", "addStatic", 6},        {"UIGroup", "addDynamic", 8},
      {"UIGroup", "addOrderedStatic", 6},   {"UIGroup", "nextOrderedStatic", 0}, {"UIGroup", "addTimer", 2},
  };
  // Every function of each class, in name order, and each method's arity.
  std::string script = "foreach (owner in [UserInterface, UIGroup]) {\n"
                       "  local names = [];\n"
                       "  foreach (k, v in owner) if (typeof v == \"function\" && k != \"constructor\") names.append(k);\n"
                       "  names.sort();\n"
                       "  local line = \"\"; foreach (n in names) line += n + \" \";\n"
                       "  note(line);\n}\n";
  for (const Method& m : methods)
    script += std::string("note(\"") + m.name + " \" + (" + m.owner + "." + m.name + ".getinfos().paramscheck - 1));\n";
  EXPECT_EQ(run(script), "");
  Notes expected = {"UIOnly addTimer close closeThis hide hideThis nextStatic open openBaseMenu prevStatic resetStatic show "
                    "showThis ",
                    "addDynamic addOrderedStatic addStatic addTimer nextOrderedStatic "};
  for (const Method& m : methods) expected.push_back(std::string(m.name) + " " + std::to_string(m.arguments));
  EXPECT_EQ(notes, expected);

  // Neither class makes instances for scripts; the system is the global.
  EXPECT_NE(run("UserInterface();").find("has no script constructor"), std::string::npos);
  EXPECT_NE(run("UIGroup();").find("has no script constructor"), std::string::npos);
  EXPECT_NE(run("gUserInterface.open();").find("wrong number of parameters"), std::string::npos);
  EXPECT_EQ(run("note(typeof gUserInterface);"), "");
  EXPECT_EQ(notes.back(), "instance");
}

}  // namespace
