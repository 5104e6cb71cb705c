// A program outside the Tessaly tree: loads an ASE file with the installed
// parser library and prints its number of faces. A load error is reported as
// FILE:LINE: MESSAGE with exit code 1, which also shows that the library's
// exception crosses from the shared library into the program.
#include <tessaly/ase.h>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: consumer FILE\n", stderr);
    return 2;
  }
  tessaly::TASEFile document;
  try {
    document.LoadFromFile(argv[1]);
  } catch (const tessaly::EParseError& e) {
    std::fprintf(stderr, "%s:%d: %s\n", argv[1], e.Line(), e.what());
    return 1;
  }
  long long faces = 0;
  auto count = [&faces](const tessaly::TASEGeomObject& object) {
    if (object.Mesh && object.Mesh->FaceList) faces += object.Mesh->FaceList->Count();
  };
  for (const auto& object : document.GeomObjects)
    count(*object);
  for (const auto& group : document.Groups)
    for (const auto& object : group->GeomObjects)
      count(*object);
  std::printf("faces: %lld\n", faces);
  return 0;
}
