// Where a model lies and how large it is: the box around what the viewer
// draws of a document, and the uniform scale that brings any model, whatever
// its units, to the same size on screen. Plain code over the document, with
// no OpenGL.
#pragma once

#include <cstddef>
#include <vector>

#include "ase_model/ase_document.h"

namespace tessaly {

// The diameter a framed model gets: two thirds of the height the 60-degree
// view shows at the starting distance 15 (2/3 x 2 x 15 x tan 30 degrees).
// The diameter is that of the sphere around the box, so the model stays
// inside the window whichever way it is turned.
inline constexpr double kFramedDiameter = 20.0 / 1.7320508075688772;

struct TModelFrame {
  bool Empty = true;     // no face has a corner to draw
  TASEVector3 Min, Max;  // the box around the drawn corners
  TASEVector3 Centre;    // the middle of the box
  float Scale = 1;       // kFramedDiameter / the box's diagonal
};

// Calls draw(object) for every object with a mesh: the top-level objects in
// order, then those of each group. These are the objects the file mode draws.
template <class Draw>
void ForEachDrawnObject(const TASEFile& document, Draw&& draw) {
  for (const auto& object : document.GeomObjects)
    if (object != nullptr && object->Mesh != nullptr) draw(*object);
  for (const auto& group : document.Groups)
    if (group != nullptr)
      for (const auto& object : group->GeomObjects)
        if (object != nullptr && object->Mesh != nullptr) draw(*object);
}

// The frame of what is drawn: the corners of the faces whose three corners
// lie in the vertex list (the faces the renderer sends), vertices that are
// not finite left out. One pass over the faces marks the corners, one pass
// over the vertices takes their box.
TModelFrame FrameModel(const TASEFile& document);

}  // namespace tessaly
