// Node transforms as glTF writes them: which node matrices can be written,
// and the split of a matrix (an affine one of transform/transform.h) into
// translation, rotation and scale (TRS) whose float values are what a file
// holds.
#pragma once

#include <array>

#include "transform/transform.h"

namespace tessaly {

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
