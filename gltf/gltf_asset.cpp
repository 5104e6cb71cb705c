/*
 * Grows the asset's one binary buffer. Each call appends bytes as a new buffer view, and the
 * accessor helpers also record an accessor over that view with the bounds glTF asks for. AddFloats
 * and AddIndices both go through AddView, so every view starts on a 4-byte boundary. The returned
 * indices count views and accessors in the order they were added.
 */
#include "gltf/gltf_asset.h"

#include <algorithm>
#include <bit>

namespace tessaly::gltf {

// The binary buffer holds floats and indices as the machine stores them.
static_assert(std::endian::native == std::endian::little);

size_t TGltfAsset::AddView(const void* data, size_t length, int target) {
  // Zero bytes before the view keep its offset a multiple of 4, which float and 32-bit index
  // components need.
  while (Bin.size() % 4 != 0)
    Bin += '\0';
  Views.push_back({Bin.size(), length, target});
  Bin.append(static_cast<const char*>(data), length);
  return Views.size() - 1;
}

size_t TGltfAsset::AddFloats(const std::vector<float>& values, size_t width, const char* type,
                             int target) {
  TAccessor accessor;
  accessor.View = AddView(values.data(), values.size() * sizeof(float), target);
  // Count is whole elements; a trailing partial element still goes into the view but is not
  // counted.
  accessor.Count = values.size() / width;
  accessor.Type = type;
  accessor.Min.resize(width);
  accessor.Max.resize(width);
  for (size_t k = 0; k < width; ++k) {
    // Component k of element i is values[i * width + k]. For width 3 and {1,5,2, 3,0,4}, Min is
    // {1,0,2} and Max {3,5,4}. Starting from values[k] needs at least one element.
    float lo = values[k], hi = values[k];
    for (size_t i = width + k; i < values.size(); i += width) {
      lo = std::min(lo, values[i]);
      hi = std::max(hi, values[i]);
    }
    accessor.Min[k] = lo;
    accessor.Max[k] = hi;
  }
  Accessors.push_back(std::move(accessor));
  return Accessors.size() - 1;
}

size_t TGltfAsset::AddIndices(const std::vector<uint32_t>& indices, size_t cornerCount) {
  TAccessor accessor;
  accessor.Count = indices.size();
  accessor.Type = "SCALAR";
  // 16 bits while the largest index stays below 65535, which marks a
  // primitive restart.
  if (cornerCount <= 65535) {
    // Each index narrows to 16 bits, which holds only while every index is below cornerCount.
    std::vector<uint16_t> narrow(indices.begin(), indices.end());
    accessor.ComponentType = kUnsignedShort;
    accessor.View = AddView(narrow.data(), narrow.size() * 2, kElementArrayBuffer);
  } else {
    accessor.ComponentType = kUnsignedInt;
    accessor.View = AddView(indices.data(), indices.size() * 4, kElementArrayBuffer);
  }
  const auto [lo, hi] = std::minmax_element(indices.begin(), indices.end());
  accessor.IndexMin = *lo;
  accessor.IndexMax = *hi;
  Accessors.push_back(std::move(accessor));
  return Accessors.size() - 1;
}

}  // namespace tessaly::gltf
