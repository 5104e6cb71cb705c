/*
 * Draws the file mode's frame straight from the parsed document. RenderFileScene clears the frame,
 * places the view and scales the model about its frame's centre. DrawFileModel then passes each
 * drawn object's mesh to RenderMesh, in its material's colours or the plain grey.
 */
#include "viewer/file_scene.h"

#include "gl_binding/gl_binding.h"
#include "viewer/render_context.h"
#include "viewer/renderer.h"

namespace tessaly {

void DrawFileModel(const TASEFile& document) {
  const TASEMaterialList* materials = document.MaterialList.get();
  ForEachDrawnObject(document, [&](const TASEGeomObject& object) {
    const TASEMaterial* material =
        materials != nullptr ? materials->GetMaterial(object.MaterialRef) : nullptr;
    if (material != nullptr) {
      RenderMesh(*object.Mesh, material->Ambient, material->Diffuse, material->Specular,
                 material->Shine);
    } else {
      RenderMesh(*object.Mesh, kPlainAmbient, kPlainDiffuse, kPlainSpecular, kPlainShine);
    }
  });
}

void RenderFileScene(const TASEFile* document, const TModelFrame& frame) {
  ClearAndPlaceModel();
  if (document != nullptr && !frame.Empty) {
    GL.glEnable(GL_NORMALIZE);
    GL.glScalef(frame.Scale, frame.Scale, frame.Scale);
    // OpenGL applies the last matrix first, so the vertices are moved to the centre in model units
    // and only then scaled.
    GL.glTranslatef(-frame.Centre.X, -frame.Centre.Y, -frame.Centre.Z);
    DrawFileModel(*document);
  }
  PresentFrame();
}

}  // namespace tessaly
