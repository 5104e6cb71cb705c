// The textures of one loaded model in OpenGL: each found and decoded (see
// texture/) and uploaded once, fitted to the OpenGL size limit, and shared by
// every material naming that file.
#pragma once

#include "gl_binding/gl_binding.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ase_model/ase_materials.h"
#include "ase_model/ase_warning.h"
#include "texture/texture_image.h"
#include "texture/texture_search.h"

namespace tessaly {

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

  // The texture for a map's bitmap path, 0 when there is none; a value that
  // names no image file (see NamesImageFile) gives 0 quietly. The first
  // request for a path finds, decodes and uploads it (with mipmaps); each
  // failure adds one warning to `warnings`, once per written path, at the
  // line of the first map's *BITMAP.
  GLuint Get(const TASEMap& map, const std::filesystem::path& modelFolder, TTextureFinder& finder,
             std::vector<TASEWarning>& warnings);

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
