/*
 * Picks the box the starting view frames and the turntable that shows it. Objects with faces are
 * weighted by face count and ranked by how far their boxes reach from a weighted median centre;
 * the top few are dropped from the frame when that shrinks it enough without losing many faces.
 * FrameBox turns the chosen box into a distance, and StartingView fits the planes to the whole
 * box.
 */
#include "camera/framing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mesh/object_motion.h"

namespace tessaly {

namespace {

// Index leads back to the model's Objects, since this vector is sorted more than once; Reach is
// filled once the median is known.
struct TCounted {
  size_t Index;
  double Faces;
  TVector3d Centre;
  double Reach = 0;
};

// The median of one coordinate of the objects' centres, each object
// counting as many times as it has faces.
double WeightedMedian(std::vector<TCounted>& objects, double TVector3d::*axis, double total) {
  // Sorts the caller's vector in place. With faces 10, 1 and 1 at x 0, 5 and 9, half the total is
  // 6, which the first object already reaches, so the median is 0.
  std::sort(objects.begin(), objects.end(),
            [&](const TCounted& a, const TCounted& b) { return a.Centre.*axis < b.Centre.*axis; });
  double seen = 0;
  for (const TCounted& object : objects) {
    seen += object.Faces;
    if (seen >= total / 2) return object.Centre.*axis;
  }
  return objects.back().Centre.*axis;
}

// How far the box reaches from the point: the distance to its farthest
// corner.
double Reach(const TBox& box, const TVector3d& from) {
  const double x = std::max(std::abs(box.Min.X - from.X), std::abs(box.Max.X - from.X));
  const double y = std::max(std::abs(box.Min.Y - from.Y), std::abs(box.Max.Y - from.Y));
  const double z = std::max(std::abs(box.Min.Z - from.Z), std::abs(box.Max.Z - from.Z));
  return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

TFraming FrameGeometry(const TMeshModel& model) {
  std::vector<TBox> boxes;
  boxes.reserve(model.Objects.size());
  for (const TMeshObject& object : model.Objects)
    boxes.push_back(object.Box);
  return FrameGeometry(model, boxes);
}

TFraming FrameGeometry(const TMeshModel& model, const std::vector<TBox>& boxes) {
  TFraming framing;
  std::vector<TCounted> objects;
  double total = 0;
  for (size_t i = 0; i < model.Objects.size() && i < boxes.size(); ++i) {
    const TMeshObject& object = model.Objects[i];
    // Empty boxes and faceless objects weigh nothing and stay out of Whole.
    if (boxes[i].Empty || object.Faces == 0) continue;
    objects.push_back({i, static_cast<double>(object.Faces), BoxCentre(boxes[i])});
    total += static_cast<double>(object.Faces);
    framing.Whole.Add(boxes[i]);
  }
  if (objects.empty()) return framing;
  framing.Empty = false;
  framing.Frame = framing.Whole;
  if (objects.size() == 1) return framing;

  const TVector3d middle{WeightedMedian(objects, &TVector3d::X, total),
                         WeightedMedian(objects, &TVector3d::Y, total),
                         WeightedMedian(objects, &TVector3d::Z, total)};
  for (TCounted& object : objects)
    object.Reach = Reach(boxes[object.Index], middle);
  // Farthest reach first; among equals, the order of the model.
  std::sort(objects.begin(), objects.end(), [](const TCounted& a, const TCounted& b) {
    // Ties go by index, so the ranking does not hang on the order the medians left behind.
    return a.Reach != b.Reach ? a.Reach > b.Reach : a.Index < b.Index;
  });
  // rest[k]: the box of the objects from the k-th of the ranking on.
  std::vector<TBox> rest(objects.size() + 1);
  for (size_t k = objects.size(); k-- > 0;) {
    rest[k] = rest[k + 1];
    rest[k].Add(boxes[objects[k].Index]);
  }
  const double whole = BoxDiagonal(framing.Whole);
  double leftOutFaces = 0;
  // Leaving out the first k objects, fewest first: a two-face ground 1000 across beside a 100-face
  // object 10 across leaves out 2 of 102 faces at k = 1, and 10 is within a quarter of the whole
  // diagonal, so only the object is framed.
  for (size_t k = 1; k < objects.size(); ++k) {
    leftOutFaces += objects[k - 1].Faces;
    if (leftOutFaces > kLeftOutFaceShare * total) break;
    if (BoxDiagonal(rest[k]) <= kFramedShareOfWhole * whole) {
      framing.Frame = rest[k];
      for (size_t j = 0; j < k; ++j)
        framing.LeftOut.push_back(objects[j].Index);
      std::sort(framing.LeftOut.begin(), framing.LeftOut.end());
      break;
    }
  }
  return framing;
}

TTurntable FrameBox(const TTurntable& camera, const TBox& box, double aspect, double fill,
                    double fovY) {
  TTurntable framed = camera;
  if (box.Empty) return framed;
  framed.Target = BoxCentre(box);
  // The distance sets the half-angle of the sphere around the box to atan(fill * halfSide): aspect
  // 4/3, 60 degrees, fill 2/3 and radius 10 give sin(atan 0.385) = 0.359 and a distance of about
  // 27.8.
  const double radius = BoxDiagonal(box) / 2;
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
  // The tangent of half the angle the shorter side of the view spans.
  const double halfSide = std::tan(fovY / 2 * std::numbers::pi / 180) * std::min(1.0, aspect);
  // The sphere seen from distance d spans asin(radius / d) either side.
  if (radius > 0 && std::isfinite(radius))
    framed.Distance = radius / std::sin(std::atan(fill * halfSide));
  else
    framed.Distance = 1;
  return framed;
}

TTurntable StartingCamera(const TFraming& framing, double aspect) {
  TTurntable camera;
  camera.Azimuth = kStartAzimuth;
  camera.Elevation = kStartElevation;
  if (framing.Empty) {
    camera.Distance = 15;
    return camera;
  }
  return FrameBox(camera, framing.Frame, aspect, kStartFill);
}

TFraming FrameDocument(const TASEFile& document) {
  const TMeshModel model = BuildMeshModel(document, {.Triangles = false});
  return FrameGeometry(model, TModelMotion(document, model).BoxesOverTime());
}

TCameraView StartingView(const TASEFile& document, int width, int height) {
  return StartingView(FrameDocument(document), width, height);
}

TCameraView StartingView(const TFraming& framing, int width, int height) {
  // A window with no size counts as 4:3; the planes hold Whole, so objects left out of the frame
  // still lie between them.
  const double aspect = width > 0 && height > 0 ? static_cast<double>(width) / height : 4.0 / 3.0;
  return ViewOf(StartingCamera(framing, aspect), framing.Whole);
}

}  // namespace tessaly
