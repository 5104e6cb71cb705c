// The message for a display that cannot be reached, and its reason, on
// sockets made in a temporary folder.
#include "viewer/display_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "viewer/platform.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// The first name is the X11 display and the second the Wayland one: X11 wins when it is named,
// Wayland is used only when X11 is empty, and the no-display message comes only when both are
// empty.
TEST(DisplayCheckTest, NoDisplayOnlyWhenNoneIsNamed) {
  struct Case {
    TDisplayNames names;
    const char* message;
  } const cases[] = {
      {{"", ""}, kNoDisplayMessage},
      {{":5", ""}, "cannot connect to display \":5\": x11 reason"},
      {{":5", "wayland-1"}, "cannot connect to display \":5\": x11 reason"},
      {{"", "wayland-1"}, "cannot connect to Wayland display \"wayland-1\": wayland reason"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowSystemFailure(c.names, "x11 reason", "wayland reason"), c.message);
}

// A Unix socket at `path`, listening or only bound; closed when it goes.
class TSocket {
 public:
  TSocket(const std::string& path, bool listening) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address is zeroed first and one byte is kept back, so the path ends with a zero even when it
    // is cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A socket that is only bound refuses connections, which gives the ":8" case; a listening one
    // accepts them, which gives ":9.0".
    if (listening) {
      EXPECT_EQ(listen(fd_, 1), 0);
    }
  }
  // Only the descriptor is closed; the socket file stays until the folder is removed.
  ~TSocket() { close(fd_); }

 private:
  int fd_ = -1;
};

TEST(DisplayCheckTest, TheReasonComesFromTheSocket) {
  const fs::path folder =
      fs::temp_directory_path() / ("tessaly_display_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Passed as the folder of the sockets, so display ":N" is looked for at folder/XN; ":7" has no
  // socket there, and a screen number after the dot is ignored.
  const std::string sockets = folder.string();
  const TSocket bound(sockets + "/X8", false);
  const TSocket listening(sockets + "/X9", true);
  struct Case {
    const char* display;
    std::string reason;
  } const cases[] = {
      {":7", "no X server at " + sockets + "/X7 (No such file or directory)"},
      {"unix:7.1", "no X server at " + sockets + "/X7 (No such file or directory)"},
      {":8", "no X server at " + sockets + "/X8 (Connection refused)"},
      {":9.0", "X server at " + sockets + "/X9 refused the connection"},
      {"elsewhere:0", "the X server on elsewhere cannot be reached"},
      {"wayland-0", "not a display name (HOST:NUMBER or :NUMBER)"},
      {":", "not a display name (HOST:NUMBER or :NUMBER)"},
      {":x", "not a display name (HOST:NUMBER or :NUMBER)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(X11FailureReason(c.display, sockets), c.reason) << c.display;

  // A bare name is looked for in the given folder, while an absolute path is used as it stands and
  // the folder is ignored; an empty folder is reported as XDG_RUNTIME_DIR not being set.
  EXPECT_EQ(WaylandFailureReason("X9", sockets),
            "compositor at " + sockets + "/X9 refused the connection");
  EXPECT_EQ(WaylandFailureReason(sockets + "/X8", "/elsewhere"),
            "no compositor at " + sockets + "/X8 (Connection refused)");
  EXPECT_EQ(WaylandFailureReason("wayland-0", ""), "XDG_RUNTIME_DIR is not set");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tessaly
