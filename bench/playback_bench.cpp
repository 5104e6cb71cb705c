// playback-bench: what file mode adds for an animated file. Once per load:
// the scene and the placing of its objects (TModelMotion), and the boxes over
// the first, middle and last frame that the framing takes. Each frame: every
// object placed at one time (its node's world transform times its NODE_TM's
// inverse, the inverse of that, and its box where it is now), the work of
// one timer tick while the animation plays.
//
//   playback-bench [--repeat N] FILE
//
// The times go from the scene's first to its last frame in 997 even steps;
// each round places the objects at all of them, and the cost of one frame is
// the round's time over their number. Prints the best and the median round.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ase_model/ase_document.h"
#include "bench/bench_support.h"
#include "mesh/mesh_model.h"
#include "mesh/object_motion.h"

int main(int argc, char** argv) {
  using namespace tessaly;
  using namespace tessaly::bench;
  const auto arguments = ParseArguments(argc, argv, "playback-bench", 15, {});
  if (!arguments) return 2;

  TASEFile document;
  try {
    document.LoadFromFile(arguments->path, TASELoadOptions{.Recover = true});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "playback-bench: %s\n", e.what());
    return 1;
  }
  const TMeshModel model = BuildMeshModel(document);
  auto start = Clock::now();
  const TModelMotion motion(document, model);
  const double build = Since(start);
  start = Clock::now();
  const std::vector<TBox> boxes = motion.BoxesOverTime();
  const double framing = Since(start);

  const int times = 997;
  const double last = static_cast<double>(motion.FrameCount() - 1);
  std::vector<TObjectPlacement> placements;
  std::vector<double> perFrame;
  double checksum = 0;
  for (int round = 0; round < arguments->repeat; ++round) {
    start = Clock::now();
    for (int i = 0; i < times; ++i) {
      motion.PlaceAt(motion.TickOfFrame(last * i / (times - 1)), placements);
      TBox placed;
      for (size_t k = 0; k < placements.size(); ++k)
        placed.Add(placements[k].Moved ? TransformBox(placements[k].Matrix, model.Objects[k].Box)
                                       : model.Objects[k].Box);
      checksum += placed.Empty ? 0 : placed.Max.Z;
    }
    perFrame.push_back(Since(start) / times);
  }
  size_t moving = 0;
  motion.PlaceAt(motion.TickOfFrame(last / 2), placements);
  for (const TObjectPlacement& placement : placements)
    moving += placement.Moved;
  std::printf("%s: %zu objects (%zu moved), %lld frames, %s\n", arguments->path,
              model.Objects.size(), moving, static_cast<long long>(motion.FrameCount()),
              motion.Animated() ? "animated" : "still");
  std::printf("scene and placing built once:  %8.3f ms\n", build * 1e3);
  std::printf("boxes over the animation:      %8.3f ms\n", framing * 1e3);
  std::printf("every object placed, a frame:  %8.3f us best, %8.3f us median (%d rounds of %d)\n",
              *std::min_element(perFrame.begin(), perFrame.end()) * 1e6, Median(perFrame) * 1e6,
              arguments->repeat, times);
  return checksum == 12345.678 && boxes.empty() ? 3 : 0;  // keeps the work from being left out
}
