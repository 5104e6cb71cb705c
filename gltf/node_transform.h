// Node transforms as glTF writes them: an affine map in double precision,
// its inverse and product, the world matrix an ASE node TM stands for, and
// the split of a matrix into translation, rotation and scale (TRS) whose
// float values are what a file holds.
#pragma once

#include <array>

#include "ase_model/ase_geom_objects.h"

namespace tessaly {

// p -> A p + T, for points given as columns.
struct TAffine {
  std::array<std::array<double, 3>, 3> A{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<double, 3> T{0, 0, 0};

  std::array<double, 3> Apply(const std::array<double, 3>& p) const;
  // The linear part's transpose times v: how a normal given in world space
  // reads in the frame this matrix maps from (before normalising).
  std::array<double, 3> TransposeApply(const std::array<double, 3>& v) const;
  double Determinant() const;
  bool IsIdentity() const;
};

TAffine operator*(const TAffine& a, const TAffine& b);

// The inverse; false (and `inverse` untouched) when the matrix is singular
// or the result is not finite.
bool Invert(const TAffine& m, TAffine& inverse);

// The world matrix of a node TM: its first three rows are the node's axes in
// world space, the fourth its origin.
TAffine WorldMatrix(const TASENodeTM& tm);

// Whether a matrix can be a node's: every element finite, and its axes
// neither zero nor so nearly parallel that their volume vanishes (the
// determinant against the product of the axes' lengths below 1e-6).
bool UsableNodeMatrix(const TAffine& m);

// Translation, rotation (a unit quaternion x, y, z, w with w >= 0) and
// scale, as floats.
struct TTrs {
  std::array<float, 3> Translation{0, 0, 0};
  std::array<float, 4> Rotation{0, 0, 0, 1};
  std::array<float, 3> Scale{1, 1, 1};
};

// The TRS nearest `m`: its axes orthonormalised in order (X, then Y, then Z
// as X x Y) give the rotation, their lengths the scale, with Z's scale
// negative when the matrix mirrors; scales within 2e-4 of 1 become 1. What
// the TRS leaves out (shear, the rounding of each value to a float) is for
// the caller to carry into the vertices: see TrsMatrix. False when the
// matrix is not usable (see UsableNodeMatrix) or a value does not fit a
// float.
bool DecomposeTrs(const TAffine& m, TTrs& trs);

// The matrix the TRS's float values stand for, as viewers compute it (the
// quaternion taken as unit length).
TAffine TrsMatrix(const TTrs& trs);

}  // namespace tessaly
