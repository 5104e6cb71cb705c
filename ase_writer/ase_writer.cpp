#include "ase_writer/ase_writer.h"

#include <exception>
#include <string>
#include <thread>

#include "ase_writer/ase_writer_parts.h"

namespace tessaly {

namespace {

// A one-word value (*MATERIAL_SHADING Blinn) when there is one: the empty
// word is what a value never given reads as.
void WordLine(TASEWriteContext& c, Kw keyword, const std::string& word) {
  if (word.empty()) return;
  if (!WordReadsBack(word)) {
    c.Warn(std::string(KeywordSpelling(keyword)) + " \"" + word +
           "\" is left out: it is not one word of the file");
    return;
  }
  c.Out.Begin(keyword);
  c.Out.Value(word);
  c.Out.End();
}

// The alpha the reader gives every colour it reads (1, or 0 for colour
// vertices): any other cannot be written.
void CheckAlpha(TASEWriteContext& c, const TASEColor& colour, const std::string& what) {
  if (colour.A != 1) c.Warn(what + ": its alpha is not written (ASE gives colours none)");
}

void WriteScene(TASEWriteContext& c, const TASEScene& s) {
  TASEText& out = c.Out;
  out.Open(Kw::Scene);
  out.QuotedLine(Kw::SceneFileName, s.FileName);
  out.IntLine(Kw::SceneFirstFrame, s.FirstFrame);
  out.IntLine(Kw::SceneLastFrame, s.LastFrame);
  out.IntLine(Kw::SceneFrameSpeed, s.FrameSpeed);
  out.IntLine(Kw::SceneTicksPerFrame, s.TicksPerFrame);
  out.RGBLine(Kw::SceneBackgroundStatic, s.BackgroundStatic);
  out.RGBLine(Kw::SceneAmbientStatic, s.AmbientStatic);
  out.Close();
  CheckAlpha(c, s.BackgroundStatic, "the scene's background");
  CheckAlpha(c, s.AmbientStatic, "the scene's ambient light");
}

constexpr Kw kMapKeywords[kMapSlotCount] = {
    Kw::MapAmbient,       Kw::MapDiffuse,   Kw::MapSpecular, Kw::MapShine,
    Kw::MapShineStrength, Kw::MapSelfIllum, Kw::MapOpacity,  Kw::MapFilterColor,
    Kw::MapBump,          Kw::MapReflect,   Kw::MapRefract,
};

void WriteMap(TASEWriteContext& c, Kw keyword, const TASEMap& m) {
  TASEText& out = c.Out;
  out.Open(keyword);
  out.QuotedLine(Kw::MapName, m.Name);
  out.QuotedLine(Kw::MapClass, m.MapClass);
  out.IntLine(Kw::MapSubNo, m.SubNo);
  out.RealLine(Kw::MapAmount, m.Amount);
  out.QuotedLine(Kw::Bitmap, m.Bitmap);
  WordLine(c, Kw::MapType, m.MapType);
  out.RealLine(Kw::UvwUOffset, m.UOffset);
  out.RealLine(Kw::UvwVOffset, m.VOffset);
  out.RealLine(Kw::UvwUTiling, m.UTiling);
  out.RealLine(Kw::UvwVTiling, m.VTiling);
  out.RealLine(Kw::UvwAngle, m.Angle);
  out.RealLine(Kw::UvwBlur, m.Blur);
  out.RealLine(Kw::UvwBlurOffset, m.BlurOffset);
  out.RealLine(Kw::UvwNoiseAmount, m.NoiseAmount);
  out.RealLine(Kw::UvwNoiseSize, m.NoiseSize);
  out.RealLine(Kw::UvwNoiseLevel, m.NoiseLevel);
  out.RealLine(Kw::UvwNoisePhase, m.NoisePhase);
  WordLine(c, Kw::BitmapFilter, m.BitmapFilter);
  out.Close();
}

// Counts the reader passes over, written for other readers.
constexpr std::string_view kMaterialCount = "*MATERIAL_COUNT";
constexpr std::string_view kNumSubMaterials = "*NUMSUBMTLS";

// A material's block. The reader reads each *SUBMATERIAL block into the
// sub-material and then once more into the material around it, whose
// keywords act at any depth: so the sub-materials come first, and the
// material's own fields and maps after them have the last word.
void WriteMaterialBody(TASEWriteContext& c, const TASEMaterial& m, const std::string& what) {
  TASEText& out = c.Out;
  if (!m.SubMaterials.empty()) {
    out.Begin(kNumSubMaterials);
    out.Int(static_cast<int64_t>(m.SubMaterials.size()));
    out.End();
    for (size_t i = 0; i < m.SubMaterials.size(); ++i) {
      if (!m.SubMaterials[i]) continue;
      out.OpenNumbered(Kw::SubMaterial, static_cast<int32_t>(i));
      WriteMaterialBody(c, *m.SubMaterials[i], what + " sub-material " + std::to_string(i));
      out.Close();
    }
  }
  out.QuotedLine(Kw::MaterialName, m.Name);
  out.QuotedLine(Kw::MaterialClass, m.MaterialClass);
  out.RGBLine(Kw::MaterialAmbient, m.Ambient);
  out.RGBLine(Kw::MaterialDiffuse, m.Diffuse);
  out.RGBLine(Kw::MaterialSpecular, m.Specular);
  out.RealLine(Kw::MaterialShine, m.Shine);
  out.RealLine(Kw::MaterialShineStrength, m.ShineStrength);
  out.RealLine(Kw::MaterialTransparency, m.Transparency);
  out.RealLine(Kw::MaterialWireSize, m.WireSize);
  WordLine(c, Kw::MaterialShading, m.Shading);
  out.RealLine(Kw::MaterialXPFalloff, m.XPFalloff);
  out.RealLine(Kw::MaterialSelfIllum, m.SelfIllum);
  WordLine(c, Kw::MaterialFalloff, m.Falloff);
  WordLine(c, Kw::MaterialXPType, m.XPType);
  if (m.TwoSided) {
    out.Begin(Kw::MaterialTwoSided);
    out.End();
  }
  for (size_t slot = 0; slot < kMapSlotCount; ++slot)
    if (m.Maps[slot]) WriteMap(c, kMapKeywords[slot], *m.Maps[slot]);
  CheckAlpha(c, m.Ambient, what + "'s ambient colour");
  CheckAlpha(c, m.Diffuse, what + "'s diffuse colour");
  CheckAlpha(c, m.Specular, what + "'s specular colour");
}

void WriteMaterialList(TASEWriteContext& c, const TASEMaterialList& list) {
  TASEText& out = c.Out;
  out.Open(Kw::MaterialList);
  out.Begin(kMaterialCount);
  out.Int(static_cast<int64_t>(list.Materials.size()));
  out.End();
  for (size_t i = 0; i < list.Materials.size(); ++i) {
    if (!list.Materials[i]) continue;
    out.OpenNumbered(Kw::Material, static_cast<int32_t>(i));
    WriteMaterialBody(c, *list.Materials[i], "material " + std::to_string(i));
    out.Close();
  }
  out.Close();
}

// "*NODE_TM": each file row fills a column of the matrix, whose last row the
// reader sets to 0 0 0 1.
void WriteNodeTM(TASEWriteContext& c, const TASENodeTM& tm, const std::string& owner) {
  TASEText& out = c.Out;
  out.Open(Kw::NodeTM);
  out.QuotedLine(Kw::NodeName, tm.NodeName);
  out.VectorLine(Kw::InheritPos, tm.InheritPos);
  out.VectorLine(Kw::InheritRot, tm.InheritRot);
  out.VectorLine(Kw::InheritScl, tm.InheritScl);
  constexpr Kw kRows[4] = {Kw::TMRow0, Kw::TMRow1, Kw::TMRow2, Kw::TMRow3};
  for (int row = 0; row < 4; ++row)
    out.VectorLine(kRows[row], {tm.Matrix[row], tm.Matrix[4 + row], tm.Matrix[8 + row]});
  out.VectorLine(Kw::TMPos, tm.Pos);
  out.VectorLine(Kw::TMRotAxis, tm.RotAxis);
  out.RealLine(Kw::TMRotAngle, tm.RotAngle);
  out.VectorLine(Kw::TMScale, tm.Scale);
  out.VectorLine(Kw::TMScaleAxis, tm.ScaleAxis);
  out.RealLine(Kw::TMScaleAxisAng, tm.ScaleAxisAng);
  out.Close();
  if (tm.Matrix[12] != 0 || tm.Matrix[13] != 0 || tm.Matrix[14] != 0 || tm.Matrix[15] != 1)
    c.Warn("\"" + owner + "\": its *NODE_TM's last row is not written (ASE's is 0 0 0 1)");
}

void WriteAnimations(TASEWriteContext& c,
                     const std::vector<std::unique_ptr<TASEAnimation>>& animations) {
  for (const auto& a : animations)
    WriteAnimation(c, *a);
}

void WriteNodeParent(TASEWriteContext& c, const std::string& parent) {
  if (!parent.empty()) c.Out.QuotedLine(Kw::NodeParent, parent);
}

// Whether a text holds a word the object's reader would take for one of its
// keywords (an object reads its *NODE_PARENT's words once more itself).
bool HoldsKeyword(const std::string& text) {
  for (size_t at = text.find('*'); at != std::string::npos; at = text.find('*', at + 1)) {
    const size_t end = text.find(' ', at);
    const std::string_view word =
        std::string_view(text).substr(at, end == std::string::npos ? std::string::npos : end - at);
    if ((at == 0 || text[at - 1] == ' ' || text[at - 1] == '"') && LookupKeyword(word) != Kw::None)
      return true;
  }
  return false;
}

void WriteGeomObject(TASEWriteContext& c, const TASEGeomObject& g) {
  TASEText& out = c.Out;
  out.Open(Kw::GeomObject);
  out.QuotedLine(Kw::NodeName, g.NodeName);
  WriteNodeParent(c, g.NodeParent);
  if (g.NodeTM) WriteNodeTM(c, *g.NodeTM, g.NodeName);
  // The object takes the last *MESH anywhere in it as its mesh, those of a
  // *MESH_ANIMATION included: the animation's frames come first.
  if (g.MeshAnimation) {
    const int32_t frames = g.MeshAnimation->MeshCount;
    out.Open(Kw::MeshAnimation);
    for (int32_t i = 0; i < frames; ++i) {
      out.Open(Kw::Mesh);
      out.Close();
    }
    out.Close();
    if (frames > 0) {
      c.Warn("object \"" + g.NodeName + "\": the " + std::to_string(frames) +
             " meshes of its *MESH_ANIMATION are not kept by the reading; they are written "
             "empty");
    }
    if (!g.Mesh && frames > 0)
      c.Warn("object \"" + g.NodeName + "\": it gets an empty mesh from its *MESH_ANIMATION");
  }
  if (g.Mesh) WriteMesh(c, *g.Mesh, g.NodeName);
  out.BoolLine(Kw::PropMotionBlur, g.MotionBlur);
  out.BoolLine(Kw::PropCastShadow, g.CastShadow);
  out.BoolLine(Kw::PropRecvShadow, g.RecvShadow);
  WriteAnimations(c, g.Animations);
  out.IntLine(Kw::MaterialRef, g.MaterialRef);
  // The object's own reader reads the *NODE_NAME of its *TM_ANIMATION
  // blocks and its parent's name once more: its own name goes last when
  // they would change it.
  bool renamed = HoldsKeyword(g.NodeParent);
  for (const auto& a : g.Animations)
    renamed = renamed || a->NodeName != g.NodeName;
  if (renamed) out.QuotedLine(Kw::NodeName, g.NodeName);
  out.Close();
}

void WriteHelper(TASEWriteContext& c, const TASEHelperObject& h) {
  TASEText& out = c.Out;
  out.Open(Kw::HelperObject);
  out.QuotedLine(Kw::NodeName, h.NodeName);
  WriteNodeParent(c, h.NodeParent);
  out.QuotedLine(Kw::HelperClass, h.HelperClass);
  if (h.NodeTM) WriteNodeTM(c, *h.NodeTM, h.NodeName);
  out.VectorLine(Kw::BoundingBoxMin, h.BoundingBoxMin);
  out.VectorLine(Kw::BoundingBoxMax, h.BoundingBoxMax);
  WriteAnimations(c, h.Animations);
  out.Close();
}

// A camera's or a light's transforms: the first *NODE_TM is its own, the
// next its target's.
template <class T>
void WriteNodeTMs(TASEWriteContext& c, const T& t) {
  if (t.NodeTM) WriteNodeTM(c, *t.NodeTM, t.NodeName);
  if (!t.TargetNodeTM) return;
  if (!t.NodeTM) c.Warn("\"" + t.NodeName + "\": its target's transform is written as its own");
  WriteNodeTM(c, *t.TargetNodeTM, t.NodeName);
}

void WriteCamera(TASEWriteContext& c, const TASECameraObject& cam) {
  TASEText& out = c.Out;
  out.Open(Kw::CameraObject);
  out.QuotedLine(Kw::NodeName, cam.NodeName);
  WriteNodeParent(c, cam.NodeParent);
  WordLine(c, Kw::CameraType, cam.Type);
  WriteNodeTMs(c, cam);
  if (const TASECameraSettings* s = cam.Settings.get()) {
    out.Open(Kw::CameraSettings);
    out.IntLine(Kw::TimeValue, s->TimeValue);
    out.RealLine(Kw::CameraNear, s->Near);
    out.RealLine(Kw::CameraFar, s->Far);
    out.RealLine(Kw::CameraFov, s->FOV);
    out.RealLine(Kw::CameraTDist, s->TDist);
    out.RealLine(Kw::CameraHither, s->Hither);
    out.RealLine(Kw::CameraYon, s->Yon);
    out.Close();
  }
  WriteAnimations(c, cam.Animations);
  out.Close();
}

void WriteLight(TASEWriteContext& c, const TASELightObject& l) {
  TASEText& out = c.Out;
  out.Open(Kw::LightObject);
  out.QuotedLine(Kw::NodeName, l.NodeName);
  WriteNodeParent(c, l.NodeParent);
  WordLine(c, Kw::LightType, l.Type);
  WriteNodeTMs(c, l);
  WordLine(c, Kw::LightShadows, l.Shadows);
  out.BoolLine(Kw::LightUseLight, l.UseLight);
  WordLine(c, Kw::LightSpotShape, l.SpotShape);
  out.BoolLine(Kw::LightOvershoot, l.Overshoot);
  if (const TASELightSettings* s = l.Settings.get()) {
    out.Open(Kw::LightSettings);
    out.IntLine(Kw::TimeValue, s->TimeValue);
    out.RGBLine(Kw::LightColor, s->Color);
    out.RealLine(Kw::LightIntens, s->Intensity);
    out.RealLine(Kw::LightAspect, s->Aspect);
    out.RealLine(Kw::LightHotspot, s->Hotspot);
    out.RealLine(Kw::LightFalloff, s->Falloff);
    out.RealLine(Kw::LightTDist, s->TDist);
    out.RealLine(Kw::LightAttnStart, s->AttenuationStart);
    out.RealLine(Kw::LightAttnEnd, s->AttenuationEnd);
    out.Close();
    CheckAlpha(c, s->Color, "light \"" + l.NodeName + "\"");
  }
  WriteAnimations(c, l.Animations);
  out.Close();
}

// The nodes of the top level or of a group, each kind in its order. The
// reader keeps each kind in a list of its own, so the kinds' order among
// each other is free: helpers first, as the nodes others hang from.
template <class Holder>
void WriteNodes(TASEWriteContext& c, const Holder& h) {
  for (const auto& n : h.HelperObjects)
    WriteHelper(c, *n);
  for (const auto& n : h.GeomObjects)
    WriteGeomObject(c, *n);
  for (const auto& n : h.CameraObjects)
    WriteCamera(c, *n);
  for (const auto& n : h.LightObjects)
    WriteLight(c, *n);
}

// Where the writing of a group's lists stands, kind by kind.
struct GroupCursor {
  size_t Geom = 0, Helper = 0, Camera = 0, Light = 0;
};

GroupCursor BeginOf(const TASENestedGroup& n) {
  return {n.GeomObjects.Begin, n.HelperObjects.Begin, n.CameraObjects.Begin, n.LightObjects.Begin};
}
GroupCursor EndOf(const TASENestedGroup& n) {
  return {n.GeomObjects.End, n.HelperObjects.End, n.CameraObjects.End, n.LightObjects.End};
}
// A place kept between two others, so that a span that does not fit (in a
// document no reading gave) writes nothing twice.
GroupCursor Between(const GroupCursor& low, const GroupCursor& p, const GroupCursor& high) {
  auto clamp = [](size_t l, size_t v, size_t h) { return v < l ? l : v > h ? h : v; };
  return {clamp(low.Geom, p.Geom, high.Geom), clamp(low.Helper, p.Helper, high.Helper),
          clamp(low.Camera, p.Camera, high.Camera), clamp(low.Light, p.Light, high.Light)};
}

// The group's nodes of each kind from `at` up to `until`.
void WriteGroupNodes(TASEWriteContext& c, const TASEGroup& g, GroupCursor& at,
                     const GroupCursor& until) {
  for (; at.Helper < until.Helper; ++at.Helper)
    WriteHelper(c, *g.HelperObjects[at.Helper]);
  for (; at.Geom < until.Geom; ++at.Geom)
    WriteGeomObject(c, *g.GeomObjects[at.Geom]);
  for (; at.Camera < until.Camera; ++at.Camera)
    WriteCamera(c, *g.CameraObjects[at.Camera]);
  for (; at.Light < until.Light; ++at.Light)
    WriteLight(c, *g.LightObjects[at.Light]);
}

// A group's lists hold the nodes of the groups inside it too, each nested
// group naming its own by where they stand: the nodes before a nested group
// come before its block, its own inside it, and so on.
void WriteGroupRange(TASEWriteContext& c, const TASEGroup& g, const GroupCursor& begin,
                     const GroupCursor& end,
                     const std::vector<std::unique_ptr<TASENestedGroup>>& nested) {
  GroupCursor at = begin;
  for (const auto& n : nested) {
    const GroupCursor from = Between(at, BeginOf(*n), end);
    const GroupCursor to = Between(from, EndOf(*n), end);
    WriteGroupNodes(c, g, at, from);
    c.Out.OpenNamed(Kw::Group, n->Name);
    WriteGroupRange(c, g, from, to, n->Groups);
    c.Out.Close();
    at = to;
  }
  WriteGroupNodes(c, g, at, end);
}

void WriteGroup(TASEWriteContext& c, const TASEGroup& g) {
  c.Out.OpenNamed(Kw::Group, g.Name);
  WriteGroupRange(
      c, g, {},
      {g.GeomObjects.size(), g.HelperObjects.size(), g.CameraObjects.size(), g.LightObjects.size()},
      g.Groups);
  c.Out.Close();
}

// A generous size of the text, from the longest lines 3ds Max's layout
// gives each element: reserved at once, the text never moves while it grows
// (a 100 MB model would otherwise be copied a few times over).
size_t TextSizeBound(const TASEMesh& m) {
  auto size = [](const auto& list, auto member) { return list ? ((*list).*member).size() : 0; };
  size_t bound = 4096;
  bound += size(m.VertexList, &TASEMeshVertexList::Vertices) * 64;
  const size_t faces = size(m.FaceList, &TASEMeshFaceList::Faces);
  bound += faces * (160 + 3 * 64);  // a face, and its corners' normals
  bound += size(m.Normals, &TASEMeshNormals::FaceNormals) * 64;
  bound += size(m.Normals, &TASEMeshNormals::VertexNormals) * 64;
  bound += size(m.CVertexList, &TASEMeshCVertexList::CVertices) * 64;
  bound += size(m.CFaceList, &TASEMeshCFaceList::CFaces) * 48;
  for (const auto& channel : m.MapChannels) {
    if (!channel) continue;
    bound += 4096 + size(channel->TVertexList, &TASEMeshTVertexList::TVertices) * 64;
    bound += size(channel->TFaceList, &TASEMeshTFaceList::TFaces) * 48;
  }
  return bound;
}

size_t TextSizeBound(const std::vector<std::unique_ptr<TASEAnimation>>& animations) {
  size_t bound = 0;
  for (const auto& a : animations) {
    bound += 4096;
    if (a->Position) bound += a->Position->Keys.size() * 256;
    if (a->Rotation) bound += a->Rotation->Keys.size() * 256;
    if (a->Scale) bound += a->Scale->Keys.size() * 320;
  }
  return bound;
}

template <class Holder>
size_t NodesSizeBound(const Holder& h) {
  size_t bound = 0;
  for (const auto& g : h.GeomObjects)
    bound += 8192 + (g->Mesh ? TextSizeBound(*g->Mesh) : 0) + TextSizeBound(g->Animations);
  for (const auto& n : h.HelperObjects)
    bound += 4096 + TextSizeBound(n->Animations);
  for (const auto& n : h.CameraObjects)
    bound += 8192 + TextSizeBound(n->Animations);
  for (const auto& n : h.LightObjects)
    bound += 8192 + TextSizeBound(n->Animations);
  return bound;
}

size_t TextSizeBound(const TASEFile& d) {
  size_t bound = 65536 + d.Comments.size() * 1024 + NodesSizeBound(d);
  for (const auto& g : d.Groups)
    bound += 1024 + NodesSizeBound(*g);
  return bound;
}

// The top level's nodes as WriteNodes writes them; with more than one
// thread, the later half of the geometric objects (by the size of their
// text) is written on a thread of its own meanwhile and follows the first,
// so that the text and the warnings are the same for any number of threads.
void WriteTopLevelNodes(TASEWriteContext& c, const TASEFile& d, unsigned threads) {
  for (const auto& n : d.HelperObjects)
    WriteHelper(c, *n);
  const auto& objects = d.GeomObjects;
  std::vector<size_t> sizes;
  size_t total = 0;
  for (const auto& g : objects) {
    sizes.push_back(8192 + (g->Mesh ? TextSizeBound(*g->Mesh) : 0));
    total += sizes.back();
  }
  size_t split = objects.size();
  if (threads > 1 && total >= (size_t{4} << 20)) {
    size_t first = 0;
    for (split = 0; split + 1 < objects.size() && first + sizes[split] / 2 < total / 2; ++split)
      first += sizes[split];
  }
  TASEWriteContext later;
  std::exception_ptr failed;
  std::thread worker;
  if (split < objects.size()) {
    later.Out.Text.reserve(total);
    worker = std::thread([&] {
      try {
        for (size_t i = split; i < objects.size(); ++i)
          WriteGeomObject(later, *objects[i]);
      } catch (...) {
        failed = std::current_exception();
      }
    });
  }
  for (size_t i = 0; i < split; ++i)
    WriteGeomObject(c, *objects[i]);
  if (worker.joinable()) {
    worker.join();
    if (failed) std::rethrow_exception(failed);
    c.Out.Raw(later.Out.Finish());
    c.Warnings.insert(c.Warnings.end(), later.Warnings.begin(), later.Warnings.end());
    c.Out.NotANumber += later.Out.NotANumber;
    for (std::string& changed : later.Out.TextsChanged)
      c.Out.TextsChanged.push_back(std::move(changed));
  }
  for (const auto& n : d.CameraObjects)
    WriteCamera(c, *n);
  for (const auto& n : d.LightObjects)
    WriteLight(c, *n);
}

}  // namespace

TASEWriteResult WriteAse(const TASEFile& d, unsigned threads) {
  return WriteAse(d, nullptr, threads);
}

TASEWriteResult WriteAse(const TASEFile& d, const std::function<void(std::string_view)>& sink,
                         unsigned threads) {
  TASEWriteContext c;
  TASEText& out = c.Out;
  if (sink) {
    out.Sink = sink;
  } else {
    out.Text.reserve(TextSizeBound(d));
  }
  // The reader takes the token after *3DSMAX_ASCIIEXPORT as the version,
  // whatever it is: an empty version is what the keyword gives as the
  // file's last token.
  const bool versionAtEnd = d.Header && d.Header->Version.empty();
  if (d.Header && !versionAtEnd) WordLine(c, Kw::AsciiExport, d.Header->Version);
  for (const auto& comment : d.Comments)
    out.QuotedLine(Kw::Comment, comment->Text);
  if (d.Scene) WriteScene(c, *d.Scene);
  if (d.MaterialList) WriteMaterialList(c, *d.MaterialList);
  WriteTopLevelNodes(c, d, threads);
  for (const auto& g : d.Groups)
    WriteGroup(c, *g);
  if (versionAtEnd || (d.Header && !WordReadsBack(d.Header->Version))) {
    out.Begin(Kw::AsciiExport);
    out.End();
  }

  if (out.NotANumber > 0) {
    c.Warn(std::to_string(out.NotANumber) +
           " values that are not numbers (NaN) are written as 0.0");
  }
  for (std::string& changed : out.TextsChanged)
    c.Warn(std::move(changed));
  return {out.Finish(), std::move(c.Warnings)};
}

}  // namespace tessaly
