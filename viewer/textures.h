// Texture images: decoding (TGA, PNG, JPEG, BMP through stb_image), fitting
// them to the OpenGL size limit, and the textures of one loaded model, each
// decoded and uploaded once and shared by every material naming that file.
#pragma once

#include "gl_binding/gl_binding.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "viewer/texture_search.h"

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

// Halves the image (averaging 2 x 2 pixels) until neither side is larger than
// maxSize. A maxSize below 1 leaves it as it is.
void ShrinkToFit(TImage& image, int maxSize);

// Reads a whole file of at most `limit` bytes.
bool ReadFileBytes(const std::filesystem::path& path, uint64_t limit, std::string& bytes,
                   std::string& error);

// The textures of one model. Needs the OpenGL context current while it
// loads and when it is released.
class TTextureSet {
 public:
  TTextureSet() = default;
  TTextureSet(const TTextureSet&) = delete;
  TTextureSet& operator=(const TTextureSet&) = delete;
  // The textures go along; the set moved from is left empty.
  TTextureSet(TTextureSet&& other) noexcept { *this = std::move(other); }
  TTextureSet& operator=(TTextureSet&& other) noexcept;
  ~TTextureSet();

  // The texture for a written bitmap path, 0 when there is none. The first
  // request for a path finds, decodes and uploads it (with mipmaps); each
  // failure adds one message to `messages`, once per written path.
  GLuint Get(const std::string& written, const std::filesystem::path& modelFolder,
             TTextureFinder& finder, std::vector<std::string>& messages);

  // Deletes the textures.
  void Release();

  uint64_t BytesUsed() const { return bytesUsed_; }

 private:
  GLuint Upload(const TImage& image);

  std::map<std::string, GLuint> byWritten_;
  std::map<std::filesystem::path, GLuint> byFile_;
  std::vector<GLuint> names_;
  uint64_t bytesUsed_ = 0;
  GLint maxSize_ = -1;
};

}  // namespace tessaly
