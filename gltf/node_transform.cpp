/*
 * Decides whether an affine matrix can serve as a glTF node transform, and splits it into float
 * translation, unit quaternion and scale. DecomposeTrs checks usability first, orthonormalises the
 * columns in order, snaps near-unit scales, converts the rotation with Shepperd's method, and
 * fills the output only if every value fits a float. TrsMatrix goes the other way, rebuilding the
 * matrix from the stored floats.
 */
#include "gltf/node_transform.h"

#include <cmath>
#include <limits>

namespace tessaly {

namespace {

bool Finite(const TAffine& m) {
  for (const auto& row : m.A)
    for (double value : row)
      if (!std::isfinite(value)) return false;
  for (double value : m.T)
    if (!std::isfinite(value)) return false;
  return true;
}

bool FitsFloat(double value) {
  return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max());
}

}  // namespace

bool UsableNodeMatrix(const TAffine& m) {
  if (!Finite(m)) return false;
  // The product of the column lengths bounds |det|, so their ratio measures how far the axes are
  // from collapsing. Columns (1,0,0), (1,1e-7,0), (0,0,1) give about 1e-7 and are refused.
  const double volume = Length(m.Column(0)) * Length(m.Column(1)) * Length(m.Column(2));
  // The negated test also refuses NaN and a zero-length axis. isfinite refuses a product that
  // overflowed.
  if (!(volume > 0) || !std::isfinite(volume)) return false;
  return std::fabs(m.Determinant()) >= 1e-6 * volume;
}

bool DecomposeTrs(const TAffine& m, TTrs& trs) {
  if (!UsableNodeMatrix(m)) return false;
  const TVector3d x = m.Column(0), y = m.Column(1), z = m.Column(2);
  double scale[3];
  scale[0] = Length(x);
  const TVector3d r0 = {x.X / scale[0], x.Y / scale[0], x.Z / scale[0]};
  // The part of Y along X is dropped as shear; only the perpendicular remainder sets Y's scale and
  // rotation axis.
  const double along = Dot(r0, y);
  const TVector3d yOff = {y.X - along * r0.X, y.Y - along * r0.Y, y.Z - along * r0.Z};
  scale[1] = Length(yOff);
  if (!(scale[1] > 0)) return false;
  const TVector3d r1 = {yOff.X / scale[1], yOff.Y / scale[1], yOff.Z / scale[1]};
  // r2 = r0 x r1 keeps the rotation right-handed, so a mirror shows up only as a negative Z scale.
  // Z's components along r0 and r1 are dropped.
  const TVector3d r2 = Cross(r0, r1);
  scale[2] = Dot(r2, z);  // negative for a mirroring matrix
  if (!(scale[2] != 0)) return false;
  // Snaps scales within 2e-4 of 1: 1.0001 becomes 1 and -0.9999 becomes -1.
  for (double& s : scale)
    if (std::fabs(std::fabs(s) - 1) <= 2e-4) s = s < 0 ? -1 : 1;

  // The quaternion of the rotation whose columns are r0, r1, r2, from its
  // largest component (Shepperd's method).
  const double r[3][3] = {{r0.X, r1.X, r2.X}, {r0.Y, r1.Y, r2.Y}, {r0.Z, r1.Z, r2.Z}};
  const double trace = r[0][0] + r[1][1] + r[2][2];
  double q[4];  // x, y, z, w
  // Each branch divides by s built from the largest of w, x, y, z, which keeps s well away from
  // zero.
  if (trace > 0) {
    const double s = std::sqrt(trace + 1) * 2;
    q[3] = s / 4;
    q[0] = (r[2][1] - r[1][2]) / s;
    q[1] = (r[0][2] - r[2][0]) / s;
    q[2] = (r[1][0] - r[0][1]) / s;
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    const double s = std::sqrt(1 + r[0][0] - r[1][1] - r[2][2]) * 2;
    q[3] = (r[2][1] - r[1][2]) / s;
    q[0] = s / 4;
    q[1] = (r[0][1] + r[1][0]) / s;
    q[2] = (r[0][2] + r[2][0]) / s;
  } else if (r[1][1] > r[2][2]) {
    const double s = std::sqrt(1 + r[1][1] - r[0][0] - r[2][2]) * 2;
    q[3] = (r[0][2] - r[2][0]) / s;
    q[0] = (r[0][1] + r[1][0]) / s;
    q[1] = s / 4;
    q[2] = (r[1][2] + r[2][1]) / s;
  } else {
    const double s = std::sqrt(1 + r[2][2] - r[0][0] - r[1][1]) * 2;
    q[3] = (r[1][0] - r[0][1]) / s;
    q[0] = (r[0][2] + r[2][0]) / s;
    q[1] = (r[1][2] + r[2][1]) / s;
    q[2] = s / 4;
  }
  const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // q and -q are the same rotation, so the sign is chosen to make w >= 0.
  const double sign = q[3] < 0 ? -1 : 1;
  TTrs out;
  for (int i = 0; i < 4; ++i)
    out.Rotation[size_t(i)] = float(sign * q[i] / norm);
  for (int i = 0; i < 3; ++i) {
    // Returning here leaves `trs` untouched, since it is only assigned at the end.
    if (!FitsFloat(m.T[i]) || !FitsFloat(scale[i])) return false;
    out.Translation[size_t(i)] = float(m.T[i]);
    out.Scale[size_t(i)] = float(scale[i]);
    // A scale that rounds to float zero, such as 1e-50, would make the node degenerate.
    if (out.Scale[size_t(i)] == 0) return false;
  }
  trs = out;
  return true;
}

TAffine TrsMatrix(const TTrs& trs) {
  // The quaternion as it is, a float's rounding off unit length, as viewers
  // take it.
  const double x = trs.Rotation[0], y = trs.Rotation[1], z = trs.Rotation[2], w = trs.Rotation[3];
  // The standard unit-quaternion rotation matrix, built without renormalising.
  const double rotation[3][3] = {
      {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
      {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
      {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  TAffine m;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k)
      m.A[i][k] = rotation[i][k] * double(trs.Scale[size_t(k)]);
    m.T[i] = trs.Translation[size_t(i)];
  }
  return m;
}

}  // namespace tessaly
