// A node's *TM_ANIMATION as glTF animation channels: key times in seconds and
// values of translation, rotation and scale, taken from the evaluator
// (scene/animation.h) so that a glTF player shows what Tessaly plays.
//
// Sampled and linear keys become LINEAR samplers on their own times, with
// the evaluator's value at each (rotations as absolute quaternions, each on
// the same side as the one before); a sampled track that leaves out
// repeating samples gets a key where the held value starts to move, one
// step before the next key. Bezier position and scale keys become
// CUBICSPLINE samplers with their tangents in value per second. TCB keys,
// and Bezier rotation keys, which the evaluator plays as TCB, are sampled
// at every frame. A track that starts after the animation's start holds
// the rest pose until then: keys with it are added at the start and where
// the track begins to move. A node whose stretch is not along its own axes
// (glTF's scale cannot state it) is baked: every channel sampled at every
// frame and key, split into the nearest translation, rotation and scale.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "gltf/node_transform.h"
#include "scene/animation.h"

namespace tessaly {

enum class TChannelPath { Translation, Rotation, Scale };

struct TAnimationChannel {
  TChannelPath Path = TChannelPath::Translation;
  bool CubicSpline = false;
  std::vector<float> Times;  // seconds from the animation's start, increasing
  // Width 3 (4 for rotations) per key; CUBICSPLINE: in-tangent, value and
  // out-tangent per key.
  std::vector<float> Values;
};

struct TNodeAnimation {
  std::vector<TAnimationChannel> Channels;
  // The node's transform when no channel acts: its rest pose; with
  // RestAlongAxes false and Baked false, only the nearest TRS to it (the
  // caller may keep its own).
  TTrs Rest;
  bool RestAlongAxes = true;
  // Sampled and split because its stretch is not along its own axes.
  bool Baked = false;
  // Its channels are left out (and RestAlongAxes is false): a value beyond
  // a float's range. A rest pose beyond it alone only clears RestAlongAxes.
  bool OutOfRange = false;
};

// The tick glTF's time 0 stands for: the scene's first frame, or the first
// key of any node when one comes before it.
double AnimationStartTick(const TSceneAnimation& scene);

// The channels of one node, empty when it has no key; times count from
// `startTick`.
TNodeAnimation AnimateNode(const TSceneAnimation& scene, size_t node, double startTick);

// The scale factors of a pose along the node's own axes, when its stretch
// is along them (or the same every way) to within 1e-3 of the largest
// factor; false otherwise.
bool ScaleAlongAxes(const TNodePose& pose, std::array<double, 3>& scale);

}  // namespace tessaly
