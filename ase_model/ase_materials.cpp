#include "ase_model/ase_materials.h"

#include "ase_model/ase_reader.h"

namespace tessaly {

namespace {

using M = TASEMap;
constinit const BlockTable<TASEMap> kMapTable{
    {Kw::MapName, [](TASEReader& r, M& m) { m.Name = r.ReadQuoted(); }},
    {Kw::MapClass, [](TASEReader& r, M& m) { m.MapClass = r.ReadQuoted(); }},
    {Kw::MapSubNo, [](TASEReader& r, M& m) { m.SubNo = r.ReadInt(); }},
    {Kw::MapAmount, [](TASEReader& r, M& m) { m.Amount = r.ReadReal(); }},
    {Kw::Bitmap,
     [](TASEReader& r, M& m) {
       m.BitmapLine = r.TokenLine();
       m.Bitmap = r.ReadQuoted();
     }},
    {Kw::MapType, [](TASEReader& r, M& m) { m.MapType = r.ReadWord(); }},
    {Kw::UvwUOffset, [](TASEReader& r, M& m) { m.UOffset = r.ReadReal(); }},
    {Kw::UvwVOffset, [](TASEReader& r, M& m) { m.VOffset = r.ReadReal(); }},
    {Kw::UvwUTiling, [](TASEReader& r, M& m) { m.UTiling = r.ReadReal(); }},
    {Kw::UvwVTiling, [](TASEReader& r, M& m) { m.VTiling = r.ReadReal(); }},
    {Kw::UvwAngle, [](TASEReader& r, M& m) { m.Angle = r.ReadReal(); }},
    {Kw::UvwBlur, [](TASEReader& r, M& m) { m.Blur = r.ReadReal(); }},
    {Kw::UvwBlurOffset, [](TASEReader& r, M& m) { m.BlurOffset = r.ReadReal(); }},
    {Kw::UvwNoiseAmount, [](TASEReader& r, M& m) { m.NoiseAmount = r.ReadReal(); }},
    {Kw::UvwNoiseSize, [](TASEReader& r, M& m) { m.NoiseSize = r.ReadReal(); }},
    {Kw::UvwNoiseLevel, [](TASEReader& r, M& m) { m.NoiseLevel = r.ReadReal(); }},
    {Kw::UvwNoisePhase, [](TASEReader& r, M& m) { m.NoisePhase = r.ReadReal(); }},
    {Kw::BitmapFilter, [](TASEReader& r, M& m) { m.BitmapFilter = r.ReadWord(); }},
};

// "*SUBMATERIAL n { ... }": the block is read ahead into a whole material,
// stored at its number in the parent's table, and then read again by the
// parent's own loop, whose keywords act on the parent at any depth as they do
// in every block the material table does not know. So the parent's fields
// come out as if sub-materials were not kept, errors included. When a block
// is read again, the *SUBMATERIAL keywords inside it were already stored by
// the sub-material directly around them. A keyword without a number for the
// table and a "{" is passed over like an unknown one; a block that fails to
// read is not stored, nor anything inside it.
void ReadSubMaterial(TASEReader& r, TASEMaterial& m);

using T = TASEMaterial;
constinit const BlockTable<TASEMaterial> kMaterialTable{
    {Kw::MaterialName, [](TASEReader& r, T& m) { m.Name = r.ReadQuoted(); }},
    {Kw::MaterialClass, [](TASEReader& r, T& m) { m.MaterialClass = r.ReadQuoted(); }},
    {Kw::MaterialAmbient, [](TASEReader& r, T& m) { ReadRGB(r, m.Ambient); }},
    {Kw::MaterialDiffuse, [](TASEReader& r, T& m) { ReadRGB(r, m.Diffuse); }},
    {Kw::MaterialSpecular, [](TASEReader& r, T& m) { ReadRGB(r, m.Specular); }},
    {Kw::MaterialShine, [](TASEReader& r, T& m) { m.Shine = r.ReadReal(); }},
    {Kw::MaterialShineStrength, [](TASEReader& r, T& m) { m.ShineStrength = r.ReadReal(); }},
    {Kw::MaterialTransparency, [](TASEReader& r, T& m) { m.Transparency = r.ReadReal(); }},
    {Kw::MaterialWireSize, [](TASEReader& r, T& m) { m.WireSize = r.ReadReal(); }},
    {Kw::MaterialShading, [](TASEReader& r, T& m) { m.Shading = r.ReadWord(); }},
    {Kw::MaterialXPFalloff, [](TASEReader& r, T& m) { m.XPFalloff = r.ReadReal(); }},
    {Kw::MaterialSelfIllum, [](TASEReader& r, T& m) { m.SelfIllum = r.ReadReal(); }},
    {Kw::MaterialFalloff, [](TASEReader& r, T& m) { m.Falloff = r.ReadWord(); }},
    {Kw::MaterialXPType, [](TASEReader& r, T& m) { m.XPType = r.ReadWord(); }},
    {Kw::MaterialTwoSided, [](TASEReader&, T& m) { m.TwoSided = true; }},
    Child<&T::Maps, kMapAmbient>(Kw::MapAmbient),
    Child<&T::Maps, kMapDiffuse>(Kw::MapDiffuse),
    Child<&T::Maps, kMapSpecular>(Kw::MapSpecular),
    Child<&T::Maps, kMapShine>(Kw::MapShine),
    Child<&T::Maps, kMapShineStrength>(Kw::MapShineStrength),
    Child<&T::Maps, kMapSelfIllum>(Kw::MapSelfIllum),
    Child<&T::Maps, kMapOpacity>(Kw::MapOpacity),
    Child<&T::Maps, kMapFilterColor>(Kw::MapFilterColor),
    Child<&T::Maps, kMapBump>(Kw::MapBump),
    Child<&T::Maps, kMapReflect>(Kw::MapReflect),
    Child<&T::Maps, kMapRefract>(Kw::MapRefract),
    // Read ahead as a whole material, then by this table again (see above).
    {Kw::SubMaterial, ReadSubMaterial, Reader::Material, /*numbered=*/true},
};

void ReadSubMaterial(TASEReader& r, TASEMaterial& m) {
  if (!r.FirstReading()) return;
  int32_t number = 0;
  const bool numberedBlock = r.LookAhead([&r, &m, &number] {
    number = r.ReadInt();
    r.CheckSlot(m.SubMaterials, number, "submaterial");
    if (r.Next() != "{") r.Fail("");
  });
  if (!numberedBlock) return;
  r.ReadAhead([&r, &m, number] {
    r.Next();
    auto child = std::make_unique<TASEMaterial>();
    child->Parse(r);
    r.Slot(m.SubMaterials, number, "submaterial") = std::move(child);
  });
}

// "*MATERIAL <number> { ... }": the number picks the slot; a new material
// replaces whatever the slot held and then reads its block.
constexpr char kMaterial[] = "material";
constinit const BlockTable<TASEMaterialList> kMaterialListTable{
    Numbered<&TASEMaterialList::Materials, kMaterial>(Kw::Material),
};

}  // namespace

void TASEMap::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kMapTable);
}
void TASEMaterial::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kMaterialTable);
}
void TASEMaterialList::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kMaterialListTable);
}

}  // namespace tessaly
