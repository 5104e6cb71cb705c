// What the tests of the camera share: where a point lands in the window
// through the view's own matrices, and objects made of boxes.
#pragma once

#include <array>
#include <cstddef>

#include "camera/camera.h"
#include "mesh/mesh_model.h"

namespace tessaly::test {

struct TScreenPoint {
  double X = 0, Y = 0;  // pixels, from the top left, the centre of pixel 0 at 0
  double Depth = 0;     // along the line of sight; negative behind the eye
};

// The point through LookAtMatrix and PerspectiveMatrix into a window of
// width x height pixels, as OpenGL would place it.
inline TScreenPoint Project(const TCameraView& view, const TVector3d& p, int width, int height) {
  const TMatrix4 v = LookAtMatrix(view);
  const TMatrix4 m = PerspectiveMatrix(view, double(width) / height);
  std::array<double, 4> eye{}, clip{};
  const double in[4] = {p.X, p.Y, p.Z, 1};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      eye[r] += v[c * 4 + r] * in[c];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      clip[r] += m[c * 4 + r] * eye[c];
  return {(clip[0] / clip[3] + 1) * width / 2 - 0.5, (1 - clip[1] / clip[3]) * height / 2 - 0.5,
          -eye[2]};
}

inline TBox MakeBox(TASEVector3 lo, TASEVector3 hi) {
  TBox box;
  box.Add(lo);
  box.Add(hi);
  return box;
}

// An object of the mesh layer with only a box and a face count, as framing
// reads it.
inline TMeshObject Measured(TASEVector3 lo, TASEVector3 hi, size_t faces) {
  TMeshObject object;
  object.Box = MakeBox(lo, hi);
  object.Faces = faces;
  return object;
}

}  // namespace tessaly::test
