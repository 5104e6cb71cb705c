#include "viewer/textures.h"

#include <system_error>

#include "gl_binding/gl_binding.h"

namespace tessaly {

namespace fs = std::filesystem;

TTextureSet& TTextureSet::operator=(TTextureSet&& other) noexcept {
  if (this == &other) return *this;
  Release();
  byWritten_ = std::move(other.byWritten_);
  byFile_ = std::move(other.byFile_);
  names_ = std::move(other.names_);
  bytesUsed_ = other.bytesUsed_;
  maxSize_ = other.maxSize_;
  other.byWritten_.clear();
  other.byFile_.clear();
  other.names_.clear();
  other.bytesUsed_ = 0;
  return *this;
}

TTextureSet::~TTextureSet() {
  Release();
}

void TTextureSet::Release() {
  if (!names_.empty() && GL.glDeleteTextures != nullptr)
    GL.glDeleteTextures(static_cast<GLsizei>(names_.size()), names_.data());
  names_.clear();
  byWritten_.clear();
  byFile_.clear();
  bytesUsed_ = 0;
}

GLuint TTextureSet::Upload(const TImage& image) {
  GLuint name = 0;
  GL.glGenTextures(1, &name);
  if (name == 0) return 0;
  names_.push_back(name);
  GL.glBindTexture(GL_TEXTURE_2D, name);
  GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  GL.gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, image.Width, image.Height, GL_RGBA, GL_UNSIGNED_BYTE,
                       image.Pixels.data());
  GL.glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

GLuint TTextureSet::Get(const TASEMap& map, const fs::path& modelFolder, TTextureFinder& finder,
                        std::vector<TASEWarning>& warnings) {
  const std::string& written = map.Bitmap;
  if (!NamesImageFile(written)) return 0;
  if (auto known = byWritten_.find(written); known != byWritten_.end()) return known->second;
  GLuint& texture = byWritten_[written];  // 0 until it loads

  const TTextureLookup lookup = finder.Find(written, modelFolder);
  if (lookup.Found.empty()) {
    warnings.push_back({map.BitmapLine, TTextureFinder::DescribeNotFound(written, lookup)});
    return 0;
  }
  std::error_code error;
  fs::path file = fs::weakly_canonical(lookup.Found, error);
  if (error) file = lookup.Found;
  if (auto known = byFile_.find(file); known != byFile_.end()) return texture = known->second;
  byFile_[file] = 0;

  const uint64_t left = kTextureMemoryBudget - bytesUsed_;
  std::string bytes, why;
  TImage image;
  if (!ReadFileBytes(file, kTextureMemoryBudget, bytes, why) ||
      !DecodeImage(bytes, left, image, why)) {
    warnings.push_back(
        {map.BitmapLine, "texture \"" + written + "\" (" + file.string() + ") not loaded: " + why});
    return 0;
  }
  bytes = {};
  bytesUsed_ += image.Pixels.size();
  if (maxSize_ < 0) {
    GLint size = 0;
    GL.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxSize_ = size;
  }
  ShrinkToFit(image, maxSize_);
  return texture = byFile_[file] = Upload(image);
}

}  // namespace tessaly
