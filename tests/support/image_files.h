// Small image files for the texture tests, written with stb_image_write.
#pragma once

#include <filesystem>
#include <string>

namespace tessaly::test {

// A black and white checkerboard of 2 x 2 pixel squares, white at the top
// left, in the format the file's extension names (.png, .tga, .bmp, .jpg).
void WriteCheckerboard(const std::filesystem::path& path, int width, int height);
// The same as the bytes of a PNG file.
std::string CheckerboardPng(int width, int height);
// A checkerboard JPEG whose first Huffman table claims 512 symbols.
std::string JpegWithOversizedHuffmanTable();
// The signature and header of a PNG file of that size, without pixel data.
std::string PngHeader(int width, int height);

}  // namespace tessaly::test
