/*
 * Builds a GLB file in place. The JSON is padded with spaces to a multiple of four, and the total
 * is computed in 64 bits to check it against the 32-bit limit. The header and chunk words are
 * written into a small string, which is then inserted in front of the buffer.
 */
#include "gltf/glb_file.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tessaly::gltf {

// The header's words are written as the machine stores them.
static_assert(std::endian::native == std::endian::little);

bool FrameGlb(std::string json, std::string& bin, std::string& error) {
  while (json.size() % 4 != 0)
    json += ' ';
  // For example, JSON of 10 bytes padded to 12 and a 16-byte buffer give 12 + 8 + 12 + 8 + 16 =
  // 56. An empty buffer leaves out the BIN chunk header.
  const uint64_t total = 12 + 8 + uint64_t(json.size()) + (bin.empty() ? 0 : 8 + bin.size());
  if (total > std::numeric_limits<uint32_t>::max()) {
    error = "the GLB file would take " + std::to_string(total >> 20) +
            " MB, more than glTF's limit of 4 GB";
    return false;
  }
  std::string head;
  auto word = [&](uint32_t value) {
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    head.append(bytes, 4);
  };
  word(0x46546C67);  // "glTF"
  word(2);
  word(uint32_t(total));
  word(uint32_t(json.size()));
  word(0x4E4F534A);  // "JSON"
  head += json;
  if (!bin.empty()) {
    word(uint32_t(bin.size()));
    word(0x004E4942);  // "BIN"
  }
  bin.insert(0, head);
  return true;
}

}  // namespace tessaly::gltf
