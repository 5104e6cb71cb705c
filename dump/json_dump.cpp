/*
 * Turns a loaded ASE document into JSON through JsonWriter, which collects text in a fixed 64 KiB
 * buffer and writes it to its FILE only when a reservation would overflow, on Flush, or on
 * destruction. The low-level methods (Raw, Quoted, Int, Float) do the escaping and number
 * formatting. One overloaded Write per model type picks its output by argument type and emits that
 * block's fields in a fixed order. ObjectWriter opens a brace when constructed, puts a comma
 * before every field but the first, and closes the brace when destroyed. WriteArray, WriteList and
 * WriteTrack handle sequences, optional element lists and animation tracks, and write null for
 * absent pointers. WriteDocument is the entry point for a whole TASEFile.
 */
#include "dump/json_dump.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/utf8_text.h"

namespace tessaly {

// Empties the buffer into the file. The destructor calls this, so the output is complete once the
// writer goes out of scope.
void JsonWriter::Flush() {
  if (used_ > 0) std::fwrite(buffer_, 1, used_, out_);
  used_ = 0;
}

// Text longer than half the buffer skips it: the buffer is flushed first to keep the order, and
// the text goes straight to the file. Shorter text is reserved and copied. For example, 20000
// bytes with 50000 already used makes 70000, which exceeds 65536, so the buffer is flushed and the
// text lands in an empty buffer.
void JsonWriter::Raw(std::string_view text) {
  if (text.size() > sizeof buffer_ / 2) {
    Flush();
    std::fwrite(text.data(), 1, text.size(), out_);
    return;
  }
  Reserve(text.size());
  std::memcpy(buffer_ + used_, text.data(), text.size());
  used_ += text.size();
}

// Every byte of 0x80 or more is expanded to two bytes, so the result is valid UTF-8 whatever the
// input holds.
void JsonWriter::String(std::string_view bytes) {
  Quoted(bytes, /*bytesAsCodePoints=*/true);
}

void JsonWriter::Quoted(std::string_view bytes, bool bytesAsCodePoints) {
  static const char kHex[] = "0123456789abcdef";
  Reserve(1);
  buffer_[used_++] = '"';
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    Reserve(6);
    char* p = buffer_ + used_;
    if (c == '"' || c == '\\') {
      *p++ = '\\';
      *p++ = static_cast<char>(c);
    } else if (c < 0x20) {
      *p++ = '\\';
      *p++ = 'u';
      *p++ = '0';
      *p++ = '0';
      *p++ = kHex[c >> 4];
      *p++ = kHex[c & 15];
    } else if (c < 0x80 || !bytesAsCodePoints) {
      *p++ = static_cast<char>(c);
    } else {
      *p++ = static_cast<char>(0xC0 | (c >> 6));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    // p has moved 1, 2 or 6 bytes; setting used_ from it commits this byte's output.
    used_ = static_cast<size_t>(p - buffer_);
  }
  Reserve(1);
  buffer_[used_++] = '"';
}

// Valid UTF-8 is copied unchanged, so a path's non-ASCII characters are not encoded twice. Only
// invalid input falls back to the byte-by-byte mapping.
void JsonWriter::PathString(std::string_view bytes) {
  Quoted(bytes, /*bytesAsCodePoints=*/!IsValidUtf8(bytes));
}

// 24 bytes covers the longest long long, which is 20 characters with its sign. The end pointer
// that to_chars returns gives the new fill.
void JsonWriter::Int(long long value) {
  Reserve(24);
  used_ = static_cast<size_t>(std::to_chars(buffer_ + used_, buffer_ + sizeof buffer_, value).ptr -
                              buffer_);
}

// JSON has no literal for NaN or infinity, so they go out as quoted strings. Finite values use
// to_chars without a precision, which yields the shortest text that reads back to the same float.
void JsonWriter::Float(float value) {
  if (std::isnan(value)) return Raw("\"nan\"");
  if (std::isinf(value)) return Raw(value > 0 ? "\"inf\"" : "\"-inf\"");
  Reserve(32);
  used_ = static_cast<size_t>(std::to_chars(buffer_ + used_, buffer_ + sizeof buffer_, value).ptr -
                              buffer_);
}

// Writes no comma. ObjectWriter::Field, or the caller, must add the separator.
void JsonWriter::Key(std::string_view name) {
  String(name);
  Raw(": ");
}

namespace {

// Small helpers that keep the field lists below readable.
class ObjectWriter {
 public:
  // The closing brace depends on destruction order: a nested writer declared in an inner scope
  // closes before its outer one, which keeps the braces balanced.
  explicit ObjectWriter(JsonWriter& json) : json_(json) { json_.Raw("{"); }
  ~ObjectWriter() { json_.Raw("}"); }
  // Returns the underlying writer so the caller can write the field's value in the same
  // expression.
  JsonWriter& Field(std::string_view name) {
    if (!first_) json_.Raw(", ");
    first_ = false;
    json_.Key(name);
    return json_;
  }

 private:
  JsonWriter& json_;
  bool first_ = true;
};

void Write(JsonWriter& j, const std::string& s) {
  j.String(s);
}
void Write(JsonWriter& j, int32_t v) {
  j.Int(v);
}
void Write(JsonWriter& j, bool v) {
  j.Bool(v);
}
void Write(JsonWriter& j, float v) {
  j.Float(v);
}
// A colour is a four-number array in R, G, B, A order, with no spaces.
void Write(JsonWriter& j, const TASEColor& c) {
  j.Raw("[");
  j.Float(c.R), j.Raw(","), j.Float(c.G), j.Raw(","), j.Float(c.B), j.Raw(","), j.Float(c.A);
  j.Raw("]");
}
void Write(JsonWriter& j, const TASEVector3& v) {
  j.Raw("[");
  j.Float(v.X), j.Raw(","), j.Float(v.Y), j.Raw(","), j.Float(v.Z);
  j.Raw("]");
}
// Face indices are a bare three-number array. A full face, below, is an inline object with its
// keys in fixed order.
void Write(JsonWriter& j, const TASEFaceIndices& f) {
  j.Raw("[");
  j.Int(f.A), j.Raw(","), j.Int(f.B), j.Raw(","), j.Int(f.C);
  j.Raw("]");
}
void Write(JsonWriter& j, const TASEFace& f) {
  j.Raw("{\"A\":"), j.Int(f.A), j.Raw(",\"B\":"), j.Int(f.B), j.Raw(",\"C\":"), j.Int(f.C);
  j.Raw(",\"AB\":"), j.Bool(f.AB), j.Raw(",\"BC\":"), j.Bool(f.BC), j.Raw(",\"CA\":"), j.Bool(f.CA);
  j.Raw(",\"Smoothing\":"), j.Int(f.Smoothing), j.Raw(",\"MaterialID\":"), j.Int(f.MaterialID);
  j.Raw(",\"SmoothingGroups\":"), j.Int(f.SmoothingGroups);
  j.Raw("}");
}
// Declared here so the templates below, WriteArray and the unique_ptr overload, can see these
// overloads where they are defined. The model types live in tessaly, while these functions sit in
// an unnamed namespace.
void Write(JsonWriter& j, const TASEScene& s);
void Write(JsonWriter& j, const TASEMap& m);
void Write(JsonWriter& j, const TASEMaterial& m);
void Write(JsonWriter& j, const TASEMaterialList& l);
void Write(JsonWriter& j, const TASENodeTM& n);
void Write(JsonWriter& j, const TASEMapChannel& c);
void Write(JsonWriter& j, const TASEMesh& m);
void Write(JsonWriter& j, const TASEGeomObject& g);
void Write(JsonWriter& j, const TASEGroup& g);
void Write(JsonWriter& j, const TASENestedGroup& g);
void Write(JsonWriter& j, const TASEGroupSpan& s);
// Sends warnings through the public WriteWarning, so warnings inside animations and the warning
// list tessaly-dump prints share one format.
void Write(JsonWriter& j, const TASEWarning& w) {
  WriteWarning(j, w);
}
void Write(JsonWriter& j, const TASEPositionKey& k);
void Write(JsonWriter& j, const TASERotationKey& k);
void Write(JsonWriter& j, const TASEScaleKey& k);
void Write(JsonWriter& j, const TASEAnimation& a);
void Write(JsonWriter& j, const TASECameraSettings& s);
void Write(JsonWriter& j, const TASELightSettings& s);
void Write(JsonWriter& j, const TASEMeshAnimation& m);
void Write(JsonWriter& j, const TASEHelperObject& h);
void Write(JsonWriter& j, const TASECameraObject& c);
void Write(JsonWriter& j, const TASELightObject& l);
void Write(JsonWriter& j, const TASEHeader& h);
void Write(JsonWriter& j, const TASEComment& c);
template <class T>
void Write(JsonWriter& j, const std::unique_ptr<T>& p);

// Arrays of values; long element arrays go one entry per line.
template <class Range>
void WriteArray(JsonWriter& j, const Range& items, const char* separator = ", ") {
  // Puts the separator between items and never after the last, so an empty range gives []. Callers
  // pass ",\n" for long lists to get one item per line.
  j.Raw("[");
  bool first = true;
  for (const auto& item : items) {
    if (!first) j.Raw(separator);
    first = false;
    Write(j, item);
  }
  j.Raw("]");
}

template <class T>
void Write(JsonWriter& j, const std::unique_ptr<T>& p) {
  // An absent pointer still gets its key, with null as the value, so each block always lists the
  // same keys.
  if (p) {
    Write(j, *p);
  } else {
    j.Null();
  }
}

// Only the listed scene fields are written, in this order.
void Write(JsonWriter& j, const TASEScene& s) {
  ObjectWriter o(j);
  Write(o.Field("FileName"), s.FileName);
  Write(o.Field("FirstFrame"), s.FirstFrame);
  Write(o.Field("LastFrame"), s.LastFrame);
  Write(o.Field("FrameSpeed"), s.FrameSpeed);
  Write(o.Field("TicksPerFrame"), s.TicksPerFrame);
  Write(o.Field("BackgroundStatic"), s.BackgroundStatic);
  Write(o.Field("AmbientStatic"), s.AmbientStatic);
}

void Write(JsonWriter& j, const TASEMap& m) {
  ObjectWriter o(j);
  Write(o.Field("Name"), m.Name);
  Write(o.Field("MapClass"), m.MapClass);
  Write(o.Field("SubNo"), m.SubNo);
  Write(o.Field("Amount"), m.Amount);
  Write(o.Field("Bitmap"), m.Bitmap);
  Write(o.Field("MapType"), m.MapType);
  Write(o.Field("UOffset"), m.UOffset);
  Write(o.Field("VOffset"), m.VOffset);
  Write(o.Field("UTiling"), m.UTiling);
  Write(o.Field("VTiling"), m.VTiling);
  Write(o.Field("Angle"), m.Angle);
  Write(o.Field("Blur"), m.Blur);
  Write(o.Field("BlurOffset"), m.BlurOffset);
  Write(o.Field("NoiseAmount"), m.NoiseAmount);
  Write(o.Field("NoiseSize"), m.NoiseSize);
  Write(o.Field("NoiseLevel"), m.NoiseLevel);
  Write(o.Field("NoisePhase"), m.NoisePhase);
  Write(o.Field("BitmapFilter"), m.BitmapFilter);
}

void Write(JsonWriter& j, const TASEMaterial& m) {
  ObjectWriter o(j);
  Write(o.Field("Name"), m.Name);
  Write(o.Field("MaterialClass"), m.MaterialClass);
  Write(o.Field("Ambient"), m.Ambient);
  Write(o.Field("Diffuse"), m.Diffuse);
  Write(o.Field("Specular"), m.Specular);
  Write(o.Field("Shine"), m.Shine);
  Write(o.Field("ShineStrength"), m.ShineStrength);
  Write(o.Field("Transparency"), m.Transparency);
  Write(o.Field("WireSize"), m.WireSize);
  Write(o.Field("Shading"), m.Shading);
  Write(o.Field("XPFalloff"), m.XPFalloff);
  Write(o.Field("SelfIllum"), m.SelfIllum);
  Write(o.Field("Falloff"), m.Falloff);
  Write(o.Field("XPType"), m.XPType);
  // Maps and sub-materials use the default ", " separator, which keeps them on the material's
  // line.
  WriteArray(o.Field("Maps"), m.Maps);
  WriteArray(o.Field("SubMaterials"), m.SubMaterials);
  Write(o.Field("TwoSided"), m.TwoSided);
}

void Write(JsonWriter& j, const TASEMaterialList& l) {
  ObjectWriter o(j);
  // Entries of Materials that are empty pointers come out as null, through the unique_ptr
  // overload.
  WriteArray(o.Field("Materials"), l.Materials, ",\n");
}

void Write(JsonWriter& j, const TASENodeTM& n) {
  ObjectWriter o(j);
  Write(o.Field("NodeName"), n.NodeName);
  Write(o.Field("InheritPos"), n.InheritPos);
  Write(o.Field("InheritRot"), n.InheritRot);
  Write(o.Field("InheritScl"), n.InheritScl);
  // The matrix values are joined by a bare comma, which keeps them compact on one line.
  WriteArray(o.Field("Matrix"), n.Matrix, ",");
  Write(o.Field("Pos"), n.Pos);
  Write(o.Field("RotAxis"), n.RotAxis);
  Write(o.Field("RotAngle"), n.RotAngle);
  Write(o.Field("Scale"), n.Scale);
  Write(o.Field("ScaleAxis"), n.ScaleAxis);
  Write(o.Field("ScaleAxisAng"), n.ScaleAxisAng);
}

// An element list: null when absent, else an object of its arrays.
template <class List, class... Arrays>
void WriteList(ObjectWriter& o, std::string_view name, const std::unique_ptr<List>& list,
               std::pair<const char*, Arrays List::*>... arrays) {
  // The key is written even when the list is absent, with null as its value. Otherwise each member
  // pointer in `arrays` picks one array of the list, and the fold writes them in argument order.
  // For Normals that means VertexNormals, then FaceNormals.
  JsonWriter& j = o.Field(name);
  if (!list) return j.Null();
  ObjectWriter lo(j);
  (WriteArray(lo.Field(arrays.first), (*list).*(arrays.second), ",\n"), ...);
}

void Write(JsonWriter& j, const TASEMapChannel& c) {
  ObjectWriter o(j);
  WriteList(o, "TVertexList", c.TVertexList,
            std::pair{"TVertices", &TASEMeshTVertexList::TVertices});
  WriteList(o, "TFaceList", c.TFaceList, std::pair{"TFaces", &TASEMeshTFaceList::TFaces});
}

void Write(JsonWriter& j, const TASEMesh& m) {
  ObjectWriter o(j);
  // The element lists come first, then the time value and counts, then the map channels, each
  // channel on its own line.
  WriteList(o, "VertexList", m.VertexList, std::pair{"Vertices", &TASEMeshVertexList::Vertices});
  WriteList(o, "FaceList", m.FaceList, std::pair{"Faces", &TASEMeshFaceList::Faces});
  WriteList(o, "Normals", m.Normals, std::pair{"VertexNormals", &TASEMeshNormals::VertexNormals},
            std::pair{"FaceNormals", &TASEMeshNormals::FaceNormals});
  WriteList(o, "TVertexList", m.TVertexList,
            std::pair{"TVertices", &TASEMeshTVertexList::TVertices});
  WriteList(o, "CVertexList", m.CVertexList,
            std::pair{"CVertices", &TASEMeshCVertexList::CVertices});
  WriteList(o, "TFaceList", m.TFaceList, std::pair{"TFaces", &TASEMeshTFaceList::TFaces});
  WriteList(o, "CFaceList", m.CFaceList, std::pair{"CFaces", &TASEMeshCFaceList::CFaces});
  Write(o.Field("TimeValue"), m.TimeValue);
  Write(o.Field("NumVertex"), m.NumVertex);
  Write(o.Field("NumFaces"), m.NumFaces);
  Write(o.Field("NumTVertex"), m.NumTVertex);
  Write(o.Field("NumCVertex"), m.NumCVertex);
  WriteArray(o.Field("MapChannels"), m.MapChannels, ",\n");
}

void Write(JsonWriter& j, const TASEGeomObject& g) {
  ObjectWriter o(j);
  Write(o.Field("NodeName"), g.NodeName);
  Write(o.Field("NodeTM"), g.NodeTM);
  Write(o.Field("Mesh"), g.Mesh);
  Write(o.Field("MotionBlur"), g.MotionBlur);
  Write(o.Field("CastShadow"), g.CastShadow);
  Write(o.Field("RecvShadow"), g.RecvShadow);
  Write(o.Field("MaterialRef"), g.MaterialRef);
  Write(o.Field("NodeParent"), g.NodeParent);
  WriteArray(o.Field("Animations"), g.Animations, ",\n");
  Write(o.Field("MeshAnimation"), g.MeshAnimation);
}

void Write(JsonWriter& j, const TASEGroup& g) {
  ObjectWriter o(j);
  Write(o.Field("Name"), g.Name);
  WriteArray(o.Field("GeomObjects"), g.GeomObjects, ",\n");
  WriteArray(o.Field("HelperObjects"), g.HelperObjects, ",\n");
  WriteArray(o.Field("CameraObjects"), g.CameraObjects, ",\n");
  WriteArray(o.Field("LightObjects"), g.LightObjects, ",\n");
  WriteArray(o.Field("Groups"), g.Groups, ",\n");
}

// A nested group: its nodes as [begin, end) in each list of the outermost
// group, and the groups inside it.
void Write(JsonWriter& j, const TASENestedGroup& g) {
  // A nested group stores spans, not node copies. Each span is an index range into the outermost
  // group's list, written as [begin, end].
  ObjectWriter o(j);
  Write(o.Field("Name"), g.Name);
  Write(o.Field("GeomObjects"), g.GeomObjects);
  Write(o.Field("HelperObjects"), g.HelperObjects);
  Write(o.Field("CameraObjects"), g.CameraObjects);
  Write(o.Field("LightObjects"), g.LightObjects);
  WriteArray(o.Field("Groups"), g.Groups, ",\n");
}

void Write(JsonWriter& j, const TASEGroupSpan& s) {
  j.Raw("[");
  // Begin and End are cast to long long to match Int's parameter.
  j.Int(static_cast<long long>(s.Begin));
  j.Raw(", ");
  j.Int(static_cast<long long>(s.End));
  j.Raw("]");
}


// Any kind other than the three named here, including out-of-range values, is written as "Sample".
const char* KindName(TASEKeyKind kind) {
  switch (kind) {
    case TASEKeyKind::Linear:
      return "Linear";
    case TASEKeyKind::Bezier:
      return "Bezier";
    case TASEKeyKind::TCB:
      return "TCB";
    default:
      return "Sample";
  }
}

// Keys are written compactly, one to a line, each with every field.
void Write(JsonWriter& j, const TASETCBParams& t) {
  // The TCB parameters go out as a five-number array: tension, continuity, bias, ease in, ease
  // out.
  j.Raw("["), j.Float(t.Tension), j.Raw(","), j.Float(t.Continuity), j.Raw(","), j.Float(t.Bias);
  j.Raw(","), j.Float(t.EaseIn), j.Raw(","), j.Float(t.EaseOut), j.Raw("]");
}
void Write(JsonWriter& j, const TASEPositionKey& k) {
  // Keys are built as inline text with fixed keys rather than through ObjectWriter, so they are
  // compact enough for one key per line.
  j.Raw("{\"Tick\":"), j.Int(k.Tick), j.Raw(",\"Value\":"), Write(j, k.Value);
  j.Raw(",\"InTangent\":"), Write(j, k.InTangent), j.Raw(",\"OutTangent\":"),
      Write(j, k.OutTangent);
  j.Raw(",\"Flags\":"), j.Int(k.Flags), j.Raw(",\"TCB\":"), Write(j, k.TCB), j.Raw("}");
}
void Write(JsonWriter& j, const TASERotationKey& k) {
  j.Raw("{\"Tick\":"), j.Int(k.Tick), j.Raw(",\"Axis\":"), Write(j, k.Axis);
  j.Raw(",\"Angle\":"), j.Float(k.Angle), j.Raw(",\"TCB\":"), Write(j, k.TCB), j.Raw("}");
}
void Write(JsonWriter& j, const TASEScaleKey& k) {
  j.Raw("{\"Tick\":"), j.Int(k.Tick), j.Raw(",\"Value\":"), Write(j, k.Value);
  j.Raw(",\"Axis\":"), Write(j, k.Axis), j.Raw(",\"Angle\":"), j.Float(k.Angle);
  j.Raw(",\"InTangent\":"), Write(j, k.InTangent), j.Raw(",\"OutTangent\":"),
      Write(j, k.OutTangent);
  j.Raw(",\"Flags\":"), j.Int(k.Flags), j.Raw(",\"TCB\":"), Write(j, k.TCB), j.Raw("}");
}

template <class Track>
void WriteTrack(ObjectWriter& o, std::string_view name, const std::unique_ptr<Track>& track) {
  // An absent track gives null. Otherwise the kind is written by name, then the keys one per line.
  JsonWriter& j = o.Field(name);
  if (!track) return j.Null();
  ObjectWriter to(j);
  to.Field("Kind").String(KindName(track->Kind));
  WriteArray(to.Field("Keys"), track->Keys, ",\n");
}

void Write(JsonWriter& j, const TASEAnimation& a) {
  ObjectWriter o(j);
  Write(o.Field("NodeName"), a.NodeName);
  WriteTrack(o, "Position", a.Position);
  WriteTrack(o, "Rotation", a.Rotation);
  WriteTrack(o, "Scale", a.Scale);
  WriteArray(o.Field("Warnings"), a.Warnings, ",\n");
}

void Write(JsonWriter& j, const TASEMeshAnimation& m) {
  ObjectWriter o(j);
  Write(o.Field("MeshCount"), m.MeshCount);
}

void Write(JsonWriter& j, const TASEHelperObject& h) {
  ObjectWriter o(j);
  Write(o.Field("NodeName"), h.NodeName);
  Write(o.Field("NodeParent"), h.NodeParent);
  Write(o.Field("HelperClass"), h.HelperClass);
  Write(o.Field("NodeTM"), h.NodeTM);
  Write(o.Field("BoundingBoxMin"), h.BoundingBoxMin);
  Write(o.Field("BoundingBoxMax"), h.BoundingBoxMax);
  WriteArray(o.Field("Animations"), h.Animations, ",\n");
}

void Write(JsonWriter& j, const TASECameraSettings& s) {
  ObjectWriter o(j);
  Write(o.Field("TimeValue"), s.TimeValue);
  Write(o.Field("Near"), s.Near);
  Write(o.Field("Far"), s.Far);
  Write(o.Field("FOV"), s.FOV);
  Write(o.Field("TDist"), s.TDist);
  Write(o.Field("Hither"), s.Hither);
  Write(o.Field("Yon"), s.Yon);
}

// The fields cameras and lights share, around those of their own.
template <class T, class Own>
void WriteWithTarget(JsonWriter& j, const T& t, Own own) {
  // Shared fields come in this order: name, parent and type, then the object's own fields through
  // `own`, then the transforms, settings and animations.
  ObjectWriter o(j);
  Write(o.Field("NodeName"), t.NodeName);
  Write(o.Field("NodeParent"), t.NodeParent);
  Write(o.Field("Type"), t.Type);
  own(o);
  Write(o.Field("NodeTM"), t.NodeTM);
  Write(o.Field("TargetNodeTM"), t.TargetNodeTM);
  Write(o.Field("Settings"), t.Settings);
  WriteArray(o.Field("Animations"), t.Animations, ",\n");
}

void Write(JsonWriter& j, const TASECameraObject& c) {
  // Cameras add no fields of their own.
  WriteWithTarget(j, c, [](ObjectWriter&) {});
}

void Write(JsonWriter& j, const TASELightSettings& s) {
  ObjectWriter o(j);
  Write(o.Field("TimeValue"), s.TimeValue);
  Write(o.Field("Color"), s.Color);
  Write(o.Field("Intensity"), s.Intensity);
  Write(o.Field("Aspect"), s.Aspect);
  Write(o.Field("Hotspot"), s.Hotspot);
  Write(o.Field("Falloff"), s.Falloff);
  Write(o.Field("TDist"), s.TDist);
  Write(o.Field("AttenuationStart"), s.AttenuationStart);
  Write(o.Field("AttenuationEnd"), s.AttenuationEnd);
}

void Write(JsonWriter& j, const TASELightObject& l) {
  // A light's own fields are placed between Type and NodeTM.
  WriteWithTarget(j, l, [&l](ObjectWriter& o) {
    Write(o.Field("Shadows"), l.Shadows);
    Write(o.Field("UseLight"), l.UseLight);
    Write(o.Field("SpotShape"), l.SpotShape);
    Write(o.Field("Overshoot"), l.Overshoot);
  });
}

void Write(JsonWriter& j, const TASEHeader& h) {
  ObjectWriter o(j);
  Write(o.Field("Version"), h.Version);
}

void Write(JsonWriter& j, const TASEComment& c) {
  // A comment is written as a bare string, not as an object.
  Write(j, c.Text);
}

}  // namespace

// The keys here are lower case, unlike the model's field names, and match the error object that
// tessaly-dump writes.
void WriteWarning(JsonWriter& j, const TASEWarning& w) {
  j.Raw("{\"line\": ");
  j.Int(w.Line);
  j.Raw(", \"message\": ");
  j.String(w.Message);
  j.Raw("}");
}

// The top-level keys always appear in this order, even when empty or null. Only the comments share
// a line.
void WriteDocument(JsonWriter& json, const TASEFile& d) {
  ObjectWriter o(json);
  Write(o.Field("Header"), d.Header);
  WriteArray(o.Field("Comments"), d.Comments);
  Write(o.Field("Scene"), d.Scene);
  Write(o.Field("MaterialList"), d.MaterialList);
  WriteArray(o.Field("GeomObjects"), d.GeomObjects, ",\n");
  WriteArray(o.Field("Groups"), d.Groups, ",\n");
  WriteArray(o.Field("HelperObjects"), d.HelperObjects, ",\n");
  WriteArray(o.Field("CameraObjects"), d.CameraObjects, ",\n");
  WriteArray(o.Field("LightObjects"), d.LightObjects, ",\n");
}

}  // namespace tessaly
