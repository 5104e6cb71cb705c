// The reader's matrix arithmetic, in one place: affine maps in double
// precision, a glTF node's local matrix, products, the determinant and the
// normals' matrix.
#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace tessaly::gltf_in {

// p -> A p + T, for points given as columns.
struct TMatrix {
  std::array<std::array<double, 3>, 3> A{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<double, 3> T{0, 0, 0};

  std::array<double, 3> Apply(const std::array<double, 3>& p) const {
    std::array<double, 3> out;
    for (int i = 0; i < 3; ++i) out[i] = A[i][0] * p[0] + A[i][1] * p[1] + A[i][2] * p[2] + T[i];
    return out;
  }
  double Determinant() const {
    return A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
           A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
           A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
  }
  // A normal given in the frame this maps from, in the frame it maps to
  // (before normalising): the cofactor matrix's product with it, turned
  // round under a mirroring map, so that it stays on the same side of its
  // surface (the inverse transpose's direction).
  std::array<double, 3> ApplyToNormal(const std::array<double, 3>& n) const {
    std::array<double, 3> out{};
    const double side = Determinant() < 0 ? -1 : 1;
    for (int i = 0; i < 3; ++i) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        out[i] += side * (A[i1][k1] * A[i2][k2] - A[i1][k2] * A[i2][k1]) * n[k];
      }
    }
    return out;
  }
  bool Finite() const {
    for (const auto& row : A)
      for (double v : row)
        if (!std::isfinite(v)) return false;
    for (double v : T)
      if (!std::isfinite(v)) return false;
    return true;
  }
};

inline TMatrix operator*(const TMatrix& a, const TMatrix& b) {
  TMatrix m;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k)
      m.A[i][k] = a.A[i][0] * b.A[0][k] + a.A[i][1] * b.A[1][k] + a.A[i][2] * b.A[2][k];
    m.T[i] = a.A[i][0] * b.T[0] + a.A[i][1] * b.T[1] + a.A[i][2] * b.T[2] + a.T[i];
  }
  return m;
}

// A glTF node's local matrix: its `matrix` (16 numbers, column-major) when
// it has one, else translation x rotation x scale (the quaternion
// normalised; a zero one counts as none).
inline TMatrix NodeLocalMatrix(const std::vector<double>& matrix,
                               const std::vector<double>& translation,
                               const std::vector<double>& rotation,
                               const std::vector<double>& scale) {
  TMatrix m;
  if (matrix.size() == 16) {
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) m.A[i][k] = matrix[size_t(4 * k + i)];
      m.T[i] = matrix[size_t(12 + i)];
    }
    return m;
  }
  double q[4] = {0, 0, 0, 1};
  if (rotation.size() == 4) {
    const double length = std::sqrt(rotation[0] * rotation[0] + rotation[1] * rotation[1] +
                                    rotation[2] * rotation[2] + rotation[3] * rotation[3]);
    if (length > 0 && std::isfinite(length))
      for (int i = 0; i < 4; ++i) q[i] = rotation[size_t(i)] / length;
  }
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  double s[3] = {1, 1, 1};
  if (scale.size() == 3)
    for (int i = 0; i < 3; ++i) s[i] = scale[size_t(i)];
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) m.A[i][k] = r[i][k] * s[k];
    if (translation.size() == 3) m.T[i] = translation[size_t(i)];
  }
  return m;
}

// glTF's Y-up world as ASE's Z-up one, scaled: (x, y, z) -> s (x, -z, y);
// with zUp only the scale.
inline TMatrix YUpToZUp(double scale, bool zUp) {
  TMatrix m;
  if (zUp) {
    m.A = {{{scale, 0, 0}, {0, scale, 0}, {0, 0, scale}}};
  } else {
    m.A = {{{scale, 0, 0}, {0, 0, -scale}, {0, scale, 0}}};
  }
  return m;
}

}  // namespace tessaly::gltf_in
