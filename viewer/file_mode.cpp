#include "viewer/file_mode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/file_path.h"
#include "camera/pick.h"
#include "token_stream/token_stream.h"
#include "viewer/command_line.h"
#include "viewer/file_renderer.h"
#include "viewer/viewer_state.h"
#include "viewer/window_system.h"

namespace tessaly {

TFileModeState FileMode;

namespace {

namespace fs = std::filesystem;

uint64_t NowMs() {
  if (FileMode.Clock != nullptr) return FileMode.Clock();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

TFileStamp StampOf(const std::string& path) {
  std::error_code error;
  TFileStamp stamp;
  const fs::file_time_type modified = fs::last_write_time(PathFromUtf8(path), error);
  if (error) return stamp;
  const uintmax_t size = fs::file_size(PathFromUtf8(path), error);
  if (error) return stamp;
  stamp.Exists = true;
  stamp.Modified = static_cast<int64_t>(modified.time_since_epoch().count());
  stamp.Size = size;
  return stamp;
}

// One read of a file, before it is shown.
struct TRead {
  std::unique_ptr<TASEFile> Document;  // nullptr when the file could not be read
  TModelFrame Frame;
  std::vector<TASEWarning> Warnings;
  std::optional<TFileProblem> Problem;
};

TRead ReadModelFile(const std::string& path) {
  TRead read;
  // A pipe or a device put in a file's place would make the reading wait
  // for a writer or never end. A missing file is left to the loader, whose
  // message says why it cannot be opened.
  std::error_code error;
  const fs::file_status status = fs::status(PathFromUtf8(path), error);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    read.Problem = TFileProblem{"Not a file: \"" + path + "\"", 0};
    return read;
  }
  read.Document = std::make_unique<TASEFile>();
  try {
    read.Warnings = read.Document->LoadFromFile(path, TASELoadOptions{.Recover = true});
  } catch (const EParseError& error) {
    read.Problem = TFileProblem{error.what(), error.Line()};
  } catch (const std::exception& error) {
    // Memory exhausted and the like: the file cannot be shown, the viewer
    // goes on.
    read.Problem = TFileProblem{error.what(), 0};
  }
  if (read.Problem) {
    read.Document.reset();
  } else {
    read.Frame = FrameModel(*read.Document);
    if (read.Frame.Empty && !read.Warnings.empty()) {
      // The reading stopped before anything drawable: its last warning says
      // where and why.
      read.Problem = TFileProblem{read.Warnings.back().Message, read.Warnings.back().Line};
    }
    size_t meshAnimations = 0;
    int firstLine = 0;
    ForEachGeomObject(*read.Document, [&](const TASEGeomObject& object, const TASEGroup*) {
      if (object.MeshAnimation == nullptr) return;
      if (meshAnimations++ == 0) firstLine = object.MeshAnimation->Line;
    });
    if (meshAnimations > 0)
      read.Warnings.push_back({firstLine, "*MESH_ANIMATION is not played (" +
                                      std::to_string(meshAnimations) +
                                      (meshAnimations == 1 ? " object" : " objects") +
                                      "): each object is drawn with the last *MESH it holds"});
  }
  return read;
}

// "FILE:LINE: MESSAGE", or "FILE: MESSAGE" when no line applies.
void ReportLine(const std::string& path, int line, const std::string& message) {
  if (line > 0)
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, message.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
}

void Report(const std::string& path, const TRead& read) {
  for (const TASEWarning& warning : read.Warnings)
    ReportLine(path, warning.Line, "warning: " + warning.Message);
  if (read.Document == nullptr && read.Problem)
    ReportLine(path, read.Problem->Line, read.Problem->Message);
  else if (read.Frame.Empty)
    ReportLine(path, 0, "nothing to draw");
  std::fflush(stderr);
}

void UpdateTitle() {
  FileMode.Title = FileModeTitle();
  if (WindowSystem != nullptr) WindowSystem->SetWindowTitle(FileMode.Title);
}

// While an animation plays the title changes with the frame: the window
// system is only told when it does.
void RefreshTitle() {
  if (FileModeTitle() != FileMode.Title) UpdateTitle();
}

bool Animated() {
  return Viewer.CurrentDocument != nullptr && FileMode.Motion.Animated();
}

// Where the object is drawn now: its box, moved by its placement.
TBox PlacedBoxOf(size_t object) {
  const TBox& box = FileMode.Model.Mesh().Objects[object].Box;
  if (object >= FileMode.Placements.size() || !FileMode.Placements[object].Moved) return box;
  return TransformBox(FileMode.Placements[object].Matrix, box);
}

// Places every object at the frame the clock shows.
void PlaceObjects() {
  FileMode.Placements.clear();
  FileMode.PlacedBox = TBox{};
  if (!Animated()) return;
  FileMode.Motion.PlaceAt(FileMode.Motion.TickOfFrame(FileMode.Playback.Frame),
                          FileMode.Placements);
  for (size_t i = 0; i < FileMode.Placements.size(); ++i)
    FileMode.PlacedBox.Add(PlacedBoxOf(i));
}

const std::vector<TObjectPlacement>* Placements() {
  return FileMode.Placements.empty() ? nullptr : &FileMode.Placements;
}

double Aspect() {
  return FileMode.ClientWidth > 0 && FileMode.ClientHeight > 0
             ? static_cast<double>(FileMode.ClientWidth) / FileMode.ClientHeight
             : 4.0 / 3.0;
}

// The camera of the starting view of the model shown.
void StartingView() {
  FileMode.Camera = StartingCamera(FileMode.Framing, Aspect());
  FileMode.ZoomPoint.reset();
}

// The point under the cursor: the nearest face drawn there, else the point
// of the plane through the target that faces the eye.
TVector3d PointUnder(TPoint at) {
  const TCameraView view = FileModeView();
  const TRay ray = PixelRay(view, at.X, at.Y, FileMode.ClientWidth, FileMode.ClientHeight);
  if (Viewer.CurrentDocument != nullptr)
    if (const std::optional<TPickHit> hit =
            Pick(FileMode.Model.Mesh(), ray, FileMode.View.CullBackFaces, Placements()))
      return hit->Point;
  return TargetPlanePoint(view, ray);
}

// The model's extent, which bounds how near and how far the camera goes.
double SceneSize() {
  return BoxDiagonal(FileMode.Framing.Whole);
}

// Reads the current file and shows it. When it cannot be shown, either the
// last good model stays (a reload of the file shown) or nothing is drawn.
// A file read again keeps the view when a model was shown before.
void ReadCurrentFile(bool keepLastGood) {
  if (FileMode.Ring.empty()) return;
  const std::string& path = FileMode.Ring[FileMode.Current];
  const bool keepView = keepLastGood && Viewer.CurrentDocument != nullptr;
  // A step frees the model shown before reading, so two large models are
  // not held at once.
  if (!keepLastGood) {
    // The scene points into the document.
    FileMode.Motion = TModelMotion{};
    Viewer.CurrentDocument.reset();
    FileMode.Model.Clear();
    FileMode.Frame = TModelFrame{};
    FileMode.Framing = TFraming{};
    StartingView();
  }
  // The stamp is taken first: a change made while reading shows at the
  // next look.
  FileMode.Stamp = StampOf(path);
  FileMode.NextCheckMs = NowMs() + kFileCheckPeriodMs;
  TRead read = ReadModelFile(path);
  Report(path, read);

  const bool drawable = read.Document != nullptr && !read.Frame.Empty;
  FileMode.Warnings = std::move(read.Warnings);
  FileMode.Problem = std::move(read.Problem);
  FileMode.NothingToDraw = read.Document != nullptr && read.Frame.Empty;
  if (drawable) {
    std::vector<fs::path> roots(FileMode.TextureRoots.begin(), FileMode.TextureRoots.end());
    for (const TASEWarning& warning :
         FileMode.Model.Build(*read.Document, {fs::path(path).parent_path(), std::move(roots)}))
      ReportLine(path, warning.Line, warning.Message);
    std::fflush(stderr);
    FileMode.Motion = TModelMotion(*read.Document, FileMode.Model.Mesh());
    Viewer.CurrentDocument = std::move(read.Document);
    FileMode.Frame = read.Frame;
    FileMode.Framing = FrameGeometry(FileMode.Model.Mesh(), FileMode.Motion.BoxesOverTime());
    if (!keepView) StartingView();
    // A file read again goes on from the frame it showed.
    const int64_t frames = FileMode.Motion.FrameCount();
    const double speed = FileMode.Motion.Scene()->FrameSpeed();
    if (keepView)
      FileMode.Playback.Keep(frames, speed);
    else
      FileMode.Playback.Start(frames, speed);
  }
  // The time the reading took is not played.
  FileMode.LastTickMs = NowMs();
  PlaceObjects();
  UpdateTitle();
}

void Step(int direction) {
  const size_t count = FileMode.Ring.size();
  if (count == 0) return;
  FileMode.Current =
      direction < 0 ? (FileMode.Current + count - 1) % count : (FileMode.Current + 1) % count;
  ReadCurrentFile(false);
}

// F: the object under the cursor fills most of the view, seen from the
// same side.
void FrameObjectUnderCursor() {
  if (!FileMode.Cursor || Viewer.CurrentDocument == nullptr) return;
  const TRay ray = PixelRay(FileModeView(), FileMode.Cursor->X, FileMode.Cursor->Y,
                            FileMode.ClientWidth, FileMode.ClientHeight);
  const std::optional<TPickHit> hit =
      Pick(FileMode.Model.Mesh(), ray, FileMode.View.CullBackFaces, Placements());
  if (!hit) return;
  FileMode.Camera = FrameBox(FileMode.Camera, PlacedBoxOf(hit->Object), Aspect(), kObjectFill);
  FileMode.ZoomPoint.reset();
}

// Space, "," and ".": the animation's clock, then the objects placed and
// the title set at once, so that a frame stepped to shows at the next draw.
bool HandlePlaybackKey(WPARAM key) {
  if (!Animated()) return false;
  if (key == kKeyPlayPause)
    FileMode.Playback.TogglePause();
  else if (key == kKeyFrameBack || key == kKeyFrameForward)
    FileMode.Playback.Step(key == kKeyFrameForward ? +1 : -1);
  else
    return false;
  PlaceObjects();
  RefreshTitle();
  return true;
}

bool HandleKey(WPARAM key) {
  if (HandlePlaybackKey(key)) return true;
  switch (key) {
    case VK_OEM_4:
      Step(-1);
      return true;
    case VK_OEM_6:
      Step(+1);
      return true;
    case VK_HOME:
      StartingView();
      FileMode.Spin = FileMode.SpinAtStart;
      return true;
    case kKeyFrameObject:
      FrameObjectUnderCursor();
      return true;
    case kKeyTextures:
      FileMode.View.Textures = !FileMode.View.Textures;
      return true;
    case kKeySmoothing:
      FileMode.View.Smoothing = !FileMode.View.Smoothing;
      return true;
    case kKeyWireframe:
      FileMode.View.Wireframe = !FileMode.View.Wireframe;
      return true;
    case kKeyCulling:
      FileMode.View.CullBackFaces = !FileMode.View.CullBackFaces;
      return true;
    default:
      return false;
  }
}

TPoint PositionOf(LPARAM lParam) {
  const auto packed = static_cast<uintptr_t>(lParam);
  return {LowSigned(packed), HighSigned(packed)};
}

void HandleMouseMove(WPARAM keys, TPoint at) {
  const TPoint from = FileMode.Cursor.value_or(at);
  FileMode.Cursor = at;
  const double dx = at.X - from.X, dy = at.Y - from.Y;
  if (!(keys & MK_RBUTTON)) FileMode.ZoomPoint.reset();
  if (dx == 0 && dy == 0) return;
  const bool pan = (keys & MK_MBUTTON) || ((keys & MK_LBUTTON) && (keys & MK_SHIFT));
  if (pan) {
    Pan(FileMode.Camera, dx, dy, FileMode.ClientHeight);
  } else if (keys & MK_LBUTTON) {
    Orbit(FileMode.Camera, dx * kOrbitDegreesPerPixel, dy * kOrbitDegreesPerPixel);
  } else if (keys & MK_RBUTTON) {
    if (!FileMode.ZoomPoint) FileMode.ZoomPoint = PointUnder(from);
    ZoomToward(FileMode.Camera, *FileMode.ZoomPoint, DragZoomFactor(dy), SceneSize());
  } else {
    return;
  }
  FileMode.Spin = false;
}

}  // namespace

void StartFileMode(std::vector<std::string> ring, std::vector<std::string> textureRoots,
                   bool spin) {
  FileMode.Ring = std::move(ring);
  FileMode.TextureRoots = std::move(textureRoots);
  FileMode.Current = 0;
  FileMode.Spin = FileMode.SpinAtStart = spin;
}

void LoadFirstFile() {
  ReadCurrentFile(false);
}

TCameraView FileModeView() {
  TBox bounds = FileMode.Framing.Whole;
  bounds.Add(FileMode.PlacedBox);
  return ViewOf(FileMode.Camera, bounds);
}

LRESULT FileModeWindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (HandleKey(wParam)) return 0;
      break;
    case WM_MOUSEMOVE:
      HandleMouseMove(wParam, PositionOf(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
      FileMode.Cursor = PositionOf(lParam);
      return 0;
    case WM_RBUTTONDOWN:
      FileMode.Cursor = PositionOf(lParam);
      FileMode.ZoomPoint = PointUnder(*FileMode.Cursor);
      return 0;
    case WM_MOUSEWHEEL:
      FileMode.Cursor = PositionOf(lParam);
      ZoomToward(FileMode.Camera, PointUnder(*FileMode.Cursor), WheelZoomFactor(HighSigned(wParam)),
                 SceneSize());
      return 0;
    case WM_APP:
      Orbit(FileMode.Camera, 1, 0);
      return 0;
    case WM_SIZE:
      FileMode.ClientWidth = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFFu);
      FileMode.ClientHeight = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFFu);
      break;
    case WM_DESTROY:
      FileMode.Placements.clear();
      FileMode.Motion = TModelMotion{};
      FileMode.Model.Clear();
      break;
    default:
      break;
  }
  return ViewerWindowProc(message, wParam, lParam);
}

void CheckCurrentFile() {
  if (FileMode.Ring.empty()) return;
  const uint64_t now = NowMs();
  if (now < FileMode.NextCheckMs) return;
  FileMode.NextCheckMs = now + kFileCheckPeriodMs;
  if (StampOf(FileMode.Ring[FileMode.Current]) != FileMode.Stamp) ReadCurrentFile(true);
}

void FileModeTimerProc() {
  if (FileMode.Spin) Orbit(FileMode.Camera, 1, 0);
  const uint64_t now = NowMs();
  const uint64_t elapsed =
      FileMode.LastTickMs != 0 && now > FileMode.LastTickMs ? now - FileMode.LastTickMs : 0;
  FileMode.LastTickMs = now;
  if (Animated() && FileMode.Playback.Playing) {
    FileMode.Playback.Advance(elapsed);
    PlaceObjects();
    RefreshTitle();
  }
  CheckCurrentFile();
  RenderFileView(Viewer.CurrentDocument != nullptr ? &FileMode.Model : nullptr, FileModeView(),
                 FileMode.ClientWidth, FileMode.ClientHeight, FileMode.View, Placements());
}

void DropFiles(const std::vector<std::string>& paths) {
  std::optional<size_t> first;
  for (const std::string& path : paths) {
    std::vector<std::string> files;
    try {
      files = ExpandPath(path);
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "tessaly: %s\n", error.what());
      continue;
    }
    if (files.empty()) std::fprintf(stderr, "tessaly: no ASE file (*.ase) in '%s'\n", path.c_str());
    for (std::string& file : files) {
      auto found = std::find(FileMode.Ring.begin(), FileMode.Ring.end(), file);
      const size_t index = static_cast<size_t>(found - FileMode.Ring.begin());
      if (found == FileMode.Ring.end()) FileMode.Ring.push_back(std::move(file));
      if (!first) first = index;
    }
  }
  std::fflush(stderr);
  if (!first) return;
  FileMode.Current = *first;
  ReadCurrentFile(false);
}

std::string FileModeTitle() {
  if (FileMode.Ring.empty()) return "Tessaly";
  const std::string name = Utf8FromPath(PathFromUtf8(FileMode.Ring[FileMode.Current]).filename());
  std::string title = name + " (" + std::to_string(FileMode.Current + 1) + "/" +
                      std::to_string(FileMode.Ring.size()) + ") - Tessaly";
  if (FileMode.Problem) {
    title += " - " + FileMode.Problem->Message;
    if (FileMode.Problem->Line > 0)
      title += " (line " + std::to_string(FileMode.Problem->Line) + ")";
  }
  const size_t warnings = FileMode.Warnings.size();
  if (warnings == 1) title += " - 1 warning";
  if (warnings > 1) title += " - " + std::to_string(warnings) + " warnings";
  if (FileMode.NothingToDraw) title += " - nothing to draw";
  if (Animated())
    title += " - frame " + std::to_string(FileMode.Playback.FrameNumber() + 1) + "/" +
             std::to_string(FileMode.Playback.Frames);
  return title;
}

}  // namespace tessaly
