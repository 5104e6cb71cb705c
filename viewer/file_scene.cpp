#include "viewer/file_scene.h"

#include "gl_binding/gl_binding.h"
#include "viewer/render_context.h"
#include "viewer/renderer.h"

namespace tessaly {

void DrawFileModel(const TFileModel& model, const TModelView& view) {
  model.Draw(view);
}

void RenderFileScene(const TFileModel* model, const TModelFrame& frame, const TModelView& view) {
  ClearAndPlaceModel();
  if (model != nullptr && !frame.Empty) {
    GL.glEnable(GL_NORMALIZE);
    GL.glScalef(frame.Scale, frame.Scale, frame.Scale);
    GL.glTranslatef(-frame.Centre.X, -frame.Centre.Y, -frame.Centre.Z);
    DrawFileModel(*model, view);
  }
  PresentFrame();
}

}  // namespace tessaly
