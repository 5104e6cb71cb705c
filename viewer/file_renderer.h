// The renderer of file mode: draws a model as its author made it, with a
// material per face, smoothing-group normals, diffuse textures, the objects
// inside groups and a light that keeps the authored colours. The mesh layer
// (mesh/) works the triangles out once per load, one batch per object and
// material; this keeps them as vertex arrays with their looks and textures,
// and a frame only sets the state and hands the arrays to OpenGL.
#pragma once

#include "gl_binding/gl_binding.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ase_model/ase_document.h"
#include "camera/camera.h"
#include "mesh/mesh_model.h"
#include "mesh/object_motion.h"
#include "viewer/textures.h"

namespace tessaly {

// The light of file mode: white light 0 from the viewer's direction and a
// modest global ambient, so that a material keeps its colours.
inline constexpr GLfloat kModelLightAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr GLfloat kModelLightDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
inline constexpr GLfloat kModelLightSpecular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
inline constexpr GLfloat kModelGlobalAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};

// The light and material values of one batch.
struct TSurfaceLook {
  std::array<GLfloat, 4> Ambient{}, Diffuse{}, Specular{};
  GLfloat Shininess = 0;  // Shine x 128, clamped to 0..128
};
TSurfaceLook SurfaceLook(const TASEMaterial* material);

// The faces of one object that share a material, as the mesh layer built
// them (TMeshBatch), with their look and texture.
struct TDrawBatch {
  TSurfaceLook Look;
  GLuint Texture = 0;                     // 0: drawn in the material's colours
  const TCornerArrays* Smooth = nullptr;  // smoothing-group normals
  const TCornerArrays* Flat = nullptr;    // each face's own normal
  const TBox* Box = nullptr;              // the object's
  size_t Object = 0;                      // index of the object in Mesh().Objects
  // The object's faces close up around solid matter with their fronts
  // outside (see EnclosesOutward): seen from outside, no back face of it
  // shows.
  bool Closed = false;
};

// The switches of the keys T, S, W and B.
struct TModelView {
  bool Textures = true;
  bool Smoothing = true;
  bool Wireframe = false;
  // Off: both sides of every face are drawn, each lit from its own side
  // (two-sided lighting), as single-sided geometry is meant to be seen. On:
  // faces seen from behind are left out, which shows faces wound the wrong
  // way, and one-sided lighting does for the rest.
  bool CullBackFaces = false;
};

// Where textures are looked for.
struct TTextureSources {
  std::filesystem::path ModelFolder;
  std::vector<std::filesystem::path> Roots;  // --textures DIR, in order
};

class TFileModel {
 public:
  // Builds the batches of every object of the document, top level and inside
  // groups (see BuildMeshModel), and loads the textures they name; only the
  // batches whose texture loaded carry texture coordinates. Each texture
  // that cannot be found or loaded adds one warning, at its *BITMAP's line,
  // to those returned. Needs the OpenGL context current (textures are
  // uploaded).
  std::vector<TASEWarning> Build(const TASEFile& document, const TTextureSources& sources);

  // Sets the light, the sides drawn and the light model, and draws every
  // batch; the caller has placed the model as `camera` sees it. Unless the
  // view culls back faces everywhere, the batches of closed objects (see
  // CullsBackFaces) are drawn first with back faces culled and one side
  // lit, which costs nothing more than before; the others with both sides
  // drawn and lit. Back-face culling and one-sided lighting, the context's
  // own state, are back when it returns. Without a camera every batch is
  // drawn both sides unless the view culls.
  //
  // With placements (one per object of Mesh(), see TModelMotion::PlaceAt)
  // and a camera, each moved object is drawn through the camera's view
  // times its matrix, its faces' front side swapped when the matrix
  // mirrors, its normals made unit length again when it stretches, and its
  // box moved for the choice of culling; the camera's view is loaded again
  // at the end.
  void Draw(const TModelView& view, const TCameraView* camera = nullptr,
            const std::vector<TObjectPlacement>* placements = nullptr) const;

  // Whether a batch is drawn with its back faces culled: when the view
  // says so, or when its object is closed and the eye lies outside the
  // object's box (`placedBox` when given: where the object is now) grown by
  // the near plane's distance, so that neither the eye nor the near plane
  // is inside the solid, where back faces show.
  static bool CullsBackFaces(const TDrawBatch& batch, const TModelView& view,
                             const TCameraView* camera, const TBox* placedBox = nullptr);

  // Drops the batches and deletes the textures.
  void Clear();

  const std::vector<TDrawBatch>& Batches() const { return batches_; }
  // The objects as the mesh layer built them: their boxes, face counts and
  // the triangles drawn, for framing and picking.
  const TMeshModel& Mesh() const { return mesh_; }

 private:
  TMeshModel mesh_;  // the batches' arrays live here
  std::vector<TDrawBatch> batches_;
  TTextureSet textures_;
};

// Clears the frame and, in a client area of width x height pixels, sets the
// viewport, the camera's projection and view (see PerspectiveMatrix and
// LookAtMatrix), then draws the model, if any, with the switches of the
// keys, each object placed as `placements` say (none: as stored). A client
// area without pixels (a minimised window) gets the clear only. Presents
// the frame.
void RenderFileView(const TFileModel* model, const TCameraView& camera, int width, int height,
                    const TModelView& view,
                    const std::vector<TObjectPlacement>* placements = nullptr);

}  // namespace tessaly
