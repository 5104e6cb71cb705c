#include "viewer/sdl_events.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tessaly {

static_assert(std::is_same_v<::Window, unsigned long> && std::is_same_v<Atom, unsigned long>,
              "TEventContext holds the X11 window and atom as unsigned long");

WPARAM VirtualKey(SDL_Scancode scancode) {
  if (scancode == SDL_SCANCODE_LEFTBRACKET) return VK_OEM_4;
  if (scancode == SDL_SCANCODE_RIGHTBRACKET) return VK_OEM_6;
  if (scancode == SDL_SCANCODE_HOME) return VK_HOME;
  if (scancode == SDL_SCANCODE_SPACE) return VK_SPACE;
  if (scancode == SDL_SCANCODE_COMMA) return VK_OEM_COMMA;
  if (scancode == SDL_SCANCODE_PERIOD) return VK_OEM_PERIOD;
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return 'A' + (scancode - SDL_SCANCODE_A);
  return 0;
}

WPARAM MouseKeys(uint32_t buttons, SDL_Keymod modifiers) {
  WPARAM keys = 0;
  if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
  if (modifiers & KMOD_SHIFT) keys |= MK_SHIFT;
  if (modifiers & KMOD_CTRL) keys |= MK_CONTROL;
  if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
  if (buttons & SDL_BUTTON_X1MASK) keys |= MK_XBUTTON1;
  if (buttons & SDL_BUTTON_X2MASK) keys |= MK_XBUTTON2;
  return keys;
}

namespace {

bool InsideClientArea(const TEventContext& context, int x, int y) {
  return x >= 0 && y >= 0 && x < context.ClientWidth && y < context.ClientHeight;
}

// WM_DESTROY, unless the window is destroyed already: SDL may still deliver
// the quit request after the close.
bool DestroyOnce(const TEventContext& context, TMessage& message) {
  if (context.Destroyed) return false;
  message.Message = WM_DESTROY;
  return true;
}

bool TranslateWindowEvent(const SDL_WindowEvent& event, const TEventContext& context,
                          TMessage& message) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      return DestroyOnce(context, message);
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      message.Message = WM_SIZE;
      message.LParam =
          MakeLParam(static_cast<uint32_t>(event.data1), static_cast<uint32_t>(event.data2));
      return true;
    case SDL_WINDOWEVENT_MINIMIZED:
      message.Message = WM_SIZE;
      message.LParam = MakeLParam(0, 0);
      return true;
    case SDL_WINDOWEVENT_RESTORED:
      message.Message = WM_SIZE;
      message.LParam = MakeLParam(static_cast<uint32_t>(context.ClientWidth),
                                  static_cast<uint32_t>(context.ClientHeight));
      return true;
    default:
      return false;
  }
}

bool IsWmAppMessage(const SDL_SysWMmsg* wm, const TEventContext& context) {
  if (wm == nullptr || wm->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = wm->msg.x11.event;
  return x.type == ClientMessage && x.xclient.window == context.XWindow &&
         x.xclient.message_type == context.WmAppAtom;
}

}  // namespace

bool TranslateEvent(const SDL_Event& event, const TEventContext& context,
                    std::vector<std::string>& droppedPaths, TMessage& message) {
  message = {};
  switch (event.type) {
    case SDL_QUIT:
      return DestroyOnce(context, message);
    case SDL_WINDOWEVENT:
      return TranslateWindowEvent(event.window, context, message);
    case SDL_KEYDOWN:
      message.Message = WM_KEYDOWN;
      message.WParam = VirtualKey(event.key.keysym.scancode);
      return true;
    case SDL_MOUSEMOTION:
      if (!InsideClientArea(context, event.motion.x, event.motion.y)) return false;
      message.Message = WM_MOUSEMOVE;
      message.WParam = MouseKeys(event.motion.state, context.Modifiers);
      message.LParam =
          MakeLParam(static_cast<uint32_t>(event.motion.x), static_cast<uint32_t>(event.motion.y));
      return true;
    case SDL_MOUSEBUTTONDOWN: {
      const uint8_t button = event.button.button;
      if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_MIDDLE && button != SDL_BUTTON_RIGHT)
        return false;
      if (!InsideClientArea(context, event.button.x, event.button.y)) return false;
      message.Message = button == SDL_BUTTON_LEFT     ? WM_LBUTTONDOWN
                        : button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                                                      : WM_RBUTTONDOWN;
      message.WParam = MouseKeys(context.MouseButtons | SDL_BUTTON(button), context.Modifiers);
      message.LParam =
          MakeLParam(static_cast<uint32_t>(event.button.x), static_cast<uint32_t>(event.button.y));
      return true;
    }
    case SDL_MOUSEWHEEL: {
      float amount = event.wheel.preciseY;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
      const long delta = std::lround(std::clamp(amount * kWheelDelta, -32768.0f, 32767.0f));
      if (delta == 0) return false;
      message.Message = WM_MOUSEWHEEL;
      message.WParam = MakeWheelWParam(static_cast<int32_t>(delta),
                                       MouseKeys(context.MouseButtons, context.Modifiers));
      message.LParam = MakeLParam(static_cast<uint32_t>(event.wheel.mouseX),
                                  static_cast<uint32_t>(event.wheel.mouseY));
      return true;
    }
    case SDL_DROPBEGIN:
      droppedPaths.clear();
      return false;
    case SDL_DROPFILE:
      if (event.drop.file != nullptr) {
        droppedPaths.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
      }
      return false;
    case SDL_DROPTEXT:
      SDL_free(event.drop.file);
      return false;
    case SDL_DROPCOMPLETE:
      if (droppedPaths.empty()) return false;
      message.Kind = TMessage::kDrop;
      return true;
    case SDL_SYSWMEVENT:
      if (!IsWmAppMessage(event.syswm.msg, context)) return false;
      message.Message = WM_APP;
      return true;
    default:
      return false;
  }
}

}  // namespace tessaly
