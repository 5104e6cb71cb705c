// The viewer on Win32: the window class "Morvane" and its window, the
// GetMessageA loop, a thread timer, and the WGL context with its pixel format
// and, for indexed formats, its palette. Window messages go to the shared
// handlers as they come; only this layer knows the system.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "gl_binding/gl_binding.h"
#include "viewer/error_report.h"
#include "viewer/platform.h"
#include "viewer/render_context.h"
#include "viewer/viewer_state.h"
#include "viewer/win32_throw_address.h"
#include "viewer/window_system.h"

// After the viewer's headers: the Windows header's message and key macros
// stand for the same values as the viewer's constants.
#include <windows.h>
// After the Windows header, which it needs.
#include <shellapi.h>

namespace tessaly {

namespace {

// The background brush: a system colour value, which the system reads as
// colour index 4 (COLOR_MENU).
constexpr uintptr_t kBackgroundBrush = 5;

std::wstring WideFromUtf8(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Utf8FromWide(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.pop_back();
  return result;
}

// The executable's file name without its folder ("tessaly.exe").
std::string ModuleName() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "tessaly.exe";
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p != L'\0'; ++p)
    if (*p == L'\\' || *p == L'/') name = p + 1;
  return Utf8FromWide(name);
}

class TWin32WindowSystem final : public TWindowSystem {
 public:
  ~TWin32WindowSystem() override {
    // Still held only when an error ends the viewer; the window itself stays
    // up behind the error box until the process ends.
    if (renderContext_ != nullptr) {
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(renderContext_);
    }
    if (palette_ != nullptr) DeleteObject(palette_);
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }

  HWND Window() const { return window_; }
  void SetWindow(HWND window) { window_ = window; }

  // TWindowSystem. The pixel format is chosen, set and described before the
  // rendering context is made for it, as WGL requires.
  bool CreateRenderContext() override {
    dc_ = GetDC(window_);
    ApplyPixelFormat();
    renderContext_ = wglCreateContext(dc_);
    if (dc_ == nullptr || renderContext_ == nullptr) return false;
    wglMakeCurrent(dc_, renderContext_);
    return true;
  }
  void DeleteRenderContext() override {
    if (renderContext_ == nullptr) return;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(renderContext_);
    renderContext_ = nullptr;
  }
  TPixelFormat DescribePixelFormat() override { return described_; }
  bool CreatePalette(const std::vector<TPaletteEntry>& entries) override {
    if (entries.empty() || entries.size() > 0xFFFF) return false;
    // The LOGPALETTE, with room for every entry, from the process heap.
    const size_t bytes = sizeof(LOGPALETTE) + (entries.size() - 1) * sizeof(PALETTEENTRY);
    auto* record = static_cast<LOGPALETTE*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    if (record == nullptr) return false;
    record->palVersion = 0x300;
    record->palNumEntries = static_cast<WORD>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
      record->palPalEntry[i] = {entries[i].Red, entries[i].Green, entries[i].Blue,
                                entries[i].Flags};
    palette_ = ::CreatePalette(record);
    HeapFree(GetProcessHeap(), 0, record);
    if (palette_ == nullptr) return false;
    SelectPalette(dc_, palette_, FALSE);
    RealizePalette(dc_);
    return true;
  }
  void DeletePalette() override {
    if (palette_ != nullptr) DeleteObject(palette_);
    palette_ = nullptr;
  }
  void ReleaseSurface() override {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
    dc_ = nullptr;
  }
  void SwapBuffers() override { ::SwapBuffers(dc_); }
  void PostQuitMessage(int exitCode) override { ::PostQuitMessage(exitCode); }
  void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
  // Straight to the wide default handling: SetWindowTextW would pass the text
  // through the ANSI window procedure and so through the ANSI code page,
  // losing the file names' other characters.
  void SetWindowTitle(const std::string& title) override {
    if (window_ == nullptr) return;
    const std::wstring text = WideFromUtf8(title);
    DefWindowProcW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }

 private:
  // ChoosePixelFormat through the binding, SetPixelFormat, then the full
  // description of the format the window got.
  void ApplyPixelFormat() {
    const TPixelFormatRequest& want = kPixelFormatRequest;
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;  // 40
    request.nVersion = 1;
    request.dwFlags =
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (want.DoubleBuffer ? PFD_DOUBLEBUFFER : 0);
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = static_cast<BYTE>(want.ColorBits);
    request.cAlphaBits = static_cast<BYTE>(want.AlphaBits);
    request.cDepthBits = static_cast<BYTE>(want.DepthBits);
    request.cStencilBits = static_cast<BYTE>(want.StencilBits);
    request.iLayerType = PFD_MAIN_PLANE;
    const int format = GL.ChoosePixelFormat != nullptr ? GL.ChoosePixelFormat(dc_, &request) : 0;
    SetPixelFormat(dc_, format, &request);
    PIXELFORMATDESCRIPTOR got = {};
    if (::DescribePixelFormat(dc_, format, sizeof got, &got) == 0) return;
    described_.NeedPalette = (got.dwFlags & PFD_NEED_PALETTE) != 0;
    described_.ColorBits = got.cColorBits;
    described_.RedBits = got.cRedBits;
    described_.RedShift = got.cRedShift;
    described_.GreenBits = got.cGreenBits;
    described_.GreenShift = got.cGreenShift;
    described_.BlueBits = got.cBlueBits;
    described_.BlueShift = got.cBlueShift;
  }

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC renderContext_ = nullptr;
  HPALETTE palette_ = nullptr;
  TPixelFormat described_;
};

// An error raised inside a message handler is kept here and raised again by
// the loop once DispatchMessageA has returned, so that it never has to pass
// through the system's frames. From then on, and once the viewer has ended
// by an error, messages get the default handling only.
std::exception_ptr pendingError;
bool ended = false;
// Where messages, ticks and dropped files go, for the run.
TViewerProcedures procedures;

template <class Handler>
void Guarded(Handler&& handler) {
  if (pendingError || ended) return;
  try {
    handler();
  } catch (...) {
    pendingError = std::current_exception();
  }
}

// The paths of the files dropped in one go, as UTF-8.
std::vector<std::string> DroppedPaths(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size()));
    paths.push_back(Utf8FromWide(path.c_str()));
  }
  return paths;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DROPFILES) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    const std::vector<std::string> paths = DroppedPaths(drop);
    DragFinish(drop);
    if (procedures.DropFiles != nullptr) Guarded([&] { procedures.DropFiles(paths); });
    return 0;
  }
  // The wheel comes with the cursor's position on the screen; the handlers
  // take positions in the client area, as the other mouse messages give
  // them.
  LPARAM position = lParam;
  if (message == WM_MOUSEWHEEL) {
    POINT cursor = {LowSigned(static_cast<uintptr_t>(lParam)),
                    HighSigned(static_cast<uintptr_t>(lParam))};
    ScreenToClient(window, &cursor);
    position = MakeLParam(static_cast<uint32_t>(cursor.x), static_cast<uint32_t>(cursor.y));
  }
  LRESULT result = 0;
  Guarded([&] { result = procedures.WindowProc(message, wParam, position); });
  // WM_DESTROY is the viewer's own; everything else also gets the default
  // handling, closing and painting included.
  if (message == WM_DESTROY && !ended) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}

VOID CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  Guarded([] { procedures.TimerProc(); });
}

bool RegisterViewerClass() {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_VREDRAW | CS_HREDRAW;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(kBackgroundBrush);
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kWindowClass;
  return RegisterClassA(&windowClass) != 0;
}

// The window, shown as the process was asked to start.
HWND CreateViewerWindow() {
  HWND window = CreateWindowExA(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, kWindowWidth, kWindowHeight, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) return nullptr;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  const int show =
      (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
  ShowWindow(window, show);
  UpdateWindow(window);
  return window;
}

}  // namespace

bool RequireWindowSystem() {
  return true;
}

void ConnectStandardStreams() {
  const auto missing = [](DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
  };
  const bool out = missing(STD_OUTPUT_HANDLE), err = missing(STD_ERROR_HANDLE);
  if (!out && !err) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (out) std::freopen("CONOUT$", "w", stdout);
  if (err) std::freopen("CONOUT$", "w", stderr);
}

void ShowErrorBox(const char* title, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(title).c_str(),
              MB_OK | MB_ICONSTOP);
}

void ReportUnhandledError(const std::exception& error, const std::string& fileName) {
  ShowErrorBox("Application Error",
               DescribeUnhandledError(error, fileName, ModuleName(), ThrowAddressOf(error)));
}

int RunViewer(const TViewerProcedures& viewerProcedures) {
  procedures = viewerProcedures;
  TWin32WindowSystem system;
  const TWindowSystemInstallation installed(system);
  UINT_PTR timer = 0;
  // Leaving by an error: the timer stops and the window only gets the
  // default handling while the error is reported.
  struct TEnding {
    UINT_PTR& timer;
    ~TEnding() {
      ended = true;
      if (timer != 0) KillTimer(nullptr, timer);
    }
  } ending{timer};

  if (!RegisterViewerClass()) {
    MessageBoxA(nullptr, "Register failed", nullptr, MB_OK);
    return 0;
  }
  system.SetWindow(CreateViewerWindow());
  if (system.Window() == nullptr) {
    MessageBoxA(nullptr, "WinCreate failed", nullptr, MB_OK);
    return 0;
  }
  // Files can be dropped on the window when there is somewhere for them to go.
  if (procedures.DropFiles != nullptr) DragAcceptFiles(system.Window(), TRUE);
  OpenRenderContext();

  procedures.LoadFirstModel();
  POINT cursor = {};
  GetCursorPos(&cursor);
  Viewer.LastMouse = {static_cast<int32_t>(cursor.x), static_cast<int32_t>(cursor.y)};
  timer = SetTimer(nullptr, 0, kTimerPeriodMs, TimerProc);

  MSG message = {};
  while (GetMessageA(&message, nullptr, 0, 0) != 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (pendingError) std::rethrow_exception(pendingError);
  }
  KillTimer(nullptr, timer);
  timer = 0;
  return static_cast<int>(message.wParam);
}

}  // namespace tessaly
