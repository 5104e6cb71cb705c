// The ASE document: the root of the model built from one file, and the entry
// point of the parser.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ase_model/ase_geom_objects.h"
#include "ase_model/ase_materials.h"
#include "ase_model/ase_nodes.h"
#include "ase_model/ase_scene.h"
#include "ase_model/ase_warning.h"
#include "base/library_api.h"
#include "token_stream/token_stream.h"

namespace tessaly {

class TASEReader;

struct TASELoadOptions {
  // Off: the strict reading, where the first error ends the load and is
  // thrown. On: a file the strict reading loads gives the same document and
  // no warning; any other file is read again by rules that mend what real
  // exporters get wrong, each mend returned as a warning. Then only a file
  // that cannot be opened throws.
  bool Recover = false;
};

class TASEHeader {
 public:
  std::string Version;  // the token after *3DSMAX_ASCIIEXPORT, as text
  void Parse(TASEReader& reader);
};

class TASEComment {
 public:
  std::string Text;  // without its quotes
  void Parse(TASEReader& reader);
};

class TESSALY_ASE_API TASEFile {
 public:
  std::unique_ptr<TASEHeader> Header;
  std::vector<std::unique_ptr<TASEComment>> Comments;
  std::unique_ptr<TASEScene> Scene;
  std::unique_ptr<TASEMaterialList> MaterialList;
  std::vector<std::unique_ptr<TASEGeomObject>> GeomObjects;  // top level only
  std::vector<std::unique_ptr<TASEGroup>> Groups;
  // The other nodes at the top level, each kind in the order of the file.
  std::vector<std::unique_ptr<TASEHelperObject>> HelperObjects;
  std::vector<std::unique_ptr<TASECameraObject>> CameraObjects;
  std::vector<std::unique_ptr<TASELightObject>> LightObjects;

  // Reads the named file into this document. The document is not emptied
  // first: comments, objects, groups and the other nodes are appended,
  // header, scene and material list replaced. Throws EParseError; what was read before the
  // error stays in the document.
  void LoadFromFile(const std::string& fileName);
  // The same for text held in memory (prepared as a file's bytes).
  void LoadFromText(std::string text);
  // Loads with the options, returning the warnings in the order of their
  // lines. With Recover off this is LoadFromFile(fileName), which returns
  // no warning.
  std::vector<TASEWarning> LoadFromFile(const std::string& fileName,
                                        const TASELoadOptions& options);
  std::vector<TASEWarning> LoadFromText(std::string text, const TASELoadOptions& options);
  // Reads the top level of a file from the stream until its end.
  void Parse(TTokenStream& stream);

  // What the reading left out of the blocks it reads on after a part of them
  // fails (the keys and tracks of the nodes' *TM_ANIMATION blocks), from
  // every node, in the order of their lines. The recovering reading returns
  // these among its warnings; the strict reading keeps them in the
  // animations only.
  std::vector<TASEWarning> AnimationWarnings() const;

  int32_t GeomObjectCount() const { return static_cast<int32_t>(GeomObjects.size()); }
  // The top-level object at a 0-based index; nullptr outside the list.
  TASEGeomObject* GetGeomObject(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < GeomObjects.size()
               ? GeomObjects[static_cast<size_t>(index)].get()
               : nullptr;
  }
};

}  // namespace tessaly
