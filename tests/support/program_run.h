// Runs one of the built programs as a user would, through a POSIX shell,
// and gives back what it printed and its exit code: the runner of the
// tests of tessaly-dump and tessaly-convert.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessaly::test {

struct TProgramRun {
  int ExitCode = -1;  // -1: the program did not end by itself
  std::string Out, Err;
};

struct TRunOptions {
  // The folder the program runs in; empty: the tests' own.
  std::filesystem::path WorkingFolder;
  // A shell command whose output is the program's standard input; empty:
  // /dev/null.
  std::string Feed;
};

// `text` as one word of a POSIX shell command, whatever it holds.
std::string ShellQuoted(const std::string& text);

// Runs `program` (a path) with `arguments`, its standard output and error
// caught in files of `scratch`, a folder that must exist (removed again
// before this returns).
TProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& scratch, const TRunOptions& options = {});

}  // namespace tessaly::test
