// tinygltf's implementation, compiled once. No image decoding and no file
// access of its own: images are kept as their bytes (gltf_reader.cpp hands
// tinygltf a loader that copies them) and files come through the reader's
// callbacks, which refuse a path that leaves the model's folder.
// Its writer (never called here) names std::ofstream even without file
// access.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include "gltf_reader/tinygltf_config.h"
