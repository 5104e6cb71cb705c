// The evaluator against real files: at the scene's first frame every node's
// world transform, played from its tracks through its parents, must be the
// *NODE_TM the exporter wrote beside them. That holds only if the rules for
// sampled keys (positions in the parent's space, the first rotation key a
// turn on no rotation, scales as written, the sense of the angles) are read
// right. At every other time, a target camera must look at its target. The
// files: the animated ones of tests/corpus and of Debian's
// assimp-testmodels, which fetch_assimp_testmodels.sh unpacks into the build
// folder before this test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "scene/animation.h"

namespace tessaly {
namespace {

struct Agreement {
  size_t nodes = 0;
  double size = 0;
  double deviation = 0;  // the largest, over the model's size
  std::string worst;     // the node it was found at
};

// The diagonal of the box around every vertex and every node's origin.
double ModelSize(const TASEFile& doc, const TSceneAnimation& scene) {
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  const auto grow = [&](double x, double y, double z) {
    const double p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], p[i]);
      hi[i] = std::max(hi[i], p[i]);
    }
  };
  const auto meshes = [&](const auto& objects) {
    for (const auto& g : objects) {
      if (!g->Mesh || !g->Mesh->VertexList) continue;
      for (const TASEVector3& v : g->Mesh->VertexList->Vertices)
        grow(v.X, v.Y, v.Z);
    }
  };
  meshes(doc.GeomObjects);
  for (const auto& group : doc.Groups)
    meshes(group->GeomObjects);
  for (const TSceneNode& node : scene.Nodes()) {
    if (!node.NodeTM) continue;
    const TMatrix4 m = MatrixOfNodeTM(*node.NodeTM);
    grow(m[12], m[13], m[14]);
  }
  double size = 0;
  for (int i = 0; i < 3; ++i)
    size += (hi[i] - lo[i]) * (hi[i] - lo[i]);
  return std::sqrt(size);
}

// How far each node's world transform at the first frame is from its
// *NODE_TM: the largest difference of the turning part, plus that of the
// translation over the model's size, so that 1e-3 is a thousandth of the
// model anywhere in it.
Agreement Check(const TASEFile& doc) {
  const TSceneAnimation scene(doc);
  Agreement a;
  a.size = ModelSize(doc, scene);
  std::vector<TMatrix4> world;
  scene.WorldAll(scene.FirstTick(), world);
  for (size_t i = 0; i < scene.Nodes().size(); ++i) {
    const TSceneNode& node = scene.Nodes()[i];
    if (!node.NodeTM) continue;
    ++a.nodes;
    const TMatrix4 written = MatrixOfNodeTM(*node.NodeTM);
    double turn = 0, move = 0;
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 3; ++r)
        turn = std::max(turn, std::abs(world[i][4 * c + r] - written[4 * c + r]));
      move = std::max(move, std::abs(world[i][12 + c] - written[12 + c]));
    }
    const double deviation = turn + move / a.size;
    if (!(deviation <= a.deviation)) {
      a.deviation = deviation;
      a.worst = node.Name;
    }
  }
  return a;
}

// The largest miss, over every quarter frame of the scene, of a target
// camera or light looking at its target: the distance between the unit
// vectors of its -Z axis and of the way to the target (about the angle
// between them). Only where the rotation samples' turns are taken in the
// right order and the right way round, and held between samples that the
// exporter left out, does the exported rotation keep pointing at the
// exported target. -1 when the file has no target.
double LookAtMiss(const TSceneAnimation& scene) {
  double miss = -1;
  const auto& nodes = scene.Nodes();
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    const bool camera =
        nodes[i].Kind == TNodeKind::Camera && nodes[i + 1].Kind == TNodeKind::CameraTarget;
    const bool light =
        nodes[i].Kind == TNodeKind::Light && nodes[i + 1].Kind == TNodeKind::LightTarget;
    if (!camera && !light) continue;
    const double quarter = scene.TicksPerFrame() / 4;
    for (double tick = scene.FirstTick(); tick <= scene.LastTick(); tick += quarter) {
      const TMatrix4 eye = scene.World(i, tick), target = scene.World(i + 1, tick);
      const double way[3] = {target[12] - eye[12], target[13] - eye[13], target[14] - eye[14]};
      const double look[3] = {-eye[8], -eye[9], -eye[10]};
      const double wayLength = std::hypot(way[0], way[1], way[2]);
      const double lookLength = std::hypot(look[0], look[1], look[2]);
      double d = 0;
      for (int k = 0; k < 3; ++k)
        d += std::pow(way[k] / wayLength - look[k] / lookLength, 2);
      miss = std::max(miss, std::sqrt(d));
    }
  }
  return miss;
}

// FNV-1a of the bits of every node's world transform at every frame: the
// same on every platform, for the same file, when the evaluator is.
uint64_t TimelineDigest(const TSceneAnimation& scene) {
  uint64_t h = 0xcbf29ce484222325ull;
  std::vector<TMatrix4> world;
  for (int32_t frame = scene.FirstFrame(); frame <= scene.LastFrame(); ++frame) {
    scene.WorldAll(frame * scene.TicksPerFrame(), world);
    for (const TMatrix4& m : world) {
      for (const double v : m) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 64; b += 8)
          h = (h ^ ((bits >> b) & 0xFF)) * 0x100000001b3ull;
      }
    }
  }
  return h;
}

// Checks every animated ASE file of a folder, printing its figures; gives
// the names of those checked.
std::set<std::string> CheckFolder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (entry.is_regular_file() && ext == ".ase") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::set<std::string> checked;
  for (const auto& path : files) {
    TASEFile doc;
    doc.LoadFromFile(path.string(), TASELoadOptions{.Recover = true});
    if (!TSceneAnimation(doc).IsAnimated()) continue;
    const Agreement a = Check(doc);
    std::printf("%-36s %3zu nodes, size %8.3f, max deviation / size %.2e (%s)",
                path.filename().string().c_str(), a.nodes, a.size, a.deviation, a.worst.c_str());
    EXPECT_LT(a.deviation, 1e-3) << path << " at " << a.worst;
    const double miss = LookAtMiss(TSceneAnimation(doc));
    if (miss >= 0) {
      std::printf(", looking at the target within %.1e", miss);
      EXPECT_LT(miss, 1e-3) << path;
    }
    std::printf(", frames digest %016llx\n",
                static_cast<unsigned long long>(TimelineDigest(TSceneAnimation(doc))));
    checked.insert(path.filename().string());
  }
  return checked;
}

TEST(AnimationFilesTest, CorpusFilesPlayAsExported) {
  const std::filesystem::path folder = TESSALY_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  const std::set<std::string> checked = CheckFolder(folder);
  // The corpus's animated files, so that a reading that loses the tracks
  // cannot pass by checking nothing.
  for (const char* name : {"03_assimp_anim2.ase", "04_assimp_motioncapturerom.ase"})
    EXPECT_TRUE(checked.count(name)) << name << " has no tracks";
}

TEST(AnimationFilesTest, AssimpTestModelsPlayAsExported) {
  const std::filesystem::path folder = TESSALY_ASSIMP_MODELS_DIR;
  if (!std::filesystem::is_directory(folder)) {
    std::string why = "not unpacked";
    std::ifstream reason(TESSALY_ASSIMP_MODELS_DIR ".unavailable");
    if (reason) why.assign(std::istreambuf_iterator<char>(reason), {});
    GTEST_SKIP() << "assimp-testmodels could not be fetched with apt-get download: " << why;
  }
  const std::set<std::string> checked = CheckFolder(folder);
  for (const char* name :
       {"anim.ASE", "anim2.ASE", "CameraRollAnim.ase", "CameraRollAnimWithChildObject.ase",
        "MotionCaptureROM.ase", "RotatingCube.ASE", "TargetCameraAnim.ase"})
    EXPECT_TRUE(checked.count(name)) << name << " has no tracks";
}

}  // namespace
}  // namespace tessaly
