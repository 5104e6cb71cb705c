// Points, vectors and affine matrices in double precision, shared by every
// layer that places things: the scene's animation, the mesh layer's moving
// objects, file mode's camera and the glTF writer. One 3-vector, one 4x4
// matrix (and the 3x4 form the glTF writer splits into its parts), one
// product, one inverse and one reading of a *NODE_TM, so that the same
// matrix gives the same bits wherever it is used.
//
// Only + - * / and square roots: the same inputs give the same bits on
// every platform (transform.cpp, like the animation, is built without fused
// multiply-adds).
#pragma once

#include <array>
#include <cmath>

#include "ase_model/ase_geom_objects.h"

namespace tessaly {

struct TVector3d {
  double X = 0, Y = 0, Z = 0;
};

inline TVector3d operator+(const TVector3d& a, const TVector3d& b) {
  return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
inline TVector3d operator-(const TVector3d& a, const TVector3d& b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
inline TVector3d& operator+=(TVector3d& a, const TVector3d& b) {
  a.X += b.X;
  a.Y += b.Y;
  a.Z += b.Z;
  return a;
}
inline TVector3d operator*(const TVector3d& a, double s) {
  return {a.X * s, a.Y * s, a.Z * s};
}
inline TVector3d operator*(double s, const TVector3d& a) {
  return {s * a.X, s * a.Y, s * a.Z};
}
inline double Dot(const TVector3d& a, const TVector3d& b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
inline TVector3d Cross(const TVector3d& a, const TVector3d& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
inline double Length(const TVector3d& a) {
  return std::sqrt(Dot(a, a));
}
// A file's float vector, exactly.
inline TVector3d ToVector3d(const TASEVector3& v) {
  return {v.X, v.Y, v.Z};
}

// A 4x4 matrix for points written as columns (p' = M p), stored column by
// column as OpenGL and glTF store them: elements 12, 13 and 14 hold the
// translation. Elements 4r to 4r + 2 are then the file's *TM_ROWr.
using TMatrix4 = std::array<double, 16>;

inline constexpr TMatrix4 kIdentity4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The matrix of a *NODE_TM: its first three rows are the node's axes in
// world space, the fourth its origin.
TMatrix4 MatrixOfNodeTM(const TASENodeTM& tm);
// a * b: b's transform, then a's.
TMatrix4 Multiply(const TMatrix4& a, const TMatrix4& b);
// m p, for an affine m.
TVector3d TransformPoint(const TMatrix4& m, const TVector3d& p);
// The determinant of m's linear part (its upper left 3x3).
double Determinant3(const TMatrix4& m);
// The inverse of an affine m: the adjugate of its linear part over `det`
// (its Determinant3), with no check of either.
TMatrix4 AdjugateInverse(const TMatrix4& m, double det);
// The inverse of an affine m; false (and `inverse` untouched) when m is
// singular or the result is not finite.
bool InvertAffine(const TMatrix4& m, TMatrix4& inverse);

// An affine matrix as rows, p -> A p + T, for code that takes a matrix
// apart by its rows and columns (the glTF writer's translation, rotation
// and scale).
struct TAffine {
  std::array<std::array<double, 3>, 3> A{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<double, 3> T{0, 0, 0};

  TVector3d Apply(const TVector3d& p) const;
  // The linear part's transpose times v: how a normal given in world space
  // reads in the frame this matrix maps from (before normalising).
  TVector3d TransposeApply(const TVector3d& v) const;
  // The linear part's column k.
  TVector3d Column(int k) const { return {A[0][k], A[1][k], A[2][k]}; }
  double Determinant() const;
  bool IsIdentity() const;
};

TAffine operator*(const TAffine& a, const TAffine& b);
// The same matrix in the other form; the values are copied as they are.
TAffine AffineOf(const TMatrix4& m);
TMatrix4 MatrixOf(const TAffine& m);
// The inverse; false (and `inverse` untouched) when the matrix is singular
// or the result is not finite (InvertAffine).
bool Invert(const TAffine& m, TAffine& inverse);

}  // namespace tessaly
