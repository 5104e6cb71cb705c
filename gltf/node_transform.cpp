#include "gltf/node_transform.h"

#include <cmath>
#include <limits>

namespace tessaly {

namespace {

using TVector = std::array<double, 3>;

double Dot(const TVector& a, const TVector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TVector Cross(const TVector& a, const TVector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Length(const TVector& v) {
  return std::sqrt(Dot(v, v));
}

TVector Column(const TAffine& m, int k) {
  return {m.A[0][k], m.A[1][k], m.A[2][k]};
}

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

TVector TAffine::Apply(const TVector& p) const {
  TVector out;
  for (int i = 0; i < 3; ++i)
    out[i] = A[i][0] * p[0] + A[i][1] * p[1] + A[i][2] * p[2] + T[i];
  return out;
}

TVector TAffine::TransposeApply(const TVector& v) const {
  TVector out;
  for (int i = 0; i < 3; ++i)
    out[i] = A[0][i] * v[0] + A[1][i] * v[1] + A[2][i] * v[2];
  return out;
}

double TAffine::Determinant() const {
  return Dot(Column(*this, 0), Cross(Column(*this, 1), Column(*this, 2)));
}

bool TAffine::IsIdentity() const {
  for (int i = 0; i < 3; ++i) {
    if (T[i] != 0) return false;
    for (int k = 0; k < 3; ++k)
      if (A[i][k] != (i == k ? 1 : 0)) return false;
  }
  return true;
}

TAffine operator*(const TAffine& a, const TAffine& b) {
  TAffine m;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k)
      m.A[i][k] = a.A[i][0] * b.A[0][k] + a.A[i][1] * b.A[1][k] + a.A[i][2] * b.A[2][k];
    m.T[i] = a.A[i][0] * b.T[0] + a.A[i][1] * b.T[1] + a.A[i][2] * b.T[2] + a.T[i];
  }
  return m;
}

bool Invert(const TAffine& m, TAffine& inverse) {
  const double det = m.Determinant();
  if (!(det != 0) || !std::isfinite(det)) return false;
  TAffine out;
  // The adjugate over the determinant.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      const int i1 = (k + 1) % 3, i2 = (k + 2) % 3, k1 = (i + 1) % 3, k2 = (i + 2) % 3;
      out.A[i][k] = (m.A[i1][k1] * m.A[i2][k2] - m.A[i1][k2] * m.A[i2][k1]) / det;
    }
  for (int i = 0; i < 3; ++i)
    out.T[i] = -(out.A[i][0] * m.T[0] + out.A[i][1] * m.T[1] + out.A[i][2] * m.T[2]);
  if (!Finite(out)) return false;
  inverse = out;
  return true;
}

TAffine WorldMatrix(const TASENodeTM& tm) {
  // Row r of the file is in elements r, 4 + r and 8 + r.
  TAffine m;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k)
      m.A[i][k] = tm.Matrix[size_t(k + 4 * i)];
    m.T[i] = tm.Matrix[size_t(3 + 4 * i)];
  }
  return m;
}

bool UsableNodeMatrix(const TAffine& m) {
  if (!Finite(m)) return false;
  const double volume = Length(Column(m, 0)) * Length(Column(m, 1)) * Length(Column(m, 2));
  if (!(volume > 0) || !std::isfinite(volume)) return false;
  return std::fabs(m.Determinant()) >= 1e-6 * volume;
}

bool DecomposeTrs(const TAffine& m, TTrs& trs) {
  if (!UsableNodeMatrix(m)) return false;
  const TVector x = Column(m, 0), y = Column(m, 1), z = Column(m, 2);
  double scale[3];
  scale[0] = Length(x);
  const TVector r0 = {x[0] / scale[0], x[1] / scale[0], x[2] / scale[0]};
  const double along = Dot(r0, y);
  const TVector yOff = {y[0] - along * r0[0], y[1] - along * r0[1], y[2] - along * r0[2]};
  scale[1] = Length(yOff);
  if (!(scale[1] > 0)) return false;
  const TVector r1 = {yOff[0] / scale[1], yOff[1] / scale[1], yOff[2] / scale[1]};
  const TVector r2 = Cross(r0, r1);
  scale[2] = Dot(r2, z);  // negative for a mirroring matrix
  if (!(scale[2] != 0)) return false;
  for (double& s : scale)
    if (std::fabs(std::fabs(s) - 1) <= 2e-4) s = s < 0 ? -1 : 1;

  // The quaternion of the rotation whose columns are r0, r1, r2, from its
  // largest component (Shepperd's method).
  const double r[3][3] = {{r0[0], r1[0], r2[0]}, {r0[1], r1[1], r2[1]}, {r0[2], r1[2], r2[2]}};
  const double trace = r[0][0] + r[1][1] + r[2][2];
  double q[4];  // x, y, z, w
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
  const double sign = q[3] < 0 ? -1 : 1;
  TTrs out;
  for (int i = 0; i < 4; ++i)
    out.Rotation[size_t(i)] = float(sign * q[i] / norm);
  for (int i = 0; i < 3; ++i) {
    if (!FitsFloat(m.T[i]) || !FitsFloat(scale[i])) return false;
    out.Translation[size_t(i)] = float(m.T[i]);
    out.Scale[size_t(i)] = float(scale[i]);
    if (out.Scale[size_t(i)] == 0) return false;
  }
  trs = out;
  return true;
}

TAffine TrsMatrix(const TTrs& trs) {
  // The quaternion as it is, a float's rounding off unit length, as viewers
  // take it.
  const double x = trs.Rotation[0], y = trs.Rotation[1], z = trs.Rotation[2], w = trs.Rotation[3];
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
