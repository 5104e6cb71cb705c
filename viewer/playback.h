// The clock of an animated file in file mode: which frame is shown, whether
// it plays, and what Space, "," and "." do to it. It moves only by the
// milliseconds it is given (the viewer's timer gives them, one reading of
// its clock a tick), so the same ticks give the same frames.
#pragma once

#include <cstdint>

namespace tessaly {

// The longest step one tick plays: a tick that comes late (a file read, a
// busy machine) does not make the animation jump.
inline constexpr uint64_t kLongestPlayStepMs = 250;

struct TPlayback {
  int64_t Frames = 1;           // in the loop, at least 1
  double FramesPerSecond = 30;  // > 0
  double Frame = 0;             // from the scene's first frame: 0 <= Frame < Frames
  bool Playing = true;

  // A file shown anew: frame 0, playing.
  void Start(int64_t frames, double framesPerSecond);
  // The same file read again: the frame (wrapped into the new count) and
  // whether it plays are kept.
  void Keep(int64_t frames, double framesPerSecond);
  // While playing, moves on by that many milliseconds at most
  // kLongestPlayStepMs, from the last frame round to the first.
  void Advance(uint64_t elapsedMs);
  // Space.
  void TogglePause() { Playing = !Playing; }
  // "." (+1) and "," (-1) while paused: to the next or previous whole
  // frame, wrapping round; nothing while playing.
  void Step(int direction);
  // The whole frame shown, 0 to Frames - 1.
  int64_t FrameNumber() const;
};

}  // namespace tessaly
