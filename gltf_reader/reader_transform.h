// What the reader adds to the transform unit (transform/transform.h, whose
// matrices and products it uses): a glTF node's local matrix, glTF's Y-up
// world as ASE's Z-up one, and normals carried by a matrix.
#pragma once

#include <cmath>
#include <vector>

#include "transform/transform.h"

namespace tessaly::gltf_in {

// A glTF node's local matrix: its `matrix` (16 numbers, column-major, as
// TMatrix4 stores them) when it has one, else translation x rotation x
// scale (the quaternion normalised; a zero one counts as none).
inline TMatrix4 NodeLocalMatrix(const std::vector<double>& matrix,
                                const std::vector<double>& translation,
                                const std::vector<double>& rotation,
                                const std::vector<double>& scale) {
  TMatrix4 m = kIdentity4;
  if (matrix.size() == 16) {
    for (size_t i = 0; i < 16; ++i) m[i] = matrix[i];
    return m;
  }
  double q[4] = {0, 0, 0, 1};
  if (rotation.size() == 4) {
    const double length = std::sqrt(rotation[0] * rotation[0] + rotation[1] * rotation[1] +
                                    rotation[2] * rotation[2] + rotation[3] * rotation[3]);
    if (length > 0 && std::isfinite(length))
      for (size_t i = 0; i < 4; ++i) q[i] = rotation[i] / length;
  }
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  // Row i, column k of the rotation.
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  double s[3] = {1, 1, 1};
  if (scale.size() == 3)
    for (size_t i = 0; i < 3; ++i) s[i] = scale[i];
  for (size_t k = 0; k < 3; ++k)
    for (size_t i = 0; i < 3; ++i) m[4 * k + i] = r[i][k] * s[k];
  if (translation.size() == 3)
    for (size_t i = 0; i < 3; ++i) m[12 + i] = translation[i];
  return m;
}

// glTF's Y-up world as ASE's Z-up one, scaled: (x, y, z) -> s (x, -z, y);
// with zUp the scale alone.
inline TMatrix4 YUpToZUp(double scale, bool zUp) {
  if (zUp) return {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1};
  return {scale, 0, 0, 0, 0, 0, scale, 0, 0, -scale, 0, 0, 0, 0, 0, 1};
}

// A normal given in the frame a matrix m maps from, in the frame it maps to
// (before normalising), given m's inverse (InvertAffine): the inverse's
// transpose times it, which keeps it on the same side of its surface under
// a mirror too.
inline TVector3d NormalThrough(const TMatrix4& inverse, const TVector3d& n) {
  // Row i of the inverse's transpose is the inverse's column i.
  return {inverse[0] * n.X + inverse[1] * n.Y + inverse[2] * n.Z,
          inverse[4] * n.X + inverse[5] * n.Y + inverse[6] * n.Z,
          inverse[8] * n.X + inverse[9] * n.Y + inverse[10] * n.Z};
}

inline bool Finite(const TMatrix4& m) {
  for (double v : m)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace tessaly::gltf_in
