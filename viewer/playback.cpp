#include "viewer/playback.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

void TPlayback::Start(int64_t frames, double framesPerSecond) {
  Frame = 0;
  Playing = true;
  Keep(frames, framesPerSecond);
}

void TPlayback::Keep(int64_t frames, double framesPerSecond) {
  Frames = std::max<int64_t>(1, frames);
  FramesPerSecond = framesPerSecond > 0 && std::isfinite(framesPerSecond) ? framesPerSecond : 30;
  const double count = static_cast<double>(Frames);
  Frame = std::isfinite(Frame) ? std::fmod(std::max(Frame, 0.0), count) : 0;
}

void TPlayback::Advance(uint64_t elapsedMs) {
  if (!Playing) return;
  const double seconds = static_cast<double>(std::min(elapsedMs, kLongestPlayStepMs)) / 1000;
  const double count = static_cast<double>(Frames);
  Frame = std::fmod(Frame + seconds * FramesPerSecond, count);
  // fmod of a sum just below the count can round up to it.
  if (!(Frame >= 0 && Frame < count)) Frame = 0;
}

void TPlayback::Step(int direction) {
  if (Playing || direction == 0) return;
  // From between two frames a step goes to the nearer whole frame that way.
  const double whole = direction > 0 ? std::floor(Frame) + 1 : std::ceil(Frame) - 1;
  const double count = static_cast<double>(Frames);
  Frame = std::fmod(std::fmod(whole, count) + count, count);
}

int64_t TPlayback::FrameNumber() const {
  return std::clamp<int64_t>(static_cast<int64_t>(std::floor(Frame)), 0, Frames - 1);
}

}  // namespace tessaly
