// The frame of the file mode: the viewer's view, then the model framed
// (centred on its box and scaled to a fixed size), every object with a mesh
// drawn by the file mode's renderer.
#pragma once

#include "viewer/model_frame.h"
#include "viewer/model_renderer.h"

namespace tessaly {

// Draws the model built for the file shown (every object with a mesh, top
// level and inside groups, see TFileModel) with the switches of the keys.
void DrawFileModel(const TFileModel& model, const TModelView& view);

// Clears the frame, places the model as RenderScene does, then, unless the
// frame is empty or there is no model, scales by the frame's scale about
// the frame's centre and draws the model. Normals are renormalised, so the
// scale leaves the lighting as it is. Presents the frame.
void RenderFileScene(const TFileModel* model, const TModelFrame& frame, const TModelView& view);

}  // namespace tessaly
