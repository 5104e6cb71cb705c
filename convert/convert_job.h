// Converting one file: reading it (recovering, or strictly), finding its
// textures, writing glTF in memory and then to disk.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "convert/command_line.h"

namespace tessaly {

struct TJobResult {
  bool Converted = false;
  // Each warning and error as a line, FILE:LINE: MESSAGE or FILE: MESSAGE.
  std::vector<std::string> Lines;
  size_t Warnings = 0;
};

// Converts one job's file; `writer` is the calling thread's number for
// WriteFileWhole. Every file written is checked against `inputs` (the
// identities of all the inputs) first, so that no input is overwritten.
TJobResult ConvertFile(const TConvertJob& job, const TConvertOptions& options,
                       const std::set<std::filesystem::path>& inputs, unsigned writer);

}  // namespace tessaly
