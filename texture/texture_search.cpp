#include "texture/texture_search.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tessaly {

namespace fs = std::filesystem;

namespace {

constexpr const char* kImageExtensions[] = {".tga", ".png", ".jpg", ".jpeg", ".bmp"};

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string text) {
  for (char& c : text)
    c = LowerAscii(c);
  return text;
}

bool SameCaseless(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

std::string Stem(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A place to look: a folder and the parts below it.
struct TPlace {
  fs::path Base;
  std::vector<std::string> Parts;
};

std::vector<std::string> Trailing(const std::vector<std::string>& parts, size_t count) {
  return {parts.end() - static_cast<std::ptrdiff_t>(count), parts.end()};
}

bool HasParentStep(const std::vector<std::string>& parts) {
  return std::find(parts.begin(), parts.end(), "..") != parts.end();
}

// Every trailing part list below `base`, longest first; lists that step up
// with ".." would leave the folder and are left out.
void AddTrailing(std::vector<TPlace>& places, const fs::path& base,
                 const std::vector<std::string>& parts) {
  for (size_t count = std::min(parts.size(), kMaxTrailingParts); count >= 1; --count) {
    std::vector<std::string> tail = Trailing(parts, count);
    if (!HasParentStep(tail)) places.push_back({base, std::move(tail)});
  }
}

}  // namespace

std::vector<std::string> SplitBitmapPath(const std::string& written) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    const bool drive = parts.empty() && part.size() == 2 && part[1] == ':';
    if (!part.empty() && part != "." && !drive) parts.push_back(part);
    part.clear();
  };
  for (char c : written) {
    if (c == '/' || c == '\\')
      flush();
    else
      part += c;
  }
  flush();
  return parts;
}

bool NamesImageFile(const std::string& written) {
  const size_t first = written.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const std::string text = written.substr(first, written.find_last_not_of(" \t") + 1 - first);
  const std::string lower = LowerCase(text);
  if (lower == "none" || lower == "<none>" || lower == "(none)") return false;
  if (text.back() == '/' || text.back() == '\\') return false;  // a folder
  const std::vector<std::string> parts = SplitBitmapPath(text);
  if (parts.empty() || parts.back() == "..") return false;
  // A bare extension: a name with nothing before its only dot.
  const std::string& name = parts.back();
  return !(name[0] == '.' && name.find('.', 1) == std::string::npos);
}

TTextureFinder::TTextureFinder(std::vector<fs::path> roots) : roots_(std::move(roots)) {}

fs::path TTextureFinder::MatchEntry(const fs::path& folder, const std::string& name) {
  if (name == "..") return folder.parent_path();
  auto listing = listings_.find(folder);
  if (listing == listings_.end()) {
    TListing entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      entries.Names.insert(it->path().filename().string());
    for (const std::string& entry : entries.Names)
      entries.ByLowerCase.emplace(LowerCase(entry), entry);
    listing = listings_.emplace(folder, std::move(entries)).first;
  }
  // The exact name first, so that of two names differing in case only the
  // written one wins.
  if (listing->second.Names.count(name) != 0) return folder / name;
  const auto caseless = listing->second.ByLowerCase.find(LowerCase(name));
  return caseless != listing->second.ByLowerCase.end() ? folder / caseless->second : fs::path();
}

fs::path TTextureFinder::Resolve(const fs::path& base, const std::vector<std::string>& parts) {
  fs::path at = base;
  for (size_t i = 0; i < parts.size(); ++i) {
    at = MatchEntry(at, parts[i]);
    if (at.empty()) return {};
    std::error_code error;
    const bool last = i + 1 == parts.size();
    if (last ? !fs::is_regular_file(at, error) : !fs::is_directory(at, error)) return {};
  }
  return at;
}

TTextureLookup TTextureFinder::Find(const std::string& written, const fs::path& modelFolder) {
  TTextureLookup lookup;
  const std::vector<std::string> parts = SplitBitmapPath(written);
  std::error_code error;
  fs::path folder = fs::absolute(modelFolder.empty() ? fs::path(".") : modelFolder, error);
  if (error) folder = modelFolder;
  // Without a trailing separator, so that parent_path() climbs.
  folder = folder.lexically_normal();
  if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();

  std::vector<TPlace> places;
  lookup.ModelFolder = folder;
  if (!parts.empty()) {
    places.push_back({folder, parts});
    places.push_back({folder, {parts.back()}});
  }
  // Then the trailing parts below the model's folder itself (a "maps"
  // folder beside the model, say), the longest and the shortest of them
  // having been tried above.
  for (size_t count = std::min(parts.size(), kMaxTrailingParts + 1); count-- > 2;) {
    std::vector<std::string> tail = Trailing(parts, count);
    if (!HasParentStep(tail)) places.push_back({folder, std::move(tail)});
  }
  for (fs::path above = folder.parent_path(); !above.empty(); above = above.parent_path()) {
    ++lookup.FoldersAbove;
    if (!parts.empty()) AddTrailing(places, above, parts);
    if (above == above.parent_path()) break;
  }
  for (const fs::path& root : roots_) {
    lookup.Roots.push_back(root);
    if (!parts.empty()) AddTrailing(places, root, parts);
  }
  if (parts.empty()) return lookup;

  // The written name everywhere first; only then the other extensions.
  const std::string name = parts.back();
  std::vector<std::string> names{name};
  for (const char* extension : kImageExtensions)
    if (!SameCaseless(extension, Extension(name))) names.push_back(Stem(name) + extension);
  for (const std::string& candidate : names) {
    for (TPlace& place : places) {
      place.Parts.back() = candidate;
      fs::path found = Resolve(place.Base, place.Parts);
      if (!found.empty()) {
        lookup.Found = std::move(found);
        return lookup;
      }
    }
  }
  return lookup;
}

std::string TTextureFinder::DescribeNotFound(const std::string& written,
                                             const TTextureLookup& lookup) {
  std::string text =
      "texture \"" + written + "\" not found; looked in " + lookup.ModelFolder.string();
  if (lookup.FoldersAbove > 0)
    text += " and the " + std::to_string(lookup.FoldersAbove) +
            (lookup.FoldersAbove == 1 ? " folder" : " folders") + " above it";
  for (const fs::path& root : lookup.Roots)
    text += ", " + root.string();
  return text;
}

}  // namespace tessaly
