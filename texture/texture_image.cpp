#include "texture/texture_image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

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

TImageFormat ImageFormatOf(std::string_view bytes) {
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return TImageFormat::Png;
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
    return TImageFormat::Jpeg;
  return TImageFormat::Other;
}

bool PngIsPlain(std::string_view bytes) {
  auto word = [&](size_t at) -> uint32_t {
    return uint32_t(static_cast<unsigned char>(bytes[at])) << 24 |
           uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           uint32_t(static_cast<unsigned char>(bytes[at + 3]));
  };
  if (ImageFormatOf(bytes) != TImageFormat::Png) return false;
  // The chunks before the pixel data, where colour space, pixel shape and
  // animation are stated.
  for (size_t at = 8; at + 8 <= bytes.size();) {
    const uint32_t length = word(at);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (uint64_t(at) + 12 + length > bytes.size()) return false;
    const size_t data = at + 8;
    if (type == "IDAT") return true;
    if (type == "iCCP" || type == "acTL") return false;
    if (type == "gAMA" && (length != 4 || word(data) != 45455)) return false;
    if (type == "cHRM") {
      // sRGB's white point and primaries, in units of 1 / 100000.
      static constexpr uint32_t kSrgb[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
      if (length != 32) return false;
      for (size_t i = 0; i < 8; ++i)
        if (word(data + 4 * i) != kSrgb[i]) return false;
    }
    if (type == "pHYs" && (length != 9 || word(data) != word(data + 4))) return false;
    if ((type == "IHDR" && length != 13) || (type == "sRGB" && length != 1)) return false;
    at = data + length + 4;  // past the CRC
  }
  return false;
}

std::string EncodePng(const TImage& image) {
  const size_t width = size_t(std::max(image.Width, 0)), height = size_t(std::max(image.Height, 0));
  if (width == 0 || height == 0 || image.Pixels.size() != width * height * 4) return {};
  bool opaque = true;
  for (size_t i = 3; i < image.Pixels.size() && opaque; i += 4)
    opaque = image.Pixels[i] == 255;
  const size_t channels = opaque ? 3 : 4;
  // The writer counts the filtered rows' bytes in an int.
  if ((width * channels + 1) * height > size_t(INT_MAX)) return {};
  std::vector<uint8_t> rows(width * height * channels);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* from = image.Pixels.data() + (height - 1 - y) * width * 4;
    uint8_t* to = rows.data() + y * width * channels;
    for (size_t x = 0; x < width; ++x)
      std::memcpy(to + x * channels, from + x * 4, channels);
  }
  std::string png;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
  };
  if (stbi_write_png_to_func(append, &png, int(width), int(height), int(channels), rows.data(),
                             int(width * channels)) == 0)
    return {};
  return png;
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
