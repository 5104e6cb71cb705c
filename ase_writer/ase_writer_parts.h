// The writer's parts, each in a file of its own: the mesh and its lists, the
// *TM_ANIMATION blocks. Every part writes into the same text and adds its
// warnings to the same list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ase_model/ase_animation.h"
#include "ase_model/ase_mesh.h"
#include "ase_model/ase_warning.h"
#include "ase_writer/ase_text.h"

namespace tessaly {

struct TASEWriteContext {
  TASEText Out;
  std::vector<TASEWarning> Warnings;
  void Warn(std::string message) { Warnings.push_back({0, std::move(message)}); }
};

// "*MESH { ... }"; `owner` names the object in warnings.
void WriteMesh(TASEWriteContext& c, const TASEMesh& mesh, const std::string& owner);

// "*TM_ANIMATION { ... }".
void WriteAnimation(TASEWriteContext& c, const TASEAnimation& animation);

}  // namespace tessaly
