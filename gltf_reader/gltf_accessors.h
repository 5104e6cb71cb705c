// An accessor's elements read out of its buffer view, every component type
// and normalisation, with the sparse substitution; each read checked against
// the bounds of its view and buffer first, so that nothing is read or
// allocated past what the file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gltf_reader/tinygltf_config.h"

namespace tessaly {

// The elements of accessor `index` as floats, `components` a element
// (normalised integers mapped to [0, 1] or [-1, 1], others as they are).
// `types` lists the accessor types taken (TINYGLTF_TYPE_*). False with `why`
// when the accessor is missing, of another type, or out of its bounds.
bool ReadFloatAccessor(const tinygltf::Model& model, int index, std::vector<int> types,
                       std::vector<float>& out, int& components, std::string& why);

// The elements of a SCALAR accessor of unsigned integers, for indices.
bool ReadIndexAccessor(const tinygltf::Model& model, int index, std::vector<uint32_t>& out,
                       std::string& why);

}  // namespace tessaly
