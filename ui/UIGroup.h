#pragma once
// UIGroup: one menu. Its script ("./assets/script/" + name + ".nut") leaves
// a root-table table "menu" with the menu's functions; its elements are
// screen sprites, static (named "none") or selectable (named by the callback
// they run); it can run timed callbacks.
//
// What it keeps true:
// - A function is fetched once: fetching runs the whole compiled script,
//   takes the entry from "menu", then runs "menu.clear();", so the table is
//   empty again after every fetch and functions must not reach each other
//   through it. A name whose entry was not there is fetched again next time.
// - `selected` names a dynamic element, or is empty while there is none;
//   next and prev step through `dynamicNames` in a ring, and only they, and
//   activate, post "play_menu_active" on the global sound object.
// - The ordered statics take turns in one slot of `elements`; stepping them
//   does nothing while there are none.
// - The timer scan walks by index and calls scripts that may append timers
//   to the very list it walks: no iterator or reference outlives a call.
// Sprites are copies filed into the 2D overlay of the running graphics
// system, textures come from its resource cache; without one (a test of the
// menus alone) nothing is drawn and elements have no texture.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/OverlayRenderer.h"
#include "squirrel/bind/Function.h"
#include "squirrel/bind/Live.h"
#include "squirrel/bind/Object.h"

namespace Thornwick {

struct UITimer {
  float base = 0;  // seconds, always 0
  float delay = 0;
  uint32_t startFrame = 0;
  std::string callback;
};

// A timer is due when base + (frame - startFrame) / 60 is strictly greater
// than its delay; the product is formed in double, where 60 frames of
// 0.016666668 come out just above one second (in float they make exactly 1).
bool timerDue(const UITimer& timer, uint32_t frame);

struct MenuScript {
  bind::Object compiled;  // null when the file did not compile
  std::map<std::string, bind::Function> functions;
  std::vector<std::string> dynamicNames;  // only those whose function was found
  std::string firstDynamic;
};

class UIGroup : public bind::Tracked {
 public:
  // Compiles the menu's script and fetches "setup", "gainFocus",
  // "loseFocus", "priority", "open" and "close"; a script that does not
  // compile leaves the menu without functions.
  explicit UIGroup(std::string name);
  UIGroup(const UIGroup&) = delete;
  UIGroup& operator=(const UIGroup&) = delete;

  // "./assets/script/" + name + ".nut".
  std::string scriptPath() const;
  bool hasFunction(const std::string& function) const { return script.functions.count(function) != 0; }
  // See above; a dynamic fetch also lists the name among the dynamic names.
  void fetch(const std::string& function, bool dynamic);
  // The priority the script answers: an integer, a float truncated, 0 for
  // anything else or when there is no "priority".
  int priority();

  void setup();
  void open();
  void close();
  void gainFocus();
  void loseFocus();
  void next();
  void prev();
  void activate();
  // Once a frame while visible: files the elements, the selected one last
  // in its highlight texture, then gives one due timer its call.
  void update();

  // The script class "UIGroup".
  void addStatic(const std::string& texture, float x, float y, float width, float height, float alpha);
  void addDynamic(const std::string& normalTexture, const std::string& highlightTexture, const std::string& callback,
                  float x, float y, float width, float height, float alpha);
  void addOrderedStatic(const std::string& texture, float x, float y, float width, float height, float alpha);
  void nextOrderedStatic();
  void prevOrderedStatic();
  void addTimer(float delay, const std::string& callback);

  // Binds the class (no script constructor) into v.
  static void bindScript(HSQUIRRELVM v);

  std::string name;
  bool visible = false;
  MenuScript script;
  std::string selected;
  bool setUp = false;
  std::vector<OverlaySprite> elements;
  std::string previousMenu;
  std::vector<UITimer> timers;
  std::vector<OverlaySprite> orderedStatics;
  int orderedSlot = 0;
  int orderedCursor = 0;

 private:
  // Calls the fetched function with no arguments; false when there is none.
  bool call(const std::string& function);
  OverlaySprite staticRecord(const std::string& texture, float x, float y, float width, float height, float alpha);
  void showOrderedStatic();
};

}  // namespace Thornwick
