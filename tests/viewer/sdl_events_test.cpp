// SDL events against the window messages they become, without a display:
// the events are built by hand as SDL would deliver them.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "viewer/sdl_events.h"

namespace tessaly {
namespace {

SDL_Event EventOfType(uint32_t type) {
  SDL_Event event;
  SDL_zero(event);
  event.type = type;
  return event;
}

SDL_Event WindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
  SDL_Event event = EventOfType(SDL_WINDOWEVENT);
  event.window.event = static_cast<Uint8>(id);
  event.window.data1 = data1;
  event.window.data2 = data2;
  return event;
}

SDL_Event KeyDown(SDL_Scancode scancode, bool repeat = false) {
  SDL_Event event = EventOfType(SDL_KEYDOWN);
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = scancode;
  return event;
}

SDL_Event Motion(int x, int y, uint32_t buttons = 0) {
  SDL_Event event = EventOfType(SDL_MOUSEMOTION);
  event.motion.x = x;
  event.motion.y = y;
  event.motion.state = buttons;
  return event;
}

// A drop event owning a copy of the text, as SDL hands it over.
SDL_Event Drop(uint32_t type, const char* file = nullptr) {
  SDL_Event event = EventOfType(type);
  event.drop.file = file != nullptr ? SDL_strdup(file) : nullptr;
  return event;
}

class SdlEventsTest : public ::testing::Test {
 protected:
  SdlEventsTest() {
    context.ClientWidth = 800;
    context.ClientHeight = 600;
  }

  // The message of the event, if any. The message starts with stale content,
  // as it does in the loop, which must not show through.
  std::optional<TMessage> Translate(const SDL_Event& event) {
    TMessage message{TMessage::kQuit, 0xDEAD, 0xBEEF, 0x1234};
    if (!TranslateEvent(event, context, dropped, message)) return std::nullopt;
    return message;
  }

  // Checks that the event becomes this window message.
  void ExpectWindowMessage(const SDL_Event& event, uint32_t id, WPARAM wParam, LPARAM lParam,
                           const std::string& what) {
    const std::optional<TMessage> message = Translate(event);
    ASSERT_TRUE(message.has_value()) << what;
    EXPECT_EQ(message->Kind, TMessage::kWindow) << what;
    EXPECT_EQ(message->Message, id) << what;
    EXPECT_EQ(message->WParam, wParam) << what;
    EXPECT_EQ(message->LParam, lParam) << what;
  }

  TEventContext context;
  std::vector<std::string> dropped;
};

TEST_F(SdlEventsTest, QuitAndCloseDestroyTheWindowOnce) {
  for (const SDL_Event& event : {EventOfType(SDL_QUIT), WindowEvent(SDL_WINDOWEVENT_CLOSE)}) {
    context.Destroyed = false;
    ExpectWindowMessage(event, WM_DESTROY, 0, 0, "before the destroy");
    context.Destroyed = true;
    EXPECT_FALSE(Translate(event)) << "a second destroy after " << event.type;
  }
}

TEST_F(SdlEventsTest, SizeChangesMinimiseAndRestoreBecomeWmSize) {
  const std::pair<SDL_Event, LPARAM> cases[] = {
      {WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768), MakeLParam(1024, 768)},
      // Each half keeps its low 16 bits.
      {WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 70000, 1), MakeLParam(70000, 1)},
      {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), MakeLParam(0, 0)},
      // The restored window's size is the client size.
      {WindowEvent(SDL_WINDOWEVENT_RESTORED), MakeLParam(800, 600)},
  };
  for (const auto& [event, size] : cases)
    ExpectWindowMessage(event, WM_SIZE, 0, size,
                        "window event " + std::to_string(event.window.event));

  for (SDL_WindowEventID other :
       {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_MOVED,
        SDL_WINDOWEVENT_RESIZED, SDL_WINDOWEVENT_MAXIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED})
    EXPECT_FALSE(Translate(WindowEvent(other, 1024, 768))) << "window event " << other;
}

TEST_F(SdlEventsTest, KeysBecomeKeyDownsWithVirtualKeyCodes) {
  struct Case {
    SDL_Scancode scancode;
    WPARAM key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
      {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
      {SDL_SCANCODE_HOME, VK_HOME},
      // Space and the keys of "," and ".": on Windows VK_SPACE, VK_OEM_COMMA
      // and VK_OEM_PERIOD, which are not their characters' codes.
      {SDL_SCANCODE_SPACE, VK_SPACE},
      {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
      {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
      {SDL_SCANCODE_A, 'A'},
      {SDL_SCANCODE_S, 'S'},
      {SDL_SCANCODE_T, 'T'},
      {SDL_SCANCODE_W, 'W'},
      {SDL_SCANCODE_Z, 'Z'},
      // Keys the viewer has no use for still arrive, as code 0.
      {SDL_SCANCODE_1, 0},
      {SDL_SCANCODE_BACKSLASH, 0},
      {SDL_SCANCODE_SLASH, 0},
      {SDL_SCANCODE_SEMICOLON, 0},
      {SDL_SCANCODE_END, 0},
      {SDL_SCANCODE_KP_7, 0},
      {SDL_SCANCODE_ESCAPE, 0},
  };
  for (const Case& c : cases) {
    const std::string what = SDL_GetScancodeName(c.scancode);
    ExpectWindowMessage(KeyDown(c.scancode), WM_KEYDOWN, c.key, 0, what);
    ExpectWindowMessage(KeyDown(c.scancode, true), WM_KEYDOWN, c.key, 0, what + " repeated");
  }
}

TEST_F(SdlEventsTest, MouseMovesCountOnlyInsideTheClientArea) {
  struct Case {
    int x, y;
    bool inside;
  };
  const Case cases[] = {
      {0, 0, true},      {799, 599, true}, {400, 300, true}, {800, 300, false},
      {400, 600, false}, {-1, 300, false}, {400, -1, false}, {-5000, 70000, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.x) + "," + std::to_string(c.y);
    if (c.inside)
      ExpectWindowMessage(Motion(c.x, c.y, SDL_BUTTON_LMASK), WM_MOUSEMOVE, MK_LBUTTON,
                          MakeLParam(c.x, c.y), what);
    else
      EXPECT_FALSE(Translate(Motion(c.x, c.y, SDL_BUTTON_LMASK))) << what;
  }
}

TEST_F(SdlEventsTest, MouseMoveMaskJoinsButtonsAndHeldModifiers) {
  struct Case {
    uint32_t buttons;
    int modifiers;
    WPARAM keys;
  };
  const Case cases[] = {
      {0, KMOD_NONE, 0},
      {SDL_BUTTON_LMASK, KMOD_NONE, MK_LBUTTON},
      {SDL_BUTTON_RMASK, KMOD_NONE, MK_RBUTTON},
      {SDL_BUTTON_MMASK, KMOD_NONE, MK_MBUTTON},
      {SDL_BUTTON_X1MASK, KMOD_NONE, MK_XBUTTON1},
      {SDL_BUTTON_X2MASK, KMOD_NONE, MK_XBUTTON2},
      {0, KMOD_LSHIFT, MK_SHIFT},
      {0, KMOD_RSHIFT, MK_SHIFT},
      {0, KMOD_LCTRL | KMOD_RCTRL, MK_CONTROL},
      // Modifiers without a place in the mask.
      {SDL_BUTTON_LMASK, KMOD_ALT | KMOD_GUI | KMOD_CAPS | KMOD_NUM, MK_LBUTTON},
      {SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, KMOD_NONE, MK_LBUTTON | MK_RBUTTON},
      {SDL_BUTTON_RMASK, KMOD_RCTRL | KMOD_LSHIFT, MK_RBUTTON | MK_CONTROL | MK_SHIFT},
  };
  for (const Case& c : cases) {
    context.Modifiers = static_cast<SDL_Keymod>(c.modifiers);
    ExpectWindowMessage(
        Motion(12, 34, c.buttons), WM_MOUSEMOVE, c.keys, MakeLParam(12, 34),
        "buttons " + std::to_string(c.buttons) + ", modifiers " + std::to_string(c.modifiers));
  }
}

TEST_F(SdlEventsTest, DroppedFilesAreHandedOnTogetherAtTheEnd) {
  dropped = {"left over from an unfinished drop.ase"};
  EXPECT_FALSE(Translate(Drop(SDL_DROPBEGIN)));
  EXPECT_TRUE(dropped.empty()) << "a new drop starts empty";
  // The strings of the drop events are freed on the way (a leak or a double
  // free shows in the sanitizer build).
  EXPECT_FALSE(Translate(Drop(SDL_DROPFILE, "/models/F16.ASE")));
  EXPECT_FALSE(Translate(Drop(SDL_DROPTEXT, "some dragged text")));
  EXPECT_FALSE(Translate(Drop(SDL_DROPFILE, nullptr)));
  EXPECT_FALSE(Translate(Drop(SDL_DROPFILE, "/models/Modèle_飛行機.ase")));
  EXPECT_EQ(dropped, (std::vector<std::string>{"/models/F16.ASE", "/models/Modèle_飛行機.ase"}));

  const std::optional<TMessage> message = Translate(Drop(SDL_DROPCOMPLETE));
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->Kind, TMessage::kDrop);
  EXPECT_EQ(dropped.size(), 2u) << "the paths wait for the loop to take them";

  // A drop of text only ends without a message.
  EXPECT_FALSE(Translate(Drop(SDL_DROPBEGIN)));
  EXPECT_FALSE(Translate(Drop(SDL_DROPTEXT, "more text")));
  EXPECT_FALSE(Translate(Drop(SDL_DROPCOMPLETE)));
}

TEST_F(SdlEventsTest, OnlyTheWmAppClientMessageToTheWindowBecomesWmApp) {
  context.XWindow = 0x2a00007;
  context.WmAppAtom = 311;
  struct Case {
    SDL_SYSWM_TYPE subsystem;
    int type;
    unsigned long window, atom;
    bool wmApp;
    const char* what;
  };
  const Case cases[] = {
      {SDL_SYSWM_X11, ClientMessage, 0x2a00007, 311, true, "the WM_APP message"},
      {SDL_SYSWM_X11, ClientMessage, 0x2a00008, 311, false, "to another window"},
      {SDL_SYSWM_X11, ClientMessage, 0x2a00007, 312, false, "another atom"},
      {SDL_SYSWM_X11, PropertyNotify, 0x2a00007, 311, false, "not a client message"},
      {SDL_SYSWM_WAYLAND, ClientMessage, 0x2a00007, 311, false, "not from X11"},
  };
  for (const Case& c : cases) {
    SDL_SysWMmsg wm;
    SDL_zero(wm);
    wm.subsystem = c.subsystem;
    wm.msg.x11.event.type = c.type;
    wm.msg.x11.event.xclient.window = c.window;
    wm.msg.x11.event.xclient.message_type = c.atom;
    SDL_Event event = EventOfType(SDL_SYSWMEVENT);
    event.syswm.msg = &wm;
    if (c.wmApp)
      ExpectWindowMessage(event, WM_APP, 0, 0, c.what);
    else
      EXPECT_FALSE(Translate(event)) << c.what;
  }
  EXPECT_FALSE(Translate(EventOfType(SDL_SYSWMEVENT))) << "no message attached";
}

TEST_F(SdlEventsTest, ButtonPressesGiveTheButtonThePositionAndWhatIsHeld) {
  struct Case {
    uint8_t button;
    uint32_t held;  // other buttons already down
    int modifiers;
    int x, y;
    uint32_t message;  // 0: none
    WPARAM keys;
  };
  const Case cases[] = {
      {SDL_BUTTON_LEFT, 0, KMOD_NONE, 10, 20, WM_LBUTTONDOWN, MK_LBUTTON},
      {SDL_BUTTON_MIDDLE, 0, KMOD_NONE, 799, 599, WM_MBUTTONDOWN, MK_MBUTTON},
      {SDL_BUTTON_RIGHT, 0, KMOD_NONE, 0, 0, WM_RBUTTONDOWN, MK_RBUTTON},
      {SDL_BUTTON_LEFT, 0, KMOD_LSHIFT, 5, 5, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT},
      {SDL_BUTTON_RIGHT, SDL_BUTTON_LMASK, KMOD_NONE, 5, 5, WM_RBUTTONDOWN,
       MK_LBUTTON | MK_RBUTTON},
      {SDL_BUTTON_X1, 0, KMOD_NONE, 5, 5, 0, 0},
      {SDL_BUTTON_LEFT, 0, KMOD_NONE, 800, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SDL_Event event = EventOfType(SDL_MOUSEBUTTONDOWN);
    event.button.button = c.button;
    event.button.state = SDL_PRESSED;
    event.button.x = c.x;
    event.button.y = c.y;
    context.MouseButtons = c.held | SDL_BUTTON(c.button);  // SDL counts it held by now
    context.Modifiers = static_cast<SDL_Keymod>(c.modifiers);
    const std::string what = "button " + std::to_string(c.button) + " at " + std::to_string(c.x);
    if (c.message != 0)
      ExpectWindowMessage(event, c.message, c.keys, MakeLParam(c.x, c.y), what);
    else
      EXPECT_FALSE(Translate(event)) << what;
  }
}

TEST_F(SdlEventsTest, WheelTurnsGiveTheAmountAwayFromTheUserAndTheCursor) {
  struct Case {
    float preciseY;
    int x;  // sideways
    uint32_t direction;
    int modifiers;
    int delta;  // 0: no message
    WPARAM keys;
  };
  const Case cases[] = {
      {1, 0, SDL_MOUSEWHEEL_NORMAL, KMOD_NONE, 120, 0},
      {-2, 0, SDL_MOUSEWHEEL_NORMAL, KMOD_NONE, -240, 0},
      {1, 0, SDL_MOUSEWHEEL_FLIPPED, KMOD_NONE, -120, 0},
      {0.25f, 0, SDL_MOUSEWHEEL_NORMAL, KMOD_LCTRL, 30, MK_CONTROL},
      {1e9f, 0, SDL_MOUSEWHEEL_NORMAL, KMOD_NONE, 32767, 0},
      {0, 1, SDL_MOUSEWHEEL_NORMAL, KMOD_NONE, 0, 0},
  };
  for (const Case& c : cases) {
    SDL_Event event = EventOfType(SDL_MOUSEWHEEL);
    event.wheel.preciseY = c.preciseY;
    event.wheel.y = static_cast<Sint32>(c.preciseY);
    event.wheel.x = c.x;
    event.wheel.preciseX = static_cast<float>(c.x);
    event.wheel.direction = c.direction;
    event.wheel.mouseX = 321;
    event.wheel.mouseY = 123;
    context.Modifiers = static_cast<SDL_Keymod>(c.modifiers);
    const std::string what = "wheel " + std::to_string(c.preciseY);
    if (c.delta != 0) {
      ExpectWindowMessage(event, WM_MOUSEWHEEL, MakeWheelWParam(c.delta, c.keys),
                          MakeLParam(321, 123), what);
      EXPECT_EQ(HighSigned(Translate(event)->WParam), c.delta) << what;
    } else {
      EXPECT_FALSE(Translate(event)) << what;
    }
  }
}

TEST_F(SdlEventsTest, OtherEventsAreNotHandled) {
  for (uint32_t type :
       {SDL_KEYUP, SDL_MOUSEBUTTONUP, SDL_TEXTINPUT, SDL_CLIPBOARDUPDATE, SDL_USEREVENT})
    EXPECT_FALSE(Translate(EventOfType(type))) << "event type " << type;
}

}  // namespace
}  // namespace tessaly
