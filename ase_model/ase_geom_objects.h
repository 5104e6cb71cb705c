// Geometric objects and their node transforms.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ase_model/ase_animation.h"
#include "ase_model/ase_mesh.h"
#include "ase_model/ase_types.h"

namespace tessaly {

class TASEReader;

class TASENodeTM {
 public:
  std::string NodeName;
  TASEVector3 InheritPos, InheritRot, InheritScl;
  // Row r of the file fills elements r, 4 + r and 8 + r, and element 12 + r
  // becomes 0 (1 for the fourth row).
  std::array<float, 16> Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  TASEVector3 Pos, RotAxis;
  float RotAngle = 0;
  TASEVector3 Scale;  // (0, 0, 0) until the file gives one
  TASEVector3 ScaleAxis;
  float ScaleAxisAng = 0;
  int Line = 0;  // of its *NODE_TM

  void Parse(TASEReader& reader);
};

class TASEGeomObject {
 public:
  std::string NodeName;
  std::unique_ptr<TASENodeTM> NodeTM;
  std::unique_ptr<TASEMesh> Mesh;
  bool MotionBlur = false;
  bool CastShadow = false;
  bool RecvShadow = false;
  int32_t MaterialRef = 0;
  // The name in the object's *NODE_PARENT: the node whose transform its own
  // hangs from; empty when it names none.
  std::string NodeParent;
  // The object's *TM_ANIMATION blocks, in the order of the file.
  std::vector<std::unique_ptr<TASEAnimation>> Animations;
  // Its *MESH_ANIMATION block (the last one), counted only; nullptr when it
  // has none. Mesh is the last *MESH read anywhere in the object, so with a
  // mesh animation after the object's own mesh, its last frame.
  std::unique_ptr<TASEMeshAnimation> MeshAnimation;
  int Line = 0;  // of its *GEOMOBJECT

  void Parse(TASEReader& reader);
};

}  // namespace tessaly
