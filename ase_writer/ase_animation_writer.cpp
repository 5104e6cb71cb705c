/*
 * Writes one node's *TM_ANIMATION block: its name, then its position, rotation and scale tracks,
 * each opened with the block keyword of its kind. The kind's row in the matching table gives the
 * block keyword and the default key line. A key is written on a different key line when it carries
 * Bezier tangents or flags, or TCB values, that its own line cannot hold.
 */
#include <cmath>

#include "ase_model/ase_animation.h"
#include "ase_writer/ase_writer_parts.h"

namespace tessaly {

namespace {

// The keywords of a track, by the kind of its block.
struct TrackKeywords {
  Kw block;
  Kw key;  // the kind's own key line
};

// These tables are indexed by static_cast<size_t>(TASEKeyKind), so their rows must follow that
// enum's numbering, and WriteTrack expects exactly four rows.
constexpr TrackKeywords kPositionKeywords[] = {
    {Kw::ControlPosTrack, Kw::ControlPosSample},
    {Kw::ControlPosLinear, Kw::ControlPosKey},
    {Kw::ControlPosBezier, Kw::ControlBezierPosKey},
    {Kw::ControlPosTCB, Kw::ControlTCBPosKey},
};
// Rotation keys carry no tangents, so the Bezier row reuses the plain rotation key line, and
// RotationKeyLine checks only for TCB values.
constexpr TrackKeywords kRotationKeywords[] = {
    {Kw::ControlRotTrack, Kw::ControlRotSample},
    {Kw::ControlRotLinear, Kw::ControlRotKey},
    {Kw::ControlRotBezier, Kw::ControlRotKey},
    {Kw::ControlRotTCB, Kw::ControlTCBRotKey},
};
constexpr TrackKeywords kScaleKeywords[] = {
    {Kw::ControlScaleTrack, Kw::ControlScaleSample},
    {Kw::ControlScaleLinear, Kw::ControlScaleKey},
    {Kw::ControlScaleBezier, Kw::ControlBezierScaleKey},
    {Kw::ControlScaleTCB, Kw::ControlTCBScaleKey},
};

// Negative zero counts as nonzero here, so a -0.0 component still forces the longer key line and
// its sign is written rather than lost.
bool IsZero(const TASEVector3& v) {
  return v.X == 0 && v.Y == 0 && v.Z == 0 && !std::signbit(v.X) && !std::signbit(v.Y) &&
         !std::signbit(v.Z);
}
bool IsZero(float f) {
  return f == 0 && !std::signbit(f);
}
bool IsZero(const TASETCBParams& t) {
  return IsZero(t.Tension) && IsZero(t.Continuity) && IsZero(t.Bias) && IsZero(t.EaseIn) &&
         IsZero(t.EaseOut);
}

// A track's block accepts the key lines of every kind, and each line keeps
// what its own kind carries. So a key is written with its track's key line
// unless it carries what only another kind's line can give: tangents and
// flags (a Bezier line) or the TCB values.
template <class Key>
bool HasBezierPart(const Key& k) {
  // Any nonzero tangent component or flag counts. For example, OutTangent (0, 1, 0) on a linear
  // track's key sends it to the Bezier line.
  return !IsZero(k.InTangent) || !IsZero(k.OutTangent) || k.Flags != 0;
}

Kw PositionKeyLine(TASEKeyKind kind, const TASEPositionKey& k) {
  // The Bezier test comes first, so a key that carries both tangents and TCB values takes the
  // Bezier line.
  if (kind != TASEKeyKind::Bezier && HasBezierPart(k)) return Kw::ControlBezierPosKey;
  if (kind != TASEKeyKind::TCB && !IsZero(k.TCB)) return Kw::ControlTCBPosKey;
  return kPositionKeywords[static_cast<size_t>(kind)].key;
}
Kw RotationKeyLine(TASEKeyKind kind, const TASERotationKey& k) {
  if (kind != TASEKeyKind::TCB && !IsZero(k.TCB)) return Kw::ControlTCBRotKey;
  return kRotationKeywords[static_cast<size_t>(kind)].key;
}
Kw ScaleKeyLine(TASEKeyKind kind, const TASEScaleKey& k) {
  if (kind != TASEKeyKind::Bezier && HasBezierPart(k)) return Kw::ControlBezierScaleKey;
  if (kind != TASEKeyKind::TCB && !IsZero(k.TCB)) return Kw::ControlTCBScaleKey;
  return kScaleKeywords[static_cast<size_t>(kind)].key;
}

void WriteTCB(TASEText& out, const TASETCBParams& t) {
  out.Real(t.Tension);
  out.Real(t.Continuity);
  out.Real(t.Bias);
  out.Real(t.EaseIn);
  out.Real(t.EaseOut);
}

template <class Key>
void WriteBezierPart(TASEText& out, const Key& k) {
  out.Vector(k.InTangent);
  out.Vector(k.OutTangent);
  out.Int(k.Flags);
}

void WriteKey(TASEText& out, Kw line, const TASEPositionKey& k) {
  out.Begin(line);
  out.Int(k.Tick);
  out.Vector(k.Value);
  // Only the chosen line's extra fields follow the tick and value. The check compares keywords
  // rather than the track kind, so a key moved to another kind's line still writes that line's
  // fields.
  if (line == Kw::ControlBezierPosKey) WriteBezierPart(out, k);
  if (line == Kw::ControlTCBPosKey) WriteTCB(out, k.TCB);
  out.End();
}
void WriteKey(TASEText& out, Kw line, const TASERotationKey& k) {
  out.Begin(line);
  out.Int(k.Tick);
  out.Vector(k.Axis);
  out.Real(k.Angle);
  if (line == Kw::ControlTCBRotKey) WriteTCB(out, k.TCB);
  out.End();
}
void WriteKey(TASEText& out, Kw line, const TASEScaleKey& k) {
  out.Begin(line);
  out.Int(k.Tick);
  out.Vector(k.Value);
  out.Vector(k.Axis);
  out.Real(k.Angle);
  if (line == Kw::ControlBezierScaleKey) WriteBezierPart(out, k);
  if (line == Kw::ControlTCBScaleKey) WriteTCB(out, k.TCB);
  out.End();
}

Kw KeyLine(TASEKeyKind kind, const TASEPositionKey& k) {
  return PositionKeyLine(kind, k);
}
Kw KeyLine(TASEKeyKind kind, const TASERotationKey& k) {
  return RotationKeyLine(kind, k);
}
Kw KeyLine(TASEKeyKind kind, const TASEScaleKey& k) {
  return ScaleKeyLine(kind, k);
}

template <class Track>
void WriteTrack(TASEText& out, const std::unique_ptr<Track>& track,
                const TrackKeywords (&keywords)[4]) {
  // A missing track writes nothing at all, not even an empty block.
  if (!track) return;
  out.Open(keywords[static_cast<size_t>(track->Kind)].block);
  for (const auto& key : track->Keys)
    WriteKey(out, KeyLine(track->Kind, key), key);
  out.Close();
}

}  // namespace

// The name comes first, then the tracks in a fixed order: position, rotation, scale.
void WriteAnimation(TASEWriteContext& c, const TASEAnimation& animation) {
  TASEText& out = c.Out;
  out.Open(Kw::TMAnimation);
  out.QuotedLine(Kw::NodeName, animation.NodeName);
  WriteTrack(out, animation.Position, kPositionKeywords);
  WriteTrack(out, animation.Rotation, kRotationKeywords);
  WriteTrack(out, animation.Scale, kScaleKeywords);
  out.Close();
}

}  // namespace tessaly
