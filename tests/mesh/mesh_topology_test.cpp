// Which meshes close up around solid matter with their fronts outside.
#include "mesh/mesh_topology.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "test_models.h"

namespace tessaly {
namespace {

using TTriangles = std::vector<std::array<int32_t, 3>>;

// A cube of side 2 about (x, 0, 0): its 8 corners from `first` on, and its
// 12 faces wound counter-clockwise seen from outside.
TTriangles CubeFaces(int32_t first) {
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
  TTriangles faces;
  for (const auto& q : quads) {
    faces.push_back({first + q[0], first + q[1], first + q[2]});
    faces.push_back({first + q[0], first + q[2], first + q[3]});
  }
  return faces;
}

void AddCubeCorners(std::vector<TASEVector3>& vertices, float x) {
  for (int corner = 0; corner < 8; ++corner)
    vertices.push_back({x + ((corner & 1) ? 1.0f : -1.0f), (corner & 2) ? 1.0f : -1.0f,
                        (corner & 4) ? 1.0f : -1.0f});
}

TTriangles Reversed(TTriangles faces) {
  for (auto& f : faces)
    std::swap(f[1], f[2]);
  return faces;
}

TTriangles Joined(TTriangles a, const TTriangles& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TASEMesh Mesh(const std::vector<TASEVector3>& vertices, const TTriangles& faces) {
  TASEMesh mesh;
  mesh.VertexList = std::make_unique<TASEMeshVertexList>();
  mesh.VertexList->Vertices = vertices;
  mesh.FaceList = std::make_unique<TASEMeshFaceList>();
  for (const auto& f : faces)
    mesh.FaceList->Faces.push_back({.A = f[0], .B = f[1], .C = f[2]});
  return mesh;
}

TEST(MeshTopologyTest, ClosedOutwardSurfacesOnly) {
  std::vector<TASEVector3> oneCube, twoCubes, farCube, seamed;
  AddCubeCorners(oneCube, 0);
  AddCubeCorners(twoCubes, 0);
  AddCubeCorners(twoCubes, 5);
  AddCubeCorners(farCube, 1e6f);
  // A ninth vertex at corner 7's place: the same point under two numbers,
  // as exporters write poles and seams.
  seamed = oneCube;
  seamed.push_back(oneCube[7]);
  TTriangles seam = CubeFaces(0);
  for (size_t i = 0; i < 4; ++i)
    for (int32_t& v : seam[i + 2])
      if (v == 7) v = 8;
  TTriangles flipped = CubeFaces(0);
  std::swap(flipped[3][1], flipped[3][2]);
  TTriangles open = CubeFaces(0);
  open.erase(open.begin() + 4, open.begin() + 6);
  // A face that is not drawn (a corner past the list) changes nothing.
  const TTriangles withUndrawn = Joined(CubeFaces(0), {{0, 1, 99}, {3, 3, 3}});
  const TTriangles sheet = Joined({{0, 1, 3}, {0, 3, 2}}, {{0, 3, 1}, {0, 2, 3}});

  struct Case {
    const char* name;
    const std::vector<TASEVector3>& vertices;
    TTriangles faces;
    bool encloses;
  } const cases[] = {
      {"a cube", oneCube, CubeFaces(0), true},
      {"a cube far from the origin", farCube, CubeFaces(0), true},
      {"two cubes", twoCubes, Joined(CubeFaces(0), CubeFaces(8)), true},
      {"a cube with faces that are not drawn", oneCube, withUndrawn, true},
      {"a cube turned inside out", oneCube, Reversed(CubeFaces(0)), false},
      {"one cube right, one inside out", twoCubes, Joined(CubeFaces(0), Reversed(CubeFaces(8))),
       false},
      {"a cube with one face wound the wrong way", oneCube, flipped, false},
      {"a box without a lid", oneCube, open, false},
      {"a sheet drawn from both sides", oneCube, sheet, false},
      {"a cube with a seam of repeated vertices", seamed, seam, true},
      {"no faces", oneCube, {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EnclosesOutward(Mesh(c.vertices, c.faces)), c.encloses) << c.name;
  EXPECT_FALSE(EnclosesOutward(TASEMesh{})) << "no lists";
  EXPECT_TRUE(EnclosesOutward(*test::Cube(0)->Mesh)) << "the renderers' tests' cube";
}

}  // namespace
}  // namespace tessaly
