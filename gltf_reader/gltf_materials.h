// glTF materials as ASE ones: one *MATERIAL per glTF material, in their
// order, the default material after them when a primitive has none, and a
// multi/sub-material for each set of materials that one mesh uses.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ase_model/ase_materials.h"
#include "gltf_reader/reader_context.h"

namespace tessaly::gltf_in {

// u' = M[0] u + M[1] v + M[2], v' = M[3] u + M[4] v + M[5], in glTF's
// texture space (V down).
using TUvTransform = std::array<double, 6>;

class TMaterialTable {
 public:
  explicit TMaterialTable(const TContext& context);

  // The *MATERIAL_REF of an object whose faces use these glTF materials (-1:
  // none, glTF's default material), in the order of their sub-material
  // numbers.
  int32_t ObjectMaterial(const std::vector<int>& used);
  // A texture transform the map cannot state, to be applied to the
  // coordinates of the faces of that glTF material; nullopt when none.
  std::optional<TUvTransform> Baked(int material) const;
  // The texture set (0 or 1) the base colour texture of a material reads.
  int TexCoordSet(int material) const;

  // The list as it stands, handed over; then Resolve gives the final number
  // of a *MATERIAL_REF that ObjectMaterial returned.
  std::unique_ptr<TASEMaterialList> TakeList();
  int32_t Resolve(int32_t ref) const { return ref >= 0 ? ref : builtCount_ + (-ref - 2); }
  std::vector<TGltfImageFile> TakeImages() { return std::move(images_); }

 private:
  std::unique_ptr<TASEMaterial> Build(int material);
  std::string ImageBitmap(int image, const std::string& where);
  int32_t Slot(int material);

  const TContext& c_;
  std::vector<std::unique_ptr<TASEMaterial>> built_;  // one per glTF material, then the default
  std::vector<std::optional<TUvTransform>> baked_;
  std::vector<int> texCoord_;
  int32_t defaultSlot_ = -1;
  int32_t builtCount_ = 0;
  std::vector<std::unique_ptr<TASEMaterial>> multis_;
  std::map<std::vector<int>, int32_t> multiSlots_;
  std::map<int, std::string> imageNames_;
  std::vector<TGltfImageFile> images_;
};

}  // namespace tessaly::gltf_in
