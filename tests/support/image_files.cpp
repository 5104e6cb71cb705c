/*
 * Makes checkerboard images in memory with stb_image_write, whose encoders hand their output in
 * pieces to Collect, which appends them to a string. The bytes are then written to a file whose
 * extension picks the format, returned, or altered into a JPEG with overstated Huffman counts or a
 * PNG header with chosen dimensions.
 */
#include "image_files.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <stb/stb_image_write.h>

namespace tessaly::test {

namespace {

std::vector<uint8_t> Checkerboard(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Squares of 2 by 2 pixels: (0, 0) is white, (2, 0) black, since (1 + 0) % 2 is 1.
      const uint8_t value = ((x / 2 + y / 2) % 2 == 0) ? 255 : 0;
      for (int c = 0; c < 3; ++c)
        pixels[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = value;
    }
  return pixels;
}

void Collect(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

void WriteCheckerboard(const std::filesystem::path& path, int width, int height) {
  const std::vector<uint8_t> pixels = Checkerboard(width, height);
  std::string bytes;
  const std::string extension = path.extension().string();
  // Lower-cases only the extension, so ".PNG" matches but ".jpeg" does not.
  auto is = [&](const char* e) {
    return extension.size() == std::string(e).size() &&
           std::equal(extension.begin(), extension.end(), e,
                      [](char a, char b) { return std::tolower(a) == b; });
  };
  int ok = 0;
  if (is(".png"))
    ok = stbi_write_png_to_func(Collect, &bytes, width, height, 3, pixels.data(), width * 3);
  else if (is(".tga"))
    ok = stbi_write_tga_to_func(Collect, &bytes, width, height, 3, pixels.data());
  else if (is(".bmp"))
    ok = stbi_write_bmp_to_func(Collect, &bytes, width, height, 3, pixels.data());
  else if (is(".jpg"))
    ok = stbi_write_jpg_to_func(Collect, &bytes, width, height, 3, pixels.data(), 100);
  // An extension none of the four formats matches leaves ok at 0 and throws; unlike WriteFile, no
  // folders are created.
  if (ok == 0) throw std::runtime_error("cannot write " + path.string());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string CheckerboardPng(int width, int height) {
  const std::vector<uint8_t> pixels = Checkerboard(width, height);
  std::string bytes;
  stbi_write_png_to_func(Collect, &bytes, width, height, 3, pixels.data(), width * 3);
  return bytes;
}

std::string JpegWithOversizedHuffmanTable() {
  const std::vector<uint8_t> pixels = Checkerboard(8, 8);
  std::string bytes;
  stbi_write_jpg_to_func(Collect, &bytes, 8, 8, 3, pixels.data(), 90);
  // Past the marker come a 2-byte length and a 1-byte class and id, so the 16 code-length counts
  // start 5 bytes in; only the first table is changed.
  const size_t table = bytes.find("\xFF\xC4");
  if (table == std::string::npos) throw std::runtime_error("no Huffman table written");
  for (size_t i = 0; i < 16; ++i)
    bytes[table + 5 + i] = 32;  // 16 x 32 symbols
  return bytes;
}

std::string PngHeader(int width, int height) {
  // Width and height go big-endian into bytes 16 to 23, 300 becoming 00 00 01 2C; the chunk's CRC
  // stays that of the 1 by 1 image.
  std::string bytes = CheckerboardPng(1, 1).substr(0, 33);  // signature and IHDR chunk
  for (int i = 0; i < 4; ++i) {
    bytes[size_t(16 + i)] = static_cast<char>((uint32_t(width) >> (24 - 8 * i)) & 0xff);
    bytes[size_t(20 + i)] = static_cast<char>((uint32_t(height) >> (24 - 8 * i)) & 0xff);
  }
  return bytes;
}

}  // namespace tessaly::test
