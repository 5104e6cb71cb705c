// Texture images: decoding (TGA, PNG, JPEG, BMP through stb_image), the
// memory budget of one model's textures and fitting an image to a size
// limit. Plain code over bytes and files, with no OpenGL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// The decoded textures of one model may take this much memory in total.
inline constexpr uint64_t kTextureMemoryBudget = uint64_t{512} << 20;

// Four bytes per pixel (R, G, B, A), the bottom row first, as OpenGL takes
// it.
struct TImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
};

// Decodes an image file's bytes. Fails, saying why in `error`, when the bytes
// are no image of a known format or when the decoded image would take more
// than `budget` bytes (checked from the header, before decoding).
bool DecodeImage(std::string_view bytes, uint64_t budget, TImage& image, std::string& error);

// False for a JPEG file with a Huffman table of more than 256 symbols, which
// no encoder writes and the decoder cannot hold; true for any other bytes.
bool JpegHuffmanTablesFit(std::string_view bytes);

// False for a PNG file with a chunk that claims more bytes than the file
// holds: the decoder would reserve room for the claim (gigabytes from a file
// of a few hundred bytes) before finding out. True for any other bytes.
bool PngChunksFit(std::string_view bytes);

// Halves the image (averaging 2 x 2 pixels) until neither side is larger than
// maxSize. A maxSize below 1 leaves it as it is.
void ShrinkToFit(TImage& image, int maxSize);

// Reads a whole file of at most `limit` bytes.
bool ReadFileBytes(const std::filesystem::path& path, uint64_t limit, std::string& bytes,
                   std::string& error);

}  // namespace tessaly
