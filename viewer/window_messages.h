// The window messages the viewer's handlers take, in the form of Win32's
// (the Win32 layer passes its own through, the SDL layer translates its events
// into them), and the procedures a platform layer dispatches them to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
// A button pressed: WParam the button-and-modifier mask, LParam the position
// in the client area.
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
// The wheel turned: WParam's high half the signed amount (WHEEL_DELTA a
// notch, positive away from the user), its low half the mask; LParam the
// cursor's position in the client area (the Win32 layer turns the screen
// position Windows gives into that).
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr int kWheelDelta = 120;
inline constexpr uint32_t WM_APP = 0x8000;

// The button-and-modifier mask of a mouse move.
inline constexpr WPARAM MK_LBUTTON = 0x01;
inline constexpr WPARAM MK_RBUTTON = 0x02;
inline constexpr WPARAM MK_SHIFT = 0x04;
inline constexpr WPARAM MK_CONTROL = 0x08;
inline constexpr WPARAM MK_MBUTTON = 0x10;
inline constexpr WPARAM MK_XBUTTON1 = 0x20;
inline constexpr WPARAM MK_XBUTTON2 = 0x40;

// Key codes of the keys at the positions of "[" and "]" on a US layout.
inline constexpr WPARAM VK_OEM_4 = 219;
inline constexpr WPARAM VK_OEM_6 = 221;
// Further key codes the platform delivers: Home, Space, the keys of "," and
// "." (on a US layout), and the letters as their upper-case characters 'A'
// to 'Z'.
inline constexpr WPARAM VK_HOME = 0x24;
inline constexpr WPARAM VK_SPACE = 0x20;
inline constexpr WPARAM VK_OEM_COMMA = 0xBC;
inline constexpr WPARAM VK_OEM_PERIOD = 0xBE;

// A position or size packed as two unsigned 16-bit halves: x or width low.
inline constexpr LPARAM MakeLParam(uint32_t low, uint32_t high) {
  return static_cast<LPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}

// The halves of a packed position read as signed, as positions left of or
// above the client area come.
inline constexpr int32_t LowSigned(uintptr_t packed) {
  return static_cast<int16_t>(static_cast<uint16_t>(packed & 0xFFFFu));
}
inline constexpr int32_t HighSigned(uintptr_t packed) {
  return static_cast<int16_t>(static_cast<uint16_t>((packed >> 16) & 0xFFFFu));
}

// WM_MOUSEWHEEL's WParam: the amount high, the mask low.
inline constexpr WPARAM MakeWheelWParam(int32_t delta, WPARAM keys) {
  return static_cast<WPARAM>((static_cast<uint32_t>(delta) & 0xFFFFu) << 16) | (keys & 0xFFFFu);
}

// What the platform layer dispatches to: every window message to WindowProc,
// every timer tick to TimerProc. LoadFirstModel runs once, after the context
// is open and before the first tick. DropFiles receives the paths of the
// files dropped onto the window in one go; without it drops are ignored.
struct TViewerProcedures {
  LRESULT (*WindowProc)(uint32_t message, WPARAM wParam, LPARAM lParam) = nullptr;
  void (*TimerProc)() = nullptr;
  void (*LoadFirstModel)() = nullptr;
  void (*DropFiles)(const std::vector<std::string>& paths) = nullptr;
};

}  // namespace tessaly
