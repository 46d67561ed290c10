#pragma once
// DevConsole: the developer console, a translucent band over the top of the
// screen with the last lines of output and a line being typed. All its input
// arrives as messages: typed characters ("typewriter"), bound actions
// ("con_toggle", "con_left", "con_right", "con_prevcmd", "con_nextcmd",
// "con_scroll") and output lines ("con_print"). A typed line runs as a
// console line unless it is one of the console's own commands ("help", "/?",
// "clear", "con_savefile", "tollo").
//
// What it keeps true:
// - While closed it takes only "con_toggle": everything else, output lines
//   included, passes it by unrecorded, and nothing is drawn.
// - Opening claims the input focus and closing releases it, so bound actions
//   reach the open console alone.
// - The buffer and the history only grow; "clear" empties the buffer and
//   restarts the line numbers, never the history.
// - Each drawing files one background quad and one text request into the
//   2D renderer and keeps nothing of them; the renderer draws and drops them
//   in its next pass.
//
// It lives in core/ with the rest of the engine's console, but it is built
// into the graphics library: the graphics system makes it with its device
// and draws it every frame, and it files into that system's 2D renderer. The
// core library itself stays free of graphics.
#include <cstdint>
#include <string>
#include <vector>

#include "core/IListener.h"
#include "graphics/OverlayRenderer.h"

namespace Thornwick {

// What the console takes from the graphics system that owns it: the 2D
// renderer it files into and the back buffer's size in pixels (the device's
// presentation size). Graphics provides it; tests stand in for it.
class DevConsoleHost {
 public:
  virtual ~DevConsoleHost() = default;
  virtual OverlayRenderer& overlayRenderer() = 0;
  virtual uint32_t backBufferWidth() = 0;
  virtual uint32_t backBufferHeight() = 0;
};

// Program-wide: the caret's blink clock (seconds) and the last number a dump
// file name was given, which keeps counting for the whole run.
extern float caretBlinkTimer;
extern uint32_t dumpCounter;

class DevConsole : public IListener {
 public:
  static constexpr uint32_t kMaxShift = 1024;
  static constexpr int kTolloLineCount = 12;
  static const char* const kTolloLines[kTolloLineCount];
  static const char* const kHelpLines[6];

  // Registers with the core's router and subscribes to the console's eight
  // messages.
  explicit DevConsole(DevConsoleHost& graphics);
  DevConsole(const DevConsole&) = delete;
  DevConsole& operator=(const DevConsole&) = delete;
  ~DevConsole() override = default;

  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags, float sendTime) override;

  // Once per frame while the graphics system updates: files the band and
  // its text when the console is open.
  void draw(float frameTime);

  // Writes the dump to the first free name, then says so on the console.
  void saveToFile();

  DevConsoleHost* graphics;
  std::vector<std::string> buffer;   // output lines, oldest first
  std::vector<std::string> history;  // entered lines, oldest first
  std::string inputLine;
  bool visible = false;
  bool caretHidden = false;     // the caret shows as "_" when false, " " when true
  TextRequest textRequest;      // refilled every drawing
  uint32_t historyIndex = 0;    // 0 = not browsing; k = the k-th most recent entry is in the input line
  uint32_t shift = 0;           // characters cut from the start of every shown line, 0 to kMaxShift
  uint32_t scroll = 0;          // lines scrolled back from the newest
  uint32_t emptyLines = 0;      // blank lines above the output at the last drawing
  uint32_t firstLine = 0;       // the first buffer line shown, unscrolled, at the last drawing
  uint32_t lineCounter = 0;     // the number the next output line gets
  uint32_t visibleLines = 24;   // "con_lines" at the last drawing
  OverlayRenderer* overlay;

 private:
  std::string linePrefix() const;
  void toggle();
  bool scrollBy(int32_t wheel);
  bool type(char key);
  void runInputLine();
};

}  // namespace Thornwick
