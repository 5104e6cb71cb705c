// The PNG writer, built once: textures that glTF cannot take as they are
// (TGA, BMP) are re-encoded with it, and the tests write their images.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
