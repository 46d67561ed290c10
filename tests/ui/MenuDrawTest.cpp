// What the menus file into the overlay each frame, the ordered statics that
// take turns in one slot, and the timed callbacks at frames stepped by hand.
#include "MenuFixture.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

class MenuDrawTest : public MenuFixture {
 protected:
  // The texture file of each filed sprite, in filing order; then the pass.
  std::vector<std::string> frame() {
    ui->update();
    std::vector<std::string> out;
    for (const OverlaySprite& s : sprites()) out.push_back(textureOf(s));
    clearSprites();
    return out;
  }
  void step(uint32_t to) { Core::instance().frameNumber = to; }
};

// A menu of one static and three dynamic elements, the last without a
// highlight texture.
constexpr const char* kThreeButtons =
    "ui.addStatic(\"back.png\", 0.5, 0.5, 1.0, 1.0, 0.75);"
    "ui.addDynamic(\"a.png\", \"a_hi.png\", \"onA\", 0.5, 0.3, 0.2, 0.1, 1.0);"
    "ui.addDynamic(\"b.png\", \"b_hi.png\", \"onB\", 0.5, 0.5, 0.2, 0.1, 1.0);"
    "ui.addDynamic(\"c.png\", \"\", \"onC\", 0.5, 0.7, 0.2, 0.1, 1.0);";

TEST_F(MenuDrawTest, TheSelectedElementIsFiledLastInItsHighlightTexture) {
  writeMenuList({"menu_main"});
  writeMenu("menu_main", menuScript("menu_main", "0", kThreeButtons,
                                    "onA = function() {}, onB = function() {}, onC = function() {}"));
  start();
  EXPECT_TRUE(frame().empty());  // not open: not visible
  ui->open("menu_main");
  ui->update();
  ASSERT_EQ(sprites().size(), 4u);
  const OverlaySprite& back = sprites()[0];
  EXPECT_EQ(back.name, "none");
  EXPECT_EQ(std::vector<float>({back.x, back.y, back.width, back.height, back.alpha}),
            std::vector<float>({0.5f, 0.5f, 1.0f, 1.0f, 0.75f}));
  EXPECT_EQ(back.highlightTexture, nullptr);
  EXPECT_EQ(back.extra, 0);
  EXPECT_EQ(sprites()[3].name, "onA");
  EXPECT_EQ(sprites()[3].y, 0.3f);
  clearSprites();

  EXPECT_EQ(frame(), (std::vector<std::string>{"back.png", "b.png", "c.png", "a_hi.png"}));
  send("menu_next");
  EXPECT_EQ(frame(), (std::vector<std::string>{"back.png", "a.png", "c.png", "b_hi.png"}));
  send("menu_next");
  // An empty highlight name loads nothing: the selection draws untextured.
  EXPECT_EQ(frame(), (std::vector<std::string>{"back.png", "a.png", "b.png", "-"}));
  // Closing selects the first again and hides the menu.
  ui->close("menu_main");
  EXPECT_TRUE(frame().empty());
  ui->open("menu_main");
  EXPECT_EQ(frame(), (std::vector<std::string>{"back.png", "b.png", "c.png", "a_hi.png"}));
  // "hideThis" and "showThis" only change visibility.
  run("gUserInterface.hideThis();");
  EXPECT_TRUE(frame().empty());
  run("gUserInterface.showThis();");
  EXPECT_EQ(frame().size(), 4u);
}

TEST_F(MenuDrawTest, OnlyTheLastElementBearingTheSelectedNameIsDrawn) {
  writeMenuList({"menu_main"});
  writeMenu("menu_main", menuScript("menu_main", "0",
                                    "ui.addDynamic(\"a.png\", \"a_hi.png\", \"onA\", 0.1, 0.1, 0.1, 0.1, 1.0);"
                                    "ui.addDynamic(\"b.png\", \"b_hi.png\", \"onB\", 0.2, 0.2, 0.1, 0.1, 1.0);"
                                    "ui.addDynamic(\"a2.png\", \"a2_hi.png\", \"onA\", 0.3, 0.3, 0.1, 0.1, 1.0);",
                                    "onA = function() {}, onB = function() {}"));
  start();
  ui->open("menu_main");
  EXPECT_EQ(frame(), (std::vector<std::string>{"b.png", "a2_hi.png"}));
  // Fetched once, listed once.
  EXPECT_EQ(ui->getMenu("menu_main")->script.dynamicNames, (std::vector<std::string>{"onA", "onB"}));
}

TEST_F(MenuDrawTest, HigherPrioritiesAreFiledFirstSoLowerOnesDrawOverThem) {
  writeMenuList({"low", "top", "under", "low2"});
  writeMenu("low", menuScript("low", "0", "ui.addStatic(\"low.png\", 0.5, 0.5, 1.0, 1.0, 1.0);"));
  writeMenu("low2", menuScript("low2", "0", "ui.addStatic(\"low2.png\", 0.5, 0.5, 1.0, 1.0, 1.0);"));
  writeMenu("top", menuScript("top", "5", "ui.addStatic(\"top.png\", 0.5, 0.5, 1.0, 1.0, 1.0);"));
  writeMenu("under", menuScript("under", "2", "ui.addStatic(\"under.png\", 0.5, 0.5, 1.0, 1.0, 1.0);"));
  start();
  send("LoadUI");
  run("foreach (name in [\"low2\", \"under\", \"low\", \"top\"]) gUserInterface.show(name);");
  EXPECT_EQ(frame(), (std::vector<std::string>{"top.png", "under.png", "low.png", "low2.png"}));
  run("gUserInterface.hide(\"under\");");
  EXPECT_EQ(frame(), (std::vector<std::string>{"top.png", "low.png", "low2.png"}));
}

TEST_F(MenuDrawTest, OrderedStaticsTakeTurnsInOneSlot) {
  writeMenuList({"menu_main", "plain"});
  writeMenu("menu_main", menuScript("menu_main", "0",
                                    "ui.addStatic(\"back.png\", 0.5, 0.5, 1.0, 1.0, 1.0);"
                                    "ui.addOrderedStatic(\"one.png\", 0.5, 0.5, 0.4, 0.4, 1.0);"
                                    "ui.addOrderedStatic(\"two.png\", 0.5, 0.5, 0.4, 0.4, 1.0);"
                                    "ui.addOrderedStatic(\"three.png\", 0.5, 0.5, 0.4, 0.4, 1.0);"
                                    "ui.addStatic(\"front.png\", 0.5, 0.5, 1.0, 1.0, 1.0);"
                                    "::menuGroup <- ui;"));
  writeMenu("plain", menuScript("plain", "0", "ui.addStatic(\"plain.png\", 0.5, 0.5, 1.0, 1.0, 1.0);"
                                              "::plainGroup <- ui;"));
  start();
  ui->open("menu_main");
  const UIGroup& m = *ui->getMenu("menu_main");
  EXPECT_EQ(m.orderedSlot, 1);
  EXPECT_EQ(frame(), (std::vector<std::string>{"back.png", "one.png", "front.png"}));
  struct Step {
    const char* script;
    const char* shown;
    int cursor;
  };
  const Step steps[] = {
      {"gUserInterface.nextStatic();", "two.png", 1},
      {"gUserInterface.nextStatic();", "three.png", 2},
      {"gUserInterface.nextStatic();", "one.png", 0},    // back to the first after the last
      {"gUserInterface.prevStatic();", "three.png", 2},  // to the last from the first
      {"gUserInterface.prevStatic();", "two.png", 1},
      {"gUserInterface.resetStatic();", "two.png", 0},   // the slot keeps its record
      {"menuGroup.nextOrderedStatic();", "two.png", 1},
      {"menuGroup.nextOrderedStatic();", "three.png", 2},
  };
  for (const Step& s : steps) {
    run(s.script);
    EXPECT_EQ(frame(), (std::vector<std::string>{"back.png", s.shown, "front.png"})) << s.script;
    EXPECT_EQ(m.orderedCursor, s.cursor) << s.script;
  }
  // Opening again starts the cursor at 0.
  ui->close("menu_main");
  ui->open("menu_main");
  EXPECT_EQ(m.orderedCursor, 0);

  // A menu without ordered statics: stepping does nothing.
  ui->open("plain");
  EXPECT_EQ(run("gUserInterface.nextStatic(); gUserInterface.prevStatic(); gUserInterface.resetStatic();"
                "plainGroup.nextOrderedStatic();"),
            "");
  EXPECT_EQ(frame(), (std::vector<std::string>{"back.png", "three.png", "front.png", "plain.png"}));
}

// The timer callbacks note their names; "again" adds a timer of its own.
constexpr const char* kTimerCallbacks =
    "tick = function() { note(\"tick\"); }, tock = function() { note(\"tock\"); },"
    "again = function() { note(\"again\"); gUserInterface.addTimer(5.0, \"tick\"); }";

TEST_F(MenuDrawTest, ATimerFiresInTheFirstUpdateAfterItsDelayHasPassed) {
  writeMenuList({"menu_main"});
  writeMenu("menu_main", menuScript("menu_main", "0", "", kTimerCallbacks));
  start();
  ui->open("menu_main");
  notes.clear();
  step(100);
  run("gUserInterface.addTimer(1.0, \"tick\");");
  // 60 frames of 0.016666668 are just above one second.
  for (uint32_t f : {101u, 159u}) {
    step(f);
    frame();
  }
  EXPECT_TRUE(notes.empty());
  step(160);
  frame();
  EXPECT_EQ(notes, (Notes{"tick"}));
  frame();
  EXPECT_EQ(notes, (Notes{"tick"}));
  EXPECT_TRUE(ui->getMenu("menu_main")->timers.empty());

  // Hidden, a menu runs no timers; shown again, it does.
  run("gUserInterface.addTimer(0.0, \"tock\"); gUserInterface.hideThis();");
  step(500);
  frame();
  EXPECT_EQ(notes, (Notes{"tick"}));
  run("gUserInterface.showThis();");
  frame();
  EXPECT_EQ(notes, (Notes{"tick", "tock"}));
}

TEST_F(MenuDrawTest, OneTimerFiresAnUpdateUnlessItsCallbackAddsOne) {
  writeMenuList({"menu_main"});
  writeMenu("menu_main", menuScript("menu_main", "0", "::group <- ui;", kTimerCallbacks));
  start();
  ui->open("menu_main");
  notes.clear();
  step(100);
  run("gUserInterface.addTimer(0.5, \"tick\"); group.addTimer(0.5, \"tock\"); group.addTimer(0.5, \"nothing\");");
  step(200);
  frame();
  EXPECT_EQ(notes, (Notes{"tick"}));
  frame();
  EXPECT_EQ(notes, (Notes{"tick", "tock"}));
  // A timer whose callback the script lacks is dropped when due.
  frame();
  EXPECT_TRUE(ui->getMenu("menu_main")->timers.empty());

  // "again" puts a timer back, so the scan goes on with the timer that moved
  // into its place: both fire in one update, and the new one waits.
  run("group.addTimer(0.5, \"again\"); group.addTimer(0.5, \"tock\");");
  step(300);
  frame();
  EXPECT_EQ(notes, (Notes{"tick", "tock", "again", "tock"}));
  ASSERT_EQ(ui->getMenu("menu_main")->timers.size(), 1u);
  EXPECT_EQ(ui->getMenu("menu_main")->timers[0].callback, "tick");
  EXPECT_EQ(ui->getMenu("menu_main")->timers[0].startFrame, 300u);
}

TEST_F(MenuDrawTest, TheFrameDifferenceIsCountedAcrossTheCounterWrap) {
  const UITimer timer{0.0f, 1.0f, 0xFFFFFFF0u, "tick"};
  EXPECT_FALSE(timerDue(timer, 0xFFFFFFF0u + 59u));
  EXPECT_TRUE(timerDue(timer, 0xFFFFFFF0u + 60u));  // past 0
}

}  // namespace
