// A document as triangles, ready to hand to a renderer or to write into
// another format: for each object with a mesh, its faces that can be drawn in
// batches of one material each, as arrays of corners. One walk over the
// document (the top-level objects in order, then those of each group) gives
// the objects, and measures each one's box and faces on the way, so that
// what a frame takes in and what the batches draw come from the same
// objects. Plain code over the document, with no OpenGL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ase_model/ase_document.h"

namespace tessaly {

// Triangles as arrays of corners: a corner is stored once for all the faces
// of its batch that meet at its vertex with the same normal, texture
// coordinates and colour, and each triangle is three corner indices. The
// element types are those OpenGL takes (GLfloat, GLuint), so a renderer can
// point at the arrays as they are.
struct TCornerArrays {
  std::vector<float> Positions;  // 3 per corner, as the vertex list gives them
  std::vector<float> Normals;    // 3 per corner, unit length
  // 2 per corner (U, V) from the mesh's texture vertices and faces (its first
  // mapping channel, see MapChannel); empty when the batch has none.
  std::vector<float> TexCoords;
  // With TMeshOptions::MoreChannels, 2 per corner for each further mapping
  // channel of the mesh, in the order of TMeshObject::MoreChannels, as the
  // file gives them.
  std::vector<std::vector<float>> MoreTexCoords;
  std::vector<float> Colors;      // 3 per corner (R, G, B); empty when the batch has none
  std::vector<uint32_t> Indices;  // 3 per triangle
  size_t CornerCount() const { return Positions.size() / 3; }
};

// The faces of one object that share a material (see FaceMaterial).
struct TMeshBatch {
  const TASEMaterial* Material = nullptr;  // nullptr: the object has no material
  // The material's diffuse map when it names a bitmap, else nullptr; with
  // TTexCoordMode::Mapped the texture coordinates are those after its
  // offsets, tiling and angle.
  const TASEMap* Map = nullptr;
  TCornerArrays Smooth;  // smoothing-group normals
  TCornerArrays Flat;    // each face's own normal; empty without TMeshOptions::FlatNormals
  // For each triangle, in the order of both arrays' indices, the index of its
  // face in the mesh's face list; empty without TMeshOptions::SourceFaces.
  std::vector<uint32_t> SourceFaces;
};

// An axis-aligned box; Empty until a point is added.
struct TBox {
  bool Empty = true;
  TASEVector3 Min, Max;
  void Add(const TASEVector3& point);
  void Add(const TBox& other);
};

// What an object without a material is drawn in: a neutral light grey.
inline constexpr TASEColor kNeutralGrey{0.75f, 0.75f, 0.75f, 1.0f};

// One object with a mesh.
struct TMeshObject {
  const TASEGeomObject* Object = nullptr;
  const TASEGroup* Group = nullptr;        // the *GROUP holding it; nullptr at the top level
  const TASEMaterial* Material = nullptr;  // the material of its *MATERIAL_REF; nullptr: none
  // What framing takes in: the faces whose three corners lie in the vertex
  // list, and the box of their corners, corners that are not finite left
  // out. Every drawn triangle is one of these faces, so it lies in the box.
  size_t Faces = 0;
  TBox Box;
  // In the order their materials first occur among the drawn faces; no batch
  // is empty.
  std::vector<TMeshBatch> Batches;
  // With TMeshOptions::MoreChannels, the numbers (2 and up, rising) of the
  // further mapping channels whose coordinates every batch carries.
  std::vector<size_t> MoreChannels;
};

struct TMeshModel {
  std::vector<TMeshObject> Objects;
  TBox Box() const;  // around every object's box
};

// Which texture coordinates the corners carry.
enum class TTexCoordMode {
  None,
  Raw,     // as the file gives them (a converter writes the map's transform apart)
  Mapped,  // after the map's offsets, tiling and angle (see MapTexCoord), as drawn
};

struct TMeshOptions {
  // False: the objects with their boxes and face counts only, no batches.
  bool Triangles = true;
  // Also the Flat arrays, each face with its own normal.
  bool FlatNormals = false;
  TTexCoordMode TexCoords = TTexCoordMode::Mapped;
  // Corner colours from the mesh's colour vertices and faces.
  bool Colors = false;
  bool SourceFaces = false;
  // Whether a batch gets texture coordinates. Asked once per batch, in the
  // order the batches are made, when the mesh has texture faces and
  // TexCoords is not None; `map` is the batch's Map. Unset: the batches with
  // a map get them.
  std::function<bool(const TASEMaterial* material, const TASEMap* map)> TexCoordsFor = {};
  // With TTexCoordMode::Raw, the batches whose map this answers true for get
  // the coordinates after the map's offsets, tiling and angle, as with
  // Mapped: for a writer that cannot state that map's transform apart.
  // Unset: none.
  std::function<bool(const TASEMap& map)> MappedFor = {};
  // Also the coordinates of the mesh's further mapping channels (see
  // TCornerArrays::MoreTexCoords).
  bool MoreChannels = false;
  // Objects are built on this many threads at once, the callbacks still
  // asked on the calling thread in the same order; the model is the same
  // for any number.
  unsigned Threads = 1;
};

// The texture vertices and faces of one mapping channel of a mesh (see
// TASEMesh::MapChannels): channel 1 is the mesh's own lists, channel n >= 2
// those of its *MESH_MAPPINGCHANNEL n. A mesh without channels (one built by
// hand) has its own TVertexList and TFaceList as channel 1. Both nullptr
// when the mesh has no such channel.
struct TMapChannel {
  const TASEMeshTVertexList* Vertices = nullptr;
  const TASEMeshTFaceList* Faces = nullptr;
  // Whether there are coordinates to take: both lists, and a face.
  bool Usable() const { return Vertices != nullptr && Faces != nullptr && !Faces->TFaces.empty(); }
};
TMapChannel MapChannel(const TASEMesh& mesh, size_t channel);
// One past the highest channel number the mesh may have lists for.
size_t MapChannelEnd(const TASEMesh& mesh);

// The walk over a document's objects that every front end shares: the
// top-level objects in order, then those of each group, each with its group
// (nullptr at the top level). Objects without a mesh are visited too.
void ForEachGeomObject(
    const TASEFile& document,
    const std::function<void(const TASEGeomObject& object, const TASEGroup* group)>& visit);

// Builds the objects of the document, top level and inside groups, and
// unless told otherwise their batches: the faces that can be drawn (see
// DrawableFace), each in the batch of its material. A corner's texture
// coordinates come from the texture face of the same number and a corner's
// colour from the colour face of the same number; a face past the end of
// those lists, or an index outside their vertex lists, reads (0, 0) and
// black. Values that are not finite count as 0.
TMeshModel BuildMeshModel(const TASEFile& document, const TMeshOptions& options = {});

}  // namespace tessaly
