// A node's *TM_ANIMATION block: its position, rotation and scale tracks with
// their keys as the file writes them; and the *MESH_ANIMATION block, counted
// but not kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ase_model/ase_types.h"
#include "ase_model/ase_warning.h"

namespace tessaly {

class TASEReader;

// How a track's keys are interpolated, by the block that holds them:
// *CONTROL_POS_TRACK (and ROT, SCALE) hold samples, *CONTROL_POS_LINEAR
// linear keys, *CONTROL_POS_BEZIER Bezier keys, *CONTROL_POS_TCB TCB keys.
enum class TASEKeyKind : uint8_t { Sample, Linear, Bezier, TCB };

// What a TCB key adds: tension, continuity and bias (-1 to 1, 0 for the
// plain curve), and how much the motion slows coming into the key (EaseIn)
// and going out of it (EaseOut), 0 to 1.
struct TASETCBParams {
  float Tension = 0, Continuity = 0, Bias = 0, EaseIn = 0, EaseOut = 0;
};

// Ticks are the file's time unit: SCENE_TICKSPERFRAME to a frame.
struct TASEPositionKey {
  int32_t Tick = 0;
  TASEVector3 Value;  // in the parent's space
  // Bezier keys: the slopes (value per tick) on either side of the key; the
  // in tangent points back in time.
  TASEVector3 InTangent, OutTangent;
  int32_t Flags = 0;  // Bezier keys: the number written after the tangents
  TASETCBParams TCB;  // TCB keys
};

// A turn by Angle (radians) about Axis, written as TM_ROTAXIS and
// TM_ROTANGLE are; each key's turn follows the rotation of the key before it
// (the first key's follows no rotation).
struct TASERotationKey {
  int32_t Tick = 0;
  TASEVector3 Axis;
  float Angle = 0;
  TASETCBParams TCB;  // TCB keys
};

// Scale factors along the axes that a turn by Angle about Axis gives, as
// TM_SCALE, TM_SCALEAXIS and TM_SCALEAXISANG are written.
struct TASEScaleKey {
  int32_t Tick = 0;
  TASEVector3 Value;
  TASEVector3 Axis;
  float Angle = 0;
  TASEVector3 InTangent, OutTangent;  // Bezier keys, for the factors
  int32_t Flags = 0;                  // Bezier keys
  TASETCBParams TCB;                  // TCB keys
};

// The keys of a track in the order of the file.
class TASEPositionTrack {
 public:
  TASEKeyKind Kind = TASEKeyKind::Sample;
  std::vector<TASEPositionKey> Keys;
  void Parse(TASEReader& reader);
};

class TASERotationTrack {
 public:
  TASEKeyKind Kind = TASEKeyKind::Sample;
  std::vector<TASERotationKey> Keys;
  void Parse(TASEReader& reader);
};

class TASEScaleTrack {
 public:
  TASEKeyKind Kind = TASEKeyKind::Sample;
  std::vector<TASEScaleKey> Keys;
  void Parse(TASEReader& reader);
};

class TASEAnimation {
 public:
  std::string NodeName;  // the node the tracks move
  // A later track of the same kind replaces an earlier one.
  std::unique_ptr<TASEPositionTrack> Position;
  std::unique_ptr<TASERotationTrack> Rotation;
  std::unique_ptr<TASEScaleTrack> Scale;
  int Line = 0;  // of its *TM_ANIMATION
  // The keys and track blocks that could not be read, in the order of the
  // file, each with its line and why; the reading went on after each of
  // them, and every key that could be read is in its track.
  std::vector<TASEWarning> Warnings;

  void Parse(TASEReader& reader);
};

// A *MESH_ANIMATION block: a whole mesh for each frame, which is not kept;
// only the number of *MESH blocks in it is.
class TASEMeshAnimation {
 public:
  int32_t MeshCount = 0;
  int Line = 0;  // of its *MESH_ANIMATION
  void Parse(TASEReader& reader);
};

}  // namespace tessaly
