// GLB framing: the 12-byte header (magic "glTF", version 2, the file's
// length), the JSON chunk padded with spaces to 4 bytes, then the binary
// chunk when there is a buffer. tests/support/glb_reader.cpp reads it back and
// checks the same layout.
#pragma once

#include <string>

namespace tessaly::gltf {

// Frames `json` and `bin` (the buffer, already padded to 4 bytes) as a GLB
// file, built in `bin`'s own memory: the header and the JSON go in front of
// the buffer's bytes, so no copy of the file is made. False, with `error`
// set and `bin` as it was, when the file would pass glTF's 4 GB limit.
bool FrameGlb(std::string json, std::string& bin, std::string& error);

}  // namespace tessaly::gltf
