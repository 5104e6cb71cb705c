#include "test_models.h"

#include <cstdio>
#include <string>

namespace tessaly::test {

std::unique_ptr<TASEMaterial> Material(TASEColor diffuse) {
  auto material = std::make_unique<TASEMaterial>();
  material->Ambient = material->Diffuse = diffuse;
  return material;
}

namespace {

// An object of that material number with a mesh and its empty vertex and
// face lists.
std::unique_ptr<TASEGeomObject> MeshObject(int32_t materialRef) {
  auto object = std::make_unique<TASEGeomObject>();
  object->MaterialRef = materialRef;
  object->Mesh = std::make_unique<TASEMesh>();
  object->Mesh->VertexList = std::make_unique<TASEMeshVertexList>();
  object->Mesh->FaceList = std::make_unique<TASEMeshFaceList>();
  return object;
}

}  // namespace

std::unique_ptr<TASEGeomObject> Quad(int32_t materialRef, float x) {
  auto object = MeshObject(materialRef);
  TASEMesh& mesh = *object->Mesh;
  mesh.VertexList->Vertices = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
  mesh.FaceList->Faces = {{.A = 0, .B = 1, .C = 2, .MaterialID = 0},
                          {.A = 0, .B = 2, .C = 3, .MaterialID = 1}};
  for (TASEFace& face : mesh.FaceList->Faces)
    face.SmoothingGroups = 1;
  mesh.TVertexList = std::make_unique<TASEMeshTVertexList>();
  mesh.TVertexList->TVertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  mesh.TFaceList = std::make_unique<TASEMeshTFaceList>();
  mesh.TFaceList->TFaces = {{0, 1, 2}, {0, 2, 7}};  // 7: out of range, read as (0, 0)
  return object;
}

std::unique_ptr<TASEGeomObject> BoxObject(int32_t materialRef, TASEVector3 lo, TASEVector3 hi,
                                          int repeats) {
  auto object = MeshObject(materialRef);
  TASEMesh& mesh = *object->Mesh;
  for (int corner = 0; corner < 8; ++corner)
    mesh.VertexList->Vertices.push_back(
        {(corner & 1) ? hi.X : lo.X, (corner & 2) ? hi.Y : lo.Y, (corner & 4) ? hi.Z : lo.Z});
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
  for (int r = 0; r < repeats; ++r)
    for (const auto& q : quads) {
      mesh.FaceList->Faces.push_back({.A = q[0], .B = q[1], .C = q[2]});
      mesh.FaceList->Faces.push_back({.A = q[0], .B = q[2], .C = q[3]});
    }
  return object;
}

std::unique_ptr<TASEGeomObject> Cube(int32_t materialRef, float x) {
  return BoxObject(materialRef, {x - 1, -1, -1}, {x + 1, 1, 1});
}

std::string FanModel(const std::vector<TPoint3>& points, const char* diffuse) {
  std::string text = "*3DSMAX_ASCIIEXPORT 200\n";
  if (diffuse != nullptr) {
    text += "*MATERIAL_LIST {\n *MATERIAL_COUNT 1\n *MATERIAL 0 {\n  *MATERIAL_DIFFUSE ";
    text += diffuse;
    text += "\n }\n}\n";
  }
  text += "*GEOMOBJECT {\n *NODE_NAME \"fan\"\n *MESH {\n  *MESH_VERTEX_LIST {\n";
  char line[160];
  for (size_t i = 0; i < points.size(); ++i) {
    std::snprintf(line, sizeof line, "   *MESH_VERTEX %zu %.9g %.9g %.9g\n", i, points[i].X,
                  points[i].Y, points[i].Z);
    text += line;
  }
  text += "  }\n  *MESH_FACE_LIST {\n";
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    std::snprintf(line, sizeof line, "   *MESH_FACE %zu: A: 0 B: %zu C: %zu AB: 1 BC: 1 CA: 1\n",
                  i - 1, i, i + 1);
    text += line;
  }
  text += "  }\n }\n *MATERIAL_REF 0\n}\n";
  return text;
}

std::string AnimatedScene(const std::vector<TAnimatedCube>& cubes, int lastFrame,
                          const std::string& more) {
  std::string text = "*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n *SCENE_FIRSTFRAME 0\n *SCENE_LASTFRAME " +
                     std::to_string(lastFrame) +
                     "\n *SCENE_FRAMESPEED 30\n *SCENE_TICKSPERFRAME 160\n}\n"
                     "*MATERIAL_LIST {\n *MATERIAL_COUNT " +
                     std::to_string(cubes.size()) + "\n";
  for (size_t i = 0; i < cubes.size(); ++i)
    text += " *MATERIAL " + std::to_string(i) + " {\n  *MATERIAL_AMBIENT " + cubes[i].Diffuse +
            "\n  *MATERIAL_DIFFUSE " + cubes[i].Diffuse + "\n }\n";
  text += "}\n";
  char line[200];
  for (size_t i = 0; i < cubes.size(); ++i) {
    const TAnimatedCube& cube = cubes[i];
    const TPoint3 c = cube.Centre;
    text += "*GEOMOBJECT {\n *NODE_NAME \"" + cube.Name + "\"\n";
    if (!cube.Parent.empty()) text += " *NODE_PARENT \"" + cube.Parent + "\"\n";
    std::snprintf(line, sizeof line,
                  " *NODE_TM {\n  *NODE_NAME \"%s\"\n  *TM_ROW0 1 0 0\n  *TM_ROW1 0 1 0\n"
                  "  *TM_ROW2 0 0 1\n  *TM_ROW3 %.9g %.9g %.9g\n",
                  cube.Name.c_str(), c.X, c.Y, c.Z);
    text += line;
    std::snprintf(line, sizeof line,
                  "  *TM_POS %.9g %.9g %.9g\n  *TM_ROTAXIS 0 0 1\n  *TM_ROTANGLE 0\n"
                  "  *TM_SCALE 1 1 1\n  *TM_SCALEAXIS 0 0 1\n  *TM_SCALEAXISANG 0\n }\n",
                  c.X, c.Y, c.Z);
    text += line;
    text += " *MESH {\n  *MESH_NUMVERTEX 8\n  *MESH_NUMFACES 12\n  *MESH_VERTEX_LIST {\n";
    for (int corner = 0; corner < 8; ++corner) {
      std::snprintf(line, sizeof line, "   *MESH_VERTEX %d %.9g %.9g %.9g\n", corner,
                    c.X + ((corner & 1) ? 1 : -1), c.Y + ((corner & 2) ? 1 : -1),
                    c.Z + ((corner & 4) ? 1 : -1));
      text += line;
    }
    text += "  }\n  *MESH_FACE_LIST {\n";
    // Counter-clockwise seen from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    for (int q = 0; q < 6; ++q)
      for (int half = 0; half < 2; ++half) {
        const int* k = quads[q];
        std::snprintf(line, sizeof line,
                      "   *MESH_FACE %d: A: %d B: %d C: %d AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 "
                      "*MESH_MTLID 0\n",
                      2 * q + half, k[0], k[1 + half], k[2 + half]);
        text += line;
      }
    text += "  }\n }\n *MATERIAL_REF " + std::to_string(i) + "\n" + cube.More;
    if (!cube.Tracks.empty())
      text += " *TM_ANIMATION {\n  *NODE_NAME \"" + cube.Name + "\"\n  " + cube.Tracks + "\n }\n";
    text += "}\n";
  }
  return text + more;
}

std::vector<TPoint3> Box(TPoint3 lo, TPoint3 hi) {
  return {{lo.X, lo.Y, lo.Z}, {hi.X, lo.Y, lo.Z}, {hi.X, hi.Y, lo.Z},
          {lo.X, hi.Y, hi.Z}, {hi.X, hi.Y, hi.Z}, {lo.X, lo.Y, hi.Z}};
}

}  // namespace tessaly::test
