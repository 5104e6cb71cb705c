// Finds the image file a material's "*BITMAP" path stands for. Exporters
// write absolute Windows paths ("C:\3dsmax\maps\wood.tga") or paths below a
// game's base folder ("models/mapobjects/lamp/lamp.tga"), so the written path
// is taken apart and its trailing parts are looked for below the folders a
// texture is likely to sit in.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tessaly {

// The parts of a written path: slashes and backslashes both separate, empty
// and "." parts and a drive ("C:") are dropped.
std::vector<std::string> SplitBitmapPath(const std::string& written);

// Whether a written "*BITMAP" value names an image file at all. Exporters
// write "None" (any letter case, also "<none>" or "(none)") or nothing for a
// map without an image, and some a bare extension ("\.bmp") or a folder
// ("C:\maps\"); none of those is a texture to look for or to report.
bool NamesImageFile(const std::string& written);

struct TTextureLookup {
  std::filesystem::path Found;  // empty when no file was found
  // Where it was looked for: the model's folder, how many folders above it,
  // and the texture roots.
  std::filesystem::path ModelFolder;
  size_t FoldersAbove = 0;
  std::vector<std::filesystem::path> Roots;
};

// The longest trailing part list tried below a folder: deeper texture
// folders do not occur, and a path of thousands of parts must not cost
// thousands squared.
inline constexpr size_t kMaxTrailingParts = 16;

// Looks for texture files with a cache of the folder listings it has read,
// so that the materials of one load share the work.
class TTextureFinder {
 public:
  explicit TTextureFinder(std::vector<std::filesystem::path> roots = {});

  // Tries, in order, for the written name and then for the same name with
  // each of the other image extensions (.tga, .png, .jpg, .jpeg, .bmp):
  //   1. the written path below the model's folder;
  //   2. the file name alone in the model's folder;
  //   3. the path's other trailing parts below the model's folder ("maps"
  //      beside the model for "C:\3dsmax\maps\wood.tga"), longest first;
  //   4. for each folder above the model's, nearest first, the path's
  //      trailing parts below it, longest first;
  //   5. for each root, the path's trailing parts below it, longest first.
  // Trailing parts are taken up to kMaxTrailingParts long.
  // Every name matches in any letter case.
  TTextureLookup Find(const std::string& written, const std::filesystem::path& modelFolder);

  // One line for a texture that was not found: what was written and where
  // it was looked for.
  static std::string DescribeNotFound(const std::string& written, const TTextureLookup& lookup);

 private:
  // The entry of `folder` named `name` in any letter case, or an empty path.
  std::filesystem::path MatchEntry(const std::filesystem::path& folder, const std::string& name);
  std::filesystem::path Resolve(const std::filesystem::path& base,
                                const std::vector<std::string>& parts);

  std::vector<std::filesystem::path> roots_;
  // A folder's entries: by name, and by name in lower case (the first of
  // the names that differ only in case).
  struct TListing {
    std::set<std::string> Names;
    std::map<std::string, std::string> ByLowerCase;
  };
  std::map<std::filesystem::path, TListing> listings_;
};

}  // namespace tessaly
