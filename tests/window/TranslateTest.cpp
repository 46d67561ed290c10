// SDL events in, Win32 messages out: the table the input code relies on.
#include <gtest/gtest.h>

#include "platform/window/sdl_translate.h"

using namespace Thornwick::win;

namespace {

// Builds a key event for window 7 whose state follows the type: down is pressed, up is released.
// mod defaults to none, so the Ctrl, Alt and Num Lock cases pass their modifier explicitly.
SDL_Event key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = 7;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event windowEvent(Uint8 which) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = 7;
  e.window.event = which;
  return e;
}

// A single click at (10, 20). The cases compare only message and wParam, so the point is not
// checked here.
SDL_Event button(Uint32 type, Uint8 which) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = 7;
  e.button.button = which;
  e.button.clicks = 1;
  e.button.x = 10;
  e.button.y = 20;
  return e;
}

// y counts vertical notches and x horizontal ones; direction says whether SDL reports the wheel
// flipped.
SDL_Event wheel(Sint32 y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, Sint32 x = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = 7;
  e.wheel.x = x;
  e.wheel.y = y;
  e.wheel.direction = direction;
  return e;
}

SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = 7;
  // SDL_strlcpy truncates to the event's fixed text buffer and always terminates it.
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

// Begin and complete events carry no file, so file stays null for them; a given path is copied
// with SDL_strdup.
SDL_Event drop(Uint32 type, const char* file = nullptr) {
  SDL_Event e{};
  e.type = type;
  e.drop.windowID = 7;
  e.drop.file = file ? SDL_strdup(file) : nullptr;
  return e;
}

struct Expected {
  Message message;
  WParam wParam;
};

// Feeds one event through the given translator, which keeps its state between calls, and keeps
// only message and wParam. lParam, windowId and files are dropped here, so tests that check those
// call translate directly.
std::vector<Expected> run(EventTranslator& t, const SDL_Event& e) {
  std::vector<TranslatedMessage> out;
  t.translate(e, out);
  std::vector<Expected> got;
  for (auto& m : out) got.push_back({m.message, m.wParam});
  return got;
}

// gtest needs this equality and PrintTo to compare vectors of Expected and to print a mismatch as
// {0x<message in hex>, <wParam>}.
bool operator==(const Expected& a, const Expected& b) { return a.message == b.message && a.wParam == b.wParam; }

void PrintTo(const Expected& e, std::ostream* os) { *os << "{0x" << std::hex << e.message << ", " << std::dec << e.wParam << "}"; }

}  // namespace

TEST(EventTranslation, EachEventKindBecomesItsMessage) {
  struct Case {
    const char* what;
    SDL_Event event;
    std::vector<Expected> expected;
  };
  // Worked values: Ctrl+C gives WM_CHAR 3, which is 'C' (67) minus 64, and Ctrl+Return gives 10. A
  // wheel notch is 120 in makeWParam's second argument, so -2 notches gives -240 stored as
  // uint16_t, and a flipped wheel turns 1 into -120. Num Lock chooses between the keypad's digit
  // and navigation codes. Exposed, mute, horizontal wheel and key-up events give no WM_CHAR, and
  // text skips a character above 0xFF while the rest of the string still comes through.
  const Case cases[] = {
      {"quit", [] { SDL_Event e{}; e.type = SDL_QUIT; return e; }(), {{WM_CLOSE, 0}}},
      {"close button", windowEvent(SDL_WINDOWEVENT_CLOSE), {{WM_CLOSE, 0}}},
      {"focus gained", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {{WM_ACTIVATE, 1}}},
      {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {{WM_ACTIVATE, 0}}},
      {"enter", windowEvent(SDL_WINDOWEVENT_ENTER), {{WM_MOUSEHOVER, 0}}},
      {"leave", windowEvent(SDL_WINDOWEVENT_LEAVE), {{WM_MOUSELEAVE, 0}}},
      {"moved", windowEvent(SDL_WINDOWEVENT_MOVED), {{WM_MOVE, 0}}},
      {"resized", windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), {{WM_SIZE, 0}}},
      {"exposed", windowEvent(SDL_WINDOWEVENT_EXPOSED), {}},
      {"letter down", key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_w), {{WM_KEYDOWN, 'W'}}},
      {"letter up", key(SDL_KEYUP, SDL_SCANCODE_W, SDLK_w), {{WM_KEYUP, 'W'}}},
      // Letters follow the layout: the key at Q's place types A on AZERTY.
      {"layout letter", key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a), {{WM_KEYDOWN, 'A'}}},
      {"digit row", key(SDL_KEYDOWN, SDL_SCANCODE_0, SDLK_0), {{WM_KEYDOWN, '0'}}},
      {"return types 13", key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN), {{WM_KEYDOWN, 13}, {WM_CHAR, 13}}},
      {"keypad enter types 13", key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), {{WM_KEYDOWN, 13}, {WM_CHAR, 13}}},
      {"backspace types 8", key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), {{WM_KEYDOWN, 8}, {WM_CHAR, 8}}},
      {"tab types 9", key(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB), {{WM_KEYDOWN, 9}, {WM_CHAR, 9}}},
      {"escape types 27", key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), {{WM_KEYDOWN, 27}, {WM_CHAR, 27}}},
      {"return up types nothing", key(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN), {{WM_KEYUP, 13}}},
      {"ctrl+c types 3", key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), {{WM_KEYDOWN, 'C'}, {WM_CHAR, 3}}},
      {"ctrl+return types 10", key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RCTRL), {{WM_KEYDOWN, 13}, {WM_CHAR, 10}}},
      {"alt down", key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), {{WM_SYSKEYDOWN, VK_MENU}}},
      {"alt up", key(SDL_KEYUP, SDL_SCANCODE_RALT, SDLK_RALT), {{WM_SYSKEYUP, VK_MENU}}},
      {"alt+return types nothing", key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), {{WM_SYSKEYDOWN, 13}}},
      {"f10 is a system key", key(SDL_KEYDOWN, SDL_SCANCODE_F10, SDLK_F10), {{WM_SYSKEYDOWN, VK_F10}}},
      {"f1", key(SDL_KEYDOWN, SDL_SCANCODE_F1, SDLK_F1), {{WM_KEYDOWN, VK_F1}}},
      {"right shift is shift", key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT), {{WM_KEYDOWN, VK_SHIFT}}},
      {"right ctrl is ctrl", key(SDL_KEYUP, SDL_SCANCODE_RCTRL, SDLK_RCTRL), {{WM_KEYUP, VK_CONTROL}}},
      {"grave", key(SDL_KEYDOWN, SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE), {{WM_KEYDOWN, VK_OEM_3}}},
      {"backslash", key(SDL_KEYDOWN, SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH), {{WM_KEYDOWN, VK_OEM_5}}},
      {"keypad 7 with numlock", key(SDL_KEYDOWN, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), {{WM_KEYDOWN, VK_NUMPAD0 + 7}}},
      {"keypad 7 without numlock", key(SDL_KEYDOWN, SDL_SCANCODE_KP_7, SDLK_KP_7), {{WM_KEYDOWN, VK_HOME}}},
      {"keypad 5 without numlock", key(SDL_KEYDOWN, SDL_SCANCODE_KP_5, SDLK_KP_5), {{WM_KEYDOWN, VK_CLEAR}}},
      {"keypad point with numlock", key(SDL_KEYDOWN, SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM), {{WM_KEYDOWN, VK_DECIMAL}}},
      {"keypad point without numlock", key(SDL_KEYDOWN, SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD), {{WM_KEYDOWN, VK_DELETE}}},
      {"keypad divide", key(SDL_KEYDOWN, SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE), {{WM_KEYDOWN, VK_DIVIDE}}},
      {"print screen", key(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN), {{WM_KEYDOWN, VK_SNAPSHOT}}},
      {"page down", key(SDL_KEYDOWN, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), {{WM_KEYDOWN, VK_NEXT}}},
      {"key without a code", key(SDL_KEYDOWN, SDL_SCANCODE_MUTE, SDLK_MUTE), {}},
      {"text", text("a~"), {{WM_CHAR, 'a'}, {WM_CHAR, '~'}}},
      {"latin-1 text", text("\xC3\xA9"), {{WM_CHAR, 0xE9}}},
      {"text beyond latin-1", text("\xE2\x82\xAC" "b"), {{WM_CHAR, 'b'}}},
      {"left down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), {{WM_LBUTTONDOWN, MK_LBUTTON}}},
      {"right down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), {{WM_RBUTTONDOWN, MK_RBUTTON}}},
      {"middle up", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE), {{WM_MBUTTONUP, 0}}},
      {"x1 down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1), {{WM_XBUTTONDOWN, makeWParam(MK_XBUTTON1, XBUTTON1)}}},
      {"x2 up", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2), {{WM_XBUTTONUP, makeWParam(0, XBUTTON2)}}},
      {"wheel away", wheel(1), {{WM_MOUSEWHEEL, makeWParam(0, 120)}}},
      {"wheel two notches back", wheel(-2), {{WM_MOUSEWHEEL, makeWParam(0, static_cast<uint16_t>(-240))}}},
      {"flipped wheel", wheel(1, SDL_MOUSEWHEEL_FLIPPED), {{WM_MOUSEWHEEL, makeWParam(0, static_cast<uint16_t>(-120))}}},
      {"horizontal wheel", wheel(0, SDL_MOUSEWHEEL_NORMAL, 3), {}},
  };
  for (const Case& c : cases) {
    // A new translator for each case keeps held modifiers or an open drop from one case out of the
    // next.
    EventTranslator t;
    EXPECT_EQ(run(t, c.event), c.expected) << c.what;
  }
}

// The held-button mask becomes the MK_ flags in wParam, the point is packed by makePointLParam,
// and the event's window id is passed through into windowId.
TEST(EventTranslation, MouseMoveCarriesHeldButtonsAndPoint) {
  EventTranslator t;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = 7;
  e.motion.x = 300;
  e.motion.y = 200;
  e.motion.state = SDL_BUTTON_LMASK;
  std::vector<TranslatedMessage> out;
  t.translate(e, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(out[0].wParam, MK_LBUTTON);
  EXPECT_EQ(out[0].lParam, makePointLParam(300, 200));
  EXPECT_EQ(out[0].windowId, 7u);
}

// The translator remembers that left Alt is down between calls. Text typed meanwhile gives no
// WM_CHAR until the Alt key-up arrives, while right Alt leaves text alone.
TEST(EventTranslation, TextTypedWithLeftAltIsSuppressed) {
  EventTranslator t;
  run(t, key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT));
  EXPECT_TRUE(run(t, text("x")).empty());
  run(t, key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE));
  EXPECT_EQ(run(t, text("x")), (std::vector<Expected>{{WM_CHAR, 'x'}}));
  // AltGr types ordinary characters on many layouts.
  run(t, key(SDL_KEYDOWN, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT));
  EXPECT_EQ(run(t, text("@")), (std::vector<Expected>{{WM_CHAR, '@'}}));
}

// SDL lets go of every held key when the window loses the keyboard; those
// key-ups are read once the keyboard focus is gone and reach no binding.
TEST(EventTranslation, KeyUpsWithoutTheKeyboardFocusAreDropped) {
  // keyboardFocus is passed as translate's third argument. The two-argument calls in run behave as
  // focused, as the key-up cases in the first test show.
  struct Case {
    const char* what;
    SDL_Event event;
    bool keyboardFocus;
    std::vector<Expected> expected;
  };
  const Case cases[] = {
      {"letter up, focused", key(SDL_KEYUP, SDL_SCANCODE_K, SDLK_k), true, {{WM_KEYUP, 'K'}}},
      {"letter up, focus gone", key(SDL_KEYUP, SDL_SCANCODE_K, SDLK_k), false, {}},
      {"alt up, focused", key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT), true, {{WM_SYSKEYUP, VK_MENU}}},
      {"alt up, focus gone", key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT), false, {}},
      {"letter up with alt, focus gone", key(SDL_KEYUP, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT), false, {}},
      {"focus lost itself", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), false, {{WM_ACTIVATE, 0}}},
  };
  // Each case uses a new translator, so none of them depends on a modifier held by an earlier one.
  for (const Case& c : cases) {
    EventTranslator t;
    std::vector<TranslatedMessage> out;
    t.translate(c.event, out, c.keyboardFocus);
    std::vector<Expected> got;
    for (auto& m : out) got.push_back({m.message, m.wParam});
    EXPECT_EQ(got, c.expected) << c.what;
  }

  // A dropped release still lets go of its modifier: the mouse's messages
  // after it carry no Shift.
  EventTranslator t;
  // Shift is recorded as held, and its release without focus gives no message but still clears it.
  // So the later button-down's wParam is MK_LBUTTON alone.
  run(t, key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));
  std::vector<TranslatedMessage> out;
  t.translate(key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), out, false);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(run(t, button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)),
            (std::vector<Expected>{{WM_LBUTTONDOWN, MK_LBUTTON}}));
}

// One translator is kept across all three parts, so each part also shows the state a finished drop
// leaves behind.
TEST(EventTranslation, ADropOfSeveralFilesIsOneMessageInOrder) {
  EventTranslator t;
  std::vector<TranslatedMessage> out;
  // Begin opens a bracket and each file is added to it in arrival order. Nothing is emitted until
  // complete, which gives a single WM_DROPFILES.
  t.translate(drop(SDL_DROPBEGIN), out);
  t.translate(drop(SDL_DROPFILE, "/tmp/a.nut"), out);
  t.translate(drop(SDL_DROPFILE, "/tmp/b.txt"), out);
  EXPECT_TRUE(out.empty());
  t.translate(drop(SDL_DROPCOMPLETE), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].message, WM_DROPFILES);
  EXPECT_EQ(out[0].files, (std::vector<std::string>{"/tmp/a.nut", "/tmp/b.txt"}));

  // A file outside a begin/complete bracket is a drop of its own.
  out.clear();
  // After the completed bracket, a lone file is emitted at once as a one-file drop.
  t.translate(drop(SDL_DROPFILE, "/tmp/c.nut"), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].files, (std::vector<std::string>{"/tmp/c.nut"}));
  // An empty bracket drops nothing.
  out.clear();
  // A bracket with no files emits no message at all.
  t.translate(drop(SDL_DROPBEGIN), out);
  t.translate(drop(SDL_DROPCOMPLETE), out);
  EXPECT_TRUE(out.empty());
}
