// Frame rate of the two renderers on the same model in the same window: the
// original one (immediate mode, every triangle every frame) and the one of
// file mode (vertex arrays built once), the latter as it draws a closed
// model, with back faces culled everywhere (the key B), and with both sides
// of every face drawn and lit as it draws open meshes. Opens one 800 x 600
// window on the X
// display in DISPLAY (run it under xvfb-run for the software renderer) and
// prints frames per second for a sphere of about 100,000 and 1,000,000 faces,
// best of a few interleaved rounds, by the wall clock and by the processor
// time of the thread that draws.
//
//   render-bench [--frames N] [--rounds R] [FACES...]
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ase_model/ase_document.h"
#include "gl_binding/gl_binding.h"
#include "viewer/bundled_renderer.h"
#include "viewer/file_renderer.h"
#include "viewer/render_context.h"

namespace {

using namespace tessaly;

// A closed sphere of radius 50 with about `faces` faces in one smoothing
// group and one material whose ambient equals its diffuse colour.
std::unique_ptr<TASEFile> Sphere(int faces) {
  const int slices = std::max(8, static_cast<int>(std::sqrt(faces)));
  const int stacks = std::max(4, faces / (2 * slices));
  auto document = std::make_unique<TASEFile>();
  document->MaterialList = std::make_unique<TASEMaterialList>();
  auto material = std::make_unique<TASEMaterial>();
  material->Ambient = material->Diffuse = {0.8f, 0.3f, 0.2f, 1};
  material->Specular = {0.3f, 0.3f, 0.3f, 1};
  material->Shine = 0.2f;
  document->MaterialList->Materials.push_back(std::move(material));
  auto object = std::make_unique<TASEGeomObject>();
  object->Mesh = std::make_unique<TASEMesh>();
  auto& vertices = (object->Mesh->VertexList = std::make_unique<TASEMeshVertexList>())->Vertices;
  auto& list = (object->Mesh->FaceList = std::make_unique<TASEMeshFaceList>())->Faces;
  object->Mesh->Normals = std::make_unique<TASEMeshNormals>();
  auto& faceNormals = object->Mesh->Normals->FaceNormals;
  for (int i = 0; i <= stacks; ++i) {
    const double theta = std::numbers::pi * i / stacks;
    // Exactly 0 at the poles, so that each pole is one point.
    const double ring = i == 0 || i == stacks ? 0.0 : std::sin(theta);
    for (int j = 0; j < slices; ++j) {
      const double phi = 2 * std::numbers::pi * j / slices;
      vertices.push_back({float(50 * ring * std::cos(phi)), float(50 * ring * std::sin(phi)),
                          float(50 * std::cos(theta))});
    }
  }
  auto at = [&](int i, int j) { return i * slices + (j % slices); };
  auto add = [&](int a, int b, int c) {
    TASEFace face{.A = a, .B = b, .C = c};
    face.SmoothingGroups = 1;
    list.push_back(face);
    const TASEVector3 p = vertices[size_t(a)];
    faceNormals.push_back({p.X / 50, p.Y / 50, p.Z / 50});
  };
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      add(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      add(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  document->GeomObjects.push_back(std::move(object));
  return document;
}

// Where PlaceModel puts the eye, in the model's coordinates: 150 units off,
// outside the sphere, with the projection's near plane.
const TCameraView kCamera = [] {
  TCameraView camera;
  camera.Eye = {-75, -129.9038105676658, 0};
  camera.Near = 1;
  return camera;
}();

void PlaceModel() {
  GL.glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
  GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  GL.glLoadIdentity();
  GL.glTranslatef(0, 0, -150);
  GL.glRotatef(30, 0, 1, 0);
  GL.glRotatef(-90, 1, 0, 0);
}

// Processor time of the calling thread, which feeds the software renderer
// (vertex processing and triangle set-up run on it; rasterization runs on
// threads of its own): on a busy machine the wall clock says little.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct TRate {
  double Wall = 0;  // frames per second of wall-clock time
  double Cpu = 0;   // frames per second of the drawing thread's processor time
  void KeepBest(const TRate& other) {
    Wall = std::max(Wall, other.Wall);
    Cpu = std::max(Cpu, other.Cpu);
  }
};

template <class Draw>
TRate FramesPerSecond(SDL_Window* window, int frames, Draw&& draw) {
  // One frame first, so that start-up work is not timed.
  PlaceModel();
  draw();
  SDL_GL_SwapWindow(window);
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadSeconds();
  for (int i = 0; i < frames; ++i) {
    PlaceModel();
    draw();
    SDL_GL_SwapWindow(window);
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return {frames / seconds.count(), frames / (ThreadSeconds() - cpuStart)};
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 0, rounds = 3;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
      frames = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--help") == 0) {
      std::puts("usage: render-bench [--frames N] [--rounds R] [FACES...]");
      return 0;
    } else
      sizes.push_back(std::atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {100000, 1000000};

  MaskFloatingPointExceptions();
  try {
    BindOpenGLEntryPoints(kOpenGLLibraryName);
    BindGluEntryPoints(kGluLibraryName);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "render-bench: %s\n", error.what());
    return 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "render-bench: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("render-bench", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
  SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  if (context == nullptr) {
    std::fprintf(stderr, "render-bench: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  OpenRenderContext();
  // As in the file mode, which scales the model to fit the window.
  GL.glEnable(GL_NORMALIZE);
  SetProjection(800.0 / 600.0);
  GL.glViewport(0, 0, 800, 600);

  std::printf("renderer frame rate, 800 x 600 window, best of %d rounds\n", rounds);
  for (int faces : sizes) {
    const auto document = Sphere(faces);
    const size_t count = document->GeomObjects[0]->Mesh->FaceList->Faces.size();
    const int n = frames > 0 ? frames : std::max(5, static_cast<int>(20000000 / count));
    TFileModel model;
    const auto buildStart = std::chrono::steady_clock::now();
    model.Build(*document, {});
    const std::chrono::duration<double, std::milli> build =
        std::chrono::steady_clock::now() - buildStart;
    TRate original, fileMode, culled, bothSides;
    for (int round = 0; round < rounds; ++round) {
      original.KeepBest(FramesPerSecond(window, n, [&] { RenderDocument(*document); }));
      fileMode.KeepBest(FramesPerSecond(window, n, [&] { model.Draw({}, &kCamera); }));
      culled.KeepBest(
          FramesPerSecond(window, n, [&] { model.Draw({.CullBackFaces = true}, &kCamera); }));
      // As an open mesh of as many faces would be drawn.
      bothSides.KeepBest(FramesPerSecond(window, n, [&] { model.Draw({}); }));
    }
    std::printf(
        "%8zu faces: original %7.2f frames/s, file mode %7.2f frames/s (%.2f x); "
        "per second of the drawing thread's time %7.2f and %7.2f (%.2f x); %d frames each, build "
        "%.0f ms\n",
        count, original.Wall, fileMode.Wall, fileMode.Wall / original.Wall, original.Cpu,
        fileMode.Cpu, fileMode.Cpu / original.Cpu, n, build.count());
    // Frames per second of the first against the second as the share of
    // time the first takes more.
    auto cost = [](double first, double second) { return 100 * (second / first - 1); };
    std::printf(
        "%8zu faces, file mode: as drawn %7.2f frames/s, back faces culled (B) %7.2f (%+.1f %% "
        "time, %+.1f %% of the drawing thread's), every face both sides as if open %7.2f (%+.1f "
        "%%, %+.1f %%)\n",
        count, fileMode.Wall, culled.Wall, cost(fileMode.Wall, culled.Wall),
        cost(fileMode.Cpu, culled.Cpu), bothSides.Wall, cost(bothSides.Wall, culled.Wall),
        cost(bothSides.Cpu, culled.Cpu));
    std::fflush(stdout);
    model.Clear();
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  UnbindGluEntryPoints();
  UnbindOpenGLEntryPoints();
  return 0;
}
