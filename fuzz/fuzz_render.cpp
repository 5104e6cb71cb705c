// libFuzzer target: load arbitrary bytes as an ASE text, then draw the
// document (whatever of it was read before a parse error) through a
// recording OpenGL binding, so that the renderer's guards against missing
// lists, out-of-range corners and short normal lists are fuzzed too.
//
// On top of the sanitizers, the calls are checked as they are made: every
// glBegin is for triangles and is closed by one glEnd, and each glBegin/glEnd
// pair holds whole triangles only. The document is drawn twice: by the
// viewer's renderer, and framed by the file mode's, whose model is built
// once and drawn with every switch of its keys (the recorder reads every
// array element an index names). The mesh layer builds it once more with
// every option a converter may ask for, and its arrays are checked against
// the faces and the frame. File mode's camera frames it, picks through it
// and moves about it; its animation is played at a few times, and the model
// drawn, framed and picked where it puts the objects. The same
// bytes then go through the image decoder and the shrinking of textures.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ase_model/ase_document.h"
#include "camera/camera.h"
#include "camera/framing.h"
#include "camera/pick.h"
#include "gl_binding/gl_binding.h"
#include "gl_binding/gl_recorder.h"
#include "mesh/mesh_model.h"
#include "mesh/model_frame.h"
#include "mesh/object_motion.h"
#include "scene/animation.h"
#include "texture/texture_image.h"
#include "token_stream/token_stream.h"
#include "viewer/bundled_renderer.h"
#include "viewer/file_renderer.h"
#include "viewer/viewer_state.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// The recorder's own entry points, which the checks below pass calls on to.
tessaly::TGLEntryPoints recorded;
bool inside = false;
size_t corners = 0;

void CheckedBegin(GLenum mode) {
  Check(!inside, "glBegin inside glBegin/glEnd");
  Check(mode == GL_TRIANGLES, "glBegin of something other than triangles");
  inside = true;
  corners = 0;
  recorded.glBegin(mode);
}

void CheckedEnd() {
  Check(inside, "glEnd without glBegin");
  Check(corners % 3 == 0, "a triangle with fewer than three corners");
  inside = false;
  recorded.glEnd();
}

void CheckedVertex(GLfloat x, GLfloat y, GLfloat z) {
  Check(inside, "glVertex3f outside glBegin/glEnd");
  ++corners;
  recorded.glVertex3f(x, y, z);
}

bool Inside(const tessaly::TBox& box, const float* p) {
  return !box.Empty && box.Min.X <= p[0] && p[0] <= box.Max.X && box.Min.Y <= p[1] &&
         p[1] <= box.Max.Y && box.Min.Z <= p[2] && p[2] <= box.Max.Z;
}

// Whole arrays with indices in range, each triangle from a face of its mesh
// and inside its object's box, and the frame of what was built the same as
// the one taken without building.
void CheckMeshModel(const tessaly::TASEFile& document, const tessaly::TModelFrame& frame) {
  using namespace tessaly;
  for (TTexCoordMode mode : {TTexCoordMode::Raw, TTexCoordMode::Mapped}) {
    const TMeshModel mesh = BuildMeshModel(
        document, {.FlatNormals = true,
                   .TexCoords = mode,
                   .Colors = true,
                   .SourceFaces = true,
                   .TexCoordsFor = [](const TASEMaterial*, const TASEMap*) { return true; }});
    const TModelFrame built = FrameModel(mesh);
    auto same = [](const TASEVector3& a, const TASEVector3& b) {
      return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
    };
    Check(built.Empty == frame.Empty &&
              (frame.Empty || (same(built.Min, frame.Min) && same(built.Max, frame.Max))),
          "the frame of the built model differs");
    for (const TMeshObject& object : mesh.Objects) {
      const TASEMeshFaceList* faces = object.Object->Mesh->FaceList.get();
      for (const TMeshBatch& batch : object.Batches) {
        Check(batch.SourceFaces.size() * 3 == batch.Smooth.Indices.size(),
              "a triangle without its face");
        for (uint32_t face : batch.SourceFaces)
          Check(faces != nullptr && face < faces->Faces.size(), "a face past the list");
        for (const TCornerArrays* arrays : {&batch.Smooth, &batch.Flat}) {
          const size_t corners = arrays->CornerCount();
          Check(arrays->Indices.size() == batch.Smooth.Indices.size(), "smooth and flat differ");
          Check(arrays->Normals.size() == corners * 3 && arrays->Positions.size() == corners * 3,
                "normals and corners differ");
          Check(arrays->TexCoords.empty() || arrays->TexCoords.size() == corners * 2,
                "texture coordinates and corners differ");
          Check(arrays->Colors.empty() || arrays->Colors.size() == corners * 3,
                "colours and corners differ");
          for (uint32_t index : arrays->Indices)
            Check(index < corners, "an index past the corners");
          for (size_t corner = 0; corner < corners; ++corner)
            Check(Inside(object.Box, &arrays->Positions[corner * 3]),
                  "a drawn corner outside the frame");
        }
      }
    }
  }
}

bool Finite(const tessaly::TVector3d& v) {
  return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

void CheckView(const tessaly::TCameraView& view) {
  Check(Finite(view.Eye) && Finite(view.Target) && Finite(view.Up), "a view that is not finite");
  Check(view.Near > 0 && view.Far > view.Near && std::isfinite(view.Far),
        "planes out of order or not finite");
}

// File mode's camera on the model: the starting view and its frame, picks
// through a few pixels, and a zoom toward each point picked, a turn and a
// pan after it, each view finite with its planes in order.
void DriveCamera(const tessaly::TFileModel& model) {
  using namespace tessaly;
  const TFraming framing = FrameGeometry(model.Mesh());
  TTurntable camera = StartingCamera(framing, 800.0 / 600);
  const double size = BoxDiagonal(framing.Whole);
  TCameraView view = ViewOf(camera, framing.Whole);
  CheckView(view);
  RenderFileView(&model, view, 800, 600, {});
  for (const auto& [x, y] :
       {std::pair{400, 300}, std::pair{0, 0}, std::pair{799, 599}, std::pair{250, 420}}) {
    const TRay ray = PixelRay(view, x, y, 800, 600);
    const bool cull = (x & 1) != 0;
    const std::optional<TPickHit> hit = Pick(model.Mesh(), ray, cull);
    Check(!hit || (hit->Object < model.Mesh().Objects.size() && hit->Distance > 0 &&
                   Finite(hit->Point)),
          "a pick outside the model or not finite");
    ZoomToward(camera, hit ? hit->Point : TargetPlanePoint(view, ray), WheelZoomFactor(x - 300),
               size);
    Orbit(camera, x, y);
    Pan(camera, x - 400, y - 300, 600);
    view = ViewOf(camera, framing.Whole);
    CheckView(view);
    if (hit) camera = FrameBox(camera, model.Mesh().Objects[hit->Object].Box, 0.5, kObjectFill);
  }
  RenderFileView(&model, ViewOf(camera, framing.Whole), 800, 600, {.CullBackFaces = true});
}

// The scene's nodes and their transforms: parents within the nodes and
// without loops, and every node's world transform at a few ticks (on the
// scene's frames and far outside them) the same bits by both ways of
// working it out.
void CheckAnimation(const tessaly::TASEFile& document) {
  using namespace tessaly;
  const TSceneAnimation scene(document);
  const auto& nodes = scene.Nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    size_t steps = 0;
    for (int32_t at = nodes[i].Parent; at >= 0; at = nodes[static_cast<size_t>(at)].Parent) {
      Check(static_cast<size_t>(at) < nodes.size(), "a parent past the nodes");
      Check(++steps <= nodes.size(), "a loop of parents");
    }
  }
  Check(scene.SampleStep() > 0, "a sampling step that is not positive");
  std::vector<TMatrix4> world;
  const double mid = (scene.FirstTick() + scene.LastTick()) / 2 + 0.5;
  for (const double tick : {scene.FirstTick(), mid, scene.LastTick(), -1e12, 1e12, std::nan("")}) {
    scene.WorldAll(tick, world);
    Check(world.size() == nodes.size(), "a world transform missing");
    for (size_t i = 0; i < nodes.size() && i < 64; ++i) {
      const TMatrix4 one = scene.World(i, tick);
      Check(std::memcmp(one.data(), world[i].data(), sizeof one) == 0, "World and WorldAll differ");
    }
  }
}

// File mode playing the animation: framed over it, each object placed at a
// few frames (in range, between, far outside, not a number), drawn and
// picked there; the placements finite and their inverses with them.
void PlayAnimation(const tessaly::TASEFile& document, const tessaly::TFileModel& model) {
  using namespace tessaly;
  const TModelMotion motion(document, model.Mesh());
  const TFraming framing = FrameGeometry(model.Mesh(), motion.BoxesOverTime());
  const TTurntable camera = StartingCamera(framing, 800.0 / 600);
  Check(motion.FrameCount() >= 1, "no frame to play");
  std::vector<TObjectPlacement> placements;
  const double last = static_cast<double>(motion.FrameCount() - 1);
  for (const double frame : {0.0, last / 2 + 0.25, last, 1e12, -5.0, std::nan("")}) {
    motion.PlaceAt(motion.TickOfFrame(frame), placements);
    Check(placements.size() == model.Mesh().Objects.size(), "a placement missing");
    TBox bounds = framing.Whole;
    for (size_t i = 0; i < placements.size(); ++i) {
      const TObjectPlacement& placement = placements[i];
      Check(placement.Moved || placement.Matrix == kIdentity4, "an unmoved object with a matrix");
      for (size_t k = 0; k < 16; ++k)
        Check(std::isfinite(placement.Matrix[k]) &&
                  (!placement.Invertible || std::isfinite(placement.Inverse[k])),
              "a placement that is not finite");
      if (placement.Moved) bounds.Add(TransformBox(placement.Matrix, model.Mesh().Objects[i].Box));
    }
    const TCameraView view = ViewOf(camera, bounds);
    CheckView(view);
    RenderFileView(&model, view, 800, 600, {.Wireframe = frame > 0}, &placements);
    const std::optional<TPickHit> hit =
        Pick(model.Mesh(), PixelRay(view, 400, 300, 800, 600), frame < 1, &placements);
    Check(!hit || (hit->Object < placements.size() && hit->Distance > 0 && Finite(hit->Point)),
          "a pick of a placed object outside the model or not finite");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto document = std::make_unique<tessaly::TASEFile>();
  try {
    document->LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const tessaly::EParseError&) {
    // What was read before the error is drawn all the same.
  }

  tessaly::TGLRecorder recorder(/*keepCalls=*/false);
  recorded = tessaly::GL;
  tessaly::GL.glBegin = CheckedBegin;
  tessaly::GL.glEnd = CheckedEnd;
  tessaly::GL.glVertex3f = CheckedVertex;
  inside = false;

  // The file mode's frame: a finite, positive scale about a finite centre.
  const tessaly::TModelFrame frame = tessaly::FrameModel(*document);
  Check(frame.Empty ||
            (std::isfinite(frame.Scale) && frame.Scale > 0 && std::isfinite(frame.Centre.X) &&
             std::isfinite(frame.Centre.Y) && std::isfinite(frame.Centre.Z)),
        "a frame that is not finite");
  // Textures are looked for in a folder that does not exist.
  tessaly::TFileModel model;
  model.Build(*document, {"/nonexistent/tessaly-fuzz", {}});
  DriveCamera(model);
  Check(!inside, "glBegin in the file mode's frame");
  CheckMeshModel(*document, frame);
  CheckAnimation(*document);
  PlayAnimation(*document, model);
  Check(!inside, "glBegin in a frame of the animation");

  tessaly::Viewer.CurrentDocument = std::move(document);
  tessaly::RenderScene();
  Check(!inside, "glBegin left open after the frame");

  for (const tessaly::TDrawBatch& batch : model.Batches())
    for (const tessaly::TCornerArrays* arrays : {batch.Smooth, batch.Flat}) {
      Check(arrays->Indices.size() % 3 == 0, "a face without three corners");
      Check(arrays->Normals.size() == arrays->Positions.size(), "normals and corners differ");
      for (GLuint index : arrays->Indices)
        Check(index < arrays->CornerCount(), "an index past the corners");
    }
  for (int view = 0; view < 8; ++view)
    model.Draw(
        {.Textures = (view & 1) != 0, .Smoothing = (view & 2) != 0, .Wireframe = (view & 4) != 0});
  model.Clear();
  tessaly::Viewer.CurrentDocument.reset();

  // A small budget keeps the fuzzer's memory in bounds.
  tessaly::TImage image;
  std::string error;
  if (tessaly::DecodeImage(std::string_view(reinterpret_cast<const char*>(data), size), 16 << 20,
                           image, error)) {
    Check(image.Pixels.size() == size_t(image.Width) * size_t(image.Height) * 4,
          "decoded pixels and size differ");
    tessaly::ShrinkToFit(image, 16);
    Check(image.Width <= 16 && image.Height <= 16, "an image larger than the limit");
    Check(image.Pixels.size() == size_t(image.Width) * size_t(image.Height) * 4,
          "shrunk pixels and size differ");
  }
  return 0;
}
