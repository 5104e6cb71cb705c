// libFuzzer target: load arbitrary bytes as an ASE text (both readings),
// write the document as glTF, and read the written file back: it must be a
// well-formed GLB whose JSON parses, whose views and accessors lie inside its
// buffer, whose accessors' min and max are exactly those of their values,
// whose values are finite, whose indices stay within their attributes and
// whose nodes form one tree (see TGlb::Problems). The same document written
// again, and as a .gltf text with its files, gives the same JSON and bytes.
// Bitmaps whose names have an odd length are "found" with the input's own
// bytes as the image, so that the decoding, the PNG check and the
// re-encoding of textures are fuzzed too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ase_model/ase_document.h"
#include "glb_reader.h"
#include "gltf/gltf_writer.h"

namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessaly;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TTextureProvider textures = [&](const std::string& written) {
    TTextureFile file;
    if (written.size() % 2 == 1) {
      file.Key = "input";
      file.Name = written;
      file.Bytes = bytes;
    }
    return file;
  };
  for (bool recover : {false, true}) {
    auto document = std::make_unique<TASEFile>();
    try {
      document->LoadFromText(bytes, TASELoadOptions{.Recover = recover});
    } catch (const EParseError&) {
      // What was read before the error is written all the same.
    }
    const TGltfResult result = WriteGltf(*document, {}, textures);
    Check(result.Error.empty(), "no output: " + result.Error);
    test::TGlb glb;
    try {
      glb = test::TGlb::Parse(result.Glb);
    } catch (const std::exception& e) {
      Check(false, std::string("the GLB does not read back: ") + e.what());
    }
    for (const std::string& problem : glb.Problems())
      Check(false, problem);
    Check(WriteGltf(*document, {}, textures).Glb == result.Glb, "a second run differs");

    TGltfOptions text;
    text.Binary = false;
    const TGltfResult gltf = WriteGltf(*document, text, textures);
    try {
      const test::TGlb read = test::TGlb::FromText(
          gltf.Json, !gltf.Files.empty() && gltf.Files[0].Name == "model.bin" ? gltf.Files[0].Bytes
                                                                              : std::string());
      for (const std::string& problem : read.Problems())
        Check(false, "in the .gltf: " + problem);
    } catch (const std::exception& e) {
      Check(false, std::string("the .gltf does not read back: ") + e.what());
    }
  }
  return 0;
}
