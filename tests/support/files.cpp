/*
 * Reads a whole file into a string and writes one, creating its folders first.
 */
#include "files.h"

#include <fstream>
#include <iterator>

namespace tessaly::test {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // A stream that fails to open writes nothing and reports nothing.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tessaly::test
