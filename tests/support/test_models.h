// Small models for the tests of the mesh layer and of the renderers drawing
// it: materials, a textured quad, and ASE texts of a fan of triangles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ase_model/ase_document.h"

namespace tessaly::test {

// A material whose ambient and diffuse colours are `diffuse`.
std::unique_ptr<TASEMaterial> Material(TASEColor diffuse);

// A quad (two faces, one smoothing group) from (x, 0, 0) to (x + 1, 1, 0)
// with texture coordinates; face 0 has material number 0, face 1 number 1.
// Face 1's last texture corner lies outside the texture vertex list.
std::unique_ptr<TASEGeomObject> Quad(int32_t materialRef, float x = 0);

// A closed box from lo to hi, its 12 faces wound counter-clockwise seen from
// outside, listed `repeats` times (which framing counts as more faces).
std::unique_ptr<TASEGeomObject> BoxObject(int32_t materialRef, TASEVector3 lo, TASEVector3 hi,
                                          int repeats = 1);
// The box of side 2 about (x, 0, 0).
std::unique_ptr<TASEGeomObject> Cube(int32_t materialRef, float x = 0);

struct TPoint3 {
  double X, Y, Z;
};

// An ASE text with one object: a fan of triangles over the points (0, 1, 2),
// (0, 2, 3), ...; with a material of the given diffuse colour, or none.
std::string FanModel(const std::vector<TPoint3>& points, const char* diffuse = "1 0 0");

// A closed cube of side 2 in an animated scene, its vertices written where
// its *NODE_TM (unturned, at Centre) puts them.
struct TAnimatedCube {
  std::string Name = {};
  TPoint3 Centre = {0, 0, 0};
  std::string Tracks = {};  // inside its *TM_ANIMATION; empty: no such block
  std::string Parent = {};  // its *NODE_PARENT; empty: none
  std::string Diffuse = "1 0 0";
  std::string More = {};  // more of its *GEOMOBJECT block
};

// An ASE text of a scene of frames 0 to `lastFrame`, 30 frames a second and
// 160 ticks a frame, holding the cubes, each with a material of its own.
std::string AnimatedScene(const std::vector<TAnimatedCube>& cubes, int lastFrame = 30,
                          const std::string& more = "");

// A box-shaped cloud of corners from (x0, y0, z0) to (x1, y1, z1).
std::vector<TPoint3> Box(TPoint3 lo, TPoint3 hi);

}  // namespace tessaly::test
