// The scene's nodes and their transforms at any time: every node of a
// document (objects, helpers, cameras, lights and their targets) with its
// parent, and its local and world transform played from its *TM_ANIMATION
// tracks by the rules doc/animation.md states.
//
// Every result is computed in double precision from + - * / and square
// roots only (the sines, cosines and arc tangents too: base/exact_math.h),
// so that the same document and time give the same bits on every platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ase_model/ase_document.h"
#include "transform/transform.h"

namespace tessaly {

// A unit quaternion turning points written as columns (the usual sense:
// counter-clockwise about the axis, seen from its tip).
struct TQuaternion {
  double X = 0, Y = 0, Z = 0, W = 1;
};

// A node's transform relative to its parent, in parts: M = T R S, where T
// moves by Translation, R turns by Rotation and S stretches by the factors
// of Scale along the axes that ScaleAxes turns the node's own axes to
// (S = U diag(Scale) U^-1 with U the turn of ScaleAxes).
struct TNodePose {
  TVector3d Translation;
  TQuaternion Rotation;
  TVector3d Scale{1, 1, 1};
  TQuaternion ScaleAxes;

  TMatrix4 Matrix() const;
};

enum class TNodeKind : uint8_t { Object, Helper, Camera, CameraTarget, Light, LightTarget };

// One node of the scene. The pointers point into the document the scene was
// built from.
struct TSceneNode {
  std::string Name;
  TNodeKind Kind = TNodeKind::Object;
  // Index of the parent in the scene's nodes, or -1: no *NODE_PARENT, a
  // name no node has, or one that would close a loop.
  int32_t Parent = -1;
  const TASENodeTM* NodeTM = nullptr;        // nullptr: the node has none (identity)
  const TASEAnimation* Animation = nullptr;  // nullptr: no *TM_ANIMATION
  // The block the node comes from, by its kind (a target's is its camera's
  // or light's); the others are nullptr.
  const TASEGeomObject* Object = nullptr;
  const TASEHelperObject* Helper = nullptr;
  const TASECameraObject* Camera = nullptr;
  const TASELightObject* Light = nullptr;
};

// The nodes of a document and their transforms in time. Times are ticks:
// tick = seconds x frame speed x ticks per frame (TickAtTime), frame N
// starts at tick N x ticks per frame.
class TSceneAnimation {
 public:
  // Gathers the nodes: objects (the top level's, then each group's),
  // helpers, cameras each followed by its target, lights likewise; assigns
  // each *TM_ANIMATION to the node it names (a camera's or light's block
  // naming its target to the target, any other to the node itself, the
  // first one of each); links parents by name (the first node of that
  // name); and prepares every track. The document must outlive the scene.
  explicit TSceneAnimation(const TASEFile& document);
  ~TSceneAnimation();
  TSceneAnimation(TSceneAnimation&&) noexcept;
  TSceneAnimation& operator=(TSceneAnimation&&) noexcept;

  const std::vector<TSceneNode>& Nodes() const { return nodes_; }
  // Whether any node has a track with a key.
  bool IsAnimated() const;

  // The scene's timing, from *SCENE (frame speed 30 and 160 ticks a frame
  // when it gives none).
  int32_t FirstFrame() const { return firstFrame_; }
  int32_t LastFrame() const { return lastFrame_; }
  double FrameSpeed() const { return frameSpeed_; }
  double TicksPerFrame() const { return ticksPerFrame_; }
  double FirstTick() const { return firstFrame_ * ticksPerFrame_; }
  double LastTick() const { return lastFrame_ * ticksPerFrame_; }
  double TickAtTime(double seconds) const { return seconds * frameSpeed_ * ticksPerFrame_; }
  // The ticks between the samples of sampled tracks: the largest that
  // divides every gap between two keys of a sampled track; ticks per frame
  // when no sampled track has two keys.
  int64_t SampleStep() const { return sampleStep_; }

  // A node's transform relative to its parent at a tick.
  TNodePose LocalPose(size_t node, double tick) const;
  // Its rest transform: its *NODE_TM relative to its parent's, what it
  // keeps before its tracks' first keys and without tracks.
  TNodePose RestPose(size_t node) const;
  TMatrix4 Local(size_t node, double tick) const { return LocalPose(node, tick).Matrix(); }
  // A node's transform in the scene at a tick: its parents' and its own.
  TMatrix4 World(size_t node, double tick) const;
  // Every node's world transform at a tick, in the order of Nodes(), each
  // parent's computed once.
  void WorldAll(double tick, std::vector<TMatrix4>& out) const;

 private:
  struct Tracks;

  std::vector<TSceneNode> nodes_;
  std::vector<Tracks> tracks_;   // by node
  std::vector<uint32_t> order_;  // every node after its parent
  int32_t firstFrame_ = 0, lastFrame_ = 0;
  double frameSpeed_ = 30, ticksPerFrame_ = 160;
  int64_t sampleStep_ = 160;
};

}  // namespace tessaly
