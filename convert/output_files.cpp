#include "convert/output_files.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "base/file_path.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tessaly {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
using TPathChar = wchar_t;
#else
using TPathChar = char;
#endif

// The temporary file one writer has open, for the interrupt handler: the
// path is complete before Busy is set and unchanged until it is cleared.
struct TTemporary {
  std::atomic<bool> Busy{false};
  TPathChar Path[4096];
};

TTemporary* temporaries = nullptr;
unsigned temporaryCount = 0;

void RemoveTemporaries(int signal) {
  for (unsigned i = 0; i < temporaryCount; ++i)
    if (temporaries[i].Busy.load()) {
#ifdef _WIN32
      DeleteFileW(temporaries[i].Path);
#else
      unlink(temporaries[i].Path);
#endif
    }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return int(getpid());
#endif
}

// Renames over an existing target too.
bool Rename(const fs::path& from, const fs::path& to, std::string& error) {
#ifdef _WIN32
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  error = "cannot rename " + Utf8FromPath(from) + " (Windows error " +
          std::to_string(GetLastError()) + ")";
  return false;
#else
  std::error_code code;
  fs::rename(from, to, code);
  if (!code) return true;
  error = "cannot rename " + Utf8FromPath(from) + ": " + code.message();
  return false;
#endif
}

}  // namespace

void PrepareOutputWriters(unsigned writers) {
  temporaries = new TTemporary[writers];  // lives as long as the program
  temporaryCount = writers;
  std::signal(SIGINT, RemoveTemporaries);
  std::signal(SIGTERM, RemoveTemporaries);
}

bool WriteFileWhole(unsigned writer, const fs::path& target, std::string_view bytes,
                    std::string& error) {
  static std::atomic<unsigned> serial{0};
  std::error_code code;
  const fs::path folder = target.parent_path();
  if (!folder.empty() && !fs::is_directory(folder, code)) {
    fs::create_directories(folder, code);
    if (code) {
      error = "cannot create the folder " + Utf8FromPath(folder) + ": " + code.message();
      return false;
    }
  }
  // Hidden, in the target's folder (so that renaming stays on one file
  // system), and unique to this process and write.
  std::string name(1, '.');
  name += Utf8FromPath(target.filename());
  name += ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(serial++);
  const fs::path temporary = folder / PathFromUtf8(name);
  const auto& native = temporary.native();
  TTemporary* slot = writer < temporaryCount ? &temporaries[writer] : nullptr;
  if (slot != nullptr) {
    if (native.size() >= sizeof slot->Path / sizeof slot->Path[0]) {
      error = "the path " + Utf8FromPath(temporary) + " is too long";
      return false;
    }
    std::memcpy(slot->Path, native.c_str(), (native.size() + 1) * sizeof(TPathChar));
    slot->Busy.store(true);
  }
  auto release = [&] {
    if (slot != nullptr) slot->Busy.store(false);
  };
#ifdef _WIN32
  std::FILE* file = _wfopen(temporary.c_str(), L"wb");
#else
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
#endif
  if (file == nullptr) {
    release();
    error = "cannot write " + Utf8FromPath(target) + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int saved = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    fs::remove(temporary, code);
    release();
    error = "cannot write " + Utf8FromPath(target) + ": " + std::strerror(written ? errno : saved);
    return false;
  }
  const bool renamed = Rename(temporary, target, error);
  if (!renamed) fs::remove(temporary, code);
  release();
  return renamed;
}

}  // namespace tessaly
