// SDL events turned into the viewer's window messages. Plain code over the
// event and the few facts about the window it needs, so that it runs without
// a display; the SDL layer gathers those facts and dispatches the result.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/window_messages.h"

namespace tessaly {

// What the SDL message loop hands on: a window message, a timer tick, the
// files of one drop, or the request to end (its exit code in WParam).
struct TMessage {
  enum TKind { kWindow, kTimer, kDrop, kQuit } Kind = kWindow;
  uint32_t Message = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
};

// The state of the window when an event is translated.
struct TEventContext {
  int ClientWidth = 0;  // the client area's size now
  int ClientHeight = 0;
  SDL_Keymod Modifiers = KMOD_NONE;  // the keyboard modifiers held now
  uint32_t MouseButtons = 0;         // the mouse buttons held now (SDL_BUTTON masks)
  bool Destroyed = false;            // WM_DESTROY has been dispatched
  // The X11 window and the atom whose client messages to it stand for
  // WM_APP; 0 when the window is not on X11.
  unsigned long XWindow = 0;
  unsigned long WmAppAtom = 0;
};

// Turns an SDL event into a window message; false for events the viewer does
// not handle:
//   quit, window close: WM_DESTROY, unless the window is destroyed already;
//   size change: WM_SIZE with the new size; minimised: WM_SIZE 0 x 0;
//     restored: WM_SIZE with the client size;
//   key down (auto-repeats included): WM_KEYDOWN with VirtualKey's code;
//   mouse motion inside the client area: WM_MOUSEMOVE with the position and
//     MouseKeys' mask (X11 keeps reporting moves outside the window during a
//     drag, which the viewer does not see);
//   the left, middle or right button pressed inside the client area:
//     WM_LBUTTONDOWN, WM_MBUTTONDOWN or WM_RBUTTONDOWN with the position and
//     the mask of the buttons held, the pressed one included;
//   the wheel turned up or down: WM_MOUSEWHEEL with kWheelDelta a notch
//     (positive away from the user, whichever way the system flips it),
//     the mask and the cursor's position; sideways turns are not handled;
//   the X11 client message of WmAppAtom to XWindow: WM_APP.
// The files of one drop come one event each between a begin and a complete
// event: they collect in `droppedPaths` (the begin clears it), and the
// complete event gives a kDrop message when there is at least one; the loop
// takes them from there. The strings of drop events are freed here.
bool TranslateEvent(const SDL_Event& event, const TEventContext& context,
                    std::vector<std::string>& droppedPaths, TMessage& message);

// The key code of a key by its position: VK_OEM_4 and VK_OEM_6 for the
// bracket keys, VK_HOME, VK_SPACE, VK_OEM_COMMA and VK_OEM_PERIOD, 'A' to 'Z'
// for the letters; 0 for keys the viewer has no use for.
WPARAM VirtualKey(SDL_Scancode scancode);

// The button-and-modifier mask (MK_*) of a mouse move.
WPARAM MouseKeys(uint32_t buttons, SDL_Keymod modifiers);

}  // namespace tessaly
