/*
 * Reads glTF accessors from a tinygltf model into flat vectors, of floats or of unsigned indices.
 * Both public readers check the accessor's declared kind, then share ReadAccessor. ReadAccessor
 * sizes an element from ComponentCount and ComponentSize, finds the run through LocateElements'
 * bounds checks, converts each component through ReadComponent, and then overwrites the entries a
 * sparse part names. Every failure returns false with a reason in `why` naming the accessor
 * concerned.
 */
#include "gltf_reader/gltf_accessors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tessaly {

namespace {

// The bytes of one stored element kind: its component size and count.
int ComponentSize(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    // A size of 0 marks an unknown component type, which ReadAccessor and the sparse reader
    // refuse.
    default:
      return 0;
  }
}

int ComponentCount(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
    // MAT2 is stored as four components, like VEC4.
    case TINYGLTF_TYPE_MAT2:
      return 4;
    case TINYGLTF_TYPE_MAT3:
      return 9;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

// One component of type T at p; a normalized integer scaled into [0, 1], or
// [-1, 1] for a signed one, whose lowest value clamps to -1.
template <class T>
double Component(const unsigned char* p, bool normalized) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if (!normalized) return double(v);
  // Dividing by the type's maximum gives int8 -128 / 127 = -1.0079, which is clamped to -1, and
  // uint8 255 / 255 = 1.
  const double scaled = double(v) / double(std::numeric_limits<T>::max());
  return std::is_signed_v<T> ? std::max(scaled, -1.0) : scaled;
}

double ReadComponent(const unsigned char* p, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
      return Component<int8_t>(p, normalized);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return Component<uint8_t>(p, normalized);
    case TINYGLTF_COMPONENT_TYPE_SHORT:
      return Component<int16_t>(p, normalized);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return Component<uint16_t>(p, normalized);
    case TINYGLTF_COMPONENT_TYPE_INT:
      return Component<int32_t>(p, false);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      return Component<uint32_t>(p, normalized);
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return Component<float>(p, false);
    default:
      return 0;
  }
}

// A run of `count` elements of `elementSize` bytes, `stride` apart, from
// `offset` in buffer view `viewIndex`: the first byte, once the run is known
// to lie inside the view and the view inside its buffer.
bool LocateElements(const tinygltf::Model& model, int viewIndex, size_t offset, size_t count,
                    size_t elementSize, size_t& stride, const unsigned char*& first,
                    std::string& why) {
  if (viewIndex < 0 || size_t(viewIndex) >= model.bufferViews.size()) {
    why = "its buffer view " + std::to_string(viewIndex) + " does not exist";
    return false;
  }
  const tinygltf::BufferView& view = model.bufferViews[size_t(viewIndex)];
  if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size()) {
    why = "buffer view " + std::to_string(viewIndex) + " names no buffer";
    return false;
  }
  const std::vector<unsigned char>& data = model.buffers[size_t(view.buffer)].data;
  // Written as a subtraction, so a huge byteOffset plus byteLength cannot wrap past the buffer's
  // size.
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) {
    why = "buffer view " + std::to_string(viewIndex) + " reaches past the end of its buffer";
    return false;
  }
  // A stride of 0 means the elements are packed tight, one element apart.
  stride = view.byteStride != 0 ? view.byteStride : elementSize;
  if (stride < elementSize) {
    why = "buffer view " + std::to_string(viewIndex) + " has a stride shorter than an element";
    return false;
  }
  // An empty run reads nothing, so its offset is not checked.
  if (count == 0) {
    first = data.data();
    return true;
  }
  // The last element ends at offset + stride x (count - 1) + elementSize.
  const size_t length = view.byteLength;
  // The division bounds stride x (count - 1) by the room left, so the last subtraction cannot
  // wrap; stride is at least elementSize, which is never 0. With a view of 100 bytes, offset 10,
  // and stride and element 12: count 8 gives 90 - 84 = 6 < 12 and is refused, while count 7 gives
  // 18 and passes.
  if (offset > length || count - 1 > (length - offset) / stride ||
      elementSize > length - offset - stride * (count - 1)) {
    why = "its elements reach past the end of buffer view " + std::to_string(viewIndex);
    return false;
  }
  first = data.data() + view.byteOffset + offset;
  return true;
}

// The accessor's elements, `components` each, converted to T.
template <class T>
bool ReadAccessor(const tinygltf::Model& model, int index, std::vector<T>& out, int& components,
                  int& type, std::string& why) {
  if (index < 0 || size_t(index) >= model.accessors.size()) {
    why = "accessor " + std::to_string(index) + " does not exist";
    return false;
  }
  const tinygltf::Accessor& a = model.accessors[size_t(index)];
  const std::string name = "accessor " + std::to_string(index);
  // The type goes back to the caller even when the read then fails.
  type = a.type;
  components = ComponentCount(a.type);
  const int size = ComponentSize(a.componentType);
  if (components == 0 || size == 0) {
    why = name + " has an unknown type or component type";
    return false;
  }
  const size_t elementSize = size_t(components) * size_t(size);
  size_t stride = 0;
  const unsigned char* first = nullptr;
  // An accessor without a buffer view reads as zeros, to be filled only by a sparse part.
  if (a.bufferView >= 0) {
    if (!LocateElements(model, a.bufferView, a.byteOffset, a.count, elementSize, stride, first,
                        why)) {
      why = name + ": " + why;
      return false;
    }
  } else {
    // All zeros, to be filled by a sparse part: as many as the largest
    // buffer has bytes, so that a count alone cannot ask for any amount.
    size_t largest = 0;
    for (const tinygltf::Buffer& b : model.buffers) largest = std::max(largest, b.data.size());
    // Caps the allocation below: with no buffers, at most 65536 elements are allowed.
    if (a.count > largest + 65536) {
      why = name + " has no buffer view and more elements than the buffers could fill";
      return false;
    }
  }
  // The size is bounded either by the view's bytes, since each element takes at least `components`
  // bytes, or by the cap above.
  out.assign(a.count * size_t(components), T(0));
  // Float components are copied bit for bit, 4 bytes apart within an element and `stride` apart
  // between elements.
  if (first != nullptr && a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
    // The common case, floats as they are.
    for (size_t e = 0; e < a.count; ++e)
      for (int c = 0; c < components; ++c) {
        float v;
        std::memcpy(&v, first + e * stride + size_t(c) * 4, 4);
        out[e * size_t(components) + size_t(c)] = T(v);
      }
  } else if (first != nullptr) {
    // Every other component type goes through ReadComponent, which applies `normalized` where it
    // is honoured.
    for (size_t e = 0; e < a.count; ++e)
      for (int c = 0; c < components; ++c)
        out[e * size_t(components) + size_t(c)] =
            T(ReadComponent(first + e * stride + size_t(c) * size_t(size), a.componentType,
                            a.normalized));
  }

  if (a.sparse.isSparse) {
    const auto& sparse = a.sparse;
    // A negative sparse count is taken as 0, so nothing is substituted.
    const size_t count = size_t(std::max(sparse.count, 0));
    const int indexSize = ComponentSize(sparse.indices.componentType);
    // Sparse indices must be integers; a float or unknown type is refused.
    if (indexSize == 0 || sparse.indices.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
      why = name + ": its sparse indices have a bad component type";
      return false;
    }
    size_t indexStride = 0, valueStride = 0;
    const unsigned char* indices = nullptr;
    const unsigned char* values = nullptr;
    // Indices and values are each bounds-checked as their own run of `count` elements before any
    // is read.
    if (!LocateElements(model, sparse.indices.bufferView, size_t(std::max(sparse.indices.byteOffset, 0)),
                        count, size_t(indexSize), indexStride, indices, why) ||
        !LocateElements(model, sparse.values.bufferView, size_t(std::max(sparse.values.byteOffset, 0)),
                        count, elementSize, valueStride, values, why)) {
      why = name + ": sparse part: " + why;
      return false;
    }
    for (size_t k = 0; k < count; ++k) {
      const double at = ReadComponent(indices + k * size_t(indexSize),
                                      sparse.indices.componentType, false);
      // Indices come back as doubles, so the range check guards the element write. Repeated
      // indices are allowed, and the later value wins.
      if (!(at >= 0) || at >= double(a.count)) {
        why = name + ": a sparse index is outside the accessor";
        return false;
      }
      for (int c = 0; c < components; ++c)
        out[size_t(at) * size_t(components) + size_t(c)] = T(ReadComponent(
            values + k * elementSize + size_t(c) * size_t(size), a.componentType, a.normalized));
    }
  }
  return true;
}

}  // namespace

// The type check runs only for an index in range. A missing accessor is reported by ReadAccessor
// instead.
bool ReadFloatAccessor(const tinygltf::Model& model, int index, std::vector<int> types,
                       std::vector<float>& out, int& components, std::string& why) {
  int type = 0;
  if (index >= 0 && size_t(index) < model.accessors.size() &&
      std::find(types.begin(), types.end(), model.accessors[size_t(index)].type) == types.end()) {
    why = "accessor " + std::to_string(index) + " is not of the type its use needs";
    return false;
  }
  return ReadAccessor(model, index, out, components, type, why);
}

bool ReadIndexAccessor(const tinygltf::Model& model, int index, std::vector<uint32_t>& out,
                       std::string& why) {
  int components = 0, type = 0;
  if (index >= 0 && size_t(index) < model.accessors.size()) {
    const tinygltf::Accessor& a = model.accessors[size_t(index)];
    // Only SCALAR, non-normalised, unsigned byte, short or int are accepted. Each value passes
    // through a double, which holds every uint32 exactly.
    if (a.type != TINYGLTF_TYPE_SCALAR ||
        (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
         a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
         a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) ||
        a.normalized) {
      why = "index accessor " + std::to_string(index) + " is not of unsigned whole numbers";
      return false;
    }
  }
  return ReadAccessor(model, index, out, components, type, why);
}

}  // namespace tessaly
