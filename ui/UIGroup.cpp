#include "ui/UIGroup.h"

#include <algorithm>

#include "core/Core.h"
#include "core/Message.h"
#include "platform/os/Debug.h"
#include "script/ScriptVM.h"
#include "sound/Sound.h"
#include "squirrel/bind/Exception.h"
#include "squirrel/bind/Script.h"
#include "squirrel/bind/Table.h"
#include "ui/UIOverlay.h"

namespace Thornwick {

namespace {

constexpr const char* kScriptFolder = "./assets/script/";
constexpr const char* kTextureFolder = "./assets/texture/";

// Posted straight on the sound engine, not through the sound system, as
// the menus always have.
void postMenuSound() { postSoundEvent("play_menu_active", kGlobalSoundObject, 0); }

DX9Texture* menuTexture(const std::string& file) { return loadUITexture(kTextureFolder + file); }

HSQUIRRELVM scriptMachine() {
  ScriptVM* machine = ScriptVM::getInstance();
  return machine ? machine->vm : nullptr;
}

}  // namespace

bool timerDue(const UITimer& timer, uint32_t frame) {
  const uint32_t frames = frame - timer.startFrame;
  const double elapsed = static_cast<double>(timer.base) + frames * static_cast<double>(kSecondsPerFrame);
  return elapsed > static_cast<double>(timer.delay);
}

UIGroup::UIGroup(std::string menuName) : name(std::move(menuName)) {
  HSQUIRRELVM vm = scriptMachine();
  if (!vm) return;
  script.compiled = bind::loadFile(vm, scriptPath(), /*printErrors=*/true);
  if (script.compiled.IsNull()) {
    os::debugOutput("UserInterface: menu \"" + name + "\" has no functions: its script " + scriptPath() +
                    " did not compile (" + bind::lastErrorText(vm) + ")\n");
    return;
  }
  for (const char* function : {"setup", "gainFocus", "loseFocus", "priority", "open", "close"})
    fetch(function, false);
}

std::string UIGroup::scriptPath() const { return kScriptFolder + name + ".nut"; }

void UIGroup::fetch(const std::string& function, bool dynamic) {
  if (hasFunction(function)) return;
  HSQUIRRELVM vm = scriptMachine();
  if (!vm || script.compiled.IsNull()) return;
  bind::runClosure(vm, script.compiled);
  const bind::Object table = bind::RootTable(vm).GetSlot("menu");
  // A script that left no table "menu" has nothing to give, and emptying
  // what is not there would only print an error on every fetch.
  if (table.GetType() != OT_TABLE) return;
  const bind::Object entry = table.GetSlot(function.c_str());
  ScriptVM::getInstance()->runString("menu.clear();");
  if (entry.IsNull()) return;
  script.functions[function] = bind::Function(table, entry);
  if (!dynamic) return;
  if (script.dynamicNames.empty()) script.firstDynamic = function;
  script.dynamicNames.push_back(function);
}

bool UIGroup::call(const std::string& function) {
  auto it = script.functions.find(function);
  if (it == script.functions.end()) return false;
  // A copy: the call may fetch more functions into the map.
  const bind::Function f = it->second;
  f.Execute();
  return true;
}

int UIGroup::priority() {
  auto it = script.functions.find("priority");
  if (it == script.functions.end()) return 0;
  const bind::Function f = it->second;
  return f.Evaluate<int>();
}

void UIGroup::setup() {
  if (setUp) return;
  // Marked before the call, so that a setup that opens its own menu does
  // not set it up again from inside.
  setUp = true;
  if (auto it = script.functions.find("setup"); it != script.functions.end()) {
    const bind::Function f = it->second;
    f.Execute(this);
  }
  selected = script.firstDynamic;
}

void UIGroup::open() {
  setup();
  call("open");
  gainFocus();
}

void UIGroup::gainFocus() {
  call("gainFocus");
  visible = true;
}

// Visibility stays: the menu under the current one is still drawn.
void UIGroup::loseFocus() { call("loseFocus"); }

void UIGroup::close() {
  selected = script.firstDynamic;
  visible = false;
  loseFocus();
  call("close");
}

// A selection that is not among the names (nothing was selected when the
// first dynamic element came later) steps onto the first for next and the
// last for prev.
void UIGroup::next() {
  const std::vector<std::string>& names = script.dynamicNames;
  if (names.empty()) return;
  auto it = std::find(names.begin(), names.end(), selected);
  selected = (it == names.end() || it + 1 == names.end()) ? names.front() : *(it + 1);
  postMenuSound();
}

void UIGroup::prev() {
  const std::vector<std::string>& names = script.dynamicNames;
  if (names.empty()) return;
  auto it = std::find(names.rbegin(), names.rend(), selected);
  selected = (it == names.rend() || it + 1 == names.rend()) ? names.back() : *(it + 1);
  postMenuSound();
}

void UIGroup::activate() {
  call(selected);
  postMenuSound();
  postMenuSound();
}

void UIGroup::update() {
  if (!visible) return;
  int chosen = -1;
  for (size_t i = 0; i < elements.size(); ++i) {
    OverlaySprite& element = elements[i];
    if (element.name == selected) {
      element.texture = element.highlightTexture;
      chosen = (int)i;
    } else {
      element.texture = element.normalTexture;
      submitSprite(element);
    }
  }
  if (chosen >= 0) submitSprite(elements[chosen]);

  const size_t countBefore = timers.size();
  size_t i = 0;
  while (i < timers.size()) {
    if (!timerDue(timers[i], Core::instance().frameNumber)) {
      ++i;
      continue;
    }
    const std::string callback = timers[i].callback;
    timers.erase(timers.begin() + (std::ptrdiff_t)i);
    call(callback);  // a callback that was never found is skipped
    // One timer a frame, unless the callback put one back: then the scan
    // goes on with the timer that moved into this place.
    if (timers.size() != countBefore) break;
  }
}

OverlaySprite UIGroup::staticRecord(const std::string& texture, float x, float y, float width, float height,
                                    float alpha) {
  OverlaySprite record;
  record.name = "none";
  record.x = x;
  record.y = y;
  record.width = width;
  record.height = height;
  record.alpha = alpha;
  record.texture = record.normalTexture = menuTexture(texture);
  return record;
}

void UIGroup::addStatic(const std::string& texture, float x, float y, float width, float height, float alpha) {
  elements.push_back(staticRecord(texture, x, y, width, height, alpha));
}

void UIGroup::addDynamic(const std::string& normalTexture, const std::string& highlightTexture,
                         const std::string& callback, float x, float y, float width, float height, float alpha) {
  OverlaySprite record;
  record.name = callback;
  record.x = x;
  record.y = y;
  record.width = width;
  record.height = height;
  record.alpha = alpha;
  record.texture = record.normalTexture = menuTexture(normalTexture);
  if (!highlightTexture.empty()) record.highlightTexture = menuTexture(highlightTexture);
  elements.push_back(record);
  fetch(callback, true);
}

void UIGroup::addOrderedStatic(const std::string& texture, float x, float y, float width, float height,
                               float alpha) {
  const OverlaySprite record = staticRecord(texture, x, y, width, height, alpha);
  if (orderedStatics.empty()) {
    orderedSlot = (int)elements.size();
    orderedCursor = 0;
    elements.push_back(record);
  }
  orderedStatics.push_back(record);
}

void UIGroup::showOrderedStatic() {
  if (orderedSlot >= 0 && orderedSlot < (int)elements.size()) elements[orderedSlot] = orderedStatics[orderedCursor];
}

void UIGroup::nextOrderedStatic() {
  if (orderedStatics.empty()) return;
  orderedCursor = orderedCursor + 1 >= (int)orderedStatics.size() ? 0 : orderedCursor + 1;
  showOrderedStatic();
}

void UIGroup::prevOrderedStatic() {
  if (orderedStatics.empty()) return;
  orderedCursor = orderedCursor <= 0 ? (int)orderedStatics.size() - 1 : orderedCursor - 1;
  showOrderedStatic();
}

void UIGroup::addTimer(float delay, const std::string& callback) {
  fetch(callback, false);
  timers.push_back({0.0f, delay, Core::instance().frameNumber, callback});
}

}  // namespace Thornwick
