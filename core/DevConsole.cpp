/*
 * The developer console's behaviour: the constructor registers with the core's router, and
 * handleMessage turns the subscribed messages into edits of the typed line, history browsing,
 * scrolling and numbered output lines. An entered line runs as one of the console's own commands
 * or is queued on the router. When open, draw files a translucent band and its text into the
 * overlay renderer once per frame, recomputing emptyLines and firstLine from "con_lines"; scrollBy
 * reads those two values on later messages, so scrolling follows the last drawing.
 */
#include "core/DevConsole.h"

#include <cstdio>

#include "core/ConVars.h"
#include "core/Core.h"
#include "core/FilePath.h"
#include "core/Random.h"
#include "core/RawStore.h"
#include "platform/os/Files.h"

namespace Thornwick {

float caretBlinkTimer = 0.0f;
uint32_t dumpCounter = 0;

const char* const DevConsole::kHelpLines[6] = {
    "Ostrel Engine Development Console\n",
    "  help             - Displays this message\n",
    "  clear            - Clears the console buffer\n",
    "  con_savefile     - Dumps the console and command buffer to a file\n",
    "  up/down arrow    - Cycles through previously entered commands\n",
    "  left/right arrow - Shifts the text left/right\n",
};

const char* const DevConsole::kTolloLines[kTolloLineCount] = {
    "The quarry keeps its own counsel.\n",
    "Somewhere below, a gear turns that nobody oiled.\n",
    "Mind the platforms; they mind nobody.\n",
    "A mine is just a gift that ticks.\n",
    "The robot was built to dig. It took the job personally.\n",
    "Dust settles. Eventually.\n",
    "Stone remembers every footstep, and forgives none.\n",
    "Tollo says hello back.\n",
    "If the siren sounds, it is already too late to ask why.\n",
    "Nothing in this arena is load-bearing except your nerve.\n",
    "The laser is warm. Do not ask how we know.\n",
    "Keep digging. The moor is patient.\n",
};

namespace {

constexpr const char* kDumpFile = "console_dump.log";

// Whether a file of that name in the working directory opens for reading.
bool opensForReading(const std::string& name) {
  return bool(os::openInput(FilePath(name).absolutePath));
}

}  // namespace

// registerListener sets `handle`, so it must run before the subscribe loop that passes it.
DevConsole::DevConsole(DevConsoleHost& graphics) : graphics(&graphics), overlay(&graphics.overlayRenderer()) {
  buffer.reserve(256);
  history.reserve(256);
  textRequest.id = 0;
  textRequest.colour = Color::Green;
  textRequest.font = 0;
  textRequest.left = 5.0f;
  textRequest.top = 5.0f;
  textRequest.right = 15.0f;
  textRequest.spacing = 15.0f;
  textRequest.shift = 0;
  textRequest.outline = true;
  textRequest.wrap = false;

  EventHandler& router = Core::instance().eventHandler;
  router.registerListener(*this);
  for (const char* name : {"typewriter", "con_toggle", "con_print", "con_left", "con_right", "con_prevcmd",
                           "con_nextcmd", "con_scroll"})
    router.subscribe(handle, name);
}

std::string DevConsole::linePrefix() const {
  char text[16];
  // Eight zero-padded digits and a space: lineCounter 42 gives "00000042 "; ten digits still fit
  // the 16 bytes.
  std::snprintf(text, sizeof text, "%08u ", (unsigned)lineCounter);
  return text;
}

bool DevConsole::handleMessage(const std::string& name, const RawStore& args, uint8_t, float) {
  if (name == "con_toggle") {
    toggle();
    return true;
  }
  // Returning false while closed lets the router offer the message to the next subscriber instead
  // of stopping at the console.
  if (!visible) return false;

  if (name == "con_left") {
    if (shift > 0) --shift;
    return true;
  }
  if (name == "con_right") {
    // Right wraps from kMaxShift back to 0, while left stops at 0.
    shift = shift < kMaxShift ? shift + 1 : 0;
    return true;
  }
  if (name == "con_prevcmd") {
    // With no history the message is not consumed and passes on.
    if (history.empty()) return false;
    if (historyIndex < history.size()) {
      ++historyIndex;
      // With three entries, the first press sets the index to 1 and loads history[2], the newest;
      // presses stop once the oldest (index 3) is loaded.
      inputLine = history[history.size() - historyIndex];
    }
    return true;
  }
  if (name == "con_nextcmd") {
    if (history.empty()) return false;
    // Stepping from index 1 down to 0 leaves browsing and empties the input line.
    if (historyIndex > 0) --historyIndex;
    if (historyIndex > 0)
      inputLine = history[history.size() - historyIndex];
    else
      inputLine.clear();
    return true;
  }
  if (name == "con_scroll") return scrollBy(args.getI("wheel_d"));
  if (name == "con_print") {
    const std::string text = args.getT("message");
    if (text.empty()) return true;
    // A trailing newline is added only when missing, so each buffer entry is exactly one drawn
    // line.
    buffer.push_back(linePrefix() + text + (text.back() == '\n' ? "" : "\n"));
    ++lineCounter;
    return true;
  }
  if (name == "typewriter") return type(args.getChar("key"));
  return false;
}

void DevConsole::toggle() {
  RawStore focus;
  focus.setU32("subscriber", handle);
  visible = !visible;
  // The handle travels in the request so the input system knows which subscriber gains or loses
  // focus.
  Core::instance().eventHandler.request(visible ? "input_claim_focus" : "input_release_focus", focus);
}

bool DevConsole::scrollBy(int32_t wheel) {
  // A wheel delta of 240 gives 2 steps, while 119 or -119 gives 0 and moves nothing, but the
  // message is still consumed.
  const int32_t steps = wheel / 120;  // one notch is 120; truncated toward zero
  // A buffer that does not fill the band has nothing to scroll to.
  if (emptyLines > 0) return false;
  if (steps > 0) {
    // A step that would pass the oldest line is refused whole.
    if ((uint64_t)scroll + (uint64_t)steps <= firstLine) scroll += (uint32_t)steps;
  } else if (steps < 0) {
    // Down goes one line at a time, however far the wheel turned.
    if (scroll > 0) --scroll;
  }
  return true;
}

bool DevConsole::type(char key) {
  const unsigned char code = (unsigned char)key;
  // The backquote opens and closes the console; 0xFF is no character.
  if (code == 0xFF || code == '`') return false;
  if (code == '\r') {
    runInputLine();
    return true;
  }
  if (code == '\b') {
    if (!inputLine.empty()) inputLine.pop_back();
    return true;
  }
  inputLine += key;
  return true;
}

void DevConsole::runInputLine() {
  // Entering a line always returns the view to the newest output, unshifted, and ends history
  // browsing, even when the line is empty.
  shift = 0;
  historyIndex = 0;
  scroll = 0;
  if (inputLine.empty()) return;
  history.push_back(inputLine);
  if (inputLine == "tollo") {
    // The chosen line already ends in a newline, so only the prefix is added.
    buffer.push_back(linePrefix() + kTolloLines[nextRandom() % kTolloLineCount]);
    ++lineCounter;
  } else if (inputLine == "clear") {
    buffer.clear();
    lineCounter = 0;
  } else if (inputLine == "con_savefile") {
    saveToFile();
  } else if (inputLine == "help" || inputLine == "/?") {
    for (const char* line : kHelpLines) buffer.push_back(line);
    // The help lines carry no number prefix, yet the counter still advances by one for each of the
    // six.
    lineCounter += 6;
  } else {
    // Echoed now, run in the router's next update.
    Core::instance().eventHandler.queueCommand(inputLine);
    buffer.push_back(linePrefix() + inputLine + "\n");
    ++lineCounter;
  }
  inputLine.clear();
}

void DevConsole::draw(float frameTime) {
  if (!visible) return;

  caretBlinkTimer += frameTime;
  // The caret flips after each half second of accumulated frame time; the excess over 0.5 s is
  // dropped.
  if (caretBlinkTimer > 0.5f) {
    caretBlinkTimer = 0.0f;
    caretHidden = !caretHidden;
  }

  visibleLines = con_lines.getUnsigned();
  textRequest.font = con_font.getInt();
  textRequest.shift = shift;

  const uint32_t n = (uint32_t)buffer.size();
  // With 30 buffered lines and 24 visible, firstLine is 6; a scroll of 2 then shows buffer[4] up
  // to, but not including, buffer[28].
  if (n < visibleLines) {
    emptyLines = visibleLines - n;
    firstLine = 0;
  } else {
    emptyLines = 0;
    firstLine = n - visibleLines;
  }

  // The blank padding pushes short output down, so the input line always sits at the band's
  // bottom.
  textRequest.lines.assign(emptyLines, "\n");
  // After "con_lines" grows the scroll can lie past the oldest line; the band
  // then shows no output rather than reading before the buffer.
  if (scroll <= firstLine)
    textRequest.lines.insert(textRequest.lines.end(), buffer.begin() + (firstLine - scroll),
                             buffer.begin() + (n - scroll));
  textRequest.lines.push_back("> " + inputLine + (caretHidden ? " " : "_"));

  const float width = (float)graphics->backBufferWidth();
  // con_font selects the font, and its line height sets the band's size.
  const float lineHeight = overlay->fonts[textRequest.font].lineHeight;
  // The band spans the output lines, the input line and one spare line, plus 5 pixels: 24 lines at
  // 15 px gives 26 × 15 + 5 = 395.
  const float band = (float)(visibleLines + 2) * lineHeight + 5.0f;
  textRequest.right = width;

  ScreenQuad quad;
  quad.centreX = width / 2;
  quad.centreY = band / 2;
  quad.width = width;
  quad.height = band;
  quad.alpha = 0.66f;
  overlay->addScreenQuad(quad);
  overlay->addText(textRequest);
  textRequest.lines.clear();
}

void DevConsole::saveToFile() {
  std::string name = kDumpFile;
  // dumpCounter is program-wide, so after an earlier save took "_1", the next search starts at
  // "_2".
  if (opensForReading(name)) {
    const std::string stem = FilePath(kDumpFile).name;
    do {
      ++dumpCounter;
      name = stem + "_" + std::to_string(dumpCounter) + ".log";
    } while (opensForReading(name));
  }

  bool written = false;
  if (std::ofstream out = os::openOutput(FilePath(name).absolutePath)) {
    out << "Ostrel Engine Development Console Dump"
        << "\nLog File: " << name << "\nCurrent Line: " << inputLine << "\nNewline Padding: " << emptyLines
        << "\nDisplayed Console Lines: " << visibleLines << "\nNumber of Lines in Buffer: " << lineCounter
        << "\nUp/Down Command Offset: " << historyIndex << "\nLeft/Right Buffer Offset: " << shift
        << "\n\n*** Writing Console Buffer ***\n\n";
    for (const std::string& line : buffer) out << line;
    out << "\n*** Writing Command Buffer ***\n\n";
    for (const std::string& line : history) out << line << "\n";
    out.close();
    // The check comes after close, so an error raised while the stream flushes also counts as a
    // failed save.
    written = !out.fail();
  }
  // A dump that could not be written must not read as saved.
  buffer.push_back((written ? "Saving console to file : " : "ERROR: Could not save console to file : ") + name +
                   "\n");
}

}  // namespace Thornwick
