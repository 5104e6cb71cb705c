/*
 * Converts glTF metallic-roughness materials into Blinn-shaded TASEMaterial records. The
 * constructor builds one per glTF material up front, recording each one's texture-coordinate set
 * and any texture transform that offset, tiling and angle cannot express, which Baked returns.
 * Slot adds one shared default material on first need, and ObjectMaterial builds and caches
 * Multi/Sub-Object materials that hold copies of built ones. TakeList must come last, because it
 * moves the built materials out and ObjectMaterial copies from them. Image results are cached by
 * image index; embedded data gets a unique file name, and a URI is resolved against ImageBase.
 */
#include "gltf_reader/gltf_materials.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/exact_math.h"

namespace tessaly {

float ShineFromRoughness(float roughness) {
  // roughness^4 = 2 / (128 shine + 2)
  if (!std::isfinite(roughness)) return 0;
  const double r = std::clamp(double(roughness), 0.0, 1.0);
  const double r4 = r * r * r * r;
  if (!(r4 > 0)) return 1;
  return float(std::clamp((2 / r4 - 2) / 128, 0.0, 1.0));
}

float LinearToDisplay(float linear) {
  if (!std::isfinite(linear)) return 0;
  // The linear segment ends at about 0.00313. Above it, 0.5 maps to 1.055 x 0.5^(1/2.4) - 0.055,
  // about 0.735.
  const double c = std::clamp(double(linear), 0.0, 1.0);
  // The inverse of base/exact_math.h's SrgbToLinear.
  return float(c <= 0.04045 / 12.92 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055);
}

namespace gltf_in {

namespace {

std::string Pointer(const char* array, int index) {
  return std::string("/") + array + "/" + std::to_string(index);
}

double Number(const tinygltf::Value& object, const char* key, double otherwise) {
  // Returns the fallback when the object, the key, a number or a finite value is missing.
  if (!object.IsObject() || !object.Has(key)) return otherwise;
  const tinygltf::Value& v = object.Get(key);
  if (!v.IsNumber()) return otherwise;
  const double d = v.GetNumberAsDouble();
  return std::isfinite(d) ? d : otherwise;
}

bool Pair(const tinygltf::Value& object, const char* key, double out[2]) {
  // On any failure `out` is left untouched, so a caller's defaults stand.
  if (!object.IsObject() || !object.Has(key)) return false;
  const tinygltf::Value& v = object.Get(key);
  if (!v.IsArray() || v.ArrayLen() != 2) return false;
  for (int i = 0; i < 2; ++i) {
    if (!v.Get(i).IsNumber() || !std::isfinite(v.Get(i).GetNumberAsDouble())) return false;
  }
  out[0] = v.Get(0).GetNumberAsDouble();
  out[1] = v.Get(1).GetNumberAsDouble();
  return true;
}

// What a file name may hold of an image's name: letters, digits, '-', '_'
// and '.', not starting with '.'.
std::string SafeStem(const std::string& name) {
  std::string out;
  // Each byte outside the set, including every byte of a non-ASCII letter, becomes '_': "my tex:1"
  // becomes "my_tex_1".
  for (char ch : name) {
    const bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                      (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == '.';
    out += keep ? ch : '_';
  }
  while (!out.empty() && out.front() == '.') out.erase(out.begin());
  if (out.size() > 64) out.resize(64);
  return out;
}

std::string Lower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return s;
}

std::string ImageExtension(const tinygltf::Image& image) {
  const auto& b = image.image;
  // The data's leading signature bytes take precedence over the declared MIME type; unknown data
  // gets ".bin".
  if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return ".png";
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ".jpg";
  if (image.mimeType == "image/png") return ".png";
  if (image.mimeType == "image/jpeg") return ".jpg";
  if (image.mimeType == "image/webp") return ".webp";
  if (image.mimeType == "image/ktx2") return ".ktx2";
  return ".bin";
}

int FromHex(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& uri) {
  std::string out;
  for (size_t i = 0; i < uri.size(); ++i) {
    // Only a '%' followed by two hex digits is decoded: "a%20b" gives "a b", while "%zz" and a
    // trailing "%4" stay as they are.
    if (uri[i] == '%' && i + 2 < uri.size() && FromHex(uri[i + 1]) >= 0 &&
        FromHex(uri[i + 2]) >= 0) {
      out += char(FromHex(uri[i + 1]) * 16 + FromHex(uri[i + 2]));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

}  // namespace

TMaterialTable::TMaterialTable(const TContext& context) : c_(context) {
  const size_t count = c_.Model.materials.size();
  // The per-material vectors are sized before any Build, because Build writes baked_ and texCoord_
  // by index.
  built_.resize(count);
  baked_.resize(count);
  texCoord_.assign(count, 0);
  for (size_t i = 0; i < count; ++i) built_[i] = Build(int(i));
}

std::string TMaterialTable::ImageBitmap(int index, const std::string& where) {
  if (index < 0 || size_t(index) >= c_.Model.images.size()) {
    c_.Warn(where, "its texture has no image; the material keeps its colour");
    return {};
  }
  // Results are cached, empty ones included, so each image is written and warned about at most
  // once.
  if (auto known = imageNames_.find(index); known != imageNames_.end()) return known->second;
  const tinygltf::Image& image = c_.Model.images[size_t(index)];
  std::string bitmap;
  // A URI is used only when no data was loaded for the image.
  if (!image.uri.empty() && image.image.empty()) {
    bitmap = c_.Options.ImageBase + PercentDecoded(image.uri);
  } else if (!image.image.empty()) {
    std::string stem = SafeStem(image.name);
    if (stem.empty()) stem = "image" + std::to_string(index);
    const std::string extension = ImageExtension(image);
    std::set<std::string> taken;
    for (const TGltfImageFile& file : images_) taken.insert(Lower(file.Name));
    const std::string folder = c_.Options.ImageFolder.empty() ? "" : c_.Options.ImageFolder + "/";
    std::string name = folder + stem + extension;
    // Names are compared case-insensitively against the files already collected: two "Wood" PNGs
    // give "Wood.png" and "Wood_2.png".
    for (int n = 2; taken.count(Lower(name)) != 0; ++n)
      name = folder + stem + "_" + std::to_string(n) + extension;
    images_.push_back({name, std::string(image.image.begin(), image.image.end())});
    bitmap = name;
  } else {
    c_.Warn(Pointer("images", index), "the image holds no data; the material keeps its colour");
  }
  imageNames_[index] = bitmap;
  return bitmap;
}

std::unique_ptr<TASEMaterial> TMaterialTable::Build(int index) {
  static const tinygltf::Material kDefault = [] {
    tinygltf::Material m;
    m.name = "Default";
    return m;
  }();
  // Index -1 builds the default from kDefault, whose texture index is -1, so the per-index vectors
  // are never touched for it.
  const bool isDefault = index < 0;
  const tinygltf::Material& g = isDefault ? kDefault : c_.Model.materials[size_t(index)];
  const std::string where = isDefault ? "default material" : Pointer("materials", index);
  auto m = std::make_unique<TASEMaterial>();
  // The default never takes this fallback, because kDefault is named.
  m->Name = g.name.empty() ? "Material #" + std::to_string(index + 1) : g.name;
  m->MaterialClass = "Standard";
  m->Shading = "Blinn";
  const auto& pbr = g.pbrMetallicRoughness;
  std::array<double, 4> base{1, 1, 1, 1};
  // A missing or non-finite factor channel stays 1; the others are clamped to [0, 1].
  for (size_t i = 0; i < 4 && i < pbr.baseColorFactor.size(); ++i)
    if (std::isfinite(pbr.baseColorFactor[i])) base[i] = std::clamp(pbr.baseColorFactor[i], 0.0, 1.0);
  m->Diffuse = {LinearToDisplay(float(base[0])), LinearToDisplay(float(base[1])),
                LinearToDisplay(float(base[2])), 1};
  m->Ambient = m->Diffuse;
  m->Specular = {0.9f, 0.9f, 0.9f, 1};
  m->Shine = ShineFromRoughness(float(pbr.roughnessFactor));
  m->ShineStrength = m->Shine > 0 ? 1.0f : 0.0f;
  // Alpha becomes transparency only in BLEND mode: alpha 0.25 gives 0.75.
  m->Transparency = g.alphaMode == "BLEND" ? float(1 - base[3]) : 0.0f;
  m->TwoSided = g.doubleSided;
  // The writer's emissive factor is the self-illumination times the diffuse
  // colour (white under a texture): the largest ratio over the channels.
  double selfIllum = 0;
  for (size_t i = 0; i < 3 && i < g.emissiveFactor.size(); ++i) {
    const double e = g.emissiveFactor[i];
    // A channel whose base colour is near zero cannot give a ratio and is skipped. Base (0.5, 1,
    // 1) with emissive (0.25, 0, 0) gives 0.5, and the result is capped at 1 below.
    if (std::isfinite(e) && e > 0 && base[i] > 1e-6) selfIllum = std::max(selfIllum, e / base[i]);
  }
  m->SelfIllum = float(std::min(selfIllum, 1.0));
  m->Falloff = "In";
  m->XPType = "Filter";
  m->WireSize = 1;

  const tinygltf::TextureInfo& info = pbr.baseColorTexture;
  if (info.index >= 0) {
    std::string bitmap;
    if (size_t(info.index) >= c_.Model.textures.size()) {
      c_.Warn(where, "its base colour texture does not exist; the material keeps its colour");
    } else {
      bitmap = ImageBitmap(c_.Model.textures[size_t(info.index)].source, where);
    }
    if (!bitmap.empty()) {
      auto map = std::make_unique<TASEMap>();
      // When there is no '/', npos + 1 wraps to 0 and the whole path is used.
      map->Name = bitmap.substr(bitmap.find_last_of('/') + 1);
      map->MapClass = "Bitmap";
      map->SubNo = 1;
      map->Amount = 1;
      map->Bitmap = bitmap;
      map->MapType = "Screen";
      map->UTiling = map->VTiling = 1;
      map->BitmapFilter = "Pyramidal";
      int texCoord = info.texCoord;
      if (auto t = info.extensions.find("KHR_texture_transform"); t != info.extensions.end()) {
        const tinygltf::Value& x = t->second;
        double offset[2] = {0, 0}, scale[2] = {1, 1};
        // Absent or malformed entries leave the identity defaults: offset 0, scale 1.
        Pair(x, "offset", offset);
        Pair(x, "scale", scale);
        const double rotation = Number(x, "rotation", 0);
        texCoord = int(Number(x, "texCoord", texCoord));
        // Offset, tiling and angle can carry the transform only without rotation or with uniform
        // scale. Rotation 0, scale (2, 2) and offset (0, 0) give UOffset 0.5, VOffset -0.5 and
        // tiling 2.
        if (rotation == 0 || scale[0] == scale[1]) {
          // The writer's map from offsets, tiling and angle, undone: file mode
          // turns about the centre, then tiles, then offsets (see
          // gltf/gltf_writer.cpp's KhrTransform).
          const TSinCos turn = ExactSinCos(rotation);
          const double l00 = scale[0] * turn.Cos, l01 = scale[0] * turn.Sin;
          const double l10 = -scale[1] * turn.Sin, l11 = scale[1] * turn.Cos;
          map->UOffset = float(offset[0] - 0.5 + 0.5 * (l00 + l01));
          map->VOffset = float(-(offset[1] - 0.5 + 0.5 * (l10 + l11)));
          map->UTiling = float(scale[0]);
          map->VTiling = float(scale[1]);
          map->Angle = float(rotation);
        } else {
          const TSinCos turn = ExactSinCos(rotation);
          // Anything else keeps the map's identity placement, and the whole transform is left for
          // Baked.
          baked_[size_t(index)] = TUvTransform{turn.Cos * scale[0], turn.Sin * scale[1], offset[0],
                                               -turn.Sin * scale[0], turn.Cos * scale[1], offset[1]};
        }
      }
      // Only sets 0 and 1 are kept; any other set falls back to 0 with a warning.
      if (texCoord != 0 && texCoord != 1) {
        c_.Warn(where, "its base colour texture reads TEXCOORD_" + std::to_string(texCoord) +
                           ", which is not written; it takes TEXCOORD_0");
        texCoord = 0;
      }
      if (!isDefault) texCoord_[size_t(index)] = texCoord;
      m->Maps[kMapDiffuse] = std::move(map);
    }
  }
  return m;
}

int32_t TMaterialTable::Slot(int material) {
  if (material >= 0 && size_t(material) < built_.size()) return material;
  // The default is appended once, right after the glTF materials, so its slot equals their count.
  if (defaultSlot_ < 0) {
    defaultSlot_ = int32_t(built_.size());
    built_.push_back(Build(-1));
  }
  return defaultSlot_;
}

int32_t TMaterialTable::ObjectMaterial(const std::vector<int>& used) {
  if (used.size() == 1) return Slot(used.front());
  // The cache key is the exact list, so a different order of the same materials builds a new
  // multi.
  if (auto known = multiSlots_.find(used); known != multiSlots_.end()) return known->second;
  std::vector<int32_t> slots;
  for (int material : used) slots.push_back(Slot(material));
  auto multi = std::make_unique<TASEMaterial>();
  multi->Name = "Multi #" + std::to_string(multis_.size() + 1);
  multi->MaterialClass = "Multi/Sub-Object";
  multi->Diffuse = multi->Ambient = {0.5f, 0.5f, 0.5f, 1};
  multi->Specular = {0.9f, 0.9f, 0.9f, 1};
  multi->Transparency = 0;
  for (int32_t slot : slots) {
    // A copy: the sub-material is a whole material of its own.
    const TASEMaterial& from = *built_[size_t(slot)];
    auto sub = std::make_unique<TASEMaterial>();
    sub->Name = from.Name;
    sub->MaterialClass = from.MaterialClass;
    sub->Ambient = from.Ambient;
    sub->Diffuse = from.Diffuse;
    sub->Specular = from.Specular;
    sub->Shine = from.Shine;
    sub->ShineStrength = from.ShineStrength;
    sub->Transparency = from.Transparency;
    sub->WireSize = from.WireSize;
    sub->Shading = from.Shading;
    sub->XPFalloff = from.XPFalloff;
    sub->SelfIllum = from.SelfIllum;
    sub->Falloff = from.Falloff;
    sub->XPType = from.XPType;
    sub->TwoSided = from.TwoSided;
    if (from.Maps[kMapDiffuse]) sub->Maps[kMapDiffuse] = std::make_unique<TASEMap>(*from.Maps[kMapDiffuse]);
    multi->SubMaterials.push_back(std::move(sub));
  }
  // The first multi gets -2, the next -3, and so on: slot -2 - k is multis_[k], which TakeList
  // appends at builtCount_ + k.
  const int32_t slot = -int32_t(multis_.size()) - 2;  // placed after the others in TakeList
  multis_.push_back(std::move(multi));
  multiSlots_[used] = slot;
  return slot;
}

std::optional<TUvTransform> TMaterialTable::Baked(int material) const {
  // Out-of-range indices, the default's slot included, have no transform.
  if (material < 0 || size_t(material) >= baked_.size()) return std::nullopt;
  return baked_[size_t(material)];
}

int TMaterialTable::TexCoordSet(int material) const {
  if (material < 0 || size_t(material) >= texCoord_.size()) return 0;
  return texCoord_[size_t(material)];
}

std::unique_ptr<TASEMaterialList> TMaterialTable::TakeList() {
  auto list = std::make_unique<TASEMaterialList>();
  builtCount_ = int32_t(built_.size());
  // Moving out leaves built_ holding nulls, so no ObjectMaterial call may follow.
  for (auto& m : built_) list->Materials.push_back(std::move(m));
  for (auto& m : multis_) list->Materials.push_back(std::move(m));
  return list;
}

}  // namespace gltf_in
}  // namespace tessaly
