// What the viewer says when it cannot reach a window system: which display
// was named, and why the connection to it failed. Plain code over the names
// and the sockets, so that it runs without a display.
#pragma once

#include <cstdint>
#include <string>

namespace tessaly {

// The displays the environment names: DISPLAY and WAYLAND_DISPLAY, empty
// when unset or empty.
struct TDisplayNames {
  std::string X11;
  std::string Wayland;
};

// A connection refused for a moment (an X server resetting as its last
// client left, a compositor starting) is tried again for this long before
// the viewer gives up, a pause between tries.
inline constexpr uint32_t kDisplayRetryMs = 400;
inline constexpr uint32_t kDisplayRetryPauseMs = 50;

// The line the viewer ends with: kNoDisplayMessage when no display is
// named; else `cannot connect to display "NAME": REASON` for DISPLAY, or
// `cannot connect to Wayland display "NAME": REASON` when only
// WAYLAND_DISPLAY is named.
std::string WindowSystemFailure(const TDisplayNames& names, const std::string& x11Reason,
                                const std::string& waylandReason);

// Why a connection to the X display fails now, as far as its socket tells:
// for a local display (":N", "unix:N", with or without ".SCREEN") the
// socket `socketFolder`/XN, else the display's host.
std::string X11FailureReason(const std::string& display,
                             const std::string& socketFolder = "/tmp/.X11-unix");

// The same for a Wayland display: its socket is the name itself when that
// is a path, else the name in `runtimeFolder` (XDG_RUNTIME_DIR).
std::string WaylandFailureReason(const std::string& display, const std::string& runtimeFolder);

}  // namespace tessaly
