// tessaly-convert, run as a program: exit codes, where outputs go, the
// .gltf layout, the strict reading, messages, and outputs that are never
// left half-written.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "glb_reader.h"
#include "image_files.h"
#include "program_run.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunProgram;
using test::TGlb;
using test::TProgramRun;
using test::TRunOptions;
using test::WriteFile;

// The tool built beside the tests, located at compile time through TESSALY_BIN_DIR; every Run and
// the forked child in the kill test execute this path.
const std::string kTool = std::string(TESSALY_BIN_DIR) + "/tessaly-convert";

// A folder of its own per test, the working folder of the runs.
class ConvertToolTest : public ::testing::Test {
 protected:
  // The name carries the process id and the test's name, so tests of other processes and other
  // tests of this one never share a folder.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("tessaly-convert-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing before creating gives each test an empty folder even when an earlier run stopped
    // before its TearDown.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path At(const std::string& relative) const { return folder_ / relative; }

  // With the working folder set to the test's folder, relative arguments such as "ship.ase" or "-o
  // out" name paths inside it.
  TProgramRun Run(const std::vector<std::string>& arguments) const {
    TRunOptions options;
    options.WorkingFolder = folder_;
    return RunProgram(kTool, arguments, folder_, options);
  }

  // Every file below the folder, relative, in order.
  std::vector<std::string> Files() const {
    // Only regular files are listed, so a folder shows up only through the files inside it.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder_).string());
    // Sorted so that comparing with a written list does not depend on the order the directory
    // iterator yields.
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path folder_;
};

// A small model: a triangle with a material naming a texture.
std::string Model(const std::string& bitmap = "wood.tga") {
  return "*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n"
         "*MATERIAL_NAME \"wood\"\n*MATERIAL_DIFFUSE 0.5 0.5 0.5\n*MATERIAL_TRANSPARENCY 0\n"
         "*MAP_DIFFUSE {\n*BITMAP \"" +
         bitmap +
         "\"\n}\n}\n}\n"
         "*GEOMOBJECT {\n*NODE_NAME \"tri\"\n*MESH {\n"
         "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 "
         "0\n}\n"
         "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\n}\n"
         "*MESH_TVERTLIST {\n*MESH_TVERT 0 0 0 0\n*MESH_TVERT 1 1 0 0\n*MESH_TVERT 2 0 1 0\n}\n"
         "*MESH_TFACELIST {\n*MESH_TFACE 0 0 1 2\n}\n}\n*MATERIAL_REF 0\n}\n";
}

// A model the strict reading refuses and the recovering one mends: its
// material list is left open.
const char* const kOpenBlock =
    "*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n*MATERIAL_COUNT 0\n"
    "*GEOMOBJECT {\n*NODE_NAME \"tri\"\n*MESH {\n"
    "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n}\n"
    "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\n}\n}\n}\n";

// Any exception, from a missing file or from bytes that do not parse, counts as not valid instead
// of failing the test, so this also checks that a file is whole.
bool IsValidGlb(const fs::path& path) {
  try {
    return TGlb::Parse(ReadFile(path)).Problems().empty();
  } catch (const std::exception&) {
    return false;
  }
}

// The texture is written beside the model, so the run ends without warnings and the one material's
// texture gives the one entry of "images".
TEST_F(ConvertToolTest, AFileGivesAGlbBesideIt) {
  WriteFile(At("ship.ASE"), Model());
  test::WriteCheckerboard(At("wood.tga"), 4, 4);
  const TProgramRun run = Run({"ship.ASE"});
  EXPECT_EQ(run.ExitCode, 0);
  // The summary goes to stderr, and stdout stays empty.
  EXPECT_EQ(run.Err, "tessaly-convert: 1 file converted, 0 warnings, 0 failed\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_TRUE(IsValidGlb(At("ship.glb")));
  EXPECT_EQ(TGlb::Parse(ReadFile(At("ship.glb"))).Json["images"].size(), 1u);
}

TEST_F(ConvertToolTest, HelpVersionAndBadCommandLines) {
  TProgramRun run = Run({"--help"});
  EXPECT_EQ(run.ExitCode, 0);
  // rfind with position 0 only matches at the start, so this checks that the help text begins with
  // the usage line.
  EXPECT_EQ(run.Out.rfind("usage: tessaly-convert", 0), 0u);
  run = Run({"--version"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "tessaly-convert " TESSALY_VERSION "\n");
  // No input, an unknown option, -o without a value, a scale of zero, below zero or not a number,
  // too few or too many jobs, --textures without a folder, and -o given twice.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--frobnicate", "a.ase"},
      {"-o"},
      {"--scale", "0", "a.ase"},
      {"--scale=-2", "a.ase"},
      {"--scale", "big", "a.ase"},
      {"--jobs", "0", "a.ase"},
      {"--jobs=9999", "a.ase"},
      {"--textures"},
      {"-o", "x.glb", "-o", "y.glb", "a.ase"},
  };
  // None of the named inputs exists, so an exit code of 2 shows that the command line is refused
  // before any input is looked at.
  for (const auto& arguments : bad) {
    run = Run(arguments);
    EXPECT_EQ(run.ExitCode, 2) << testing::PrintToString(arguments);
    EXPECT_NE(run.Err.find("usage: tessaly-convert"), std::string::npos);
  }
  // No refused command line leaves any file behind.
  EXPECT_EQ(Files(), std::vector<std::string>());
}

TEST_F(ConvertToolTest, OneFileThatFailsLeavesTheOthersWritten) {
  WriteFile(At("good.ase"), Model());
  WriteFile(At("bad.ase"), "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*NODE_NAME 12\n}\n");
  // good.ase converts with a warning (wood.tga is not there), bad.ase fails to read, and
  // missing.ase does not exist; a failure in one input does not stop the others.
  const TProgramRun run = Run({"--strict", "good.ase", "bad.ase", "missing.ase"});
  // Exit code 1 whenever at least one input failed, even though another was written.
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("missing.ase: no such file or folder\n"), std::string::npos);
  EXPECT_NE(run.Err.find("bad.ase:4: "), std::string::npos) << run.Err;
  // At the line of its *BITMAP.
  EXPECT_NE(run.Err.find("good.ase:9: texture \"wood.tga\" not found; looked in "), std::string::npos)
      << run.Err;
  // The counts: one written, its one warning, and two failed (the unreadable file and the missing
  // one).
  EXPECT_TRUE(run.Err.ends_with("tessaly-convert: 1 file converted, 1 warning, 2 failed\n"))
      << run.Err;
  EXPECT_TRUE(IsValidGlb(At("good.glb")));
  // A failed input leaves no output file.
  EXPECT_FALSE(fs::exists(At("bad.glb")));
}

TEST_F(ConvertToolTest, TheRecoveringReadingByDefaultTheStrictOneOnRequest) {
  WriteFile(At("open.ase"), kOpenBlock);
  // The strict reading refuses the unclosed list and writes nothing.
  TProgramRun run = Run({"--strict", "open.ase"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_FALSE(fs::exists(At("open.glb")));
  run = Run({"open.ase"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // The mend's warning, with its line.
  EXPECT_NE(run.Err.find("open.ase:4: '*MATERIAL_LIST' opened at line 2 was not closed"),
            std::string::npos)
      << run.Err;
  EXPECT_TRUE(IsValidGlb(At("open.glb")));
}

// A key that does not read is left out with a warning at its line, in
// either reading; the keys around it are written.
TEST_F(ConvertToolTest, AnimationKeysThatDoNotReadAreWarnedAboutAtTheirLines) {
  WriteFile(At("walk.ase"),
           "*3DSMAX_ASCIIEXPORT 200\n"
           "*SCENE { *SCENE_FIRSTFRAME 0 *SCENE_LASTFRAME 2 *SCENE_FRAMESPEED 30 "
           "*SCENE_TICKSPERFRAME 160 }\n"
           "*HELPEROBJECT { *NODE_NAME \"h\" *NODE_TM { *NODE_NAME \"h\" }\n"
           "*TM_ANIMATION { *NODE_NAME \"h\" *CONTROL_POS_BEZIER {\n"
           "*CONTROL_BEZIER_POS_KEY 0 0 0 0 0 0 0 0 0 0 0.000000\n"
           "*CONTROL_BEZIER_POS_KEY 160 1 0 0 0 0 0 0 0 0 -1.#IND\n"
           "*CONTROL_BEZIER_POS_KEY 320 2 0 0 0 0 0 0 0 0 0.000000\n"
           "} } }\n");
  for (const bool strict : {false, true}) {
    const TProgramRun run = strict ? Run({"--strict", "walk.ase"}) : Run({"walk.ase"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Err.find("walk.ase:6: position key left out: '-1.#IND' is not a valid integer "
                           "value\n"),
              std::string::npos)
        << run.Err;
    EXPECT_TRUE(run.Err.ends_with("1 file converted, 1 warning, 0 failed\n")) << run.Err;
    EXPECT_TRUE(IsValidGlb(At("walk.glb")));
    EXPECT_NE(ReadFile(At("walk.glb")).find("\"animations\""), std::string::npos) << strict;
  }
}

// All runs share one folder, so the final file list checks every run's outputs at once.
TEST_F(ConvertToolTest, OutputFileAndMirroredOutputFolders) {
  WriteFile(At("in/a.ase"), Model());
  WriteFile(At("in/sub/B.ASE"), Model());
  WriteFile(At("in/sub/notes.txt"), "not a model");
  WriteFile(At("single.ase"), Model());
  // One file and -o: OUT is the file.
  TProgramRun run = Run({"-o", "made/one.glb", "single.ase"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(IsValidGlb(At("made/one.glb")));
  // A folder and a file with -o: a folder mirroring the tree, the file at its top.
  run = Run({"--jobs", "2", "-o", "out", "in", "single.ase"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(IsValidGlb(At("out/a.glb")));
  EXPECT_TRUE(IsValidGlb(At("out/sub/B.glb")));
  EXPECT_TRUE(IsValidGlb(At("out/single.glb")));
  // One file and -o naming a folder with a trailing slash.
  run = Run({"-o", "dir/", "single.ase"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(IsValidGlb(At("dir/single.glb")));
  // A folder without -o: beside each file.
  run = Run({"in"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(IsValidGlb(At("in/a.glb")));
  EXPECT_TRUE(IsValidGlb(At("in/sub/B.glb")));
  // notes.txt gets no output, and B.ASE in upper case is converted to B.glb, keeping its stem.
  EXPECT_EQ(Files(), (std::vector<std::string>{"dir/single.glb", "in/a.ase", "in/a.glb",
                                               "in/sub/B.ASE", "in/sub/B.glb", "in/sub/notes.txt",
                                               "made/one.glb", "out/a.glb", "out/single.glb",
                                               "out/sub/B.glb", "single.ase"}));
  // A folder with nothing to convert fails.
  fs::create_directories(At("empty"));
  // A folder without any model is a failure (exit 1), not a bad command line.
  run = Run({"empty"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("empty: no .ase file in this folder"), std::string::npos);
}

TEST_F(ConvertToolTest, AnInputIsNeverOverwritten) {
  WriteFile(At("ship.ase"), Model());
  WriteFile(At("a/x.ase"), Model());
  WriteFile(At("b/x.ase"), Model());
  // -o naming an input is refused with exit 2, and the input keeps its bytes.
  TProgramRun run = Run({"-o", "ship.ase", "ship.ase"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_NE(run.Err.find("ship.ase is one of the inputs"), std::string::npos) << run.Err;
  EXPECT_EQ(ReadFile(At("ship.ase")), Model());
  // Two inputs with the same name in different folders would map to the same out/x.glb, so the run
  // is refused before writing.
  run = Run({"-o", "out", "a/x.ase", "b/x.ase"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_NE(run.Err.find("would both be written to"), std::string::npos) << run.Err;
  // An input given twice, as itself and in its folder, is converted once.
  run = Run({"a/x.ase", "a"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Err.find("1 file converted"), std::string::npos) << run.Err;
}

TEST_F(ConvertToolTest, GltfWritesTextBufferAndImagesWithRelativeUris) {
  // The *BITMAP holds a Windows path; the test expects it to be found as maps/wood.tga below the
  // folder given with --textures.
  WriteFile(At("models/ship.ase"), Model("C:\\art\\maps\\wood.tga"));
  fs::create_directories(At("textures/maps"));
  test::WriteCheckerboard(At("textures/maps/wood.tga"), 4, 4);
  const TProgramRun run =
      Run({"--gltf", "--textures", "textures", "-o", "out/", "models/ship.ase"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // The .gltf, its .bin and the texture converted to PNG, named after the model's stem, all land
  // in out/, and nothing else is written.
  EXPECT_EQ(Files(), (std::vector<std::string>{"models/ship.ase", "out/ship.bin", "out/ship.gltf",
                                               "out/ship_wood.png", "textures/maps/wood.tga"}));
  const TGlb gltf = TGlb::FromText(ReadFile(At("out/ship.gltf")), ReadFile(At("out/ship.bin")));
  EXPECT_EQ(gltf.Problems(), std::vector<std::string>());
  // Both URIs are bare file names, relative to the .gltf beside them.
  EXPECT_EQ(gltf.Json["buffers"][0]["uri"], "ship.bin");
  EXPECT_EQ(gltf.Json["images"][0]["uri"], "ship_wood.png");
}

TEST_F(ConvertToolTest, ScaleAndZUpReachTheRootNode) {
  WriteFile(At("ship.ase"), Model("none.tga"));
  // With --z-up the root node gets the scale and no rotation.
  TProgramRun run = Run({"--scale", "0.5", "--z-up", "ship.ase"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  const nlohmann::json root = TGlb::Parse(ReadFile(At("ship.glb"))).Json["nodes"][0];
  EXPECT_EQ(root["scale"], nlohmann::json::array({0.5, 0.5, 0.5}));
  EXPECT_FALSE(root.contains("rotation"));
}

TEST_F(ConvertToolTest, SameBytesOnEveryRunAndForAnyNumberOfJobs) {
  // The real files and the bundled models, one of them with its texture.
  fs::create_directories(At("in"));
  // Only .ase and .ASE files are copied; the checkerboard gives the one model that names
  // f16_grey.tga its texture.
  for (const char* source : {TESSALY_CORPUS_DIR, TESSALY_SOURCE_DIR "/models"})
    for (const auto& entry : fs::directory_iterator(source))
      if (entry.path().extension() == ".ase" || entry.path().extension() == ".ASE")
        fs::copy_file(entry.path(), At("in/" + entry.path().filename().string()));
  test::WriteCheckerboard(At("in/f16_grey.tga"), 8, 8);
  for (const char* format : {"--z-up", "--gltf"}) {
    SCOPED_TRACE(format);
    // Four runs per format: one job, two jobs twice, and seven jobs, each into its own folder.
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"1", "a"}, {"2", "b"}, {"2", "c"}, {"7", "d"}};
    for (const auto& [jobs, out] : runs) {
      const TProgramRun run = Run({format, "--jobs", jobs, "-o", out, "in"});
      EXPECT_EQ(run.ExitCode, 0) << run.Err;
    }
    size_t compared = 0;
    // Each file of the one-job run must have the same bytes, under the same name, in every other
    // run's folder.
    for (const auto& entry : fs::directory_iterator(At("a"))) {
      const std::string name = entry.path().filename().string();
      const std::string bytes = ReadFile(entry.path());
      for (const char* other : {"b", "c", "d"})
        EXPECT_TRUE(ReadFile(At(std::string(other) + "/" + name)) == bytes)
            << name << " in " << other;
      ++compared;
    }
    // At least 20 files compared, so the check cannot pass with an empty or near-empty set of
    // inputs.
    EXPECT_GE(compared, 20u);
    // Removing the outputs lets the next format's round compare only its own files.
    for (const char* out : {"a", "b", "c", "d"})
      fs::remove_all(At(out));
  }
}

TEST_F(ConvertToolTest, AFailedWriteLeavesNothingBehind) {
  WriteFile(At("ship.ase"), Model("none.tga"));
  // A plain file named "blocked" stands where the output folder must be created.
  WriteFile(At("blocked"), "a file where the output folder would go");
  const TProgramRun run = Run({"-o", "blocked/ship.glb", "ship.ase"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("cannot create the folder"), std::string::npos) << run.Err;
  // After the failure only the two files written by the test remain: no output and no temporary
  // file.
  EXPECT_EQ(Files(), (std::vector<std::string>{"blocked", "ship.ase"}));
}

TEST_F(ConvertToolTest, AKilledConversionLeavesNoHalfWrittenFile) {
  // Many small models, so that two writers keep creating and renaming
  // temporary files; the conversion is stopped at a range of moments, so
  // that some stops land while a temporary file is being created, written
  // or renamed.
  std::string model =
      "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*NODE_NAME \"strip\"\n*MESH {\n"
      "*MESH_VERTEX_LIST {\n";
  // 1000 corners give 998 strip triangles (i, i+1, i+2), with smoothing groups cycling 1, 2, 3.
  const int corners = 1000;
  for (int i = 0; i < corners; ++i)
    model += "*MESH_VERTEX " + std::to_string(i) + " " + std::to_string(i / 2) + " " +
             std::to_string(i % 2) + " " + std::to_string(i % 7) + "\n";
  model += "}\n*MESH_FACE_LIST {\n";
  for (int i = 0; i + 2 < corners; ++i)
    model += "*MESH_FACE " + std::to_string(i) + ": A: " + std::to_string(i) +
             " B: " + std::to_string(i + 1) + " C: " + std::to_string(i + 2) +
             " AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING " + std::to_string(1 + i % 3) + "\n";
  model += "}\n}\n}\n";
  for (int i = 0; i < 400; ++i)
    WriteFile(At("in/m" + std::to_string(i) + ".ase"), model);
  // Two signals times seven waits (10, 35, 60, 85, 110, 135 and 160 ms) give 14 stopped runs.
  for (int signal : {SIGTERM, SIGINT})
    for (int wait = 10; wait <= 160; wait += 25) {
      SCOPED_TRACE(std::string(signal == SIGTERM ? "SIGTERM" : "SIGINT") + " after " +
                   std::to_string(wait) + " ms");
      fs::remove_all(At("out"));
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // In the child: the test's folder as working folder, stderr discarded, and _exit(127) if
        // exec fails so the child never goes on running the test process's code.
        chdir(folder_.c_str());
        freopen("/dev/null", "w", stderr);
        execl(kTool.c_str(), kTool.c_str(), "--jobs", "2", "-o", "out", "in", nullptr);
        _exit(127);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(wait));
      kill(child, signal);
      int status = 0;
      waitpid(child, &status, 0);
      // Ended by the signal, as any program stopped this way, unless it
      // had already finished.
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) == 0))
          << status;
      // A stop that came before the output folder was created leaves nothing to check.
      if (!fs::exists(At("out"))) continue;
      // All inputs sit at the top of "in", so every output is at the top of "out"; none may be a
      // temporary file or a partial GLB.
      for (const auto& entry : fs::directory_iterator(At("out"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name << " was left behind";
        EXPECT_TRUE(IsValidGlb(entry.path())) << name << " is not whole";
      }
    }
}

}  // namespace
}  // namespace tessaly
