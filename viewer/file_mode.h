// The viewer on the user's own files ("file mode", when paths are given):
// a ring of files stepped through with "[" and "]", each model seen by a
// turntable camera of its own (camera/), framed by where its geometry is,
// "Home" back to the starting view, errors shown in the title and on stderr
// while the viewer stays open, and the shown file read again when it is
// saved. An animated file plays on loading, looping from its first frame
// to its last, each object drawn where the animation puts it; Space pauses
// it and "," and "." step it.
//
// It wraps the viewer's handlers rather than changing them: its window
// procedure handles its keys and the mouse and passes every other message to
// ViewerWindowProc, and its timer procedure spins, checks the file and draws
// its own frame with its own projection. The document shown is
// Viewer.CurrentDocument, so the viewer's WM_DESTROY frees it as before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ase_model/ase_document.h"
#include "camera/camera.h"
#include "camera/framing.h"
#include "mesh/model_frame.h"
#include "mesh/object_motion.h"
#include "viewer/file_renderer.h"
#include "viewer/playback.h"
#include "viewer/viewer_state.h"
#include "viewer/window_handlers.h"

namespace tessaly {

// What identifies a version of a file on disk.
struct TFileStamp {
  bool Exists = false;
  int64_t Modified = 0;  // modification time, in the file system's ticks
  uintmax_t Size = 0;
  bool operator==(const TFileStamp&) const = default;
};

// Why the latest read of the current file shows nothing: the file could not
// be opened, or the reading stopped before anything drawable.
struct TFileProblem {
  std::string Message;
  int Line = 0;  // 1-based; 0 when no line applies
};

inline constexpr uint64_t kFileCheckPeriodMs = 500;

struct TFileModeState {
  std::vector<std::string> Ring;          // the files, in order
  size_t Current = 0;                     // index into Ring
  TModelFrame Frame;                      // of Viewer.CurrentDocument
  TFileModel Model;                       // of Viewer.CurrentDocument, built once per load
  TModelView View;                        // the switches of the keys T, S, W and B
  std::vector<std::string> TextureRoots;  // --textures DIR, in order
  // The camera: set to the starting view of each file shown, kept when the
  // file is read again. It turns one degree a tick while Spin is on, which a
  // drag or a pan turns off and Home turns back on unless --no-spin said no.
  TFraming Framing;  // of Model; for an animated file over its animation
  TTurntable Camera;
  bool Spin = true;
  bool SpinAtStart = true;  // false with --no-spin
  // The client area's size, as the latest WM_SIZE gave it.
  int ClientWidth = 800;
  int ClientHeight = 600;
  // The cursor's latest position in the client area, once a mouse message
  // gave it, and the point a right drag zooms toward.
  std::optional<TPoint> Cursor;
  std::optional<TVector3d> ZoomPoint;
  // Of the latest read of the current file, which may have failed while the
  // last good model of that file is still drawn.
  std::vector<TASEWarning> Warnings;
  std::optional<TFileProblem> Problem;
  bool NothingToDraw = false;
  TFileStamp Stamp;  // of the current file, taken before its latest read
  uint64_t NextCheckMs = 0;
  std::string Title;
  uint64_t (*Clock)() = nullptr;  // milliseconds; nullptr: the steady clock
  // The animation of the model shown, its clock, and where each object of
  // Model is at the frame shown (every object unmoved for a still file).
  // The clock moves by the time between two timer ticks, the clock read
  // once a tick; LastTickMs is that reading, 0 before the first tick.
  TModelMotion Motion;
  TPlayback Playback;
  std::vector<TObjectPlacement> Placements;
  TBox PlacedBox;  // around every object where it is now
  uint64_t LastTickMs = 0;
};

extern TFileModeState FileMode;

// Sets up the ring, the folders textures are also looked for in and whether
// the model spins at the start; the first file is read by LoadFirstFile.
void StartFileMode(std::vector<std::string> ring, std::vector<std::string> textureRoots = {},
                   bool spin = true);

// Reads the current file, replacing what is drawn (nothing when the file
// cannot be shown), builds its model (textures that cannot be loaded are
// reported on stderr, one line each), reports it on stderr and sets the
// title.
void LoadFirstFile();

// Window procedure:
//   keys: VK_OEM_4 / VK_OEM_6 step to the previous / next file of the ring,
//     wrapping around, each shown from its starting view; VK_HOME goes back
//     to the starting view and its spin; 'F' frames the object under the
//     cursor (kObjectFill of the view); 'T', 'S', 'W' and 'B' switch
//     textures, smoothing, the wireframe overlay and back-face culling;
//     for an animated file, VK_SPACE pauses and resumes the animation, and
//     VK_OEM_COMMA / VK_OEM_PERIOD step it one frame back / forward while
//     it is paused;
//   mouse moves (positions read as signed): a left drag orbits
//     (kOrbitDegreesPerPixel sideways about the model's Z, up and down the
//     tilt); a middle drag, or a left drag with Shift, pans; a right drag
//     zooms toward the point that was under the cursor when the button went
//     down (DragZoomFactor). A drag of any button stops the spin;
//   WM_MOUSEWHEEL zooms toward the point under the cursor
//     (WheelZoomFactor); WM_LBUTTONDOWN, WM_MBUTTONDOWN and WM_RBUTTONDOWN
//     start a drag where they are. The point under the cursor is the
//     nearest drawn face there, else the point of the plane through the
//     target, facing the eye;
//   WM_APP turns the model one degree, as a tick of the spin does;
//   WM_SIZE is noted (the camera's aspect and viewport) and goes on;
//   WM_DESTROY first frees the model (and its textures, while the context
//     is still current).
// Every other message goes on to ViewerWindowProc.
LRESULT FileModeWindowProc(uint32_t message, WPARAM wParam, LPARAM lParam);

// One timer tick: one degree more turn while the spin is on, the animation
// moved on by the time since the last tick while it plays, at most every
// kFileCheckPeriodMs a look at the current file (read again when its stamp
// changed), then a frame of the model through the camera.
void FileModeTimerProc();

inline constexpr WPARAM kKeyTextures = 'T';
inline constexpr WPARAM kKeySmoothing = 'S';
inline constexpr WPARAM kKeyWireframe = 'W';
inline constexpr WPARAM kKeyCulling = 'B';
inline constexpr WPARAM kKeyFrameObject = 'F';
inline constexpr WPARAM kKeyPlayPause = VK_SPACE;
inline constexpr WPARAM kKeyFrameBack = VK_OEM_COMMA;
inline constexpr WPARAM kKeyFrameForward = VK_OEM_PERIOD;

// The view the camera gives now, for the client area's aspect, its planes
// holding the whole model wherever the animation has put it.
TCameraView FileModeView();

// Looks at the current file if kFileCheckPeriodMs have passed since the
// last look; when its modification time or size changed, reads it again.
// The view is kept. When the new content cannot be shown, the last good
// model stays drawn and the title says why; the next change is tried again.
void CheckCurrentFile();

// Adds the dropped files (folders stand for their ASE files) to the end of
// the ring, those already in it staying where they are, and shows the first
// of them. Paths that cannot be used are reported on stderr.
void DropFiles(const std::vector<std::string>& paths);

// "<file name> (<k>/<n>) - Tessaly", then " - <message> (line N)" when the
// latest read shows nothing for a reason, " - <w> warnings" for w > 0 ("1
// warning" for one), " - nothing to draw" when the file opened but holds
// nothing to draw, and last " - frame N/M" while an animated file is shown:
// the N-th of its M frames, counted from 1 at the scene's first frame.
std::string FileModeTitle();

inline constexpr TViewerProcedures kFileModeProcedures{FileModeWindowProc, FileModeTimerProc,
                                                       LoadFirstFile, DropFiles};

}  // namespace tessaly
