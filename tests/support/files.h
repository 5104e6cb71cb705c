// Whole files for the tests: read as bytes, written with their folders.
#pragma once

#include <filesystem>
#include <string>

namespace tessaly::test {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes the bytes, making the folders above the file first.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tessaly::test
