#include "program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "files.h"

namespace tessaly::test {

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& scratch, const TRunOptions& options) {
  static std::atomic<int> serial{0};
  const std::string stem =
      "tessaly_run_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
  const std::filesystem::path out = scratch / (stem + ".out"), err = scratch / (stem + ".err");
  std::string command = ShellQuoted(program);
  for (const std::string& argument : arguments)
    command += " " + ShellQuoted(argument);
  command += " >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string());
  command = options.Feed.empty() ? command + " </dev/null" : options.Feed + " | " + command;
  if (!options.WorkingFolder.empty())
    command = "cd " + ShellQuoted(options.WorkingFolder.string()) + " && " + command;
  const int status = std::system(command.c_str());
  TProgramRun run;
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadFile(out);
  run.Err = ReadFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

}  // namespace tessaly::test
