// Prints the view file mode starts with for an ASE file, as the JSON camera
// of the three.js renderer of the glTF checks (tests/gltf_checks/render_three.mjs):
//
//   {"eye": [x, y, z], "target": [x, y, z], "up": [x, y, z],
//    "fov": DEGREES, "near": N, "far": F}
//
// Eye, target and up are turned from the file's Z-up world into glTF's Y-up
// world as tessaly-convert turns the model, (x, y, z) -> (x, z, -y), so the
// camera sees the converted model as file mode sees the file. The file is
// read as file mode reads it (the recovering reading).
//
//   starting_view_json FILE [WIDTH HEIGHT]    (default 800 600)
//
// Exit code 0, 1 when the file cannot be read, 2 on a bad command line.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "ase_model/ase_document.h"
#include "camera/framing.h"
#include "recovering_load.h"

namespace {

std::string Number(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The file's Z-up world in glTF's Y-up one.
std::string YUp(const tessaly::TVector3d& v) {
  return "[" + Number(v.X) + ", " + Number(v.Z) + ", " + Number(-v.Y) + "]";
}

int Size(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0 && value <= 16384 ? static_cast<int>(value) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 800, height = 600;
  if (argc == 4) {
    width = Size(argv[2]);
    height = Size(argv[3]);
  }
  if ((argc != 2 && argc != 4) || width == 0 || height == 0) {
    std::fprintf(stderr, "usage: starting_view_json FILE [WIDTH HEIGHT]\n");
    return 2;
  }
  tessaly::TASEFile document;
  if (!tessaly::LoadRecovering(argv[1], document)) return 1;
  const tessaly::TCameraView view = tessaly::StartingView(document, width, height);
  std::printf("{\"eye\": %s, \"target\": %s, \"up\": %s, \"fov\": %s, \"near\": %s, \"far\": %s}\n",
              YUp(view.Eye).c_str(), YUp(view.Target).c_str(), YUp(view.Up).c_str(),
              Number(view.FovY).c_str(), Number(view.Near).c_str(), Number(view.Far).c_str());
  return 0;
}
