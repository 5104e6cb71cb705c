// The file mode: its camera through the recorded OpenGL calls and the
// mouse, the ring, the title, errors that keep the viewer open, reload on
// save and dropped files. The camera's own maths are tested in tests/camera.
#include "viewer/file_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "camera/pick.h"
#include "fake_window_system.h"
#include "gl_binding/gl_recorder.h"
#include "mesh/model_frame.h"
#include "test_models.h"
#include "viewer/file_renderer.h"
#include "viewer/render_context.h"
#include "viewer/viewer_state.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::Box;
using test::FanModel;
using testing::TFakeWindowSystem;

// --- Drawing -----------------------------------------------------------------

TEST(FramingTest, ObjectsWithoutMaterialAreGrey) {
  TGLRecorder recorder;
  TASEFile document;
  document.LoadFromText(FanModel(Box({0, 0, 0}, {1, 1, 1}), nullptr));
  TFileModel model;
  model.Build(document, {});
  model.Draw({});
  const std::vector<std::string> lines = recorder.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      FormatGLCall("glMaterialfv",
                                   {GL_FRONT_AND_BACK, GL_DIFFUSE, 0.75f, 0.75f, 0.75f, 1})),
            lines.end());
}

// --- The file mode -----------------------------------------------------------

uint64_t fakeNow = 0;

class FileModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Viewer = TViewerState{};
    FileMode = TFileModeState{};
    fakeNow = 1000;
    FileMode.Clock = [] { return fakeNow; };
    folder_ = fs::temp_directory_path() / ("tessaly_files_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    Viewer = TViewerState{};
    FileMode = TFileModeState{};
    fs::remove_all(folder_);
  }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // Starts the file mode on the files, as the entry and the platform do.
  void Start(const std::vector<std::string>& ring) {
    StartFileMode(ring);
    LoadFirstFile();
  }

  static void Key(WPARAM key) { FileModeWindowProc(WM_KEYDOWN, key, 0); }

  // Draws one frame; the number of corners sent (three per face).
  size_t Tick() {
    recorder.Clear();
    FileModeTimerProc();
    size_t corners = 0;
    for (const TGLCall& c : recorder.Calls)
      if (c.Name == "glDrawElements") corners += size_t(c.Args[1]);
    return corners;
  }

  fs::path folder_;
  TGLRecorder recorder;
  TFakeWindowSystem windowSystem{recorder};
};

const std::string kGood = FanModel({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});  // one triangle
const std::string kGoodTwo = FanModel({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
// The reading stops at line 3, before any object.
const std::string kBroken =
    "*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n *MATERIAL 0 { *MATERIAL_DIFFUSE 1 red 0 }\n}\n";

TEST_F(FileModeTest, RingWithABrokenFileInTheMiddle) {
  const std::vector<std::string> ring = {Write("a.ase", kGood), Write("broken.ase", kBroken),
                                         Write("c.ase", kGoodTwo)};
  ::testing::internal::CaptureStderr();
  Start(ring);
  EXPECT_EQ(windowSystem.Title, "a.ase (1/3) - Tessaly");
  EXPECT_EQ(Tick(), 3u);

  Key(VK_OEM_6);
  const std::string brokenTitle = windowSystem.Title;
  EXPECT_EQ(brokenTitle.rfind("broken.ase (2/3) - Tessaly - ", 0), 0u) << brokenTitle;
  EXPECT_NE(brokenTitle.find("(line 3)"), std::string::npos) << brokenTitle;
  EXPECT_NE(brokenTitle.find(" - nothing to draw"), std::string::npos) << brokenTitle;
  EXPECT_EQ(Viewer.CurrentDocument, nullptr);
  EXPECT_EQ(Tick(), 0u) << "a file with nothing to draw shows the clear colour";
  EXPECT_EQ(recorder.Calls.back().Name, "SwapBuffers");

  Key(VK_OEM_6);
  EXPECT_EQ(windowSystem.Title, "c.ase (3/3) - Tessaly");
  EXPECT_EQ(Tick(), 6u);
  Key(VK_OEM_6);  // wraps to the first
  EXPECT_EQ(windowSystem.Title, "a.ase (1/3) - Tessaly");
  Key(VK_OEM_4);  // and back to the last
  EXPECT_EQ(windowSystem.Title, "c.ase (3/3) - Tessaly");
  Key(VK_OEM_4);
  EXPECT_EQ(windowSystem.Title, brokenTitle);

  // A pipe in a file's place is not read: it would wait for a writer.
  fs::remove(ring[1]);
  ASSERT_EQ(mkfifo(ring[1].c_str(), 0600), 0);
  Key(VK_OEM_6);
  Key(VK_OEM_4);
  EXPECT_EQ(windowSystem.Title, "broken.ase (2/3) - Tessaly - Not a file: \"" + ring[1] + "\"");
  EXPECT_EQ(Tick(), 0u);

  // A file gone since the start: its error, without a line, and still open.
  fs::remove(ring[0]);
  Key(VK_OEM_4);
  EXPECT_EQ(windowSystem.Title.rfind("a.ase (1/3) - Tessaly - Cannot open file ", 0), 0u)
      << windowSystem.Title;
  EXPECT_EQ(windowSystem.Title.find("(line"), std::string::npos);
  EXPECT_EQ(windowSystem.Title.find("nothing to draw"), std::string::npos);
  EXPECT_EQ(Tick(), 0u);

  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find(ring[1] + ":3: "), std::string::npos) << errors;
  EXPECT_NE(errors.find(ring[1] + ": nothing to draw\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find(ring[0] + ": Cannot open file "), std::string::npos) << errors;
}

TEST_F(FileModeTest, TitleCountsWarnings) {
  // A value an old exporter wrote for "not a number", after the object:
  // the recovering reading warns once and the object is drawn.
  const std::string warned = kGood + "*MATERIAL_LIST { *MATERIAL 0 { *MATERIAL_SHINE -1.#IND } }\n";
  ::testing::internal::CaptureStderr();
  Start({Write("w.ase", warned)});
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(FileMode.Warnings.size(), 1u);
  EXPECT_EQ(windowSystem.Title, "w.ase (1/1) - Tessaly - 1 warning");
  EXPECT_NE(errors.find(": warning: "), std::string::npos) << errors;
  EXPECT_EQ(Tick(), 3u);

  FileMode.Warnings.resize(3);
  EXPECT_EQ(FileModeTitle(), "w.ase (1/1) - Tessaly - 3 warnings");
}

// --- Animated files ------------------------------------------------------------

// A cube about (5, 0, 0) that goes up 10 over frames 0 to 30, 30 frames a
// second, and a still one about (0, 0, -10).
std::string RisingCube(const std::string& more = "") {
  return test::AnimatedScene({{.Name = "mover",
                               .Centre = {5, 0, 0},
                               .Tracks = "*CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 5 0 0"
                                         " *CONTROL_POS_SAMPLE 4800 5 0 10 }",
                               .More = more},
                              {.Name = "still", .Centre = {0, 0, -10}}});
}

// How high the mover is drawn: the translation of its placement.
double MoverHeight() {
  return FileMode.Placements.empty() ? 0 : FileMode.Placements[0].Matrix[14];
}

TEST_F(FileModeTest, AnAnimatedFilePlaysAtItsSpeedPausesAndSteps) {
  Start({Write("rise.ase", RisingCube())});
  const std::string name = "rise.ase (1/1) - Tessaly";
  EXPECT_EQ(windowSystem.Title, name + " - frame 1/31");
  // 100 ms: three frames at 30 a second, a tenth of the way up.
  fakeNow += 100;
  Tick();
  EXPECT_NEAR(MoverHeight(), 1, 1e-9);
  EXPECT_EQ(windowSystem.Title, name + " - frame 4/31");
  ASSERT_EQ(FileMode.Placements.size(), 2u);
  EXPECT_FALSE(FileMode.Placements[1].Moved);

  // Space: the pose stays while the spin goes on.
  Key(kKeyPlayPause);
  const double azimuth = FileMode.Camera.Azimuth;
  fakeNow += 500;
  Tick();
  EXPECT_NEAR(MoverHeight(), 1, 1e-9);
  EXPECT_EQ(windowSystem.Title, name + " - frame 4/31");
  EXPECT_NE(FileMode.Camera.Azimuth, azimuth);

  // "." and ",": a frame each way, shown at once; round past the ends.
  const struct {
    WPARAM key;
    int times;
    const char* frame;
    double height;
  } steps[] = {{kKeyFrameForward, 1, "5/31", 4.0 / 3},
               {kKeyFrameBack, 5, "31/31", 10},
               {kKeyFrameForward, 1, "1/31", 0}};
  for (const auto& step : steps) {
    for (int i = 0; i < step.times; ++i)
      Key(step.key);
    EXPECT_EQ(windowSystem.Title, name + " - frame " + step.frame);
    EXPECT_NEAR(MoverHeight(), step.height, 1e-9) << step.frame;
  }

  // Space again plays on; a tick that comes late plays at most 250 ms.
  Key(kKeyPlayPause);
  fakeNow += 60000;
  Tick();
  EXPECT_EQ(windowSystem.Title, name + " - frame 8/31");
  // Home puts the view back, not the animation.
  Key(VK_HOME);
  EXPECT_EQ(windowSystem.Title, name + " - frame 8/31");
  EXPECT_TRUE(FileMode.Playback.Playing);
}

TEST_F(FileModeTest, AnAnimatedFileIsFramedOverItsAnimationAndDrawnWhereItIs) {
  const std::string path = Write("rise.ase", RisingCube());
  Start({path});
  // The box over the first, middle and last frame: up to the top of the
  // cube at frame 30, not at frame 0 alone.
  EXPECT_NEAR(FileMode.Framing.Whole.Max.Z, 11, 1e-5);
  EXPECT_NEAR(FileMode.Framing.Whole.Min.Z, -11, 1e-5);
  // The view tools compute is file mode's.
  TASEFile document;
  document.LoadFromFile(path);
  const TCameraView start = StartingView(document, FileMode.ClientWidth, FileMode.ClientHeight);
  const TCameraView shown = FileModeView();
  EXPECT_NEAR(start.Eye.Z, shown.Eye.Z, 1e-9);
  EXPECT_NEAR(start.Target.Z, shown.Target.Z, 1e-9);

  // The mover drawn through the view times its placement; picking meets
  // it where it is drawn, and F frames it there.
  FileMode.Playback.Playing = false;
  FileMode.Playback.Frame = 30;
  Key(kKeyFrameForward);
  Key(kKeyFrameBack);
  ASSERT_NEAR(MoverHeight(), 10, 1e-9);
  Tick();
  std::vector<std::vector<double>> loaded;
  for (const TGLCall& c : recorder.Calls)
    if (c.Name == "glLoadMatrixd") loaded.push_back(c.Args);
  const TMatrix4 view = LookAtMatrix(FileModeView());
  const TMatrix4 placed = Multiply(view, FileMode.Placements[0].Matrix);
  EXPECT_NE(
      std::find(loaded.begin(), loaded.end(), std::vector<double>(placed.begin(), placed.end())),
      loaded.end());
  const TRay down{{5, 0, 100}, {0, 0, -1}};
  const std::optional<TPickHit> hit =
      Pick(FileMode.Model.Mesh(), down, false, &FileMode.Placements);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->Point.Z, 11, 1e-5);
}

// Helpers, cameras and lights have no faces: they move with the scene but
// are not drawn, and the framing leaves them out (the camera stands far off).
TEST_F(FileModeTest, HelpersCamerasAndLightsAreNotDrawn) {
  const std::string others = R"(
    *HELPEROBJECT { *NODE_NAME "h" *NODE_TM { *NODE_NAME "h" *TM_ROW3 0 0 50 }
      *TM_ANIMATION { *NODE_NAME "h" *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 0 0 50
        *CONTROL_POS_SAMPLE 4800 0 0 90 } } }
    *CAMERAOBJECT { *NODE_NAME "cam" *NODE_TM { *NODE_NAME "cam" *TM_ROW3 0 -500 0 }
      *NODE_TM { *NODE_NAME "cam.Target" *TM_ROW3 0 0 0 } }
    *LIGHTOBJECT { *NODE_NAME "omni" *NODE_TM { *NODE_NAME "omni" *TM_ROW3 300 0 0 } })";
  Start({Write("rig.ase", test::AnimatedScene({{.Name = "cube"}}, 30, others))});
  EXPECT_EQ(windowSystem.Title, "rig.ase (1/1) - Tessaly - frame 1/31");
  fakeNow += 100;
  EXPECT_EQ(Tick(), 36u);  // the cube's 12 faces, nothing else
  EXPECT_NEAR(BoxDiagonal(FileMode.Framing.Whole), 2 * std::sqrt(3.0), 1e-5);
}

TEST_F(FileModeTest, MeshAnimationIsWarnedAboutOnceAndAStillFileHasNoFrames) {
  // Its frames are not kept: the object is drawn with the last *MESH read,
  // here the one triangle of the last frame.
  const std::string meshAnimation =
      " *MESH_ANIMATION { *MESH { *TIMEVALUE 0 *MESH_NUMVERTEX 3 *MESH_NUMFACES 1"
      " *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 *MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 1 0 1 }"
      " *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 } } }\n";
  const std::string text = test::AnimatedScene(
      {{.Name = "a", .More = meshAnimation}, {.Name = "b", .More = meshAnimation}});
  ::testing::internal::CaptureStderr();
  Start({Write("cloth.ase", text)});
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(windowSystem.Title, "cloth.ase (1/1) - Tessaly - 1 warning");
  // At the line of the first *MESH_ANIMATION.
  const int line = 1 + static_cast<int>(std::count(
                           text.begin(), text.begin() + text.find("*MESH_ANIMATION"), '\n'));
  EXPECT_NE(errors.find("cloth.ase:" + std::to_string(line) +
                        ": warning: *MESH_ANIMATION is not played (2 objects)"),
            std::string::npos)
      << errors;
  // Still: the keys of the animation do nothing, and nothing is placed.
  Key(kKeyPlayPause);
  Key(kKeyFrameForward);
  fakeNow += 100;
  EXPECT_EQ(Tick(), 6u);
  EXPECT_TRUE(FileMode.Placements.empty());
  EXPECT_EQ(windowSystem.Title, "cloth.ase (1/1) - Tessaly - 1 warning");
}

// The matrices of the latest frame: the projection, then the view.
struct TFrameMatrices {
  TMatrix4 Projection{}, View{};
  std::vector<double> Viewport;
};

// Where a point lands in pixels (x right, y down) through the matrices.
std::array<double, 2> Place(const TFrameMatrices& m, const TVector3d& p) {
  const double in[4] = {p.X, p.Y, p.Z, 1};
  double eye[4] = {}, clip[4] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      eye[r] += m.View[size_t(c * 4 + r)] * in[c];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      clip[r] += m.Projection[size_t(c * 4 + r)] * eye[c];
  return {(clip[0] / clip[3] + 1) * m.Viewport[2] / 2, (1 - clip[1] / clip[3]) * m.Viewport[3] / 2};
}

TEST_F(FileModeTest, EachFileStartsFromItsStartingViewThroughItsOwnMatrices) {
  // The same shape in hundredths and in ten thousands of units, off the
  // origin: the same picture.
  Start({Write("tiny.ase", FanModel(Box({0.01, 0.02, 0.0}, {0.02, 0.04, 0.03}))),
         Write("huge.ase", FanModel(Box({10000, 20000, -5000}, {20000, 40000, 25000})))});
  std::vector<std::array<double, 2>> corners[2];
  for (int file = 0; file < 2; ++file) {
    SCOPED_TRACE(file == 0 ? "tiny" : "huge");
    EXPECT_EQ(Tick(), 12u);
    TFrameMatrices m;
    std::vector<std::vector<double>> loaded;
    for (const TGLCall& c : recorder.Calls) {
      if (c.Name == "glLoadMatrixd") loaded.push_back(c.Args);
      if (c.Name == "glViewport") m.Viewport = c.Args;
      EXPECT_NE(c.Name, "glRotatef") << "the viewer's own placement";
    }
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(m.Viewport, (std::vector<double>{0, 0, 800, 600}));
    std::copy(loaded[0].begin(), loaded[0].end(), m.Projection.begin());
    std::copy(loaded[1].begin(), loaded[1].end(), m.View.begin());
    // The camera's own matrices, the camera after one tick of the spin.
    const TCameraView view = FileModeView();
    EXPECT_EQ(m.Projection, PerspectiveMatrix(view, 800.0 / 600));
    EXPECT_EQ(m.View, LookAtMatrix(view));
    TTurntable start = StartingCamera(FrameGeometry(FileMode.Model.Mesh()), 800.0 / 600);
    Orbit(start, 1, 0);
    EXPECT_EQ(FileMode.Camera.Azimuth, start.Azimuth);
    EXPECT_EQ(FileMode.Camera.Distance, start.Distance);
    const TBox& box = FileMode.Framing.Frame;
    for (int corner = 0; corner < 8; ++corner)
      corners[file].push_back(
          Place(m, {(corner & 1) ? box.Max.X : box.Min.X, (corner & 2) ? box.Max.Y : box.Min.Y,
                    (corner & 4) ? box.Max.Z : box.Min.Z}));
    Key(VK_OEM_6);
  }
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_NEAR(corners[0][k][0], corners[1][k][0], 1e-3);
    EXPECT_NEAR(corners[0][k][1], corners[1][k][1], 1e-3);
  }

  // A new client size: the viewport and the aspect follow, and a minimised
  // window is only cleared.
  FileModeWindowProc(WM_SIZE, 0, MakeLParam(300, 700));
  Tick();
  const std::vector<std::string> lines = recorder.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), FormatGLCall("glViewport", {0, 0, 300, 700})),
            lines.end());
  FileModeWindowProc(WM_SIZE, 0, MakeLParam(0, 0));
  EXPECT_EQ(Tick(), 0u);
}

TEST_F(FileModeTest, TheMouseTurnsPansAndZoomsAndHomeGoesBack) {
  Start({Write("a.ase", FanModel(Box({-1, -1, -1}, {1, 1, 1})))});
  const TTurntable start = FileMode.Camera;
  EXPECT_EQ(start.Azimuth, kStartAzimuth);
  EXPECT_EQ(start.Elevation, kStartElevation);
  Tick();
  Tick();
  EXPECT_EQ(FileMode.Camera.Azimuth, kStartAzimuth + 2) << "one degree a tick";
  FileModeWindowProc(WM_APP, 0, 0);
  EXPECT_EQ(FileMode.Camera.Azimuth, kStartAzimuth + 3);

  // A move without buttons only notes the cursor; a left drag turns and
  // tilts, and stops the spin.
  FileModeWindowProc(WM_MOUSEMOVE, 0, MakeLParam(100, 100));
  EXPECT_EQ(FileMode.Camera.Azimuth, kStartAzimuth + 3);
  FileModeWindowProc(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(130, 90));
  EXPECT_EQ(FileMode.Camera.Azimuth, kStartAzimuth + 33);
  EXPECT_EQ(FileMode.Camera.Elevation, kStartElevation - 10);
  EXPECT_FALSE(FileMode.Spin);
  Tick();
  EXPECT_EQ(FileMode.Camera.Azimuth, kStartAzimuth + 33);

  // A button press starts a drag where it is: no jump from the last move.
  FileModeWindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(500, 500));
  FileModeWindowProc(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(500, 510));
  EXPECT_EQ(FileMode.Camera.Azimuth, kStartAzimuth + 33);
  EXPECT_EQ(FileMode.Camera.Elevation, kStartElevation);

  // Middle drags and Shift with left drags pan; positions left of the
  // window come as negative numbers.
  for (WPARAM keys : {MK_MBUTTON, MK_LBUTTON | MK_SHIFT}) {
    const TTurntable before = FileMode.Camera;
    FileModeWindowProc(WM_MOUSEMOVE, keys, MakeLParam(uint32_t(-20), 510));
    EXPECT_EQ(FileMode.Camera.Azimuth, before.Azimuth);
    EXPECT_EQ(FileMode.Camera.Distance, before.Distance);
    const TVector3d moved = FileMode.Camera.Target - before.Target;
    const double unit =
        2 * before.Distance * std::tan(kViewFieldOfView / 2 * std::numbers::pi / 180) / 600;
    EXPECT_NEAR(Length(moved), 520 * unit, 1e-9) << keys;
    FileModeWindowProc(WM_MOUSEMOVE, 0, MakeLParam(500, 510));
  }

  // The wheel and the right drag zoom toward the model under the cursor:
  // the middle of the window shows the cube.
  double distance = FileMode.Camera.Distance;
  FileModeWindowProc(WM_MOUSEWHEEL, MakeWheelWParam(kWheelDelta, 0), MakeLParam(400, 300));
  EXPECT_NEAR(FileMode.Camera.Distance, 0.8 * distance, 1e-12);
  distance = FileMode.Camera.Distance;
  FileModeWindowProc(WM_MOUSEWHEEL, MakeWheelWParam(-2 * kWheelDelta, 0), MakeLParam(400, 300));
  EXPECT_NEAR(FileMode.Camera.Distance, distance / 0.64, 1e-12);
  distance = FileMode.Camera.Distance;
  FileModeWindowProc(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(400, 300));
  FileModeWindowProc(WM_MOUSEMOVE, MK_RBUTTON, MakeLParam(400, 400));
  EXPECT_NEAR(FileMode.Camera.Distance, distance / 2, 1e-12);

  // Home: the starting view, spinning again.
  Key(VK_HOME);
  EXPECT_EQ(FileMode.Camera.Azimuth, start.Azimuth);
  EXPECT_EQ(FileMode.Camera.Elevation, start.Elevation);
  EXPECT_EQ(FileMode.Camera.Distance, start.Distance);
  EXPECT_EQ(FileMode.Camera.Target.X, start.Target.X);
  EXPECT_TRUE(FileMode.Spin);

  FileModeWindowProc(WM_DESTROY, 0, 0);
  EXPECT_EQ(Viewer.CurrentDocument, nullptr);
  EXPECT_EQ(recorder.Calls.back().Name, "Sleep");
  EXPECT_EQ(Viewer.SpinAngle, 0) << "the viewer's own view is not file mode's";
}

TEST_F(FileModeTest, WithoutSpinItStartsStillAndHomeKeepsItStill) {
  StartFileMode({Write("a.ase", kGood)}, {}, false);
  LoadFirstFile();
  Tick();
  EXPECT_EQ(FileMode.Camera.Azimuth, kStartAzimuth);
  Key(VK_HOME);
  Tick();
  EXPECT_FALSE(FileMode.Spin);
  EXPECT_EQ(FileMode.Camera.Azimuth, kStartAzimuth);
}

TEST_F(FileModeTest, FFramesTheObjectUnderTheCursor) {
  // Two cubes side by side; F over the right one frames it, F over empty
  // space changes nothing.
  std::string text = FanModel(Box({-3, -1, -1}, {-1, 1, 1}));
  const std::string second = FanModel(Box({1, -1, -1}, {3, 1, 1}));
  text += second.substr(second.find("*GEOMOBJECT"));
  StartFileMode({Write("two.ase", text)}, {}, false);
  LoadFirstFile();
  ASSERT_EQ(FileMode.Model.Mesh().Objects.size(), 2u);
  const TTurntable start = FileMode.Camera;

  FileModeWindowProc(WM_MOUSEMOVE, 0, MakeLParam(5, 5));  // the background
  Key(kKeyFrameObject);
  EXPECT_EQ(FileMode.Camera.Distance, start.Distance);

  // The pixel that shows the right cube's middle.
  const TCameraView view = FileModeView();
  std::optional<TPoint> over;
  for (int x = 400; x < 800 && !over; x += 4) {
    const std::optional<TPickHit> hit =
        Pick(FileMode.Model.Mesh(), PixelRay(view, x, 300, 800, 600));
    if (hit && hit->Object == 1) over = TPoint{x, 300};
  }
  ASSERT_TRUE(over.has_value());
  FileModeWindowProc(WM_MOUSEMOVE, 0, MakeLParam(uint32_t(over->X), uint32_t(over->Y)));
  Key(kKeyFrameObject);
  const TTurntable framed =
      FrameBox(start, FileMode.Model.Mesh().Objects[1].Box, 800.0 / 600, kObjectFill);
  EXPECT_EQ(FileMode.Camera.Target.X, 2);
  EXPECT_EQ(FileMode.Camera.Distance, framed.Distance);
  EXPECT_EQ(FileMode.Camera.Azimuth, start.Azimuth);
}

TEST_F(FileModeTest, KeysSwitchTexturesSmoothingAndWireframe) {
  // A textured triangle whose texture is not there: one line on stderr.
  std::string text = kGood;
  text.insert(text.find(" }\n}\n"), "  *MAP_DIFFUSE { *BITMAP \"C:\\maps\\gone.tga\" }\n");
  text.insert(text.find("  }\n }\n *MATERIAL_REF"),
              "  }\n  *MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 }\n"
              "  *MESH_TFACELIST { *MESH_TFACE 0 0 0 0\n");
  ::testing::internal::CaptureStderr();
  const std::string path = Write("t.ase", text);
  Start({path});
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // At the line of its *BITMAP.
  const int line =
      1 + static_cast<int>(std::count(text.begin(), text.begin() + text.find("*BITMAP"), '\n'));
  EXPECT_NE(errors.find(path + ":" + std::to_string(line) +
                        ": texture \"C:\\maps\\gone.tga\" not found; looked in "),
            std::string::npos)
      << errors;

  auto drawn = [&](const char* name) {
    Tick();
    return std::any_of(recorder.Calls.begin(), recorder.Calls.end(),
                       [&](const TGLCall& c) { return c.Name == name; });
  };
  EXPECT_FALSE(drawn("glPolygonMode"));
  Key(kKeyWireframe);
  EXPECT_TRUE(FileMode.View.Wireframe);
  EXPECT_TRUE(drawn("glPolygonMode"));
  Key(kKeyWireframe);
  EXPECT_FALSE(drawn("glPolygonMode"));
  for (WPARAM key : {kKeyTextures, kKeySmoothing}) {
    Key(key);
    Key(key);
  }
  EXPECT_TRUE(FileMode.View.Textures && FileMode.View.Smoothing);
  Key(kKeyTextures);
  Key(kKeySmoothing);
  EXPECT_FALSE(FileMode.View.Textures || FileMode.View.Smoothing);
  EXPECT_EQ(Tick(), 3u);
  // B: back faces culled, then drawn again.
  auto bothSides = [&] {
    Tick();
    return std::any_of(recorder.Calls.begin(), recorder.Calls.end(), [](const TGLCall& c) {
      return c.Name == "glDisable" && c.Args[0] == GL_CULL_FACE;
    });
  };
  EXPECT_TRUE(bothSides());
  Key(kKeyCulling);
  EXPECT_TRUE(FileMode.View.CullBackFaces);
  EXPECT_FALSE(bothSides());
  Key(kKeyCulling);
  EXPECT_TRUE(bothSides());
}

TEST_F(FileModeTest, ReloadsOnSaveKeepingTheViewAndTheLastGoodModel) {
  const std::string path = Write("a.ase", kGood);
  ::testing::internal::CaptureStderr();
  Start({path});
  ASSERT_EQ(Tick(), 3u);
  FileMode.Spin = false;
  FileMode.Camera.Azimuth = 40;
  FileMode.Camera.Elevation = 30;
  FileMode.Camera.Distance = 20;

  // A save: seen at the first look half a second after the read, not before.
  Write("a.ase", kGoodTwo);
  fakeNow += kFileCheckPeriodMs - 1;
  EXPECT_EQ(Tick(), 3u);
  fakeNow += 1;
  EXPECT_EQ(Tick(), 6u);
  EXPECT_EQ(FileMode.Camera.Azimuth, 40);
  EXPECT_EQ(FileMode.Camera.Elevation, 30);
  EXPECT_EQ(FileMode.Camera.Distance, 20);
  EXPECT_EQ(windowSystem.Title, "a.ase (1/1) - Tessaly");

  // Half written: the last good model stays, the title says why.
  const TASEFile* good = Viewer.CurrentDocument.get();
  Write("a.ase", kBroken);
  fakeNow += kFileCheckPeriodMs;
  EXPECT_EQ(Tick(), 6u);
  EXPECT_EQ(Viewer.CurrentDocument.get(), good);
  EXPECT_NE(windowSystem.Title.find("(line 3)"), std::string::npos) << windowSystem.Title;
  // Gone for a moment, as some editors do when they save.
  fs::remove(path);
  fakeNow += kFileCheckPeriodMs;
  EXPECT_EQ(Tick(), 6u);
  EXPECT_NE(windowSystem.Title.find("Cannot open file"), std::string::npos) << windowSystem.Title;

  // The same size and a new time is a change too.
  Write("a.ase", kGood);
  fakeNow += kFileCheckPeriodMs;
  EXPECT_EQ(Tick(), 3u);
  EXPECT_EQ(windowSystem.Title, "a.ase (1/1) - Tessaly");
  const std::string sameSize = FanModel({{0, 0, 0}, {2, 0, 0}, {1, 0, 1}});
  ASSERT_EQ(sameSize.size(), kGood.size());
  const auto before = fs::last_write_time(path);
  Write("a.ase", sameSize);
  fs::last_write_time(path, before + std::chrono::seconds(1));
  fakeNow += kFileCheckPeriodMs;
  Tick();
  EXPECT_EQ(Viewer.CurrentDocument->GeomObjects[0]->Mesh->VertexList->Vertices[1].X, 2.0f);

  // Nothing changed: no new read.
  const TASEFile* shown = Viewer.CurrentDocument.get();
  fakeNow += 10 * kFileCheckPeriodMs;
  Tick();
  EXPECT_EQ(Viewer.CurrentDocument.get(), shown);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(FileModeTest, DroppedFilesJoinTheRingAndTheFirstIsShown) {
  const std::string a = Write("a.ase", kGood);
  fs::create_directories(folder_ / "more");
  const std::string b = Write("more/b.ase", kGoodTwo);
  const std::string c = Write("more/C.ase", kGood);
  Start({a});
  ::testing::internal::CaptureStderr();
  DropFiles({(folder_ / "missing.ase").string(), (folder_ / "more").string(), a});
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("cannot open '" + (folder_ / "missing.ase").string()), std::string::npos)
      << errors;
  EXPECT_EQ(FileMode.Ring, (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(windowSystem.Title, "b.ase (2/3) - Tessaly");
  EXPECT_EQ(Tick(), 6u);

  // Only known files: the first of them is shown, the ring stays.
  DropFiles({a});
  EXPECT_EQ(FileMode.Ring.size(), 3u);
  EXPECT_EQ(windowSystem.Title, "a.ase (1/3) - Tessaly");
  ::testing::internal::CaptureStderr();
  DropFiles({(folder_ / "missing.ase").string()});
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(windowSystem.Title, "a.ase (1/3) - Tessaly");
}

}  // namespace
}  // namespace tessaly
