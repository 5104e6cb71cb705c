#include "texture/texture_image.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>

namespace tessaly {

namespace fs = std::filesystem;

bool JpegHuffmanTablesFit(std::string_view bytes) {
  auto at = [&](size_t i) -> unsigned {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  // The start-of-image marker, after any run of fill bytes, as the decoder
  // finds it.
  size_t i = 0;
  if (at(0) != 0xFF) return true;
  while (i < bytes.size() && at(i) == 0xFF)
    ++i;
  if (at(i) != 0xD8) return true;
  ++i;
  while (i + 1 < bytes.size()) {
    if (at(i) != 0xFF) {  // entropy-coded data between markers
      ++i;
      continue;
    }
    const unsigned marker = at(i + 1);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;  // a stuffed byte or a marker without a segment
      continue;
    }
    if (marker == 0xD9) break;  // end of image
    const size_t length = (at(i + 2) << 8) | at(i + 3);
    if (marker == 0xC4) {
      // Read as the decoder reads it: tables follow each other while the
      // segment's length lasts, each a class byte, 16 counts and the symbols.
      size_t p = i + 4;
      for (long left = long(length) - 2; left > 0;) {
        unsigned symbols = 0;
        for (size_t k = 0; k < 16; ++k)
          symbols += at(p + 1 + k);
        if (symbols > 256) return false;
        p += 17 + symbols;
        left -= 17 + long(symbols);
      }
    }
    i += 2 + length;
  }
  return true;
}

bool PngChunksFit(std::string_view bytes) {
  constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (!bytes.starts_with(kSignature)) return true;
  // Each chunk: a 4-byte length, a 4-byte type, the data and a 4-byte CRC.
  size_t at = kSignature.size();
  while (bytes.size() - at >= 8) {
    uint32_t length = 0;
    for (size_t k = 0; k < 4; ++k)
      length = (length << 8) | static_cast<unsigned char>(bytes[at + k]);
    if (uint64_t{length} + 12 > bytes.size() - at) return false;
    if (bytes.substr(at + 4, 4) == "IEND") break;
    at += size_t{length} + 12;
  }
  return true;
}

bool DecodeImage(std::string_view bytes, uint64_t budget, TImage& image, std::string& error) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
    error = bytes.empty() ? "the file is empty" : "the file is too large";
    return false;
  }
  // The decoder writes past its tables for a Huffman table of more than 256
  // symbols; such a file is refused before it gets there.
  if (!JpegHuffmanTablesFit(bytes)) {
    error = "a JPEG Huffman table with more than 256 symbols";
    return false;
  }
  if (!PngChunksFit(bytes)) {
    error = "a PNG chunk longer than the file";
    return false;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_memory(data, size, &width, &height, &channels) == 0) {
    error =
        std::string("not a readable TGA, PNG, JPEG or BMP image (") + stbi_failure_reason() + ")";
    return false;
  }
  const uint64_t need = uint64_t(width) * uint64_t(height) * 4;
  if (width <= 0 || height <= 0 || need > budget) {
    error = std::to_string(width) + " x " + std::to_string(height) +
            " pixels would take the decoded textures over " +
            std::to_string(kTextureMemoryBudget >> 20) + " MB";
    return false;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, size, &width, &height, &channels, 4), stbi_image_free);
  if (pixels == nullptr) {
    error = std::string("the image could not be decoded (") + stbi_failure_reason() + ")";
    return false;
  }
  // The decoder gives the top row first; OpenGL starts at the bottom.
  image.Width = width;
  image.Height = height;
  const size_t row = size_t(width) * 4;
  image.Pixels.resize(row * size_t(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(image.Pixels.data() + size_t(height - 1 - y) * row, pixels.get() + size_t(y) * row,
                row);
  return true;
}

void ShrinkToFit(TImage& image, int maxSize) {
  if (maxSize < 1) return;
  while (image.Width > maxSize || image.Height > maxSize) {
    const int width = std::max(1, image.Width / 2);
    const int height = std::max(1, image.Height / 2);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    auto at = [&](int x, int y, int c) -> unsigned {
      x = std::min(x, image.Width - 1);
      y = std::min(y, image.Height - 1);
      return image.Pixels[(size_t(y) * size_t(image.Width) + size_t(x)) * 4 + size_t(c)];
    };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c)
          pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)] =
              static_cast<uint8_t>((at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) +
                                    at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c) + 2) /
                                   4);
    image.Width = width;
    image.Height = height;
    image.Pixels = std::move(pixels);
  }
}

bool ReadFileBytes(const fs::path& path, uint64_t limit, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || uint64_t(size) > limit) {
    error = size < 0 ? "cannot read " + path.string()
                     : path.string() + " is larger than " + std::to_string(limit >> 20) + " MB";
    return false;
  }
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<size_t>(size));
  if (!in.read(bytes.data(), size)) {
    error = "cannot read " + path.string();
    return false;
  }
  return true;
}

}  // namespace tessaly
