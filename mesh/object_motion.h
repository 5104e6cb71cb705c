// Where the objects of a mesh model are while the scene's animation plays.
// A file stores each object's vertices in the scene at the pose of its
// *NODE_TM; at any time the object is drawn moved by its world transform
// then, taken from that pose: World(t) x NodeTM^-1. The batches stay as
// they were built, and a renderer draws each object through its matrix.
// Plain code over the mesh layer's objects and the scene's nodes, with no
// OpenGL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ase_model/ase_document.h"
#include "mesh/mesh_model.h"
#include "scene/animation.h"
#include "transform/transform.h"

namespace tessaly {

// How one object's stored vertices are placed at one time.
struct TObjectPlacement {
  TMatrix4 Matrix = kIdentity4;   // stored vertices -> the scene now
  TMatrix4 Inverse = kIdentity4;  // the scene now -> stored vertices
  bool Moved = false;             // Matrix is not the identity
  bool Invertible = true;         // Inverse holds (a scale key of 0 flattens the object)
  // Its turning part mirrors: the faces' corners run the other way round
  // on the screen, so what is a front face swaps.
  bool Mirrored = false;
  // Its turning part stretches: normals need making unit length again.
  bool Stretched = false;
};

// The box around the eight corners of `box` moved by m: it holds whatever
// the box holds, moved.
TBox TransformBox(const TMatrix4& m, const TBox& box);
// The placement through m: its inverse and what it does to faces.
TObjectPlacement PlacementOf(const TMatrix4& m);

class TModelMotion {
 public:
  TModelMotion();
  ~TModelMotion();
  TModelMotion(TModelMotion&&) noexcept;
  TModelMotion& operator=(TModelMotion&&) noexcept;

  // The scene of the document and which node each object of the model is
  // (the model built from this document). Both must outlive this.
  TModelMotion(const TASEFile& document, const TMeshModel& model);

  // Whether the scene has a track with a key.
  bool Animated() const { return animated_; }
  // The scene's nodes and timing; nullptr before a document was given.
  const TSceneAnimation* Scene() const { return scene_.get(); }
  // The frames played, from the scene's first to its last (at least 1).
  int64_t FrameCount() const;
  // The tick of a frame counted from the scene's first (0 = the first),
  // fractions between frames, held at the last frame after it.
  double TickOfFrame(double frame) const;

  // Every object of the model placed at the tick, in the order of the
  // model's Objects. An object whose node and parents have no
  // *TM_ANIMATION, or whose *NODE_TM cannot be inverted, is not moved.
  void PlaceAt(double tick, std::vector<TObjectPlacement>& out) const;

  // Each object's box over the first, middle and last frame: the box of
  // its drawn corners placed at each of those times (the model's own boxes
  // when nothing moves).
  std::vector<TBox> BoxesOverTime() const;

 private:
  std::unique_ptr<TSceneAnimation> scene_;
  const TMeshModel* model_ = nullptr;
  std::vector<int32_t> nodeOf_;        // per object: its node, or -1 when it does not move
  std::vector<TMatrix4> restInverse_;  // per object: NodeTM^-1
  bool animated_ = false;
  mutable std::vector<TMatrix4> world_;
};

}  // namespace tessaly
