// tessaly-convert: ASE files to glTF 2.0, several files at a time.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8_arguments.h"
#include "convert/command_line.h"
#include "convert/convert_job.h"
#include "convert/output_files.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace tessaly;

// Decides only whether the progress line is drawn. When stderr is redirected, no carriage-return
// rewrites reach the file.
bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

// The progress line on a terminal: rewritten in place, wiped before any
// other line is printed.
class TProgress {
 public:
  explicit TProgress(bool shown) : shown_(shown) {}
  // Each call wipes the previous text first, so a shorter count never leaves digits of a longer
  // one behind.
  void Show(size_t done, size_t total) {
    if (!shown_) return;
    Wipe();
    const std::string text =
        "tessaly-convert: " + std::to_string(done) + " of " + std::to_string(total) + " files";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    width_ = text.size();
  }
  void Wipe() {
    if (width_ == 0) return;
    // Returns to the start of the line, blanks width_ columns, and returns again. A width of zero
    // means nothing is on screen, so nothing is printed.
    std::fprintf(stderr, "\r%*s\r", int(width_), "");
    width_ = 0;
  }

 private:
  bool shown_;
  size_t width_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  TConvertOptions options;
  std::string error;
  // On bad arguments the program exits with 2 after the message and usage, before Help or Version
  // are looked at.
  if (!ParseConvertArguments(Utf8Arguments(argc, argv), options, error)) {
    std::fprintf(stderr, "tessaly-convert: %s\n%s", error.c_str(), kConvertUsage);
    return 2;
  }
  if (options.Help) {
    std::fputs(kConvertUsage, stdout);
    return 0;
  }
  if (options.Version) {
    std::puts("tessaly-convert " TESSALY_VERSION);
    return 0;
  }
  const TConvertPlan plan = PlanConversion(options);
  if (!plan.Error.empty()) {
    std::fprintf(stderr, "tessaly-convert: %s\n", plan.Error.c_str());
    return 2;
  }
  // Missing inputs are listed first. They start the `failed` count below.
  for (const std::string& missing : plan.Missing)
    std::fprintf(stderr, "%s\n", missing.c_str());

  const size_t total = plan.Jobs.size();
  // A Jobs value of 0 means automatic. hardware_concurrency may report 0, hence the max with 1.
  unsigned jobs =
      options.Jobs != 0 ? options.Jobs : std::max(1u, std::thread::hardware_concurrency());
  // Fewer files than jobs: each file gets the threads left over.
  const unsigned threadsPerFile = total > 0 && total < jobs ? unsigned(jobs / total) : 1;
  // For example, 8 jobs and 3 files give threadsPerFile 8 / 3 = 2 and then jobs 3. With no files,
  // jobs becomes 1 and no thread starts.
  jobs = unsigned(std::min<size_t>(jobs, std::max<size_t>(total, 1)));
  // Makes room for writer numbers 0 to jobs - 1. These are the numbers the worker threads pass,
  // and 0 is the one used when converting on this thread.
  PrepareOutputWriters(jobs);

  // Workers take files in order; the results are printed in the same order
  // as they become ready, so that the messages come out alike on every run.
  std::vector<TJobResult> results(total);
  std::vector<bool> ready(total, false);
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<size_t> next{0};
  auto work = [&](unsigned writer) {
    // The atomic increment hands each index to exactly one worker. ConvertFile runs unlocked; only
    // storing its result takes the lock.
    for (size_t i; (i = next++) < total;) {
      TJobResult result = ConvertFile(plan.Jobs[i], options, plan.Inputs, writer, threadsPerFile);
      std::lock_guard<std::mutex> lock(mutex);
      results[i] = std::move(result);
      ready[i] = true;
      // notify_one is enough because only the main thread waits on `done`.
      done.notify_one();
    }
  };
  // With more than one job, `jobs` threads convert and this one prints.
  std::vector<std::thread> workers;
  for (unsigned w = 0; jobs > 1 && w < jobs; ++w)
    workers.emplace_back(work, w);

  TProgress progress(StderrIsTerminal() && total > 1);
  size_t converted = 0, warnings = 0, failed = plan.Missing.size();
  // Frees each result once printed, so finished files hold no memory until the end.
  auto report = [&](size_t i) {
    const TJobResult& result = results[i];
    progress.Wipe();
    for (const std::string& line : result.Lines)
      std::fprintf(stderr, "%s\n", line.c_str());
    converted += result.Converted ? 1 : 0;
    failed += result.Converted ? 0 : 1;
    warnings += result.Warnings;
    results[i] = {};
    progress.Show(i + 1, total);
  };
  if (jobs == 1) {
    for (size_t i = 0; i < total; ++i) {
      results[i] = ConvertFile(plan.Jobs[i], options, plan.Inputs, 0, threadsPerFile);
      report(i);
    }
  } else {
    for (size_t i = 0; i < total; ++i) {
      std::unique_lock<std::mutex> lock(mutex);
      // Waits for file i in particular, so the output follows input order even when later files
      // finish first. The lock is released before printing so workers are not held up.
      done.wait(lock, [&] { return ready[i]; });
      lock.unlock();
      report(i);
    }
  }
  for (std::thread& worker : workers)
    worker.join();
  progress.Wipe();
  std::fprintf(stderr, "tessaly-convert: %zu %s converted, %zu %s, %zu failed\n", converted,
               converted == 1 ? "file" : "files", warnings, warnings == 1 ? "warning" : "warnings",
               failed);
  // Any missing or failed file gives exit code 1, even when others converted.
  return failed == 0 ? 0 : 1;
}
