#include "viewer/file_renderer.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "gl_binding/gl_binding.h"
#include "mesh/mesh_geometry.h"
#include "mesh/mesh_topology.h"
#include "viewer/render_context.h"

namespace tessaly {

// The mesh layer's arrays go to OpenGL as they are.
static_assert(std::is_same_v<GLfloat, float> && std::is_same_v<GLuint, uint32_t>);

namespace {

std::array<GLfloat, 4> ColorArray(const TASEColor& c) {
  return {FiniteOrZero(c.R), FiniteOrZero(c.G), FiniteOrZero(c.B), FiniteOrZero(c.A)};
}

constexpr GLfloat kOn[1] = {1}, kOff[1] = {0};

// glDrawElements takes a signed count; the faces go in pieces that fit it.
void DrawFaces(const TCornerArrays& arrays) {
  constexpr size_t kPiece = 3 * (size_t{1} << 24);
  for (size_t first = 0; first < arrays.Indices.size(); first += kPiece)
    GL.glDrawElements(GL_TRIANGLES,
                      static_cast<GLsizei>(std::min(kPiece, arrays.Indices.size() - first)),
                      GL_UNSIGNED_INT, arrays.Indices.data() + first);
}

}  // namespace

TSurfaceLook SurfaceLook(const TASEMaterial* material) {
  TSurfaceLook look;
  if (material == nullptr) {
    look.Ambient = look.Diffuse = ColorArray(kNeutralGrey);
    look.Specular = {0, 0, 0, 1};
    return look;
  }
  look.Ambient = ColorArray(material->Ambient);
  look.Diffuse = ColorArray(material->Diffuse);
  look.Specular = ColorArray(material->Specular);
  look.Shininess = std::clamp(FiniteOrZero(material->Shine) * 128.0f, 0.0f, 128.0f);
  return look;
}

void TFileModel::Clear() {
  batches_.clear();
  mesh_ = {};
  textures_.Release();
}

std::vector<TASEWarning> TFileModel::Build(const TASEFile& document,
                                           const TTextureSources& sources) {
  Clear();
  std::vector<TASEWarning> messages;
  TTextureFinder finder(sources.Roots);
  TMeshOptions options;
  options.FlatNormals = true;
  options.TexCoords = TTexCoordMode::Mapped;
  // The textures load as the batches are made; a batch whose texture does
  // not load is drawn in its colours and needs no texture coordinates.
  options.TexCoordsFor = [&](const TASEMaterial*, const TASEMap* map) {
    return map != nullptr && textures_.Get(*map, sources.ModelFolder, finder, messages) != 0;
  };
  mesh_ = BuildMeshModel(document, options);
  size_t count = 0;
  for (const TMeshObject& object : mesh_.Objects)
    count += object.Batches.size();
  batches_.reserve(count);
  for (size_t index = 0; index < mesh_.Objects.size(); ++index) {
    const TMeshObject& object = mesh_.Objects[index];
    const bool closed = EnclosesOutward(*object.Object->Mesh);
    for (const TMeshBatch& batch : object.Batches) {
      TDrawBatch& drawn = batches_.emplace_back();
      drawn.Look = SurfaceLook(batch.Material);
      // Loaded above: the set answers from what it holds.
      if (!batch.Smooth.TexCoords.empty())
        drawn.Texture = textures_.Get(*batch.Map, sources.ModelFolder, finder, messages);
      drawn.Smooth = &batch.Smooth;
      drawn.Flat = &batch.Flat;
      drawn.Box = &object.Box;
      drawn.Object = index;
      drawn.Closed = closed;
    }
  }
  return messages;
}

bool TFileModel::CullsBackFaces(const TDrawBatch& batch, const TModelView& view,
                                const TCameraView* camera, const TBox* placedBox) {
  if (view.CullBackFaces) return true;
  const TBox* where = placedBox != nullptr ? placedBox : batch.Box;
  if (!batch.Closed || camera == nullptr || where == nullptr || where->Empty) return false;
  // Outside the box, grown by the near plane's distance so that the near
  // plane cannot cut the surface open either.
  const double margin = camera->Near * (1 + 1e-6);
  const TBox& box = *where;
  const TVector3d& eye = camera->Eye;
  return eye.X < box.Min.X - margin || eye.X > box.Max.X + margin || eye.Y < box.Min.Y - margin ||
         eye.Y > box.Max.Y + margin || eye.Z < box.Min.Z - margin || eye.Z > box.Max.Z + margin;
}

namespace {

// Puts each batch's object where its placement says, changing the matrix
// and the front side only between objects placed differently.
class TObjectPlacer {
 public:
  TObjectPlacer(const TCameraView* camera, const std::vector<TObjectPlacement>* placements)
      : placements_(camera != nullptr ? placements : nullptr) {
    if (placements_ != nullptr) view_ = LookAtMatrix(*camera);
  }
  // The placement of an object when it is moved, else nullptr.
  const TObjectPlacement* Moved(size_t object) const {
    if (placements_ == nullptr || object >= placements_->size()) return nullptr;
    const TObjectPlacement& placement = (*placements_)[object];
    return placement.Moved ? &placement : nullptr;
  }
  bool AnyStretched() const {
    if (placements_ == nullptr) return false;
    for (const TObjectPlacement& placement : *placements_)
      if (placement.Moved && placement.Stretched) return true;
    return false;
  }
  void Place(size_t object) { Use(Moved(object)); }
  // Back to the camera's view and counter-clockwise fronts.
  void Reset() { Use(nullptr); }

 private:
  void Use(const TObjectPlacement* placement) {
    if (placement == current_) return;
    current_ = placement;
    GL.glLoadMatrixd(placement != nullptr ? Multiply(view_, placement->Matrix).data()
                                          : view_.data());
    const bool clockwise = placement != nullptr && placement->Mirrored;
    if (clockwise != clockwise_) GL.glFrontFace(clockwise ? GL_CW : GL_CCW);
    clockwise_ = clockwise;
  }

  const std::vector<TObjectPlacement>* placements_;
  TMatrix4 view_{};
  const TObjectPlacement* current_ = nullptr;
  bool clockwise_ = false;
};

}  // namespace

void TFileModel::Draw(const TModelView& view, const TCameraView* camera,
                      const std::vector<TObjectPlacement>* placements) const {
  TObjectPlacer placer(camera, placements);
  const bool normalize = placer.AnyStretched();
  GL.glDisable(GL_COLOR_MATERIAL);
  GL.glEnable(GL_LIGHTING);
  GL.glLightfv(GL_LIGHT0, GL_AMBIENT, kModelLightAmbient);
  GL.glLightfv(GL_LIGHT0, GL_DIFFUSE, kModelLightDiffuse);
  GL.glLightfv(GL_LIGHT0, GL_SPECULAR, kModelLightSpecular);
  GL.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kModelGlobalAmbient);
  GL.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (view.Wireframe) {
    // The faces step back a little so that their edges stay in front.
    GL.glEnable(GL_POLYGON_OFFSET_FILL);
    GL.glPolygonOffset(1, 1);
  }
  // The batches whose back faces cannot be seen go first, culled and lit
  // on one side (the context's own state); then the others, both sides
  // drawn, a face seen from behind lit with its normal turned towards the
  // viewer in the same material, so that single-sided walls, roofs and leaf
  // cards look the same from both sides.
  std::vector<char> culled(batches_.size());
  bool bothSides = false;
  for (size_t i = 0; i < batches_.size(); ++i) {
    const TDrawBatch& batch = batches_[i];
    TBox placedBox;
    const TObjectPlacement* moved = placer.Moved(batch.Object);
    if (moved != nullptr && batch.Box != nullptr)
      placedBox = TransformBox(moved->Matrix, *batch.Box);
    culled[i] =
        CullsBackFaces(batch, view, camera, moved != nullptr ? &placedBox : nullptr) ? 1 : 0;
    bothSides |= !culled[i];
  }
  if (normalize) GL.glEnable(GL_NORMALIZE);
  GL.glEnableClientState(GL_VERTEX_ARRAY);
  GL.glEnableClientState(GL_NORMAL_ARRAY);
  for (const char group : {1, 0}) {
    if (group == 0) {
      if (!bothSides) break;
      GL.glDisable(GL_CULL_FACE);
      GL.glLightModelfv(GL_LIGHT_MODEL_TWO_SIDE, kOn);
    }
    for (size_t i = 0; i < batches_.size(); ++i) {
      if (culled[i] != group) continue;
      const TDrawBatch& batch = batches_[i];
      const TCornerArrays& arrays = view.Smoothing ? *batch.Smooth : *batch.Flat;
      if (arrays.Indices.empty()) continue;
      placer.Place(batch.Object);
      const bool textured = view.Textures && batch.Texture != 0 && !arrays.TexCoords.empty();
      TSurfaceLook look = batch.Look;
      // The texture takes the place of the diffuse colour, lit as white.
      if (textured) look.Ambient = look.Diffuse = {1, 1, 1, 1};
      GL.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, look.Ambient.data());
      GL.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, look.Diffuse.data());
      GL.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, look.Specular.data());
      GL.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, look.Shininess);
      if (textured) {
        GL.glEnable(GL_TEXTURE_2D);
        GL.glBindTexture(GL_TEXTURE_2D, batch.Texture);
        GL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        GL.glTexCoordPointer(2, GL_FLOAT, 0, arrays.TexCoords.data());
      } else {
        GL.glDisable(GL_TEXTURE_2D);
        GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      GL.glVertexPointer(3, GL_FLOAT, 0, arrays.Positions.data());
      GL.glNormalPointer(GL_FLOAT, 0, arrays.Normals.data());
      DrawFaces(arrays);
    }
  }
  GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  GL.glDisableClientState(GL_NORMAL_ARRAY);
  GL.glDisable(GL_TEXTURE_2D);
  if (view.Wireframe) {
    GL.glDisable(GL_POLYGON_OFFSET_FILL);
    GL.glDisable(GL_LIGHTING);
    GL.glColor4f(0, 0, 0, 1);
    GL.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // The edges of each group as its faces were drawn, those of both sides
    // first while culling is still off.
    for (const char group : {0, 1}) {
      if (group == 1 && bothSides) GL.glEnable(GL_CULL_FACE);
      for (size_t i = 0; i < batches_.size(); ++i) {
        const TCornerArrays& arrays = view.Smoothing ? *batches_[i].Smooth : *batches_[i].Flat;
        if (culled[i] != group || arrays.Indices.empty()) continue;
        placer.Place(batches_[i].Object);
        GL.glVertexPointer(3, GL_FLOAT, 0, arrays.Positions.data());
        DrawFaces(arrays);
      }
    }
    GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GL.glEnable(GL_LIGHTING);
  }
  GL.glDisableClientState(GL_VERTEX_ARRAY);
  placer.Reset();
  if (normalize) GL.glDisable(GL_NORMALIZE);
  if (bothSides) {
    GL.glLightModelfv(GL_LIGHT_MODEL_TWO_SIDE, kOff);
    GL.glEnable(GL_CULL_FACE);
  }
}

void RenderFileView(const TFileModel* model, const TCameraView& camera, int width, int height,
                    const TModelView& view, const std::vector<TObjectPlacement>* placements) {
  GL.glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
  GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (width > 0 && height > 0) {
    GL.glViewport(0, 0, width, height);
    GL.glMatrixMode(GL_PROJECTION);
    GL.glLoadMatrixd(PerspectiveMatrix(camera, static_cast<double>(width) / height).data());
    GL.glMatrixMode(GL_MODELVIEW);
    GL.glLoadMatrixd(LookAtMatrix(camera).data());
    if (model != nullptr) model->Draw(view, &camera, placements);
  }
  PresentFrame();
}

}  // namespace tessaly
