// A document written back as ASE text, in the layout of 3ds Max's exporter,
// so that reading the text gives the same document: every field the parser
// keeps, each float bit for bit. Works in memory and touches no file.
//
// What the reader makes of a file decides how the text is written, beyond
// the layout. The blocks that the reader also reads with the reader around
// them (sub-materials, *TM_ANIMATION in an object, mapping channels) come
// before the fields they would otherwise overwrite; counts are written as
// the document keeps them (*MESH_NUMVERTEX as the file declared it, not as
// the lists hold); a face whose *MESH_SMOOTHING came as a tag of its own
// gets one again; a gap in a numbered table of blocks (a material, a
// mapping channel) is left out, a gap in a table of values written as the
// zero entry it reads as; a group's nested groups come back as blocks
// around their nodes. The lines the reading noted (Line fields) are the
// source's and are not kept; nor are keys the reading could not read.
//
// A document that a reading gave is written exactly. One built otherwise
// may hold what ASE text cannot say; that is written as near as it can be,
// with a warning each: texts that would not read back (a tab in a name),
// NaN, a *MESH_ANIMATION's frames (only their number is kept: they are
// written as empty meshes), values the reader never sets (a colour's alpha).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ase_model/ase_document.h"
#include "ase_model/ase_warning.h"

namespace tessaly {

struct TASEWriteResult {
  std::string Text;
  // What was not written as the document holds it, or holds only in part;
  // Line is 0.
  std::vector<TASEWarning> Warnings;
};

// `threads` (1 or more) share the writing of a large model's objects; the
// text and the warnings are the same for any number.
TASEWriteResult WriteAse(const TASEFile& document, unsigned threads = 1);

// The same text handed to `sink` a piece at a time, in order, without ever
// being held whole (a 100 MB model's text goes straight to its file); the
// result's Text stays empty.
TASEWriteResult WriteAse(const TASEFile& document,
                         const std::function<void(std::string_view)>& sink, unsigned threads = 1);

}  // namespace tessaly
