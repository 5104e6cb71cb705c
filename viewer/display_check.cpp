#include "viewer/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "viewer/platform.h"

namespace tessaly {

namespace {

// Connects to the socket at `path` and closes it again: "" when something
// listens there, else the system's reason.
std::string ProbeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::strerror(ENAMETOOLONG);
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  close(fd);
  return result == 0 ? std::string() : std::strerror(error);
}

std::string SocketReason(const std::string& what, const std::string& path) {
  const std::string failure = ProbeSocket(path);
  if (failure.empty()) return what + " at " + path + " refused the connection";
  return "no " + what + " at " + path + " (" + failure + ")";
}

}  // namespace

std::string WindowSystemFailure(const TDisplayNames& names, const std::string& x11Reason,
                                const std::string& waylandReason) {
  if (!names.X11.empty()) return "cannot connect to display \"" + names.X11 + "\": " + x11Reason;
  if (!names.Wayland.empty())
    return "cannot connect to Wayland display \"" + names.Wayland + "\": " + waylandReason;
  return kNoDisplayMessage;
}

std::string X11FailureReason(const std::string& display, const std::string& socketFolder) {
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos || colon + 1 == display.size())
    return "not a display name (HOST:NUMBER or :NUMBER)";
  const std::string host = display.substr(0, colon);
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
    return "not a display name (HOST:NUMBER or :NUMBER)";
  if (!host.empty() && host != "unix") return "the X server on " + host + " cannot be reached";
  return SocketReason("X server", socketFolder + "/X" + number);
}

std::string WaylandFailureReason(const std::string& display, const std::string& runtimeFolder) {
  if (!display.empty() && display[0] == '/') return SocketReason("compositor", display);
  if (runtimeFolder.empty()) return "XDG_RUNTIME_DIR is not set";
  return SocketReason("compositor", runtimeFolder + "/" + display);
}

}  // namespace tessaly
