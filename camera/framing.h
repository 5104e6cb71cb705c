// Where file mode starts looking: the part of a model that holds its
// geometry, and a turntable that shows it whole from a little above. Plain
// code over the mesh layer's objects (their boxes and face counts).
#pragma once

#include <cstddef>
#include <vector>

#include "ase_model/ase_document.h"
#include "camera/camera.h"
#include "mesh/mesh_model.h"

namespace tessaly {

// The framing rule. The objects are ranked by how far they reach from the
// middle of the geometry (per axis, the median of the objects' box centres,
// each object weighted by its faces): the largest, the farthest or both
// come first. The frame is the box of all objects, unless leaving out the
// first few of that ranking shrinks the box of the others to at most
// kFramedShareOfWhole of the whole box's diagonal while the objects left out
// hold at most kLeftOutFaceShare of the faces; then it is the box of the
// others, for the fewest such objects left out. A huge, thin ground or
// ribbon mesh with few faces, or a stray object far from the rest, would
// otherwise shrink everything else to a few pixels.
inline constexpr double kFramedShareOfWhole = 0.25;
inline constexpr double kLeftOutFaceShare = 0.25;

struct TFraming {
  bool Empty = true;            // no object has a face
  TBox Frame;                   // what the starting view shows whole
  TBox Whole;                   // every object: what the near and far planes hold
  std::vector<size_t> LeftOut;  // indices into the model's Objects
};
TFraming FrameGeometry(const TMeshModel& model);
// The same with each object's box given, by the model's order (for an
// animated model, its box over the animation: TModelMotion::BoxesOverTime).
TFraming FrameGeometry(const TMeshModel& model, const std::vector<TBox>& boxes);

// The starting view's angles: turned 30 degrees from the front (the eye
// towards +X of the front, -Y, view) and 25 degrees above the horizon, so
// that no flat model lying in one of the axis planes is seen edge-on.
inline constexpr double kStartAzimuth = -30.0;
inline constexpr double kStartElevation = 25.0;
// The share of the view's shorter side the sphere around the framed box
// takes at the start (so that the model stays inside the window as it
// spins), and when one object is framed by the key F.
inline constexpr double kStartFill = 2.0 / 3.0;
inline constexpr double kObjectFill = 0.9;

// The camera that looks at the box's centre from `camera`'s angles, from
// the distance at which the sphere around the box takes `fill` of the
// shorter side of a view of that aspect (width / height) and field of view.
TTurntable FrameBox(const TTurntable& camera, const TBox& box, double aspect, double fill,
                    double fovY = kViewFieldOfView);

// The starting camera for the model in a view of that aspect: the framing
// rule's frame, seen from kStartAzimuth and kStartElevation at kStartFill.
// For a model without faces, the origin from 15 units away.
TTurntable StartingCamera(const TFraming& framing, double aspect);

// The framing of a document as file mode frames it: an animated one over
// its animation.
TFraming FrameDocument(const TASEFile& document);

// The view file mode starts with for a document in a window of that size
// (client area, in pixels), an animated one framed over its animation: one
// call for tools that must show what the viewer shows.
TCameraView StartingView(const TASEFile& document, int width, int height);
// The same for a framing already worked out.
TCameraView StartingView(const TFraming& framing, int width, int height);

}  // namespace tessaly
