// The command line, against a small folder of files.
#include "viewer/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using Action = TCommandLine::TAction;

// Builds a folder tree under the temporary folder and makes it the current folder, so every path
// in the cases below is relative and the messages show it exactly as given.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    root_ = fs::temp_directory_path() / ("tessaly_args_" + std::to_string(getpid()));
    // Clears anything left by an earlier run that had the same process id.
    fs::remove_all(root_);
    fs::create_directories(root_ / "models" / "sub");
    // A folder named like an ASE file checks that a folder scan takes only files.
    fs::create_directories(root_ / "models" / "folder.ase");  // a folder, not a file
    fs::create_directories(root_ / "empty");
    // Every file gets the same header line; "ase" has no dot, "notes.txt" the wrong extension and
    // "sub/d.ase" sits one level down, so none of these three is listed for "models".
    for (const char* name : {"models/b.ase", "models/A.ASE", "models/c.Ase", "models/notes.txt",
                             "models/ase", "models/sub/d.ase", "single.txt", "-dash.ase"})
      std::ofstream(root_ / name) << "*3DSMAX_ASCIIEXPORT 200\n";
    // A link to b.ase that is expected in the listing, so links to files are followed.
    fs::create_symlink(root_ / "models" / "b.ase", root_ / "models" / "e.ase");
    // Pipes are neither files nor folders: the one in "models" must be skipped by the scan, and
    // the one at the root gives its own error when named.
    mkfifo((root_ / "models" / "pipe.ase").c_str(), 0600);
    mkfifo((root_ / "pipe.ase").c_str(), 0600);
    // Kept so TearDown can leave root_ before deleting it.
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    // Leaves root_ first, because it is the current folder until this line.
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

  fs::path root_, previous_;
};

TEST_F(CommandLineTest, ArgumentsGiveTheActionAndTheRing) {
  const std::string models = "models";
  // Sorted ignoring case: A.ASE, b.ase, c.Ase, e.ase; folder.ase, pipe.ase, notes.txt, ase and
  // sub/d.ase are left out.
  const std::vector<std::string> folderFiles = {"models/A.ASE", "models/b.ase", "models/c.Ase",
                                                "models/e.ase"};
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::vector<std::string> files;
    std::string error;  // a part of the message; empty when none
  };
  // Each case gives the arguments without the program name, then the expected action, file list
  // and a piece of the error.
  const Case cases[] = {
      {{}, Action::Run, {}, ""},
      {{"--"}, Action::Run, {}, ""},
      {{"--help"}, Action::Help, {}, ""},
      {{"-h"}, Action::Help, {}, ""},
      {{"--version"}, Action::Version, {}, ""},
      // The first option that acts wins; later arguments are not looked at.
      {{"--help", "--bogus", "missing.ase"}, Action::Help, {}, ""},
      {{"missing.ase", "--version"}, Action::Version, {}, ""},
      {{"--bogus", "--help"}, Action::Fail, {}, "unknown option '--bogus'"},
      {{"-x"}, Action::Fail, {}, "unknown option '-x'"},
      {{"models/b.ase", "--help=all"}, Action::Fail, {}, "unknown option '--help=all'"},
      // A file stands for itself, whatever its name; paths keep their order.
      {{"single.txt", "models/b.ase"}, Action::Run, {"single.txt", "models/b.ase"}, ""},
      {{"models/b.ase", "models/b.ase"}, Action::Run, {"models/b.ase", "models/b.ase"}, ""},
      // A folder: its *.ase files in any case, links followed, sorted by name
      // ignoring case; not its subfolders, not a folder named *.ase, not a pipe.
      {{models}, Action::Run, folderFiles, ""},
      {{"single.txt", models},
       Action::Run,
       {"single.txt", "models/A.ASE", "models/b.ase", "models/c.Ase", "models/e.ase"},
       ""},
      {{"empty", "single.txt"}, Action::Run, {"single.txt"}, ""},
      // "--" ends the options, so a file may start with a dash; "-" is a path.
      {{"--", "-dash.ase"}, Action::Run, {"-dash.ase"}, ""},
      {{"-dash.ase"}, Action::Fail, {}, "unknown option '-dash.ase'"},
      {{"-"}, Action::Fail, {}, "cannot open '-': no such file or folder"},
      // Paths that cannot be used.
      {{"single.txt", "missing.ase"},
       Action::Fail,
       {},
       "cannot open 'missing.ase': no such file or folder"},
      {{""}, Action::Fail, {}, "cannot open ''"},
      {{"pipe.ase"}, Action::Fail, {}, "'pipe.ase' is neither a file nor a folder"},
      {{"empty"}, Action::Fail, {}, "no ASE file (*.ase) in 'empty'"},
      {{"empty", "models/sub/../../empty"},
       Action::Fail,
       {},
       "no ASE file (*.ase) in 'empty' 'models/sub/../../empty'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments)
      shown += " [" + a + "]";
    // Each argument is shown in brackets, so an empty argument appears as "[]" in the trace of a
    // failing case.
    SCOPED_TRACE("tessaly" + shown);
    const TCommandLine result = ParseCommandLine(c.arguments);
    EXPECT_EQ(result.Action, c.action);
    EXPECT_EQ(result.Files, c.files);
    if (c.error.empty()) {
      EXPECT_EQ(result.Error, "");
    } else {
      // Only a piece of the message is checked, so a message may say more than the case.
      EXPECT_NE(result.Error.find(c.error), std::string::npos) << result.Error;
      // rfind from position 0 finds a match only at the start, so this checks that every error
      // begins with the program name.
      EXPECT_EQ(result.Error.rfind("tessaly: ", 0), 0u) << result.Error;
    }
  }
}

TEST_F(CommandLineTest, TextureFoldersAndNoSpinGoWithPaths) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::vector<std::string> roots;
    std::string error;  // a part of the message; empty when none
    // True by default, so only the cases with --no-spin give this field.
    bool spin = true;
  };
  // Texture folders and --no-spin are accepted only with at least one path: with none, even a
  // valid folder fails with "needs a PATH".
  const Case cases[] = {
      {{"--textures", "empty", "single.txt"}, Action::Run, {"empty"}, ""},
      {{"single.txt", "--textures=models", "--textures", "empty"},
       Action::Run,
       {"models", "empty"},
       ""},
      {{"--", "single.txt", "--textures"}, Action::Fail, {}, "cannot open '--textures'"},
      {{"single.txt", "--textures"}, Action::Fail, {}, "option '--textures' needs a folder"},
      {{"--textures", "missing", "single.txt"}, Action::Fail, {}, "'missing': no such folder"},
      {{"--textures", "single.txt", "single.txt"},
       Action::Fail,
       {},
       "'single.txt': no such folder"},
      {{"--textures="}, Action::Fail, {}, "'': no such folder"},
      {{"--textures", "empty"}, Action::Fail, {}, "--textures needs a PATH"},
      {{"--textures", "empty", "--help"}, Action::Help, {}, ""},
      {{"--no-spin", "single.txt"}, Action::Run, {}, "", false},
      {{"single.txt", "--no-spin", "--textures", "empty"}, Action::Run, {"empty"}, "", false},
      {{"--no-spin"}, Action::Fail, {}, "--no-spin needs a PATH"},
      {{"--", "--no-spin"}, Action::Fail, {}, "cannot open '--no-spin'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments)
      shown += " [" + a + "]";
    SCOPED_TRACE("tessaly" + shown);
    const TCommandLine result = ParseCommandLine(c.arguments);
    EXPECT_EQ(result.Action, c.action);
    // Roots and spin are checked only when the command line runs; Fail and Help cases give no
    // value for them.
    if (c.action == Action::Run) {
      EXPECT_EQ(result.TextureRoots, c.roots);
      EXPECT_EQ(result.Spin, c.spin);
    }
    if (c.error.empty()) {
      EXPECT_EQ(result.Error, "");
    } else {
      EXPECT_NE(result.Error.find(c.error), std::string::npos) << result.Error;
    }
  }
}

TEST_F(CommandLineTest, UnreadableFolderIsAnError) {
  // Permissions do not stop root, so the folder would be read and the test would mean nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  fs::create_directories("locked");
  fs::permissions("locked", fs::perms::none);
  const TCommandLine result = ParseCommandLine({"locked"});
  // Permissions come back before the checks, so TearDown can remove the folder whatever the checks
  // find.
  fs::permissions("locked", fs::perms::owner_all);
  EXPECT_EQ(result.Action, Action::Fail);
  EXPECT_NE(result.Error.find("cannot read folder 'locked'"), std::string::npos) << result.Error;
}

TEST(CommandLineTexts, VersionAndHelp) {
  // Adjacent string literals join, so this is the program name, a space and the build's version
  // text.
  EXPECT_EQ(VersionText(), "tessaly " TESSALY_PROJECT_VERSION);
  const std::string help = HelpText();
  // Again rfind from 0: the help must begin with this usage line.
  EXPECT_EQ(
      help.rfind("Usage: tessaly [--help] [--version] [--textures DIR]... [--no-spin] [PATH...]\n",
                 0),
      0u);
  // Every input of file mode, after its heading.
  const size_t fileMode = help.find("Mouse and keys with PATH:");
  ASSERT_NE(fileMode, std::string::npos);
  for (const char* input : {"  left drag  ", "  middle drag", "Shift + left drag", "  wheel  ",
                            "  right drag  ", "  F  ", "  Home  ", "  ] and [  ", "  T  ", "  S  ",
                            "  W  ", "  B  ", "  Space  ", "  , and .  "})
    EXPECT_NE(help.find(input, fileMode), std::string::npos) << input;
  for (const char* option : {"--textures DIR", "--no-spin"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace tessaly
