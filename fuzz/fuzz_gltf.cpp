// libFuzzer target: read arbitrary bytes as a glTF file (a GLB by its magic,
// else a .gltf text) and map it to a document. Files the text names are
// "found" for names of odd length, with the input's own bytes, so that
// buffers and images beside a .gltf are fuzzed too. Either the file is
// refused with an error and no document, or the document holds together:
// every face's corners lie in its vertex list, every texture and colour
// face in its lists, every object's material in the material list; and the
// mesh layer builds its triangles.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gltf_reader/gltf_reader.h"
#include "mesh/mesh_model.h"

namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
    std::abort();
  }
}

template <class Faces>
void CheckIndices(const Faces& faces, size_t count, const std::string& what) {
  for (const auto& f : faces)
    Check(f.A >= 0 && f.B >= 0 && f.C >= 0 && size_t(f.A) < count && size_t(f.B) < count &&
              size_t(f.C) < count,
          what + " index outside its list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TGltfReadOptions options;
  options.SourceName = "fuzz.gltf";
  options.Resources = [&](const std::string& path) {
    TGltfResource r;
    if (path.size() % 2 == 1) {
      r.Found = true;
      r.Bytes = bytes;
    } else {
      r.Error = "not found";
    }
    return r;
  };
  const TGltfReadResult result = ReadGltf(bytes, options);
  if (!result.Error.empty()) {
    Check(result.Document == nullptr, "an error with a document");
    Check(result.Error.rfind("fuzz.gltf: ", 0) == 0, "an error without the file's name");
    return 0;
  }
  Check(result.Document != nullptr, "no error and no document");
  const TASEFile& d = *result.Document;
  const size_t materials = d.MaterialList ? d.MaterialList->Materials.size() : 0;
  for (const auto& o : d.GeomObjects) {
    Check(o->NodeTM != nullptr && o->Mesh != nullptr, "an object without its TM or mesh");
    const TASEMesh& m = *o->Mesh;
    const size_t faces = m.FaceList->Faces.size();
    CheckIndices(m.FaceList->Faces, m.VertexList->Vertices.size(), "face");
    if (m.TFaceList) {
      Check(m.TFaceList->TFaces.size() == faces, "texture faces and faces differ in number");
      CheckIndices(m.TFaceList->TFaces, m.TVertexList->TVertices.size(), "texture face");
    }
    if (m.CFaceList) {
      Check(m.CFaceList->CFaces.size() == faces, "colour faces and faces differ in number");
      CheckIndices(m.CFaceList->CFaces, m.CVertexList->CVertices.size(), "colour face");
    }
    if (faces != 0) Check(o->MaterialRef >= 0 && size_t(o->MaterialRef) < materials, "material");
  }
  TMeshOptions meshOptions;
  meshOptions.Colors = true;
  meshOptions.MoreChannels = true;
  BuildMeshModel(d, meshOptions);
  return 0;
}
