// animation-bench: what it costs to play a file's animation: building the
// scene (nodes, parents, prepared tracks) once, then every node's world
// transform at one time, the work of one frame of a player.
//
//   animation-bench [--repeat N] FILE
//
// The times go from the scene's first to its last frame in even steps that
// fall between keys as often as on them; each round evaluates all of them,
// and the cost of one time is the round's time over their number. Prints the
// best and the median round.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ase_model/ase_document.h"
#include "bench/bench_support.h"
#include "scene/animation.h"

int main(int argc, char** argv) {
  using namespace tessaly;
  using namespace tessaly::bench;
  const auto arguments = ParseArguments(argc, argv, "animation-bench", 15, {});
  if (!arguments) return 2;

  TASEFile document;
  try {
    document.LoadFromFile(arguments->path, TASELoadOptions{.Recover = true});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "animation-bench: %s\n", e.what());
    return 1;
  }
  size_t keys = 0;
  auto start = Clock::now();
  const TSceneAnimation scene(document);
  const double build = Since(start);
  for (const TSceneNode& node : scene.Nodes()) {
    if (!node.Animation) continue;
    const TASEAnimation& a = *node.Animation;
    keys += (a.Position ? a.Position->Keys.size() : 0) +
            (a.Rotation ? a.Rotation->Keys.size() : 0) + (a.Scale ? a.Scale->Keys.size() : 0);
  }

  // 997 times over the scene: a prime number of steps, so that they fall
  // at every place between keys.
  const int times = 997;
  const double span = scene.LastTick() - scene.FirstTick();
  std::vector<TMatrix4> world;
  std::vector<double> perTime;
  double checksum = 0;
  for (int round = 0; round < arguments->repeat; ++round) {
    start = Clock::now();
    for (int i = 0; i < times; ++i) {
      scene.WorldAll(scene.FirstTick() + span * i / (times - 1), world);
      checksum += world.empty() ? 0 : world.back()[12];
    }
    perTime.push_back(Since(start) / times);
  }
  std::printf("%s: %zu nodes, %zu keys, frames %d to %d\n", arguments->path, scene.Nodes().size(),
              keys, scene.FirstFrame(), scene.LastFrame());
  std::printf("scene built once:              %8.3f ms\n", build * 1e3);
  std::printf("every node at one time:        %8.3f us best, %8.3f us median (%d rounds of %d)\n",
              *std::min_element(perTime.begin(), perTime.end()) * 1e6, Median(perTime) * 1e6,
              arguments->repeat, times);
  return checksum == 12345.678 ? 3 : 0;  // keeps the work from being left out
}
