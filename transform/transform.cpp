#include "transform/transform.h"

#include <algorithm>

namespace tessaly {

namespace {

// Element (row r, column c) of a matrix stored column by column.
double& At(TMatrix4& m, int r, int c) {
  return m[static_cast<size_t>(4 * c + r)];
}
double At(const TMatrix4& m, int r, int c) {
  return m[static_cast<size_t>(4 * c + r)];
}

bool AllFinite(const TMatrix4& m) {
  return std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

TMatrix4 MatrixOfNodeTM(const TASENodeTM& tm) {
  // The stored matrix holds row r of the file in elements r, 4 + r, 8 + r.
  TMatrix4 m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      m[static_cast<size_t>(4 * r + c)] = tm.Matrix[static_cast<size_t>(r + 4 * c)];
  return m;
}

TMatrix4 Multiply(const TMatrix4& a, const TMatrix4& b) {
  TMatrix4 m{};
  for (size_t c = 0; c < 4; ++c)
    for (size_t r = 0; r < 4; ++r)
      m[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] +
                     a[12 + r] * b[4 * c + 3];
  return m;
}

TVector3d TransformPoint(const TMatrix4& m, const TVector3d& p) {
  return {At(m, 0, 0) * p.X + At(m, 0, 1) * p.Y + At(m, 0, 2) * p.Z + At(m, 0, 3),
          At(m, 1, 0) * p.X + At(m, 1, 1) * p.Y + At(m, 1, 2) * p.Z + At(m, 1, 3),
          At(m, 2, 0) * p.X + At(m, 2, 1) * p.Y + At(m, 2, 2) * p.Z + At(m, 2, 3)};
}

double Determinant3(const TMatrix4& m) {
  return At(m, 0, 0) * (At(m, 1, 1) * At(m, 2, 2) - At(m, 1, 2) * At(m, 2, 1)) -
         At(m, 0, 1) * (At(m, 1, 0) * At(m, 2, 2) - At(m, 1, 2) * At(m, 2, 0)) +
         At(m, 0, 2) * (At(m, 1, 0) * At(m, 2, 1) - At(m, 1, 1) * At(m, 2, 0));
}

TMatrix4 AdjugateInverse(const TMatrix4& m, double det) {
  TMatrix4 result = kIdentity4;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      At(result, r, c) = (At(m, r1, c1) * At(m, r2, c2) - At(m, r1, c2) * At(m, r2, c1)) / det;
    }
  for (int r = 0; r < 3; ++r)
    At(result, r, 3) = -(At(result, r, 0) * At(m, 0, 3) + At(result, r, 1) * At(m, 1, 3) +
                         At(result, r, 2) * At(m, 2, 3));
  return result;
}

bool InvertAffine(const TMatrix4& m, TMatrix4& inverse) {
  const double det = Determinant3(m);
  if (!(det != 0) || !std::isfinite(det)) return false;
  const TMatrix4 result = AdjugateInverse(m, det);
  if (!AllFinite(result)) return false;
  inverse = result;
  return true;
}

TVector3d TAffine::Apply(const TVector3d& p) const {
  return {A[0][0] * p.X + A[0][1] * p.Y + A[0][2] * p.Z + T[0],
          A[1][0] * p.X + A[1][1] * p.Y + A[1][2] * p.Z + T[1],
          A[2][0] * p.X + A[2][1] * p.Y + A[2][2] * p.Z + T[2]};
}

TVector3d TAffine::TransposeApply(const TVector3d& v) const {
  return {A[0][0] * v.X + A[1][0] * v.Y + A[2][0] * v.Z,
          A[0][1] * v.X + A[1][1] * v.Y + A[2][1] * v.Z,
          A[0][2] * v.X + A[1][2] * v.Y + A[2][2] * v.Z};
}

double TAffine::Determinant() const {
  return Determinant3(MatrixOf(*this));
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

TAffine AffineOf(const TMatrix4& m) {
  TAffine affine;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k)
      affine.A[i][k] = At(m, i, k);
    affine.T[i] = At(m, i, 3);
  }
  return affine;
}

TMatrix4 MatrixOf(const TAffine& m) {
  TMatrix4 matrix = kIdentity4;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k)
      At(matrix, i, k) = m.A[i][k];
    At(matrix, i, 3) = m.T[i];
  }
  return matrix;
}

bool Invert(const TAffine& m, TAffine& inverse) {
  TMatrix4 result;
  if (!InvertAffine(MatrixOf(m), result)) return false;
  inverse = AffineOf(result);
  return true;
}

}  // namespace tessaly
