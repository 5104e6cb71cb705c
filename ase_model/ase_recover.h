// The mending pass of the recovering reading: rewrites the text of a file that
// the strict reading could not load so that the strict reading gets through
// what real exporters get wrong, and says what it changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ase_model/ase_warning.h"

namespace tessaly {

struct TASEMendedText {
  // The text with its mends. Every change stays within the line it belongs
  // to, so each token keeps its line number.
  std::string Text;
  // One warning per mend, in the order of their lines; empty when there was
  // nothing to mend (Text is then empty too).
  std::vector<TASEWarning> Warnings;
};

// Mends a text prepared as the token stream prepares a file's bytes:
// - a top-level block ("*SCENE", "*MATERIAL_LIST", "*GEOMOBJECT", "*GROUP",
//   "*HELPEROBJECT", "*CAMERAOBJECT", "*LIGHTOBJECT") met inside a block that
//   cannot hold it (only a "*GROUP" holds any, all but the first two) gets
//   "}" tokens before it, closing the open blocks; inside a block kept aside
//   the reader around it counts;
// - the blocks still open at the end of the text are closed there;
// - "*MATERIAL {" in a material list and "*SUBMATERIAL {" in a material get
//   the next number of their list;
// - a real value written as a number, "#" and letters ("-1.#IND",
//   "1.#QNAN0", "1.#INF") becomes 0.
// A "}" with no block open ends the pass: the strict reading stops there.
TASEMendedText MendText(std::string_view text);

}  // namespace tessaly
