// The frame of the file mode: the viewer's view, then the model framed
// (centred on its box and scaled to a fixed size), every object with a mesh
// drawn.
#pragma once

#include "ase_model/ase_document.h"
#include "ase_model/ase_types.h"
#include "viewer/model_frame.h"

namespace tessaly {

// The colours of an object without a material: a neutral light grey, from
// about half bright edge-on to 0.9 face-on under the viewer's light.
inline constexpr TASEColor kPlainAmbient{0.15f, 0.15f, 0.15f, 1.0f};
inline constexpr TASEColor kPlainDiffuse{0.8f, 0.8f, 0.8f, 1.0f};
inline constexpr TASEColor kPlainSpecular{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr float kPlainShine = 0.0f;

// Draws every object with a mesh, top-level and inside groups (see
// ForEachDrawnObject), in its material's colours, or in the plain grey when
// the object's material is not found.
void DrawFileModel(const TASEFile& document);

// Clears the frame, places the model as RenderScene does, then, unless the
// frame is empty or there is no document, scales by the frame's scale about
// the frame's centre and draws the document. Normals are renormalised, so
// the scale leaves the lighting as it is. Presents the frame.
void RenderFileScene(const TASEFile* document, const TModelFrame& frame);

}  // namespace tessaly
