// What lies under the cursor: a ray against the triangles the mesh layer
// built, nearest first. Objects whose boxes the ray misses, or meets only
// behind a nearer hit, are not looked into.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "camera/camera.h"
#include "mesh/mesh_model.h"
#include "mesh/object_motion.h"

namespace tessaly {

struct TPickHit {
  size_t Object = 0;    // index into the model's Objects
  double Distance = 0;  // along the ray
  TVector3d Point;
};

// The nearest triangle of the model the ray meets in front of its origin
// (the Smooth arrays of each batch). Both sides of a triangle count, unless
// back faces are culled: then only a triangle whose corners run
// counter-clockwise as the ray sees them. With placements (one per object,
// see TModelMotion::PlaceAt) each moved object is met where its placement
// puts it, its front side the one drawn as the front (for a mirrored
// object, clockwise on the screen); one that its placement flattens is not
// met.
std::optional<TPickHit> Pick(const TMeshModel& model, const TRay& ray, bool cullBackFaces = false,
                             const std::vector<TObjectPlacement>* placements = nullptr);

// Where the ray enters the box (0 when it starts inside), or nothing when it
// misses the box or the box lies behind it.
std::optional<double> RayBoxEntry(const TRay& ray, const TBox& box);

}  // namespace tessaly
