// The OpenGL and GLU entry points the viewer calls, resolved by name at run
// time from the system's libraries. Every OpenGL call of the viewer goes
// through the table `GL`, so tests can point it at a recorder instead.
#pragma once

// On Windows the GL header pulls in the whole Windows header unless these two
// names exist; without it the names of window messages stay free for the
// viewer's own constants.
#if defined(_WIN32) && !defined(APIENTRY)
#define WINGDIAPI __declspec(dllimport)
#define APIENTRY __stdcall
#include <GL/gl.h>
#undef WINGDIAPI
#undef APIENTRY
#else
#include <GL/gl.h>
#endif

#include <string>
#include <vector>

#ifdef _WIN32
struct HDC__;
struct tagPIXELFORMATDESCRIPTOR;
#endif

namespace tessaly {

#ifdef _WIN32
inline constexpr const char* kOpenGLLibraryName = "opengl32.dll";
inline constexpr const char* kGluLibraryName = "glu32.dll";
// ChoosePixelFormat(dc, request): the pixel format index, 0 for none.
using TChoosePixelFormat = int(__stdcall*)(HDC__* dc, const tagPIXELFORMATDESCRIPTOR* request);
// The system's own, from GDI; the OpenGL library's export is preferred.
TChoosePixelFormat GdiChoosePixelFormat();
#else
inline constexpr const char* kOpenGLLibraryName = "libGL.so.1";
inline constexpr const char* kGluLibraryName = "libGLU.so.1";
#endif

struct TGLEntryPoints {
  // Module GL.
  void (*glBegin)(GLenum mode) = nullptr;
  void (*glClear)(GLbitfield mask) = nullptr;
  void (*glClearColor)(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) = nullptr;
  void (*glColor4f)(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) = nullptr;
  void (*glColorMaterial)(GLenum face, GLenum mode) = nullptr;
  void (*glEnable)(GLenum cap) = nullptr;
  void (*glEnd)() = nullptr;
  void (*glGetMaterialfv)(GLenum face, GLenum pname, GLfloat* params) = nullptr;
  void (*glLightfv)(GLenum light, GLenum pname, const GLfloat* params) = nullptr;
  void (*glLoadIdentity)() = nullptr;
  void (*glMaterialf)(GLenum face, GLenum pname, GLfloat param) = nullptr;
  void (*glMatrixMode)(GLenum mode) = nullptr;
  void (*glNormal3f)(GLfloat nx, GLfloat ny, GLfloat nz) = nullptr;
  void (*glRotatef)(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) = nullptr;
  void (*glScalef)(GLfloat x, GLfloat y, GLfloat z) = nullptr;
  void (*glTranslatef)(GLfloat x, GLfloat y, GLfloat z) = nullptr;
  void (*glVertex3f)(GLfloat x, GLfloat y, GLfloat z) = nullptr;
  void (*glViewport)(GLint x, GLint y, GLsizei width, GLsizei height) = nullptr;
  // Vertex arrays, textures and the light model of the file-mode renderer.
  void (*glBindTexture)(GLenum target, GLuint texture) = nullptr;
  void (*glDeleteTextures)(GLsizei n, const GLuint* textures) = nullptr;
  void (*glDisable)(GLenum cap) = nullptr;
  void (*glDisableClientState)(GLenum array) = nullptr;
  void (*glDrawElements)(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) = nullptr;
  void (*glEnableClientState)(GLenum array) = nullptr;
  void (*glGenTextures)(GLsizei n, GLuint* textures) = nullptr;
  void (*glGetIntegerv)(GLenum pname, GLint* params) = nullptr;
  void (*glLightModelfv)(GLenum pname, const GLfloat* params) = nullptr;
  void (*glLoadMatrixd)(const GLdouble* m) = nullptr;
  void (*glCullFace)(GLenum mode) = nullptr;
  void (*glFrontFace)(GLenum mode) = nullptr;
  void (*glMaterialfv)(GLenum face, GLenum pname, const GLfloat* params) = nullptr;
  void (*glNormalPointer)(GLenum type, GLsizei stride, const GLvoid* pointer) = nullptr;
  void (*glPolygonMode)(GLenum face, GLenum mode) = nullptr;
  void (*glPolygonOffset)(GLfloat factor, GLfloat units) = nullptr;
  void (*glTexCoordPointer)(GLint size, GLenum type, GLsizei stride,
                            const GLvoid* pointer) = nullptr;
  void (*glTexEnvi)(GLenum target, GLenum pname, GLint param) = nullptr;
  void (*glTexParameteri)(GLenum target, GLenum pname, GLint param) = nullptr;
  void (*glVertexPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) = nullptr;
  // Module GLu.
  void (*gluPerspective)(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) = nullptr;
  GLint (*gluBuild2DMipmaps)(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                             GLenum format, GLenum type, const void* data) = nullptr;
#ifdef _WIN32
  // Module GL on Windows: from the OpenGL library when it exports it, else
  // GDI's.
  TChoosePixelFormat ChoosePixelFormat = nullptr;
#endif
};

// The process-wide table.
extern TGLEntryPoints GL;

// Masks every floating-point exception of the calling thread, so divisions by
// zero and invalid operations give infinities and NaNs instead of traps.
void MaskFloatingPointExceptions();

// Module GL: empties its pointers and releases its library, then loads the
// named library and resolves each entry point by name; a name the library
// does not export leaves its pointer empty (on Windows ChoosePixelFormat
// falls back to GDI's). Throws std::runtime_error
// "Could not load OpenGL from " + name when the library cannot be loaded.
void BindOpenGLEntryPoints(const std::string& libraryName);
// Empties the module's pointers and releases its library.
void UnbindOpenGLEntryPoints();

// Module GLu, the same with "Could not load GLu from " + name.
void BindGluEntryPoints(const std::string& libraryName);
void UnbindGluEntryPoints();

// Names of the table's entry points that are empty.
std::vector<std::string> MissingEntryPoints();

}  // namespace tessaly
