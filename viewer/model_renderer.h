// The renderer of file mode: draws a model as its author made it, with a
// material per face, smoothing-group normals, diffuse textures, the objects
// inside groups and a light that keeps the authored colours. Everything is
// worked out once per load into vertex arrays, one per object and material;
// a frame only sets the state and hands the arrays to OpenGL.
#pragma once

#include "gl_binding/gl_binding.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ase_model/ase_document.h"
#include "viewer/textures.h"

namespace tessaly {

// What an object without a found material is drawn in: a neutral light grey.
inline constexpr TASEColor kNeutralGrey{0.75f, 0.75f, 0.75f, 1.0f};

// The light of file mode: white light 0 from the viewer's direction and a
// modest global ambient, so that a material keeps its colours.
inline constexpr GLfloat kModelLightAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr GLfloat kModelLightDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
inline constexpr GLfloat kModelLightSpecular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
inline constexpr GLfloat kModelGlobalAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};

// The material a face is drawn with: the sub-material (materialID modulo the
// number of sub-materials, counted from 0 also for negative numbers) when the
// object's material has sub-materials, else the object's material. A number
// that lands on an empty sub-material slot falls back to the object's
// material. nullptr when the object has no material.
const TASEMaterial* FaceMaterial(const TASEMaterial* objectMaterial, int32_t materialID);

// The three corner normals of each face of the mesh, unit length, 3 * i + k
// for corner k of face i. With smoothing, a corner's normal is the
// area-weighted average of the normals of the faces that share its vertex and
// at least one smoothing group with the face; a face in no group, and every
// face without smoothing, gets its geometric normal at all three corners.
// Faces that are not drawn (see DrawableFace) get (0, 0, 1).
std::vector<TASEVector3> CornerNormals(const TASEMesh& mesh, bool smoothing);

// Whether a face is drawn: its three corners lie in the vertex list, their
// coordinates are finite and the triangle has an area.
bool DrawableFace(const TASEMesh& mesh, const TASEFace& face);

// The texture coordinates of a map's offsets, tiling and angle: the
// coordinates are turned by the angle (radians) about the map's centre, then
// scaled by the tiling about it (a tiling of 0, the value of a file that
// names none, counts as 1), then moved by the offsets.
std::array<float, 2> MapTexCoord(const TASEMap& map, float u, float v);

// The light and material values of one batch.
struct TSurfaceLook {
  std::array<GLfloat, 4> Ambient{}, Diffuse{}, Specular{};
  GLfloat Shininess = 0;  // Shine x 128, clamped to 0..128
};
TSurfaceLook SurfaceLook(const TASEMaterial* material);

// Triangles as vertex arrays: a corner is stored once for all the faces
// that share its vertex, normal and texture coordinates, and the faces are
// three indices each.
struct TCornerArrays {
  std::vector<GLfloat> Positions;  // 3 per corner
  std::vector<GLfloat> Normals;    // 3 per corner
  std::vector<GLfloat> TexCoords;  // 2 per corner, empty without a texture
  std::vector<GLuint> Indices;     // 3 per face
  size_t CornerCount() const { return Positions.size() / 3; }
};

// The faces of one object that share a material.
struct TDrawBatch {
  TSurfaceLook Look;
  GLuint Texture = 0;    // 0: drawn in the material's colours
  TCornerArrays Smooth;  // smoothing-group normals
  TCornerArrays Flat;    // each face's own normal
};

// The switches of the keys T, S and W.
struct TModelView {
  bool Textures = true;
  bool Smoothing = true;
  bool Wireframe = false;
};

// Where textures are looked for.
struct TTextureSources {
  std::filesystem::path ModelFolder;
  std::vector<std::filesystem::path> Roots;  // --textures DIR, in order
};

class TFileModel {
 public:
  // Builds the batches of every object of the document, top level and inside
  // groups, and loads the textures they name. Each texture that cannot be
  // found or loaded adds one line to the returned messages. Needs the OpenGL
  // context current (textures are uploaded).
  std::vector<std::string> Build(const TASEFile& document, const TTextureSources& sources);

  // Sets the light and draws every batch; the caller has placed the model
  // (and asks for GL_NORMALIZE when it scales it).
  void Draw(const TModelView& view) const;

  // Drops the batches and deletes the textures.
  void Clear();

  const std::vector<TDrawBatch>& Batches() const { return batches_; }

 private:
  void AddObject(const TASEGeomObject& object, const TASEMaterialList* materials,
                 const TTextureSources& sources, TTextureFinder& finder,
                 std::vector<std::string>& messages);

  std::vector<TDrawBatch> batches_;
  TTextureSet textures_;
};

}  // namespace tessaly
