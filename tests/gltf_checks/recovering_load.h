// The check programs' reading of an ASE file: the recovering reading, as
// file mode and tessaly-convert read it, with the failure printed as
// "FILE:LINE: message" (or "FILE: message") on stderr.
#pragma once

#include <cstdio>
#include <exception>

#include "ase_model/ase_document.h"

namespace tessaly {

inline bool LoadRecovering(const char* path, TASEFile& document) {
  try {
    document.LoadFromFile(path, TASELoadOptions{.Recover = true});
    return true;
  } catch (const EParseError& error) {
    std::fprintf(stderr, "%s:%d: %s\n", path, error.Line(), error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", path, error.what());
  }
  return false;
}

}  // namespace tessaly
