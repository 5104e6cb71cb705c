// SDL2 stands in for the window system: SDL events become the window
// messages of the viewer (sdl_events.h), and a tick source in the loop stands
// in for a thread timer.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "viewer/display_check.h"
#include "viewer/error_report.h"
#include "viewer/platform.h"
#include "viewer/render_context.h"
#include "viewer/sdl_events.h"
#include "viewer/viewer_state.h"
#include "viewer/window_messages.h"
#include "viewer/window_system.h"

namespace tessaly {

namespace {

// The shortest period the timer gives.
constexpr uint64_t kMinTimerPeriodMs = 10;

XErrorHandler previousXErrorHandler = nullptr;

// SDL wakes its waiting message loop by sending an event to the window over
// a second X connection. When the window is destroyed right after such a
// wakeup (a load error ends the viewer, the window is closed), the server
// may handle the destroy first and answer the wakeup with BadWindow, on
// which Xlib's default handler would end the process with 1 before the
// error box is shown or the exit code set. The wakeup has nothing left to
// wake: that error is dropped, every other goes to the handler before.
int DropStaleWakeup(Display* display, XErrorEvent* error) {
  if (error->request_code == X_SendEvent && error->error_code == BadWindow) return 0;
  return previousXErrorHandler != nullptr ? previousXErrorHandler(display, error) : 0;
}

// What has to be in place before the video subsystem starts: the X11 class
// name is read then, and SDL keeps the X error handler it finds to pass
// errors on to and to restore when it ends.
void PrepareVideo() {
  setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 1);
  SDL_SetHint(SDL_HINT_APP_NAME, kWindowClass);
  if (previousXErrorHandler == nullptr) previousXErrorHandler = XSetErrorHandler(DropStaleWakeup);
}

// Whether the environment variable is set to something.
bool IsSet(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != '\0';
}

class TSDLWindowSystem final : public TWindowSystem {
 public:
  explicit TSDLWindowSystem(const TViewerProcedures& procedures) : procedures_(procedures) {}
  ~TSDLWindowSystem() override {
    if (palette_ != nullptr) SDL_FreePalette(palette_);
    if (context_ != nullptr) {
      SDL_GL_MakeCurrent(window_, nullptr);
      SDL_GL_DeleteContext(context_);
    }
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_Quit();
  }

  // The window class, then the video subsystem (already running when the
  // display check started it).
  bool RegisterViewerClass() {
    PrepareVideo();
    videoStarted_ = SDL_Init(SDL_INIT_VIDEO) == 0;
    return videoStarted_;
  }

  // The window with the framebuffer the context asks for, shown.
  bool CreateViewerWindow() {
    SDL_GL_ResetAttributes();
    const TPixelFormatRequest& request = kPixelFormatRequest;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, request.DoubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, request.ColorBits / 3);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, request.ColorBits / 3);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, request.ColorBits / 3);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.AlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.DepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request.StencilBits);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               kWindowWidth, kWindowHeight,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) return false;
    SDL_ShowWindow(window_);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
      xWindow_ = info.info.x11.window;
      wmAppAtom_ = XInternAtom(info.info.x11.display, "WM_APP", False);
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    return true;
  }

  // Handles, before the context exists, the window events of its creation
  // and showing (their GL calls have no effect then); input stays queued
  // for the loop.
  void DispatchCreationMessages() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1) {
      TMessage message;
      if (Translate(event, message)) Dispatch(message);
    }
  }

  TPoint GetCursorPos() {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return {x, y};
  }

  void SetTimer(uint64_t periodMs) {
    timerPeriod_ = std::max(periodMs, kMinTimerPeriodMs);
    timerDue_ = SDL_GetTicks64() + timerPeriod_;
    timerActive_ = true;
  }
  void KillTimer() { timerActive_ = false; }

  // The next message; false on the quit request, with its exit code in
  // WParam. A timer tick comes only when no event waits, at most one at a
  // time, and never sooner than a period after the previous one fell due.
  bool GetMessage(TMessage& message) {
    for (;;) {
      if (quitPosted_) {
        message = {TMessage::kQuit, 0, static_cast<WPARAM>(quitCode_), 0};
        return false;
      }
      if (PollMessage(message)) return true;
      if (!timerActive_) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) && Translate(event, message)) return true;
        continue;
      }
      const uint64_t now = SDL_GetTicks64();
      if (now >= timerDue_) {
        // Periods that passed meanwhile are not made up.
        timerDue_ += (now - timerDue_) / timerPeriod_ * timerPeriod_ + timerPeriod_;
        message = {TMessage::kTimer, 0, 0, 0};
        return true;
      }
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(timerDue_ - now)) &&
          Translate(event, message))
        return true;
    }
  }

  void Dispatch(const TMessage& message) {
    if (message.Kind == TMessage::kTimer) {
      procedures_.TimerProc();
    } else if (message.Kind == TMessage::kWindow) {
      if (message.Message == WM_DESTROY) destroyed_ = true;
      procedures_.WindowProc(message.Message, message.WParam, message.LParam);
    } else if (message.Kind == TMessage::kDrop) {
      std::vector<std::string> paths;
      paths.swap(droppedPaths_);
      // Nothing is loaded once the window is destroyed.
      if (procedures_.DropFiles != nullptr && !destroyed_) procedures_.DropFiles(paths);
    }
  }

  void LoadFirstModel() { procedures_.LoadFirstModel(); }

  // TWindowSystem.
  bool CreateRenderContext() override {
    if (window_ == nullptr) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) return false;
    SDL_GL_MakeCurrent(window_, context_);
    return true;
  }
  void DeleteRenderContext() override {
    if (context_ == nullptr) return;
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  TPixelFormat DescribePixelFormat() override {
    TPixelFormat format;
    const uint32_t pixelFormat = window_ != nullptr ? SDL_GetWindowPixelFormat(window_) : 0;
    format.NeedPalette = SDL_ISPIXELFORMAT_INDEXED(pixelFormat);
    format.ColorBits = static_cast<int>(SDL_BITSPERPIXEL(pixelFormat));
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &format.RedBits);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &format.GreenBits);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &format.BlueBits);
    // Indexed visuals pack red lowest, then green, then blue.
    format.RedShift = 0;
    format.GreenShift = format.RedBits;
    format.BlueShift = format.RedBits + format.GreenBits;
    return format;
  }
  bool CreatePalette(const std::vector<TPaletteEntry>& entries) override {
    if (entries.empty()) return false;
    palette_ = SDL_AllocPalette(static_cast<int>(entries.size()));
    if (palette_ == nullptr) return false;
    std::vector<SDL_Color> colors;
    for (const TPaletteEntry& e : entries)
      colors.push_back({e.Red, e.Green, e.Blue, 255});
    SDL_SetPaletteColors(palette_, colors.data(), 0, static_cast<int>(colors.size()));
    return true;
  }
  void DeletePalette() override {
    if (palette_ != nullptr) SDL_FreePalette(palette_);
    palette_ = nullptr;
  }
  void SwapBuffers() override {
    if (window_ != nullptr) SDL_GL_SwapWindow(window_);
  }
  void PostQuitMessage(int exitCode) override {
    quitPosted_ = true;
    quitCode_ = exitCode;
  }
  void Sleep(uint32_t milliseconds) override { SDL_Delay(milliseconds); }
  void SetWindowTitle(const std::string& title) override {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title.c_str());
  }

 private:
  bool PollMessage(TMessage& message) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (Translate(event, message)) return true;
    return false;
  }

  // Turns an SDL event into a window message, with what the window is now;
  // false for events the viewer does not handle.
  bool Translate(const SDL_Event& event, TMessage& message) {
    TEventContext context;
    SDL_GetWindowSize(window_, &context.ClientWidth, &context.ClientHeight);
    context.Modifiers = SDL_GetModState();
    context.MouseButtons = SDL_GetMouseState(nullptr, nullptr);
    context.Destroyed = destroyed_;
    context.XWindow = xWindow_;
    context.WmAppAtom = wmAppAtom_;
    return TranslateEvent(event, context, droppedPaths_, message);
  }

  TViewerProcedures procedures_;
  std::vector<std::string> droppedPaths_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SDL_Palette* palette_ = nullptr;
  ::Window xWindow_ = 0;
  Atom wmAppAtom_ = 0;
  bool destroyed_ = false;
  bool quitPosted_ = false;
  int quitCode_ = 0;
  bool timerActive_ = false;
  uint64_t timerPeriod_ = kMinTimerPeriodMs;
  uint64_t timerDue_ = 0;
};

}  // namespace

// Programs on these systems are given their standard streams.
void ConnectStandardStreams() {}

void ShowErrorBox(const char* title, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text.c_str(), nullptr) != 0) {
    std::string reason = SDL_GetError();
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    std::fprintf(stderr, "(the error box could not be shown: %s)\n", reason.c_str());
    std::fflush(stderr);
  }
}

bool RequireWindowSystem() {
  if (IsSet("SDL_VIDEODRIVER")) return true;
  TDisplayNames names;
  if (IsSet("DISPLAY")) names.X11 = SDL_getenv("DISPLAY");
  if (IsSet("WAYLAND_DISPLAY")) names.Wayland = SDL_getenv("WAYLAND_DISPLAY");
  // Wayland's client library complains on stderr when it has neither a
  // socket name nor the folder where sockets live; with neither there is no
  // compositor to reach.
  const bool waylandNamed = !names.Wayland.empty() || IsSet("XDG_RUNTIME_DIR");
  // The subsystem that starts stays running for the viewer: were its
  // connection closed now as the server's last client, an X server that
  // resets then (Xvfb and Xorg do by default) would refuse the viewer's next
  // one for a moment.
  PrepareVideo();
  // A display that is named but refuses the connection may be resetting
  // after its last client left: it is tried again for a moment.
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (const char* driver : {"x11", "wayland", "kmsdrm"}) {
      if (!waylandNamed && std::strcmp(driver, "wayland") == 0) continue;
      SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    }
    const bool named = !names.X11.empty() || !names.Wayland.empty();
    if (!named ||
        std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kDisplayRetryMs))
      break;
    SDL_Delay(kDisplayRetryPauseMs);
  }
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  SDL_Quit();
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  const std::string message = WindowSystemFailure(
      names, names.X11.empty() ? "" : X11FailureReason(names.X11),
      names.Wayland.empty() ? "" : WaylandFailureReason(names.Wayland, runtime ? runtime : ""));
  std::fprintf(stderr, "%s\n", message.c_str());
  return false;
}

void ReportUnhandledError(const std::exception& error, const std::string& fileName) {
  ShowErrorBox("Application Error", DescribeUnhandledError(error, fileName));
}

int RunViewer(const TViewerProcedures& procedures) {
  TSDLWindowSystem system(procedures);
  const TWindowSystemInstallation installed(system);

  if (!system.RegisterViewerClass()) {
    ShowErrorBox("Error", "Register failed");
    return 0;
  }
  if (!system.CreateViewerWindow()) {
    ShowErrorBox("Error", "WinCreate failed");
    return 0;
  }
  system.DispatchCreationMessages();
  OpenRenderContext();

  system.LoadFirstModel();
  Viewer.LastMouse = system.GetCursorPos();
  system.SetTimer(kTimerPeriodMs);

  TMessage message;
  while (system.GetMessage(message))
    system.Dispatch(message);
  system.KillTimer();
  return static_cast<int>(message.WParam);
}

}  // namespace tessaly
