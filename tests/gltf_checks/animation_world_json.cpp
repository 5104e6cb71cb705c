// Prints Tessaly's own evaluator's world matrix of every node of an ASE file
// at a table of times, in glTF's Y-up world as tessaly-convert turns the
// model ((x, y, z) -> (x, z, -y)), for comparing with a glTF player:
//
//   {"size": S, "nodes": ["name", ...], "times": [seconds, ...],
//    "frameSeconds": F, "framesOnly": [true or false per node],
//    "rest": [[16 numbers] per node], "points": [[[x, y, z], ...] per node],
//    "worlds": [[[16 numbers, column by column] per node] per time]}
//
// "frameSeconds" is a frame's length; "framesOnly" marks the nodes whose
// world the converter samples at every frame (a TCB track, or Bezier
// rotation keys, which play as TCB, on the node or a parent), which are to
// be compared on frames only.
// "rest" is each node's *NODE_TM, the pose its vertices are written in;
// "points" are its origin and the corners of the box around its vertices
// there, which the node carries: at a time they are at
// world x inverse(rest) x point.
// Times are in seconds of the converted animation (0 at the animation's
// start, AnimationStartTick): the start, every key of every track, the
// middle between each two keys that follow each other, and a second after
// the last key. S is the model's size: the diagonal of the box around every
// vertex and every node's origin at rest. The file is read as the converter
// reads it (the recovering reading).
//
//   animation_world_json FILE
//
// Exit code 0, 1 when the file cannot be read, 2 on a bad command line.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "ase_model/ase_document.h"
#include "gltf/gltf_animation.h"
#include "mesh/mesh_model.h"
#include "recovering_load.h"
#include "scene/animation.h"

namespace {

void Number(double value) {
  std::printf("%.17g", std::isfinite(value) ? value : 0.0);
}

// A matrix of the file's Z-up world in glTF's Y-up one, column by column:
// row y takes z, row z takes -y.
void PrintYUp(const tessaly::TMatrix4& w, bool first) {
  std::printf(first ? "[" : ", [");
  for (int c = 0; c < 4; ++c) {
    const double column[4] = {w[size_t(4 * c)], w[size_t(4 * c + 2)], -w[size_t(4 * c + 1)],
                              w[size_t(4 * c + 3)]};
    for (int r = 0; r < 4; ++r) {
      if (c || r) std::printf(", ");
      Number(column[r]);
    }
  }
  std::printf("]");
}

// Every key tick of every track, sorted and each once.
std::vector<double> KeyTicks(const tessaly::TSceneAnimation& scene) {
  std::vector<double> ticks;
  for (const tessaly::TSceneNode& node : scene.Nodes()) {
    if (node.Animation == nullptr) continue;
    const auto add = [&](const auto& track) {
      if (track)
        for (const auto& key : track->Keys)
          ticks.push_back(key.Tick);
    };
    add(node.Animation->Position);
    add(node.Animation->Rotation);
    add(node.Animation->Scale);
  }
  std::sort(ticks.begin(), ticks.end());
  ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
  return ticks;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: animation_world_json FILE\n");
    return 2;
  }
  tessaly::TASEFile document;
  if (!tessaly::LoadRecovering(argv[1], document)) return 1;
  const tessaly::TSceneAnimation scene(document);
  const double start = tessaly::AnimationStartTick(scene);
  const double perSecond = scene.FrameSpeed() * scene.TicksPerFrame();

  double lo[3], hi[3];
  std::fill(lo, lo + 3, std::numeric_limits<double>::infinity());
  std::fill(hi, hi + 3, -std::numeric_limits<double>::infinity());
  const auto grow = [&](double x, double y, double z) {
    const double p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      if (!std::isfinite(p[i])) return;
    }
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], p[i]);
      hi[i] = std::max(hi[i], p[i]);
    }
  };
  tessaly::ForEachGeomObject(document,
                             [&](const tessaly::TASEGeomObject& object, const tessaly::TASEGroup*) {
                               if (object.Mesh && object.Mesh->VertexList)
                                 for (const auto& v : object.Mesh->VertexList->Vertices)
                                   grow(v.X, v.Y, v.Z);
                             });
  for (const tessaly::TSceneNode& node : scene.Nodes())
    if (node.NodeTM) {
      const tessaly::TMatrix4 m = tessaly::MatrixOfNodeTM(*node.NodeTM);
      grow(m[12], m[13], m[14]);
    }
  double size = 0;
  for (int i = 0; i < 3; ++i)
    if (hi[i] >= lo[i]) size += (hi[i] - lo[i]) * (hi[i] - lo[i]);
  size = std::sqrt(size);

  const std::vector<double> keys = KeyTicks(scene);
  std::vector<double> ticks{start};
  for (size_t i = 0; i < keys.size(); ++i) {
    ticks.push_back(keys[i]);
    if (i + 1 < keys.size()) ticks.push_back((keys[i] + keys[i + 1]) / 2);
  }
  if (!keys.empty()) ticks.push_back(keys.back() + perSecond);
  std::sort(ticks.begin(), ticks.end());
  ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
  ticks.erase(ticks.begin(), std::lower_bound(ticks.begin(), ticks.end(), start));

  std::printf("{\"size\": ");
  Number(size);
  std::printf(", \"nodes\": [");
  for (size_t i = 0; i < scene.Nodes().size(); ++i) {
    std::printf(i ? ", \"" : "\"");
    for (const char c : scene.Nodes()[i].Name) {
      if (c == '"' || c == '\\')
        std::printf("\\%c", c);
      else if (static_cast<unsigned char>(c) < 0x20)
        std::printf("\\u%04x", c);
      else
        std::putchar(c);
    }
    std::printf("\"");
  }
  std::printf("],\n\"frameSeconds\": ");
  Number(1 / scene.FrameSpeed());
  std::printf(", \"framesOnly\": [");
  const auto sampledEveryFrame = [&](size_t n) {
    const tessaly::TASEAnimation* a = scene.Nodes()[n].Animation;
    if (a == nullptr) return false;
    const auto tcb = [](const auto& track) {
      return track && !track->Keys.empty() && track->Kind == tessaly::TASEKeyKind::TCB;
    };
    return tcb(a->Position) || tcb(a->Scale) ||
           (a->Rotation && !a->Rotation->Keys.empty() &&
            a->Rotation->Kind != tessaly::TASEKeyKind::Sample &&
            a->Rotation->Kind != tessaly::TASEKeyKind::Linear);
  };
  for (size_t n = 0; n < scene.Nodes().size(); ++n) {
    bool framesOnly = false;
    // The node or a parent (the links have no loops).
    for (int32_t at = int32_t(n); at >= 0 && !framesOnly; at = scene.Nodes()[size_t(at)].Parent)
      framesOnly = sampledEveryFrame(size_t(at));
    std::printf(n ? ", %s" : "%s", framesOnly ? "true" : "false");
  }
  std::printf("],\n\"rest\": [");
  for (size_t n = 0; n < scene.Nodes().size(); ++n) {
    const tessaly::TSceneNode& node = scene.Nodes()[n];
    PrintYUp(node.NodeTM ? tessaly::MatrixOfNodeTM(*node.NodeTM) : tessaly::kIdentity4, n == 0);
  }
  std::printf("],\n\"points\": [");
  for (size_t n = 0; n < scene.Nodes().size(); ++n) {
    const tessaly::TSceneNode& node = scene.Nodes()[n];
    const tessaly::TMatrix4 tm =
        node.NodeTM ? tessaly::MatrixOfNodeTM(*node.NodeTM) : tessaly::kIdentity4;
    std::vector<std::array<double, 3>> points{{tm[12], tm[13], tm[14]}};
    if (node.Object && node.Object->Mesh && node.Object->Mesh->VertexList) {
      double a[3], b[3];
      std::fill(a, a + 3, std::numeric_limits<double>::infinity());
      std::fill(b, b + 3, -std::numeric_limits<double>::infinity());
      for (const auto& v : node.Object->Mesh->VertexList->Vertices) {
        const double p[3] = {v.X, v.Y, v.Z};
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
        for (int i = 0; i < 3; ++i) {
          a[i] = std::min(a[i], p[i]);
          b[i] = std::max(b[i], p[i]);
        }
      }
      if (a[0] <= b[0])
        for (int corner = 0; corner < 8; ++corner)
          points.push_back(
              {corner & 1 ? b[0] : a[0], corner & 2 ? b[1] : a[1], corner & 4 ? b[2] : a[2]});
    }
    std::printf(n ? ", [" : "[");
    for (size_t k = 0; k < points.size(); ++k) {
      std::printf(k ? ", [" : "[");
      Number(points[k][0]);
      std::printf(", ");
      Number(points[k][2]);
      std::printf(", ");
      Number(-points[k][1]);
      std::printf("]");
    }
    std::printf("]");
  }
  std::printf("],\n\"times\": [");
  for (size_t i = 0; i < ticks.size(); ++i) {
    if (i) std::printf(", ");
    Number((ticks[i] - start) / perSecond);
  }
  std::printf("],\n\"worlds\": [\n");
  std::vector<tessaly::TMatrix4> worlds;
  for (size_t t = 0; t < ticks.size(); ++t) {
    scene.WorldAll(ticks[t], worlds);
    std::printf(t ? ",\n[" : "[");
    for (size_t n = 0; n < worlds.size(); ++n)
      PrintYUp(worlds[n], n == 0);
    std::printf("]");
  }
  std::printf("\n]}\n");
  return 0;
}
