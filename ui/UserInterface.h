#pragma once
// UserInterface: the game layer's second system, the script-defined menus.
// Init reads the menu list "./assets/script/_menus" (one name a line, up to
// the end of the file or a line starting with "}"), makes one UIGroup per
// name and files it under the priority its script answers. Every frame each
// visible menu files its sprites, buckets from the highest priority down to
// 0, so menus of higher priority are drawn under those of lower priority.
//
// What it keeps true:
// - The open menus form a stack: the chain of `previousMenu` names starting
//   at `currentName`. Opening pushes, closing pops; a menu below the current
//   one stays drawn unless its script hides it. Opening the menu that is
//   already current does nothing, so no menu is ever its own previous menu.
// - The first menu opened over a loaded, unpaused level pauses it: "gamePause"
//   is sent at once and then `Core::gamePaused` set; when the last menu
//   closes over a loaded level the flag is cleared first and "gamePause" sent
//   after, so that objects, which ignore messages while paused, hear both.
// - Names that are not listed menus, and calls on the current menu while
//   none is open, change nothing and say so with one line on the debugger
//   output (once per kind and name).
// Scripts reach it as "gUserInterface" (class "UserInterface"); the
// boss fight reaches `instance` to update the menus a second time in a
// paused frame.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/IListener.h"
#include "core/ISystem.h"
#include "squirrel/include/squirrel.h"
#include "ui/UIGroup.h"

namespace Thornwick {

class UserInterface : public ISystem, public IListener {
 public:
  UserInterface() = default;
  // The game layer adds a copy of its prototype: the copy takes nothing.
  UserInterface(const UserInterface& prototype);
  UserInterface& operator=(const UserInterface&) = delete;
  ~UserInterface() override;

  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;
  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags, float sendTime) override;

  void loadMenuList();
  // The listed menu of that name, which becomes current; null for a name
  // that is not listed (nothing changes then).
  UIGroup* findMenu(const std::string& name);
  // The same search without changing anything.
  UIGroup* getMenu(const std::string& name) const;
  void open(const std::string& name);
  void close(const std::string& name);

  // The methods of the script class "UserInterface".
  void openBaseMenu(const std::string& name);
  void hide(const std::string& name);
  void show(const std::string& name);
  void hideThis();
  void showThis();
  void closeThis();
  void UIOnly();
  void nextStatic();
  void prevStatic();
  void resetStatic();
  void addTimer(float delay, const std::string& callback);

  // The class "UserInterface" and "gUserInterface", in the engine's script
  // machine (nothing without one).
  void bindScript();

  // The initialised system, or null before init and from shut-down on.
  static inline UserInterface* instance = nullptr;

  std::map<std::string, int> priorities;
  // By priority (a sparse map where the menus' list of buckets would hold
  // empty entries up to the highest priority); each in menu-list order.
  std::map<int, std::vector<std::unique_ptr<UIGroup>>> buckets;
  int currentPriority = -1;
  int currentIndex = -1;
  std::string currentName;

 private:
  // The current menu; null, said once for `call`, when there is none.
  UIGroup* currentFor(const char* call);
  UIGroup* listed(const std::string& name, const char* call) const;
  void sayOnce(const std::string& line) const;
  void pauseForMenu();
  void resumeFromMenu();

  mutable std::set<std::string> said;
};

}  // namespace Thornwick
