// What the entry needs from the platform layer, which owns the window, the
// message loop, the timer and the message boxes. One layer is built into the
// viewer: win32_platform.cpp on Windows, sdl_platform.cpp (SDL2 under X11 or
// Wayland) elsewhere. Both create the same window and deliver the same
// messages to the procedures.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "viewer/window_messages.h"

namespace tessaly {

// The viewer window: its class (on X11 the WM_CLASS, which is how test
// harnesses and window managers find it), its title until a mode sets one,
// and its outer size at creation.
inline constexpr const char* kWindowClass = "Morvane";
inline constexpr const char* kWindowTitle = "Tessaly OpenGL Application Frame";
inline constexpr int kWindowWidth = 800;
inline constexpr int kWindowHeight = 600;
// The period asked of the timer, in milliseconds; systems give at least
// their shortest (10 ms on both).
inline constexpr uint32_t kTimerPeriodMs = 1;

// Before anything else in the process: a Windows GUI program started from a
// console has no standard streams, so they are connected to that console for
// --help, --version and the messages on stderr (streams the program was given
// stay as they are). Elsewhere nothing is needed.
void ConnectStandardStreams();

// Whether a window system that puts windows on a screen can be reached. On
// Windows the desktop is always there. Under SDL: x11, wayland or kmsdrm,
// tried in that order, the first that starts being the one the viewer then
// uses (its video subsystem is left running); a driver the user names in
// SDL_VIDEODRIVER is left to SDL. A display named in DISPLAY or
// WAYLAND_DISPLAY that cannot be reached is tried again for a moment
// (kDisplayRetryMs). When none can be reached, writes one line to stderr,
// kNoDisplayMessage when no display is named, else why the named one cannot
// be reached (see WindowSystemFailure), and returns false, so the viewer ends
// at once instead of falling back to a driver that shows nothing.
bool RequireWindowSystem();

inline constexpr const char* kNoDisplayMessage = "no display: set DISPLAY or WAYLAND_DISPLAY";

// The entry's steps after the OpenGL binding: registers the window class,
// creates and shows the window, opens the context, loads the first model,
// runs the message loop until the window is closed and returns the exit
// code. Window messages, timer ticks and dropped files go to the procedures
// (kViewerProcedures: the viewer without arguments). Load errors are not
// caught: they leave here, whether raised at start or inside a handler.
int RunViewer(const TViewerProcedures& procedures);

// Shows an error box with the title and the text (UTF-8), and writes the text
// to stderr. Under SDL, when the box cannot be shown (no fonts for it, no
// display), one more line on stderr gives SDL's reason.
void ShowErrorBox(const char* title, const std::string& text);

// The report of an error that ends the process: an "Application Error" box
// with the text of DescribeUnhandledError, naming the error's class and the
// module, the message and the file and line. On Windows the module is the
// executable's file name, the box has the stop icon and the text also gives
// the address where the error was raised.
void ReportUnhandledError(const std::exception& error, const std::string& fileName);

}  // namespace tessaly
