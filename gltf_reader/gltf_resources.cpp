/*
 * Lets tinygltf reach the files a .gltf names only through the caller's resource reader.
 * ResourceCallbacks packs four callbacks with a TResourceAccess as their user pointer. Exists and
 * Read both pass each path through Admit, so a path is refused before the reader ever sees it, and
 * the first reason is kept in Refusal for the error message. Every write is refused.
 * FolderResourceReader is a reader over a folder on disk.
 */
#include "gltf_reader/gltf_resources.h"

#include <fstream>
#include <iterator>

#include "base/file_path.h"

namespace tessaly {

namespace gltf_in {

bool StaysInFolder(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // a drive, or a scheme
  if (path.find(':') != std::string::npos) return false;  // "file:" and other schemes
  size_t start = 0;
  // Walks every '/'- or '\\'-separated part, the last one too, since the loop runs while start <=
  // size. For "a/../b" the parts are "a", "..", "b", and the second refuses the path.
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

namespace {

// tinygltf looks in the model's folder (given as "", so the path is the URI
// itself) and then in "."; only the first is the model's.
bool Admit(TResourceAccess& access, const std::string& path) {
  if (path.rfind("./", 0) == 0) return false;
  if (!StaysInFolder(path)) {
    if (access.Refusal.empty()) access.Refusal = "\"" + path + "\" lies outside the model's folder";
    return false;
  }
  return true;
}

bool Exists(const std::string& path, void* user) {
  return Admit(*static_cast<TResourceAccess*>(user), path);
}

std::string Expand(const std::string& path, void*) {
  return path;
}

bool Read(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto& access = *static_cast<TResourceAccess*>(user);
  if (!Admit(access, path)) return false;
  // An unset pointer and an empty std::function both count as no reader.
  if (access.Reader == nullptr || !*access.Reader) {
    if (access.Refusal.empty()) access.Refusal = "\"" + path + "\": no files can be read here";
    return false;
  }
  TGltfResource r = (*access.Reader)(path);
  if (!r.Found) {
    if (access.Refusal.empty()) access.Refusal = "\"" + path + "\": " + r.Error;
    if (err) *err = r.Error;
    return false;
  }
  out->assign(r.Bytes.begin(), r.Bytes.end());
  return true;
}

// Fails for any path, setting err when one is given.
bool Write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "not written";
  return false;
}

}  // namespace

tinygltf::FsCallbacks ResourceCallbacks(TResourceAccess& access) {
  return tinygltf::FsCallbacks{&Exists, &Expand, &Read, &Write, &access};
}

}  // namespace gltf_in

TGltfResourceReader FolderResourceReader(const std::string& folder) {
  return [folder](const std::string& relative) {
    TGltfResource r;
    const std::filesystem::path path = PathFromUtf8(folder) / PathFromUtf8(relative);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      r.Error = "cannot be opened";
      return r;
    }
    r.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A read that fails midway keeps no partial bytes.
    if (in.bad()) {
      r.Error = "cannot be read";
      r.Bytes.clear();
      return r;
    }
    r.Found = true;
    return r;
  };
}

}  // namespace tessaly
