#include "ase_model/ase_nodes.h"

#include "ase_model/ase_reader.h"

namespace tessaly {

namespace {

void ReadOpaque(TASEReader& r, TASEColor& color) {
  ReadRGB(r, color);
  color.A = 1;
}

// A camera's or a light's *NODE_TM blocks: the first is the node's own, a
// later one its target's (each replacing the one before it).
template <class T>
void ReadNodeTMs(TASEReader& r, T& object) {
  ReadChild(r, object.NodeTM ? object.TargetNodeTM : object.NodeTM);
}

using H = TASEHelperObject;
constinit const BlockTable<TASEHelperObject> kHelperTable{
    {Kw::NodeName, [](TASEReader& r, H& h) { h.NodeName = r.ReadQuoted(); }},
    {Kw::NodeParent, [](TASEReader& r, H& h) { h.NodeParent = r.ReadQuoted(); }},
    {Kw::HelperClass, [](TASEReader& r, H& h) { h.HelperClass = r.ReadQuoted(); }},
    Child<&H::NodeTM>(Kw::NodeTM),
    {Kw::BoundingBoxMin, [](TASEReader& r, H& h) { h.BoundingBoxMin = ReadVector3(r); }},
    {Kw::BoundingBoxMax, [](TASEReader& r, H& h) { h.BoundingBoxMax = ReadVector3(r); }},
    Appended<&H::Animations>(Kw::TMAnimation),
};

using CS = TASECameraSettings;
constinit const BlockTable<TASECameraSettings> kCameraSettingsTable{
    {Kw::TimeValue, [](TASEReader& r, CS& s) { s.TimeValue = r.ReadInt(); }},
    {Kw::CameraNear, [](TASEReader& r, CS& s) { s.Near = r.ReadReal(); }},
    {Kw::CameraFar, [](TASEReader& r, CS& s) { s.Far = r.ReadReal(); }},
    {Kw::CameraFov, [](TASEReader& r, CS& s) { s.FOV = r.ReadReal(); }},
    {Kw::CameraTDist, [](TASEReader& r, CS& s) { s.TDist = r.ReadReal(); }},
    {Kw::CameraHither, [](TASEReader& r, CS& s) { s.Hither = r.ReadReal(); }},
    {Kw::CameraYon, [](TASEReader& r, CS& s) { s.Yon = r.ReadReal(); }},
};

using C = TASECameraObject;
constinit const BlockTable<TASECameraObject> kCameraTable{
    {Kw::NodeName, [](TASEReader& r, C& c) { c.NodeName = r.ReadQuoted(); }},
    {Kw::NodeParent, [](TASEReader& r, C& c) { c.NodeParent = r.ReadQuoted(); }},
    {Kw::CameraType, [](TASEReader& r, C& c) { c.Type = r.ReadWord(); }},
    {Kw::NodeTM, ReadNodeTMs<C>, Reader::NodeTM},
    Child<&C::Settings>(Kw::CameraSettings),
    Appended<&C::Animations>(Kw::TMAnimation),
};

using LS = TASELightSettings;
constinit const BlockTable<TASELightSettings> kLightSettingsTable{
    {Kw::TimeValue, [](TASEReader& r, LS& s) { s.TimeValue = r.ReadInt(); }},
    {Kw::LightColor, [](TASEReader& r, LS& s) { ReadOpaque(r, s.Color); }},
    {Kw::LightIntens, [](TASEReader& r, LS& s) { s.Intensity = r.ReadReal(); }},
    {Kw::LightAspect, [](TASEReader& r, LS& s) { s.Aspect = r.ReadReal(); }},
    {Kw::LightHotspot, [](TASEReader& r, LS& s) { s.Hotspot = r.ReadReal(); }},
    {Kw::LightFalloff, [](TASEReader& r, LS& s) { s.Falloff = r.ReadReal(); }},
    {Kw::LightTDist, [](TASEReader& r, LS& s) { s.TDist = r.ReadReal(); }},
    {Kw::LightAttnStart, [](TASEReader& r, LS& s) { s.AttenuationStart = r.ReadReal(); }},
    {Kw::LightAttnEnd, [](TASEReader& r, LS& s) { s.AttenuationEnd = r.ReadReal(); }},
};

using L = TASELightObject;
constinit const BlockTable<TASELightObject> kLightTable{
    {Kw::NodeName, [](TASEReader& r, L& l) { l.NodeName = r.ReadQuoted(); }},
    {Kw::NodeParent, [](TASEReader& r, L& l) { l.NodeParent = r.ReadQuoted(); }},
    {Kw::LightType, [](TASEReader& r, L& l) { l.Type = r.ReadWord(); }},
    {Kw::LightShadows, [](TASEReader& r, L& l) { l.Shadows = r.ReadWord(); }},
    {Kw::LightUseLight, [](TASEReader& r, L& l) { l.UseLight = r.ReadBool(); }},
    {Kw::LightSpotShape, [](TASEReader& r, L& l) { l.SpotShape = r.ReadWord(); }},
    {Kw::LightOvershoot, [](TASEReader& r, L& l) { l.Overshoot = r.ReadBool(); }},
    {Kw::NodeTM, ReadNodeTMs<L>, Reader::NodeTM},
    Child<&L::Settings>(Kw::LightSettings),
    Appended<&L::Animations>(Kw::TMAnimation),
};

}  // namespace

// The nesting of the groups inside a group. The group's loop reads their
// tokens as its own (their nodes are flattened into its lists); beside that,
// each "*GROUP name {" met inside it opens a nested group, which ends where
// the loop next acts at its keyword's depth or above, or with the block.
struct TASEGroupReading {
  using G = TASEGroup;

  // Ends the nested groups that the token just read stands outside of.
  static void Settle(TASEReader& r, G& g) {
    while (!g.open_.empty() && g.open_.back()->Depth >= r.Depth()) {
      End(g, *g.open_.back());
      g.open_.pop_back();
    }
  }
  static void EndAll(G& g) {
    for (TASENestedGroup* nested : g.open_)
      End(g, *nested);
    g.open_.clear();
  }
  static void End(const G& g, TASENestedGroup& nested) {
    nested.GeomObjects.End = g.GeomObjects.size();
    nested.HelperObjects.End = g.HelperObjects.size();
    nested.CameraObjects.End = g.CameraObjects.size();
    nested.LightObjects.End = g.LightObjects.size();
  }

  // "*GROUP name {" inside the group: the name and the brace are looked at
  // and left for the loop, which passes over them as it always has.
  static void Open(TASEReader& r, G& g) {
    Settle(r, g);
    const int line = r.TokenLine();
    std::string name;
    if (!r.LookAhead([&] {
          name = r.ReadQuoted();
          if (r.Next() != "{") r.Fail("");
        })) {
      return;
    }
    auto nested = std::make_unique<TASENestedGroup>();
    nested->Name = std::move(name);
    nested->Line = line;
    nested->Depth = r.Depth();
    nested->GeomObjects.Begin = g.GeomObjects.size();
    nested->HelperObjects.Begin = g.HelperObjects.size();
    nested->CameraObjects.Begin = g.CameraObjects.size();
    nested->LightObjects.Begin = g.LightObjects.size();
    TASENestedGroup* opened = nested.get();
    (g.open_.empty() ? g.Groups : g.open_.back()->Groups).push_back(std::move(nested));
    g.open_.push_back(opened);
  }

  // A node keyword's entry, acting once the groups it ends are ended.
  template <const BlockEntry<G>& entry>
  static constexpr BlockEntry<G> AfterSettling() {
    return {entry.keyword,
            [](TASEReader& r, G& g) {
              Settle(r, g);
              entry.action(r, g);
            },
            entry.reads, entry.numbered, entry.aside};
  }
};

namespace {

// A group knows its nodes' keywords, at any depth inside it: nested groups'
// nodes are flattened into the outermost group. Helpers, cameras and lights
// are read aside, so that the group reads their tokens as it always has.
using G = TASEGroup;
constexpr BlockEntry<G> kGroupGeomObject = Appended<&G::GeomObjects>(Kw::GeomObject);
constexpr BlockEntry<G> kGroupHelper = Aside<&G::HelperObjects, Kw::HelperObject>();
constexpr BlockEntry<G> kGroupCamera = Aside<&G::CameraObjects, Kw::CameraObject>();
constexpr BlockEntry<G> kGroupLight = Aside<&G::LightObjects, Kw::LightObject>();
constinit const BlockTable<TASEGroup> kGroupTable{
    TASEGroupReading::AfterSettling<kGroupGeomObject>(),
    TASEGroupReading::AfterSettling<kGroupHelper>(),
    TASEGroupReading::AfterSettling<kGroupCamera>(),
    TASEGroupReading::AfterSettling<kGroupLight>(),
    {Kw::Group, TASEGroupReading::Open},
};

}  // namespace

void TASEHelperObject::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kHelperTable);
}
void TASECameraSettings::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kCameraSettingsTable);
}
void TASECameraObject::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kCameraTable);
}
void TASELightSettings::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kLightSettingsTable);
}
void TASELightObject::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kLightTable);
}

void TASEGroup::Parse(TASEReader& reader) {
  Name = reader.ReadQuoted();
  try {
    ReadBlock(reader, *this, kGroupTable);
  } catch (...) {
    TASEGroupReading::EndAll(*this);
    throw;
  }
  TASEGroupReading::EndAll(*this);
}

}  // namespace tessaly
