// Reading a written GLB back, for tests and the fuzz target: its JSON and
// binary chunk, the values of its accessors, its nodes' matrices, and the
// checks every written file must pass (the layout glTF prescribes and
// accessor bounds that hold).
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tessaly::test {

// p -> M p with M's last row (0, 0, 0, 1): M[row][column].
using TMatrix = std::array<std::array<double, 4>, 3>;
using TPoint = std::array<double, 3>;

TMatrix Identity();
TMatrix operator*(const TMatrix& a, const TMatrix& b);
TPoint Apply(const TMatrix& m, const TPoint& p);
double Determinant(const TMatrix& m);
// A normal given in the frame m maps from, in the frame it maps to: times
// the inverse-transpose of m's linear part (not normalised).
TPoint NormalToWorld(const TMatrix& m, const TPoint& n);

struct TGlb {
  nlohmann::json Json;
  std::string Bin;

  // Splits a GLB file into its chunks; throws std::runtime_error on a
  // header or chunk that is not as glTF prescribes.
  static TGlb Parse(const std::string& bytes);
  // A glTF text and its buffer's bytes (empty when it has none).
  static TGlb FromText(const std::string& json, const std::string& bin);

  // Every value of an accessor, element after element.
  std::vector<double> Values(size_t accessor) const;
  // An attribute of a primitive, as points of `width` values.
  std::vector<std::vector<double>> Attribute(size_t mesh, size_t primitive,
                                             const std::string& name) const;
  std::vector<uint32_t> Indices(size_t mesh, size_t primitive) const;
  // The bytes of an image stored in the buffer.
  std::string ImageBytes(size_t image) const;

  // A node's own matrix from its translation, rotation and scale, and its
  // world matrix (its parents', the root's included, times its own).
  TMatrix LocalMatrix(size_t node) const;
  TMatrix WorldMatrix(size_t node) const;
  // The node named so; throws when there is none.
  size_t Node(const std::string& name) const;

  // What breaks glTF's rules of layout: offsets and lengths outside the
  // buffer or not aligned, accessors whose min and max are not exactly
  // those of their values, values that are not finite, indices past the
  // attributes, normals that are not unit length, attributes of unequal
  // counts, a node with two parents or none. Empty when there is nothing.
  std::vector<std::string> Problems() const;
};

}  // namespace tessaly::test
