// Every real ASE file of the corpus and the bundled models (and two
// fixtures), written to GLB
// by the writer and read back by the reader: the same faces, each with its
// world positions (within 1e-5 of the model's size), its texture
// coordinates as drawn and its colours, and the same materials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ase_writer/ase_writer.h"
#include "dump/json_dump.h"
#include "gltf/gltf_writer.h"
#include "gltf_reader/gltf_reader.h"
#include "image_files.h"
#include "mesh/mesh_model.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> RealFiles() {
  std::vector<fs::path> files;
  for (const char* folder : {TESSALY_CORPUS_DIR, TESSALY_MODELS_DIR})
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string extension = entry.path().extension().string();
      for (char& ch : extension) ch = char(std::tolower((unsigned char)ch));
      if (extension == ".ase") files.push_back(entry.path());
    }
  std::sort(files.begin(), files.end());
  // Fixtures with what no real file here has: colours, a second mapping
  // channel, every kind of animation key.
  files.push_back(fs::path(TESSALY_SOURCE_DIR) / "tests/parser/fixtures/complete.ase");
  files.push_back(fs::path(TESSALY_SOURCE_DIR) / "tests/gltf/fixtures/animated_keys.ase");
  return files;
}

// Every texture found, as the same small PNG.
TTextureFile AnyTexture(const std::string& written) {
  static const std::string png = test::CheckerboardPng(4, 4);
  TTextureFile file;
  file.Key = written;
  file.Name = fs::path(written).filename().string() + ".png";
  file.Bytes = png;
  return file;
}

// Whether a read object's name is the original's, or that made unique.
bool SameName(const std::string& read, const std::string& original) {
  if (read == original) return true;
  return read.size() == original.size() + 4 && read.starts_with(original) &&
         read[original.size()] == '.' &&
         std::all_of(read.end() - 3, read.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

struct TTotals {
  size_t Faces = 0, Mismatched = 0;
  double WorstPosition = 0, WorstTexCoord = 0, WorstColour = 0;
};

// The triangles of two objects, batch by batch and face by face; each read
// triangle may start at any corner of the original's, winding kept (under a
// mirroring *NODE_TM too: the writer winds such faces for glTF's rule, the
// reader back).
bool SameTriangles(const TMeshObject& a, const TMeshObject& b, double tolerance, TTotals& totals,
                   bool record) {
  if (a.Batches.size() != b.Batches.size()) return false;
  TTotals local;
  for (size_t k = 0; k < a.Batches.size(); ++k) {
    const TCornerArrays& x = a.Batches[k].Smooth;
    const TCornerArrays& y = b.Batches[k].Smooth;
    if (x.Indices.size() != y.Indices.size()) return false;
    if (x.TexCoords.empty() != y.TexCoords.empty() || x.Colors.empty() != y.Colors.empty())
      return false;
    for (size_t t = 0; t < x.Indices.size(); t += 3) {
      ++local.Faces;
      double best = INFINITY;
      int turn = 0;
      // Corner c of the original is corner (c + r) mod 3 of the read one.
      auto at = [](int c, int r) { return size_t((c + r) % 3); };
      for (int r = 0; r < 3; ++r) {
        double worst = 0;
        for (int c = 0; c < 3; ++c) {
          const uint32_t i = x.Indices[t + size_t(c)], j = y.Indices[t + at(c, r)];
          for (int d = 0; d < 3; ++d)
            worst = std::max(worst, std::fabs(double(x.Positions[3 * i + size_t(d)]) -
                                              y.Positions[3 * j + size_t(d)]));
        }
        if (worst < best) {
          best = worst;
          turn = r;
        }
      }
      local.WorstPosition = std::max(local.WorstPosition, best);
      bool bad = best > tolerance;
      for (int c = 0; c < 3; ++c) {
        const uint32_t i = x.Indices[t + size_t(c)], j = y.Indices[t + at(c, turn)];
        for (size_t d = 0; d < 2 && !x.TexCoords.empty(); ++d) {
          const double e = std::fabs(double(x.TexCoords[2 * i + d]) - y.TexCoords[2 * j + d]);
          local.WorstTexCoord = std::max(local.WorstTexCoord, e);
          bad = bad || e > 1e-4;
        }
        for (size_t d = 0; d < 3 && !x.Colors.empty(); ++d) {
          const double e = std::fabs(double(x.Colors[3 * i + d]) - y.Colors[3 * j + d]);
          local.WorstColour = std::max(local.WorstColour, e);
          bad = bad || e > 1e-4;
        }
      }
      if (bad) ++local.Mismatched;
    }
  }
  if (local.Mismatched != 0 && !record) return false;
  totals.Faces += local.Faces;
  totals.Mismatched += local.Mismatched;
  totals.WorstPosition = std::max(totals.WorstPosition, local.WorstPosition / std::max(tolerance * 1e5, 1e-30));
  totals.WorstTexCoord = std::max(totals.WorstTexCoord, local.WorstTexCoord);
  totals.WorstColour = std::max(totals.WorstColour, local.WorstColour);
  return local.Mismatched == 0;
}

// The document as tessaly-dump prints it.
std::string Dump(const TASEFile& document) {
  std::FILE* file = std::tmpfile();
  {
    JsonWriter json(file);
    WriteDocument(json, document);
  }
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

size_t MaterialsUsed(const TMeshModel& model) {
  std::vector<const TASEMaterial*> used;
  for (const TMeshObject& o : model.Objects)
    for (const TMeshBatch& b : o.Batches)
      if (std::find(used.begin(), used.end(), b.Material) == used.end()) used.push_back(b.Material);
  return used.size();
}

TEST(GltfRoundTrip, EveryRealFileThroughGlbAndBack) {
  TTotals totals;
  size_t files = 0;
  for (const fs::path& path : RealFiles()) {
    SCOPED_TRACE(path.filename().string());
    TASEFile original;
    original.LoadFromFile(path.string(), TASELoadOptions{.Recover = true});
    TGltfOptions writeOptions;
    writeOptions.SourceName = path.filename().string();
    const TGltfResult glb = WriteGltf(original, writeOptions, &AnyTexture);
    ASSERT_EQ(glb.Error, "");
    TGltfReadOptions readOptions;
    readOptions.SourceName = path.filename().string() + ".glb";
    const TGltfReadResult read = ReadGltf(glb.Glb, readOptions);
    ASSERT_EQ(read.Error, "");
    // Only animation, which the reader does not take yet, may be left out.
    for (const TGltfWarning& w : read.Warnings)
      if (w.Where != "/animations") ADD_FAILURE() << "warning: " << w.Where << ": " << w.Message;

    // What was read is what an ASE file holds: written as ASE and read
    // back strictly, the same document, with no warning either way.
    const TASEWriteResult text = WriteAse(*read.Document);
    EXPECT_TRUE(text.Warnings.empty()) << text.Warnings.front().Message;
    TASEFile reread;
    reread.LoadFromText(text.Text);
    EXPECT_EQ(Dump(reread), Dump(*read.Document));

    TMeshOptions meshOptions;
    meshOptions.TexCoords = TTexCoordMode::Mapped;
    meshOptions.Colors = true;
    const TMeshModel before = BuildMeshModel(original, meshOptions);
    const TMeshModel after = BuildMeshModel(*read.Document, meshOptions);
    const TBox box = before.Box();
    const double size = box.Empty ? 1
                                  : std::hypot(box.Max.X - box.Min.X, box.Max.Y - box.Min.Y,
                                               box.Max.Z - box.Min.Z);
    const double tolerance = 1e-5 * std::max(size, 1e-30);

    size_t facesBefore = 0, facesAfter = 0;
    for (const TMeshObject& o : before.Objects)
      for (const TMeshBatch& b : o.Batches) facesBefore += b.Smooth.Indices.size() / 3;
    for (const TMeshObject& o : after.Objects)
      for (const TMeshBatch& b : o.Batches) facesAfter += b.Smooth.Indices.size() / 3;
    EXPECT_EQ(facesAfter, facesBefore);
    EXPECT_EQ(MaterialsUsed(after), MaterialsUsed(before));

    std::vector<uint8_t> matched(after.Objects.size(), 0);
    for (const TMeshObject& o : before.Objects) {
      if (o.Batches.empty()) continue;
      bool found = false;
      // The first read object of that name whose triangles agree; failing
      // that, the first of that name, whose differences are counted.
      for (int pass = 0; pass < 2 && !found; ++pass)
        for (size_t k = 0; k < after.Objects.size() && !found; ++k) {
          if (matched[k] || !SameName(after.Objects[k].Object->NodeName, o.Object->NodeName)) continue;
          if (SameTriangles(o, after.Objects[k], tolerance, totals, pass == 1) || pass == 1) {
            matched[k] = 1;
            found = true;
          }
        }
      EXPECT_TRUE(found) << "no object read back for \"" << o.Object->NodeName << "\"";
    }
    ++files;
  }
  EXPECT_EQ(totals.Mismatched, 0u);
  std::printf("round trip ASE -> GLB -> document: %zu files, %zu faces, %zu faces differ; worst "
              "position error %.3g x the model's size, texture coordinate %.3g, colour %.3g\n",
              files, totals.Faces, totals.Mismatched, totals.WorstPosition, totals.WorstTexCoord,
              totals.WorstColour);
}

}  // namespace
}  // namespace tessaly
