// Whether a mesh's drawn faces close up around solid matter with their
// fronts outside. Then none of their back faces can be seen from outside:
// a renderer may leave them out there, which costs it nothing to draw.
// Plain code over the document, with no OpenGL.
#pragma once

#include "ase_model/ase_document.h"

namespace tessaly {

// True when the drawn faces of the mesh (see DrawableFace) form closed
// surfaces, wound consistently and facing out: every edge between two
// corner points (vertices at the same place count as one point) lies on
// exactly two drawn faces that run along it in opposite directions, and
// every connected piece encloses a positive volume counted with its faces'
// winding. A sheet drawn from both sides (two faces back to back) encloses
// none and is not closed in this sense.
bool EnclosesOutward(const TASEMesh& mesh);

}  // namespace tessaly
