// A small Windows program the end-to-end tests run beside the viewer (under
// Wine) to do what X11 cannot: reach the viewer window by its class and read
// the error box's text.
//
//   win32_helper find              prints the outer size WxH of the window of
//                                  class "Morvane"
//   win32_helper post-app N        prints "ready", then for every line on
//                                  stdin posts WM_APP N times to the window
//   win32_helper box TITLE         prints the text of the message box TITLE
//   win32_helper close-box TITLE   presses the box's OK button
//
// Exit code 0 on success, 1 when the window is not there, 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kClass = "Morvane";
// The class of dialog boxes, message boxes among them.
constexpr const char* kDialogClass = "#32770";

// The viewer's window, by its class: the title changes in file mode.
HWND FindViewer() {
  return FindWindowA(kClass, nullptr);
}

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(size > 0 ? static_cast<size_t>(size) : 1u, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.resize(std::strlen(result.c_str()));
  return result;
}

// The longest text among the box's static controls: the message.
BOOL CALLBACK CollectText(HWND child, LPARAM into) {
  char className[32] = {};
  GetClassNameA(child, className, sizeof className);
  if (_stricmp(className, "Static") != 0) return TRUE;
  wchar_t text[4096] = {};
  GetWindowTextW(child, text, 4096);
  std::string& best = *reinterpret_cast<std::string*>(into);
  const std::string found = Utf8(text);
  if (found.size() > best.size()) best = found;
  return TRUE;
}

int Usage() {
  std::fputs("usage: win32_helper find | post-app N | box TITLE | close-box TITLE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "find") {
    HWND window = FindViewer();
    if (window == nullptr) return 1;
    RECT rect = {};
    GetWindowRect(window, &rect);
    std::printf("%ldx%ld\n", rect.right - rect.left, rect.bottom - rect.top);
    return 0;
  }
  if (command == "post-app" && argc == 3) {
    const int count = std::atoi(argv[2]);
    HWND window = FindViewer();
    if (window == nullptr) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
      for (int i = 0; i < count; ++i)
        PostMessageA(window, WM_APP, 0, 0);
      std::printf("posted %d\n", count);
      std::fflush(stdout);
    }
    return 0;
  }
  if ((command == "box" || command == "close-box") && argc == 3) {
    HWND box = FindWindowA(kDialogClass, argv[2]);
    if (box == nullptr) return 1;
    if (command == "close-box") {
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      return 0;
    }
    std::string text;
    EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
  }
  return Usage();
}
