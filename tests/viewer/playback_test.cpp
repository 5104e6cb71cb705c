// The clock of an animated file: one script of timer steps and keys, each
// followed by the frame and whether it plays.
#include "viewer/playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tessaly {
namespace {

TEST(PlaybackTest, PlaysPausesStepsAndWrapsRound) {
  TPlayback clock;
  clock.Start(31, 30);  // frames 0 to 30 at 30 frames a second
  struct Step {
    const char* what;
    std::function<void()> act;
    double frame;
    bool playing;
  };
  const Step script[] = {
      {"100 ms", [&] { clock.Advance(100); }, 3, true},
      {"a late tick plays at most 250 ms", [&] { clock.Advance(5000); }, 10.5, true},
      {"\".\" while playing", [&] { clock.Step(+1); }, 10.5, true},
      {"Space", [&] { clock.TogglePause(); }, 10.5, false},
      {"paused, time passes", [&] { clock.Advance(100); }, 10.5, false},
      {"\",\" from between frames: the whole frame before", [&] { clock.Step(-1); }, 10, false},
      {"\",\"", [&] { clock.Step(-1); }, 9, false},
      {"\".\"", [&] { clock.Step(+1); }, 10, false},
      {"back to the first frame", [&] { clock.Frame = 0; }, 0, false},
      {"\",\" at the first frame: the last", [&] { clock.Step(-1); }, 30, false},
      {"\".\" at the last frame: the first", [&] { clock.Step(+1); }, 0, false},
      {"Space again", [&] { clock.TogglePause(); }, 0, true},
      {"past the last frame round to the first",
       [&] {
         clock.Frame = 30.5;
         clock.Advance(100);
       },
       2.5, true},
      {"read again with fewer frames: the frame wraps, playing kept",
       [&] {
         clock.Frame = 12.5;
         clock.Keep(10, 30);
       },
       2.5, true},
      {"paused, read again: still paused",
       [&] {
         clock.TogglePause();
         clock.Keep(40, 30);
       },
       2.5, false},
      {"another file: the first frame, playing", [&] { clock.Start(5, 30); }, 0, true},
      {"a frame speed that is no speed plays 30 frames a second",
       [&] {
         clock.Start(100, std::nan(""));
         clock.Advance(200);
       },
       6, true},
      {"one frame: nothing moves",
       [&] {
         clock.Start(1, 30);
         clock.Advance(200);
       },
       0, true},
  };
  for (const Step& step : script) {
    step.act();
    EXPECT_DOUBLE_EQ(clock.Frame, step.frame) << step.what;
    EXPECT_EQ(clock.Playing, step.playing) << step.what;
    EXPECT_EQ(clock.FrameNumber(), static_cast<int64_t>(std::floor(step.frame))) << step.what;
  }
}

}  // namespace
}  // namespace tessaly
