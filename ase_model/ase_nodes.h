// The scene's nodes other than geometric objects: helpers, cameras and
// lights, each with its transform, its parent's name and its animation; and
// groups of nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ase_model/ase_animation.h"
#include "ase_model/ase_geom_objects.h"
#include "ase_model/ase_types.h"

namespace tessaly {

class TASEReader;

// *HELPEROBJECT: a node without geometry (a dummy, a bone, a point).
class TASEHelperObject {
 public:
  std::string NodeName;
  std::string NodeParent;   // empty when it has none
  std::string HelperClass;  // *HELPER_CLASS: "Dummy", "Point", ...
  std::unique_ptr<TASENodeTM> NodeTM;
  TASEVector3 BoundingBoxMin, BoundingBoxMax;
  std::vector<std::unique_ptr<TASEAnimation>> Animations;
  int Line = 0;  // of its *HELPEROBJECT

  void Parse(TASEReader& reader);
};

// *CAMERA_SETTINGS: the camera's parameters at TimeValue (in ticks).
class TASECameraSettings {
 public:
  int32_t TimeValue = 0;
  float Near = 0, Far = 0;    // *CAMERA_NEAR, *CAMERA_FAR
  float FOV = 0;              // radians, across the view
  float TDist = 0;            // distance to the target
  float Hither = 0, Yon = 0;  // *CAMERA_HITHER, *CAMERA_YON: clipping planes
  void Parse(TASEReader& reader);
};

// *CAMERAOBJECT. A target camera has a second *NODE_TM: its target's, which
// is a node of its own, with its own *TM_ANIMATION.
class TASECameraObject {
 public:
  std::string NodeName;
  std::string NodeParent;
  std::string Type;                          // *CAMERA_TYPE: "Target" or "Free"
  std::unique_ptr<TASENodeTM> NodeTM;        // the first *NODE_TM
  std::unique_ptr<TASENodeTM> TargetNodeTM;  // a later one
  std::unique_ptr<TASECameraSettings> Settings;
  std::vector<std::unique_ptr<TASEAnimation>> Animations;
  int Line = 0;  // of its *CAMERAOBJECT

  void Parse(TASEReader& reader);
};

// *LIGHT_SETTINGS: the light's parameters at TimeValue (in ticks).
class TASELightSettings {
 public:
  int32_t TimeValue = 0;
  TASEColor Color = kDefaultColor;  // A stays 1
  float Intensity = 0;              // *LIGHT_INTENS
  float Aspect = 0;
  float Hotspot = 0, Falloff = 0;                  // degrees: the cone's bright core and its edge
  float TDist = 0;                                 // distance to the target
  float AttenuationStart = 0, AttenuationEnd = 0;  // *LIGHT_ATTNSTART, *LIGHT_ATTNEND
  void Parse(TASEReader& reader);
};

// *LIGHTOBJECT. A target light has a second *NODE_TM: its target's.
class TASELightObject {
 public:
  std::string NodeName;
  std::string NodeParent;
  std::string Type;     // *LIGHT_TYPE: "Omni", "Target", "Free", "Directional"
  std::string Shadows;  // *LIGHT_SHADOWS: "Off", "Mapped", "Raytraced"
  bool UseLight = false;
  std::string SpotShape;  // *LIGHT_SPOTSHAPE: "Circle" or "Rect"
  bool Overshoot = false;
  std::unique_ptr<TASENodeTM> NodeTM;
  std::unique_ptr<TASENodeTM> TargetNodeTM;
  std::unique_ptr<TASELightSettings> Settings;
  std::vector<std::unique_ptr<TASEAnimation>> Animations;
  int Line = 0;  // of its *LIGHTOBJECT

  void Parse(TASEReader& reader);
};

// Where a nested group's nodes stand in a list of the group around it:
// from Begin up to End, End excluded.
struct TASEGroupSpan {
  size_t Begin = 0, End = 0;
  bool operator==(const TASEGroupSpan&) const = default;
};

// A *GROUP inside a group. Its nodes belong to the outermost group, whose
// lists hold those of every group inside it in the order of the file; a
// nested group names its own by where they stand there, those of the groups
// inside it included.
class TASENestedGroup {
 public:
  std::string Name;
  TASEGroupSpan GeomObjects, HelperObjects, CameraObjects, LightObjects;
  // The groups directly inside this one, in the order of the file.
  std::vector<std::unique_ptr<TASENestedGroup>> Groups;
  int Line = 0;   // of its *GROUP
  int Depth = 0;  // the brace depth its *GROUP stands at
};

class TASEGroup {
 public:
  std::string Name;
  // Nodes of nested groups land here too, after those read before them.
  std::vector<std::unique_ptr<TASEGeomObject>> GeomObjects;
  std::vector<std::unique_ptr<TASEHelperObject>> HelperObjects;
  std::vector<std::unique_ptr<TASECameraObject>> CameraObjects;
  std::vector<std::unique_ptr<TASELightObject>> LightObjects;
  // The groups directly inside this one ("*GROUP name {" blocks), in the
  // order of the file, each with those inside it.
  std::vector<std::unique_ptr<TASENestedGroup>> Groups;
  int Line = 0;  // of its *GROUP

  // Reads the group's name (a quoted text), then its block.
  void Parse(TASEReader& reader);

 private:
  friend struct TASEGroupReading;
  // While the block is read: the nested groups still open, innermost last.
  std::vector<TASENestedGroup*> open_;
};

}  // namespace tessaly
