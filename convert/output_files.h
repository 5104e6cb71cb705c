// Writing outputs so that no reader ever sees half a file: each is written
// to a temporary file in its own folder and renamed over the target when
// whole. Temporary files still being written are removed when the program
// is interrupted (SIGINT, SIGTERM).
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tessaly {

// Makes room for `writers` threads writing at once (writer 0 to writers - 1)
// and installs the interrupt handlers. Call once, before the writers start.
void PrepareOutputWriters(unsigned writers);

// Writes `bytes` to `target` through a temporary file beside it, creating
// the target's folder when missing. `writer` is the calling thread's
// number. False, saying why in `error`, when the file could not be written;
// then neither the target nor a temporary file is left changed.
bool WriteFileWhole(unsigned writer, const std::filesystem::path& target, std::string_view bytes,
                    std::string& error);
// The same for bytes that `fill` writes into the open temporary file, a
// piece at a time; it returns false when a write fails.
bool WriteFileWhole(unsigned writer, const std::filesystem::path& target,
                    const std::function<bool(std::FILE*)>& fill, std::string& error);

}  // namespace tessaly
