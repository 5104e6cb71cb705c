#include "convert/output_files.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/file_path.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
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

// The temporary file one writer has open. Creating it and renaming it
// happen under the slot's lock; so does the clean-up on interrupt, which
// keeps every lock until the process is gone. A temporary file is therefore
// either not created yet (and never will be), or removed, or already
// renamed: none is left behind, whatever the writers were doing.
struct TTemporary {
  std::mutex Lock;
  bool Busy = false;
  TPathChar Path[4096];
};

TTemporary* temporaries = nullptr;
unsigned temporaryCount = 0;
std::atomic<bool> stopping{false};

[[noreturn]] void StopAndRemoveTemporaries(int signal) {
  stopping.store(true);
  for (unsigned i = 0; i < temporaryCount; ++i) {
    temporaries[i].Lock.lock();  // never unlocked: the writers stay out
    if (temporaries[i].Busy) {
#ifdef _WIN32
      DeleteFileW(temporaries[i].Path);
#else
      unlink(temporaries[i].Path);
#endif
    }
  }
  // Ends the process as the signal would have, without the handler.
  std::signal(signal, SIG_DFL);
#ifndef _WIN32
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
#endif
  std::raise(signal);
  std::_Exit(128 + signal);
}

#ifdef _WIN32
// The C runtime runs console interrupt handlers on a thread of their own,
// where taking the writers' locks is allowed.
void OnSignal(int signal) {
  StopAndRemoveTemporaries(signal);
}

void InstallInterruptHandlers() {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
}
#else
// A signal handler may not take locks, so the signals are blocked in every
// thread and one thread waits for them instead. The threads started after
// this inherit the mask.
void InstallInterruptHandlers() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    StopAndRemoveTemporaries(signal);
  }).detach();
}
#endif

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
  InstallInterruptHandlers();
}

bool WriteFileWhole(unsigned writer, const fs::path& target, std::string_view bytes,
                    std::string& error) {
  return WriteFileWhole(
      writer, target,
      [bytes](std::FILE* file) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
      },
      error);
}

bool WriteFileWhole(unsigned writer, const fs::path& target,
                    const std::function<bool(std::FILE*)>& fill, std::string& error) {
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
  // A writer that PrepareOutputWriters made no room for gets a slot of its
  // own, which the interrupt clean-up does not see.
  TTemporary unlisted;
  TTemporary& slot = writer < temporaryCount ? temporaries[writer] : unlisted;
  if (native.size() >= std::size(slot.Path)) {
    error = "the path " + Utf8FromPath(temporary) + " is too long";
    return false;
  }
  std::unique_lock<std::mutex> lock(slot.Lock);
  if (stopping.load()) {
    error = "interrupted before writing " + Utf8FromPath(target);
    return false;
  }
  std::memcpy(slot.Path, native.c_str(), (native.size() + 1) * sizeof(TPathChar));
  slot.Busy = true;
#ifdef _WIN32
  std::FILE* file = _wfopen(temporary.c_str(), L"wb");
#else
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
#endif
  if (file == nullptr) {
    const int openError = errno;
    slot.Busy = false;
    error = "cannot write " + Utf8FromPath(target) + ": " + std::strerror(openError);
    return false;
  }
  lock.unlock();  // the long part, writing, runs unlocked
  const bool written = fill(file);
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  const int closeError = errno;
  lock.lock();
  bool done = written && closed;
  if (!done)
    error = "cannot write " + Utf8FromPath(target) + ": " +
            std::strerror(written ? closeError : writeError);
  else
    done = Rename(temporary, target, error);
  if (!done) fs::remove(temporary, code);
  slot.Busy = false;
  return done;
}

}  // namespace tessaly
