// SDL events through the window back end's translator into the key-state
// table: what a real keyboard and mouse do to the game's keys, with no window.
#include <gtest/gtest.h>

#include "InputFixture.h"
#include "core/Core.h"
#include "platform/window/sdl_translate.h"

namespace Thornwick::testing {
namespace {

// Builds a zero-filled keyboard event. The state follows the type: SDL_KEYDOWN gets SDL_PRESSED
// and any other type gets SDL_RELEASED.
SDL_Event key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// Only the type and the button number are set; position and click count stay zero.
SDL_Event button(Uint32 type, Uint8 which) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  return e;
}

// With SDL_MOUSEWHEEL_FLIPPED the translator reverses the sign, so a y of 1 becomes a delta of
// -120 in WheelNotches.
SDL_Event wheel(Sint32 y, Uint32 direction) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.direction = direction;
  return e;
}

// state is read before any update, so a key-down reads 2 (pressed) and a key-up reads 3
// (released). With -1 the key must have no entry at all.
struct Row {
  const char* what;
  std::vector<SDL_Event> events;
  std::string key;
  int state;  // after the events, before any update; -1: no entry
};

class SdlChainTest : public InputTest {
 protected:
  // All events are translated before any message is dispatched, in order, and one event may yield
  // several messages or none. The translator is kept between calls, so feeds within one test share
  // its state.
  void feed(const std::vector<SDL_Event>& events) {
    std::vector<win::TranslatedMessage> out;
    for (const SDL_Event& e : events) translator.translate(e, out);
    for (const auto& m : out) translateWindowMessage(m.message, m.wParam);
  }
  win::EventTranslator translator;
};

// The rows with -1 check names a key must not reach. Keypad 1 with Num Lock off gives End and not
// the keypad digit, and right Shift gives only INPUT_KB_SHIFT.
TEST_F(SdlChainTest, KeysAndButtonsReachTheirNames) {
  const Row rows[] = {
      {"a letter", {key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a)}, "INPUT_KB_A", 2},
      {"letters follow the layout", {key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a)}, "INPUT_KB_A", 2},
      {"keypad 1, Num Lock on", {key(SDL_KEYDOWN, SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM)},
       "INPUT_KB_NUMBLOCK_1", 2},
      {"keypad 1, Num Lock off", {key(SDL_KEYDOWN, SDL_SCANCODE_KP_1, SDLK_KP_1)},
       "INPUT_KB_END", 2},
      {"keypad 1, Num Lock off, sets no digit", {key(SDL_KEYDOWN, SDL_SCANCODE_KP_1, SDLK_KP_1)},
       "INPUT_KB_NUMBLOCK_1", -1},
      {"digit row 1", {key(SDL_KEYDOWN, SDL_SCANCODE_1, SDLK_1)}, "INPUT_KB_1", -1},
      {"keypad Enter is Enter", {key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)},
       "INPUT_KB_ENTER", 2},
      {"left Shift", {key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT)},
       "INPUT_KB_SHIFT", 2},
      {"right Shift is reported as Shift",
       {key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT)}, "INPUT_KB_SHIFT", 2},
      {"right Shift never reaches the right-Shift name",
       {key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT)}, "INPUT_KB_SHIFT_R",
       -1},
      {"Alt, as a system key", {key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT)},
       "INPUT_KB_ALT", 2},
      {"a key with Alt held", {key(SDL_KEYDOWN, SDL_SCANCODE_F, SDLK_f, KMOD_LALT)},
       "INPUT_KB_F", 2},
      {"the backquote key", {key(SDL_KEYDOWN, SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE)},
       "INPUT_KB_TILDE", 2},
      {"key up", {key(SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE)}, "INPUT_KB_SPACE", 3},
      {"X1 is back", {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1)}, "INPUT_MS_BBUTTON", 2},
      {"X2 is forward", {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2)}, "INPUT_MS_FBUTTON", 2},
      {"right button", {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT)}, "INPUT_MS_RBUTTON", 2},
  };
  for (const Row& r : rows) {
    // The table is cleared for each row so an earlier row's entry cannot satisfy a later row,
    // above all a -1 row.
    inputState() = InputState{};
    feed(r.events);
    EXPECT_EQ(stateOf(r.key), r.state) << r.what;
  }
}

// Each notch is 120 times y: 1 gives 120, 1 flipped gives -120, and -2 gives -240.
TEST_F(SdlChainTest, WheelNotches) {
  feed({wheel(1, SDL_MOUSEWHEEL_NORMAL)});
  EXPECT_EQ(inputState().wheelDelta, 120);
  feed({wheel(1, SDL_MOUSEWHEEL_FLIPPED)});
  EXPECT_EQ(inputState().wheelDelta, -120);
  feed({wheel(-2, SDL_MOUSEWHEEL_NORMAL)});
  EXPECT_EQ(inputState().wheelDelta, -240);
}

TEST_F(SdlChainTest, EnterAndBackspaceTypeTheirCharacters) {
  TypedCharacters console;

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "h\xC3\xA9\xC5\x81!", sizeof text.text.text);  // h é Ł !
  // The text event comes first, so its characters are typed before the carriage return and
  // backspace that the two key-downs produce.
  feed({text, key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN),
        key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)});
  // The typed characters are checked only after the core's event queue has been run.
  Core::instance().eventHandler.update();
  // é arrives as the single byte 0xE9, while Ł, past 0xFF, is not typed at all.
  EXPECT_EQ(console.typed, "h\xE9!\r\b");
}

}  // namespace
}  // namespace Thornwick::testing
