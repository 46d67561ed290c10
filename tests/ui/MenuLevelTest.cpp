// The menus over a level the factory loaded: a behaviour hears "gamePause"
// when the pause menu opens and when it closes, and while the menu is open
// the level's objects get none of the bound actions. Messages go through the
// router as the input system sends them (queued, flags 9), so the menus,
// which subscribed first, see them before the objects.
#include "MenuFixture.h"
#include "objects/Factory.h"
#include "objects/FactoryScript.h"
#include "physics/PhysicsInstall.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

class MenuLevelTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    Core& core = Core::instance();
    for (const char* event : {"gamePause", "jump", "menu_next", "menu_prev"}) core.scriptEvents[event] = event;
    vm->runString("::on <- {}\n::level <- {}\n");
    write("assets/levels/_levels", "arena\r\n");
    write("assets/levels/arena",
          "watcher\r\n{\r\n  Text:instance=watcher1\r\n  vec3:position=0,0,0\r\n  vec3:scale=1,1,1\r\n"
          "  Quat:orient=1,0,0,0\r\n}\r\n");
    write("assets/levels/arena.nut", "level.load <- function() { note(\"arena loaded\"); }\n");
    // A level places objects with a Body, so the game's bodies are installed.
    write("assets/objects/watcher.gof",
          "watcher\r\n{\r\n  behaviors|Text\r\n  {\r\n    event_watcher\r\n  }\r\n  Body\r\n  {\r\n"
          "    u1:collisionEnabled=1\r\n  }\r\n}\r\n");
    write("assets/script/event_watcher.nut",
          "on.gamePause <- function(o, args) { note(o.getInstanceName() + \" gamePause, paused \" + "
          "g.isGamePaused()); }\n"
          "on.jump <- function(o, args) { note(o.getInstanceName() + \" jump\"); }\n"
          "on.menu_next <- function(o, args) { note(o.getInstanceName() + \" menu_next\"); }\n"
          "on.menu_prev <- function(o, args) { note(o.getInstanceName() + \" menu_prev\"); }\n");
    writeMenuList({"menu_main", "menu_pause"});
    writeMenu("menu_main", menuScript("menu_main", "0"));
    writeMenu("menu_pause", menuScript("menu_pause", "0"));
    // As the game layer orders them: the menus before the factory.
    start();
    installPhysics();
    installFactoryScripts();
    Factory prototype;
    factory = std::make_unique<Factory>(prototype);
    factory->init();
  }
  void TearDown() override {
    if (factory) factory->shutdown();
    factory.reset();
    Factory::scriptHook = nullptr;
    Factory::scriptUnhook = nullptr;
    Factory::bodySupport = {};
    Core::instance().scriptEvents.clear();
    MenuFixture::TearDown();
  }

  // One action, bound and sent as the input system sends it, delivered.
  void press(const std::string& action) {
    EventHandler& events = Core::instance().eventHandler;
    events.send(action, 9);
    events.update();
  }

  std::unique_ptr<Factory> factory;
};

TEST_F(MenuLevelTest, ThePauseMenuStopsTheLevelsObjectsAndTheyHearItOpenAndClose) {
  factory->handleMessage("EventsReady", RawStore(), 0, 0);
  Core& core = Core::instance();
  ASSERT_TRUE(core.levelLoaded);
  notes.clear();
  press("jump");
  EXPECT_EQ(notes, (Notes{"watcher1 jump"}));

  notes.clear();
  press("menu_pause");
  EXPECT_EQ(ui->currentName, "menu_pause");
  EXPECT_TRUE(core.gamePaused);
  // Sent before the pause began: the behaviour hears it, and the menu opens after.
  EXPECT_EQ(notes, (Notes{"watcher1 gamePause, paused false", "menu_pause setup", "menu_pause open",
                          "menu_pause gainFocus"}));
  notes.clear();
  for (const char* action : {"jump", "menu_next", "menu_prev"}) press(action);
  EXPECT_TRUE(notes.empty());

  press("menu_pause");
  EXPECT_EQ(ui->currentName, "");
  EXPECT_FALSE(core.gamePaused);
  // Sent after the pause ended, so it is heard again.
  EXPECT_EQ(notes, (Notes{"menu_pause loseFocus", "menu_pause close", "watcher1 gamePause, paused false"}));
  notes.clear();
  press("jump");
  EXPECT_EQ(notes, (Notes{"watcher1 jump"}));
}

TEST_F(MenuLevelTest, OverNoLevelTheMenusTakeNextButLetPrevThrough) {
  factory->handleMessage("EventsReady", RawStore(), 0, 0);
  run("gUserInterface.UIOnly(); gUserInterface.openBaseMenu(\"menu_main\");");
  Core& core = Core::instance();
  EXPECT_FALSE(core.gamePaused);
  EXPECT_EQ(ui->currentName, "menu_main");
  notes.clear();
  for (const char* action : {"menu_next", "menu_prev", "menu_pause", "jump"}) press(action);
  // "menu_pause" over "menu_main" without a level does nothing.
  EXPECT_EQ(notes, (Notes{"watcher1 menu_prev", "watcher1 jump"}));
  EXPECT_EQ(ui->currentName, "menu_main");
  // With no menu open, "menu_next" goes on to the objects too.
  ui->openBaseMenu("");
  notes.clear();
  press("menu_next");
  EXPECT_EQ(notes, (Notes{"watcher1 menu_next"}));
}

}  // namespace
