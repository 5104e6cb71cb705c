#include "ase_model/ase_animation.h"

#include <cstdint>
#include <type_traits>

#include "ase_model/ase_reader.h"

namespace tessaly {

namespace {

// What Bezier and TCB keys add at the end of their lines: the tangents and
// flags, or the five TCB values.
template <TASEKeyKind kind, class Key>
void ReadKeyEnd(TASEReader& r, Key& key) {
  if constexpr (kind == TASEKeyKind::Bezier) {
    key.InTangent = ReadVector3(r);
    key.OutTangent = ReadVector3(r);
    key.Flags = r.ReadIntOrZeroFraction();
  } else if constexpr (kind == TASEKeyKind::TCB) {
    key.TCB.Tension = r.ReadReal();
    key.TCB.Continuity = r.ReadReal();
    key.TCB.Bias = r.ReadReal();
    key.TCB.EaseIn = r.ReadReal();
    key.TCB.EaseOut = r.ReadReal();
  }
}

// Reads one key with `read` and appends it to `keys`. A key that does not
// read is left out, with a warning at its line, and the track's reading goes
// on at the token it failed on (which may be the next key's keyword or the
// track's closing brace). The end of the text, or the load's element budget
// spent, still ends the reading.
template <class Key, class F>
void ReadKey(TASEReader& r, std::vector<Key>& keys, const char* name, F&& read) {
  std::vector<TASEWarning>* warnings = r.Warnings();
  const size_t keyword = r.Stream.Here().tokenStart;
  Key key;
  if (warnings == nullptr) {
    read(key);
  } else {
    try {
      read(key);
    } catch (const EParseError& error) {
      if (r.Token().empty()) throw;
      warnings->push_back({r.LineAt(keyword), std::string(name) + " left out: " + error.what()});
      r.Hold();
      return;
    }
  }
  r.Append(keys, name) = key;
}

// Each key line is read whole before the track grows, so a line that fails
// to convert changes nothing.
//
// "*CONTROL_POS_SAMPLE tick x y z", "*CONTROL_POS_KEY" alike;
// "*CONTROL_BEZIER_POS_KEY tick x y z in(3) out(3) flags";
// "*CONTROL_TCB_POS_KEY tick x y z tension continuity bias easeIn easeOut".
template <TASEKeyKind kind>
void ReadPositionKey(TASEReader& r, TASEPositionTrack& track) {
  ReadKey(r, track.Keys, "position key", [&r](TASEPositionKey& key) {
    key.Tick = r.ReadIntOrZeroFraction();
    key.Value = ReadVector3(r);
    ReadKeyEnd<kind>(r, key);
  });
}

// "*CONTROL_ROT_SAMPLE tick axis(3) angle", "*CONTROL_ROT_KEY" alike (the
// keys of linear and Bezier rotations); "*CONTROL_TCB_ROT_KEY tick axis(3)
// angle tension continuity bias easeIn easeOut".
template <TASEKeyKind kind>
void ReadRotationKey(TASEReader& r, TASERotationTrack& track) {
  ReadKey(r, track.Keys, "rotation key", [&r](TASERotationKey& key) {
    key.Tick = r.ReadIntOrZeroFraction();
    key.Axis = ReadVector3(r);
    key.Angle = r.ReadReal();
    ReadKeyEnd<kind>(r, key);
  });
}

// "*CONTROL_SCALE_SAMPLE tick factors(3) axis(3) angle", "*CONTROL_SCALE_KEY"
// alike; Bezier keys add in(3) out(3) flags, TCB keys the five TCB values.
template <TASEKeyKind kind>
void ReadScaleKey(TASEReader& r, TASEScaleTrack& track) {
  ReadKey(r, track.Keys, "scale key", [&r](TASEScaleKey& key) {
    key.Tick = r.ReadIntOrZeroFraction();
    key.Value = ReadVector3(r);
    key.Axis = ReadVector3(r);
    key.Angle = r.ReadReal();
    ReadKeyEnd<kind>(r, key);
  });
}

using K = TASEKeyKind;

constinit const BlockTable<TASEPositionTrack> kPositionTrackTable{
    {Kw::ControlPosSample, ReadPositionKey<K::Sample>},
    {Kw::ControlPosKey, ReadPositionKey<K::Linear>},
    {Kw::ControlBezierPosKey, ReadPositionKey<K::Bezier>},
    {Kw::ControlTCBPosKey, ReadPositionKey<K::TCB>},
};

constinit const BlockTable<TASERotationTrack> kRotationTrackTable{
    {Kw::ControlRotSample, ReadRotationKey<K::Sample>},
    {Kw::ControlRotKey, ReadRotationKey<K::Linear>},
    {Kw::ControlTCBRotKey, ReadRotationKey<K::TCB>},
};

constinit const BlockTable<TASEScaleTrack> kScaleTrackTable{
    {Kw::ControlScaleSample, ReadScaleKey<K::Sample>},
    {Kw::ControlScaleKey, ReadScaleKey<K::Linear>},
    {Kw::ControlBezierScaleKey, ReadScaleKey<K::Bezier>},
    {Kw::ControlTCBScaleKey, ReadScaleKey<K::TCB>},
};

// A track block: a new track of the block's kind replaces the one in
// `field`, then reads its keys. A block that does not read (no "{", or
// braces that do not match) keeps the keys read before the failure, with a
// warning at its line, and the animation's reading goes on at the token it
// failed on; only the end of the text ends it.
template <auto field, TASEKeyKind kind, Kw keyword>
constexpr BlockEntry<TASEAnimation> Track() {
  return {keyword,
          [](TASEReader& r, TASEAnimation& a) {
            auto& track = a.*field;
            track = std::make_unique<typename std::remove_reference_t<decltype(track)>::element_type>();
            track->Kind = kind;
            const size_t at = r.Stream.Here().tokenStart;
            try {
              track->Parse(r);
            } catch (const EParseError& error) {
              if (r.Token().empty()) throw;
              a.Warnings.push_back({r.LineAt(at), std::string(KeywordSpelling(keyword)) +
                                                       " not read whole: " + error.what()});
              r.Hold();
            }
          },
          reader_detail::kReaderIn<field>};
}

using A = TASEAnimation;
constinit const BlockTable<TASEAnimation> kAnimationTable{
    {Kw::NodeName, [](TASEReader& r, A& a) { a.NodeName = r.ReadQuoted(); }},
    Track<&A::Position, K::Sample, Kw::ControlPosTrack>(),
    Track<&A::Position, K::Linear, Kw::ControlPosLinear>(),
    Track<&A::Position, K::Bezier, Kw::ControlPosBezier>(),
    Track<&A::Position, K::TCB, Kw::ControlPosTCB>(),
    Track<&A::Rotation, K::Sample, Kw::ControlRotTrack>(),
    Track<&A::Rotation, K::Linear, Kw::ControlRotLinear>(),
    Track<&A::Rotation, K::Bezier, Kw::ControlRotBezier>(),
    Track<&A::Rotation, K::TCB, Kw::ControlRotTCB>(),
    Track<&A::Scale, K::Sample, Kw::ControlScaleTrack>(),
    Track<&A::Scale, K::Linear, Kw::ControlScaleLinear>(),
    Track<&A::Scale, K::Bezier, Kw::ControlScaleBezier>(),
    Track<&A::Scale, K::TCB, Kw::ControlScaleTCB>(),
};

// Each *MESH keyword counts; the mesh's tokens are passed over.
constinit const BlockTable<TASEMeshAnimation> kMeshAnimationTable{
    {Kw::Mesh,
     [](TASEReader&, TASEMeshAnimation& m) {
       if (m.MeshCount < INT32_MAX) ++m.MeshCount;
     }},
};

}  // namespace

void TASEPositionTrack::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kPositionTrackTable);
}
void TASERotationTrack::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kRotationTrackTable);
}
void TASEScaleTrack::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kScaleTrackTable);
}
// A block that does not read whole keeps what was read before the failure,
// with a warning at its line; its node's reading goes on at the token it
// failed on. Only the end of the text ends the load.
void TASEAnimation::Parse(TASEReader& reader) {
  const auto into = reader.WarningsInto(Warnings);
  try {
    ReadBlock(reader, *this, kAnimationTable);
  } catch (const EParseError& error) {
    if (reader.Token().empty()) throw;
    Warnings.push_back({Line, std::string("*TM_ANIMATION not read whole: ") + error.what()});
    reader.Hold();
  }
}
void TASEMeshAnimation::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kMeshAnimationTable);
}

}  // namespace tessaly
