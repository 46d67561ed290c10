/*
 * Runs the script-defined menus as a system: init subscribes to the menu messages, binds the
 * script class and reads the menu list into priority buckets, and update runs every filed menu
 * each frame. A name leads through `priorities` to its bucket, then a linear scan finds the menu.
 * Open and close keep a stack through each menu's `previousMenu` with `currentName` on top,
 * pausing the level for the first menu and resuming it after the last. Messages and the script
 * methods act on the current menu or a named one, and unknown names are reported once through
 * sayOnce.
 */
#include "ui/UserInterface.h"

#include "core/Core.h"
#include "core/EventHandler.h"
#include "core/TextStream.h"
#include "platform/os/Debug.h"
#include "platform/os/Files.h"

namespace Thornwick {

namespace {

constexpr const char* kMenuList = "./assets/script/_menus";

}  // namespace

UserInterface::UserInterface(const UserInterface& prototype) : ISystem(prototype), IListener(prototype) {}

// The static is cleared only when it points at this object, so destroying a prototype copy leaves
// the initialised system reachable.
UserInterface::~UserInterface() {
  if (instance == this) instance = nullptr;
}

std::string UserInterface::getName() { return "UserInterface"; }

void UserInterface::init() {
  instance = this;
  EventHandler& events = Core::instance().eventHandler;
  events.registerListener(*this);
  for (const char* message : {"menu_next", "menu_prev", "menu_back", "menu_pause", "menu_active", "LoadUI",
                              "player_win", "player1_death", "game_over"})
    events.subscribe(handle, message);
  currentName.clear();
  // Both indices are -1 while no menu has been found; findMenu sets them and close resets them
  // when the stack empties.
  currentPriority = currentIndex = -1;
  // gUserInterface is bound before any menu script is constructed and asked for its priority.
  bindScript();
  loadMenuList();
}

void UserInterface::shutdown() {
  // Both maps are cleared together so getMenu cannot follow a name to a bucket that is gone;
  // `said` is kept, so lines already printed stay silent after a new init.
  buckets.clear();
  priorities.clear();
  currentName.clear();
  currentPriority = currentIndex = -1;
  if (instance == this) instance = nullptr;
}

void UserInterface::update() {
  // The map is ordered by key, so reverse iterators give the highest priority first and bucket 0
  // last.
  for (auto bucket = buckets.rbegin(); bucket != buckets.rend(); ++bucket)
    for (size_t i = 0; i < bucket->second.size(); ++i) bucket->second[i]->update();
}

void UserInterface::loadMenuList() {
  TextInput in = openInputFile(kMenuList);
  // Without its list no menu is set up, and nothing the scripts open shows.
  if (!in.is_open())
    os::debugOutput("UserInterface: menu list " + os::quoted(kMenuList) + ": " + in.error() + "; there are no menus\n");
  while (blockContinues(in, char(kLineEndByte), '}')) {
    std::string name = readLine(in);
    if (name.empty()) continue;  // a line of a lone 0xFF byte: no menu of no name
    auto menu = std::make_unique<UIGroup>(name);
    // Only a compiled script is checked for its functions; an uncompiled one still gets a menu,
    // filed by whatever priority() answers.
    if (!menu->script.compiled.IsNull()) {
      const bool setup = menu->hasFunction("setup"), priority = menu->hasFunction("priority");
      if (!setup || !priority)
        os::debugOutput("UserInterface: menu \"" + name + "\" has no " +
                        (!setup && !priority ? "\"setup\" or \"priority\""
                         : !setup            ? "\"setup\""
                                             : "\"priority\"") +
                        " function; " + (priority ? "nothing sets it up" : "its priority is 0") + "\n");
    }
    int p = menu->priority();
    // Clamping keeps every bucket key at 0 or above, e.g. an answer of -3 is filed under 0.
    if (p < 0) {
      os::debugOutput("UserInterface: menu \"" + name + "\" answered priority " + std::to_string(p) +
                      "; it is filed under 0\n");
      p = 0;
    }
    buckets[p].push_back(std::move(menu));
    // For a name listed twice both menus are filed, and `priorities` keeps the later one's
    // priority.
    priorities[name] = p;
  }
}

// The name gives the priority, the priority gives the bucket, and a scan by name inside it picks
// the menu.
UIGroup* UserInterface::getMenu(const std::string& name) const {
  auto p = priorities.find(name);
  if (p == priorities.end()) return nullptr;
  auto bucket = buckets.find(p->second);
  if (bucket == buckets.end()) return nullptr;
  for (const auto& menu : bucket->second)
    if (menu->name == name) return menu.get();
  return nullptr;
}

UIGroup* UserInterface::findMenu(const std::string& name) {
  UIGroup* menu = getMenu(name);
  if (!menu) return nullptr;
  // getMenu has already found the name and its bucket, so these operator[] calls never insert.
  currentPriority = priorities[name];
  const auto& bucket = buckets[currentPriority];
  // currentIndex becomes the menu's position in its bucket, e.g. 2 for the third menu of that
  // priority.
  for (size_t i = 0; i < bucket.size(); ++i)
    if (bucket[i].get() == menu) currentIndex = (int)i;
  return menu;
}

void UserInterface::sayOnce(const std::string& line) const {
  // set::insert reports whether the text was new, so each distinct line is printed once for the
  // life of this object.
  if (said.insert(line).second) os::debugOutput("UserInterface: " + line + "\n");
}

UIGroup* UserInterface::listed(const std::string& name, const char* call) const {
  UIGroup* menu = getMenu(name);
  if (!menu)
    sayOnce(std::string(call) + " " + os::quoted(name) + ": no menu of that name is listed in " + os::quoted(kMenuList) +
            "; nothing happens");
  return menu;
}

UIGroup* UserInterface::currentFor(const char* call) {
  UIGroup* menu = currentName.empty() ? nullptr : getMenu(currentName);
  if (!menu) sayOnce(std::string(call) + " with no menu open; nothing happens");
  return menu;
}

void UserInterface::pauseForMenu() {
  Core& core = Core::instance();
  if (!core.levelLoaded || core.gamePaused) return;
  core.eventHandler.sendImmediate("gamePause", 0);
  core.gamePaused = true;
}

void UserInterface::resumeFromMenu() {
  Core& core = Core::instance();
  // Unlike pausing, this does not check gamePaused, so closing the last menu over a loaded level
  // always sends gamePause.
  if (!core.levelLoaded) return;
  core.gamePaused = false;
  core.eventHandler.sendImmediate("gamePause", 0);
}

void UserInterface::open(const std::string& name) {
  if (!listed(name, "open")) return;
  // Opened over itself it would become its own previous menu, and closing
  // it would leave it current.
  if (name == currentName) return;
  pauseForMenu();
  if (!currentName.empty())
    if (UIGroup* old = getMenu(currentName)) old->loseFocus();
  // Cannot be null here: listed has already found the name.
  UIGroup* menu = findMenu(name);
  menu->orderedCursor = 0;
  // An empty previousMenu marks the bottom of the stack; close pops back to this name.
  menu->previousMenu = currentName;
  currentName = name;
  menu->open();
}

void UserInterface::close(const std::string& name) {
  UIGroup* menu = listed(name, "close");
  if (!menu) return;
  menu->orderedCursor = 0;
  // currentName becomes the closed menu's previousMenu, so the stack moves down before its
  // script's close runs, and a menu opened from that close is pushed over the one below.
  currentName = menu->previousMenu;
  menu->previousMenu.clear();
  menu->close();
  if (!currentName.empty()) {
    // findMenu also restores currentPriority and currentIndex for the menu now on top.
    if (UIGroup* now = findMenu(currentName)) now->gainFocus();
    return;
  }
  currentPriority = currentIndex = -1;
  resumeFromMenu();
}

bool UserInterface::handleMessage(const std::string& message, const RawStore&, uint8_t, float) {
  UIGroup* current = currentName.empty() ? nullptr : getMenu(currentName);
  if (message == "menu_next") {
    if (!current) return false;
    current->next();
    return true;
  }
  if (message == "menu_prev") {
    if (current) current->prev();
    return false;  // other listeners of the action still get it
  }
  if (message == "menu_pause") {
    // With a menu other than menu_main open this closes the top one; otherwise menu_pause opens,
    // over menu_main too, but only with a level loaded.
    if (current && currentName != "menu_main") close(currentName);
    else if (Core::instance().levelLoaded) open("menu_pause");
    return true;
  }
  if (message == "menu_back") {
    if (current && currentName != "menu_main") close(currentName);
    return true;
  }
  if (message == "menu_active") {
    if (!current) return false;
    current->activate();
    return true;
  }
  // Every menu's setup runs in ascending priority order; returning false lets other listeners
  // receive LoadUI as well.
  if (message == "LoadUI") {
    for (auto& [priority, bucket] : buckets)
      for (size_t i = 0; i < bucket.size(); ++i) bucket[i]->setup();
    return false;
  }
  if (message == "player_win") {
    open("menu_win");
    return true;
  }
  if (message == "game_over" || message == "player1_death") {
    open("menu_lose");
    return true;
  }
  return false;
}

void UserInterface::openBaseMenu(const std::string& name) {
  // Each close pops one menu, but a script's "close" may open another; the
  // stack never holds more than every menu once.
  size_t menus = priorities.size() + 1;
  while (!currentName.empty() && menus-- > 0) close(currentName);
  if (!currentName.empty()) sayOnce("openBaseMenu: menus kept opening while the stack closed; it stops here");
  // An empty name only empties the stack.
  if (!name.empty()) open(name);
}

void UserInterface::hide(const std::string& name) {
  if (UIGroup* menu = listed(name, "hide")) {
    // Only visibility and the cursor change; a hidden current menu stays on top of the stack and
    // keeps focus.
    menu->visible = false;
    menu->orderedCursor = 0;
  }
}

void UserInterface::show(const std::string& name) {
  if (UIGroup* menu = listed(name, "show")) {
    menu->orderedCursor = 0;
    menu->visible = true;
  }
}

void UserInterface::hideThis() {
  if (UIGroup* menu = currentFor("hideThis")) {
    menu->visible = false;
    menu->orderedCursor = 0;
  }
}

void UserInterface::showThis() {
  if (UIGroup* menu = currentFor("showThis")) {
    menu->orderedCursor = 0;
    menu->visible = true;
  }
}

void UserInterface::closeThis() {
  if (currentFor("closeThis")) close(currentName);
}

void UserInterface::UIOnly() {
  Core& core = Core::instance();
  // Clears both flags without sending gamePause; with levelLoaded false, later opens and closes
  // neither pause nor resume.
  core.gamePaused = false;
  core.levelLoaded = false;
}

void UserInterface::nextStatic() {
  if (UIGroup* menu = currentFor("nextStatic")) menu->nextOrderedStatic();
}

void UserInterface::prevStatic() {
  if (UIGroup* menu = currentFor("prevStatic")) menu->prevOrderedStatic();
}

void UserInterface::resetStatic() {
  if (UIGroup* menu = currentFor("resetStatic")) menu->orderedCursor = 0;
}

void UserInterface::addTimer(float delay, const std::string& callback) {
  // The timer goes to whichever menu is current at the time of the call.
  if (UIGroup* menu = currentFor("addTimer")) menu->addTimer(delay, callback);
}

}  // namespace Thornwick
