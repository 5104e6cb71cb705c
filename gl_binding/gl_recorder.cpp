/*
 * Swaps every entry point of the process-wide table GL for a function that hands its name and
 * arguments, as doubles, to Record, which passes them on to the active recorder's Note. The
 * constructor saves the previous table and the previous active recorder, and the destructor puts
 * both back, so recorders nest: the newest one receives every call. The client-array state and the
 * texture counter are shared by the whole file. The draw and mipmap fakes read the memory they are
 * given, and FormatGLCall turns a recorded call back into text.
 */
#include "gl_binding/gl_recorder.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tessaly {

namespace {

// The recorder that receives calls, or nullptr when none lives.
TGLRecorder* active = nullptr;

// With no active recorder the call is dropped, but the fakes still write their outputs and read
// their inputs.
void Record(const char* name, std::vector<double> args) {
  if (active != nullptr) active->Note(name, std::move(args));
}

// Writes the shortest text that reads back as the value. A double that converts to float and back
// unchanged uses the float form, so 0.1f, widened to double, prints "0.1" instead of seventeen
// digits; the same holds for every GLfloat argument and for integers up to 2^24. Infinities and
// NaN take the double path.
void AppendNumber(std::string& out, double value) {
  char buffer[64];
  std::to_chars_result result;
  float asFloat = static_cast<float>(value);
  if (std::isfinite(value) && static_cast<double>(asFloat) == value)
    result = std::to_chars(buffer, buffer + sizeof buffer, asFloat);
  else
    result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating null; result.ptr marks where its text ends.
  out.append(buffer, result.ptr);
}

void RecBegin(GLenum mode) {
  Record("glBegin", {double(mode)});
}
void RecClear(GLbitfield mask) {
  Record("glClear", {double(mask)});
}
void RecClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  Record("glClearColor", {r, g, b, a});
}
void RecColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  Record("glColor4f", {r, g, b, a});
}
void RecColorMaterial(GLenum face, GLenum mode) {
  Record("glColorMaterial", {double(face), double(mode)});
}
void RecEnable(GLenum cap) {
  Record("glEnable", {double(cap)});
}
void RecEnd() {
  Record("glEnd", {});
}
// The answer is always zero, whatever face and pname are, and the caller must pass room for four
// floats.
void RecGetMaterialfv(GLenum face, GLenum pname, GLfloat* params) {
  Record("glGetMaterialfv", {double(face), double(pname)});
  for (int i = 0; i < 4; ++i)
    params[i] = 0;
}
// Reads four values from p whatever pname is.
void RecLightfv(GLenum light, GLenum pname, const GLfloat* p) {
  Record("glLightfv", {double(light), double(pname), p[0], p[1], p[2], p[3]});
}
void RecLoadIdentity() {
  Record("glLoadIdentity", {});
}
void RecMaterialf(GLenum face, GLenum pname, GLfloat param) {
  Record("glMaterialf", {double(face), double(pname), param});
}
void RecMatrixMode(GLenum mode) {
  Record("glMatrixMode", {double(mode)});
}
void RecNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  Record("glNormal3f", {x, y, z});
}
void RecRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  Record("glRotatef", {angle, x, y, z});
}
void RecScalef(GLfloat x, GLfloat y, GLfloat z) {
  Record("glScalef", {x, y, z});
}
void RecTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  Record("glTranslatef", {x, y, z});
}
void RecVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  Record("glVertex3f", {x, y, z});
}
void RecViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  Record("glViewport", {double(x), double(y), double(w), double(h)});
}
void RecPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  Record("gluPerspective", {fovy, aspect, zNear, zFar});
}

// The client arrays last given and whether each is enabled: glDrawArrays
// reads every element it would send, so a sanitizer sees an array that is
// too short or an index that lies outside them.
struct TClientArray {
  // Switched by glEnableClientState and glDisableClientState.
  bool Enabled = false;
  // Floats per element, set by the matching pointer call.
  int Size = 0;
  // Not owned; it must still be valid when glDrawElements runs.
  const GLvoid* Pointer = nullptr;
};
TClientArray vertexArray, normalArray, texCoordArray;

// Any other array gives nullptr, so enabling or disabling it is only recorded.
TClientArray* ClientArray(GLenum array) {
  switch (array) {
    case GL_VERTEX_ARRAY:
      return &vertexArray;
    case GL_NORMAL_ARRAY:
      return &normalArray;
    case GL_TEXTURE_COORD_ARRAY:
      return &texCoordArray;
    default:
      return nullptr;
  }
}

// Sums the Size floats of element `index`, treating the data as tightly packed GLfloat and
// ignoring the stride. For example, with Size 3, index 5 reads floats 15, 16 and 17. A disabled
// array or an empty pointer reads nothing.
float Touch(const TClientArray& array, GLuint index) {
  float sum = 0;
  if (!array.Enabled || array.Pointer == nullptr) return sum;
  const auto* values = static_cast<const GLfloat*>(array.Pointer);
  for (int i = 0; i < array.Size; ++i)
    sum += values[size_t(index) * size_t(array.Size) + size_t(i)];
  return sum;
}

// The constructor does not reset this counter, so texture names keep counting up across recorders
// within one process.
GLuint nextTexture = 1;

void RecBindTexture(GLenum target, GLuint texture) {
  Record("glBindTexture", {double(target), double(texture)});
}
// Records n followed by each name, so the argument list grows with n.
void RecDeleteTextures(GLsizei n, const GLuint* textures) {
  std::vector<double> args{double(n)};
  for (GLsizei i = 0; i < n; ++i)
    args.push_back(textures[i]);
  Record("glDeleteTextures", std::move(args));
}
void RecDisable(GLenum cap) {
  Record("glDisable", {double(cap)});
}
void RecDisableClientState(GLenum array) {
  if (TClientArray* a = ClientArray(array)) a->Enabled = false;
  Record("glDisableClientState", {double(array)});
}
// Indices are read only when they are GL_UNSIGNED_INT; any other type is recorded without reading
// memory. The volatile sum keeps the reads from being dropped.
void RecDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
  volatile float sum = 0;
  for (GLsizei i = 0; type == GL_UNSIGNED_INT && i < count; ++i) {
    const GLuint index = static_cast<const GLuint*>(indices)[i];
    sum = sum + Touch(vertexArray, index) + Touch(normalArray, index) + Touch(texCoordArray, index);
  }
  Record("glDrawElements", {double(mode), double(count), double(type)});
}
void RecEnableClientState(GLenum array) {
  if (TClientArray* a = ClientArray(array)) a->Enabled = true;
  Record("glEnableClientState", {double(array)});
}
void RecGenTextures(GLsizei n, GLuint* textures) {
  for (GLsizei i = 0; i < n; ++i)
    textures[i] = nextTexture++;
  Record("glGenTextures", {double(n)});
}
// Only GL_MAX_TEXTURE_SIZE gets a real answer, taken from the active recorder. Every other pname,
// or no recorder at all, gives 0. One GLint is written.
void RecGetIntegerv(GLenum pname, GLint* params) {
  Record("glGetIntegerv", {double(pname)});
  params[0] = pname == GL_MAX_TEXTURE_SIZE && active != nullptr ? active->MaxTextureSize : 0;
}
void RecLightModelfv(GLenum pname, const GLfloat* p) {
  // The ambient colour has four values, the switches one.
  if (pname == GL_LIGHT_MODEL_AMBIENT)
    Record("glLightModelfv", {double(pname), p[0], p[1], p[2], p[3]});
  else
    Record("glLightModelfv", {double(pname), p[0]});
}
void RecCullFace(GLenum mode) {
  Record("glCullFace", {double(mode)});
}
void RecFrontFace(GLenum mode) {
  Record("glFrontFace", {double(mode)});
}
// All sixteen matrix elements become the call's arguments.
void RecLoadMatrixd(const GLdouble* m) {
  Record("glLoadMatrixd", std::vector<double>(m, m + 16));
}
void RecMaterialfv(GLenum face, GLenum pname, const GLfloat* p) {
  Record("glMaterialfv", {double(face), double(pname), p[0], p[1], p[2], p[3]});
}
void RecNormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer) {
  // glNormalPointer has no size argument; normals always have three components.
  normalArray.Size = 3;
  normalArray.Pointer = pointer;
  Record("glNormalPointer", {double(type), double(stride)});
}
void RecPolygonMode(GLenum face, GLenum mode) {
  Record("glPolygonMode", {double(face), double(mode)});
}
void RecPolygonOffset(GLfloat factor, GLfloat units) {
  Record("glPolygonOffset", {factor, units});
}
void RecTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  texCoordArray.Size = size;
  texCoordArray.Pointer = pointer;
  Record("glTexCoordPointer", {double(size), double(type), double(stride)});
}
void RecTexEnvi(GLenum target, GLenum pname, GLint param) {
  Record("glTexEnvi", {double(target), double(pname), double(param)});
}
void RecTexParameteri(GLenum target, GLenum pname, GLint param) {
  Record("glTexParameteri", {double(target), double(pname), double(param)});
}
void RecVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  vertexArray.Size = size;
  vertexArray.Pointer = pointer;
  Record("glVertexPointer", {double(size), double(type), double(stride)});
}
// Assumes four bytes per pixel, whatever format and type are. It reads every 97th byte and the
// last one, then always returns 0.
GLint RecBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void* data) {
  // Reads the whole image, as the real call does.
  volatile uint8_t sum = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // A width or height of zero or less gives size 0, and then nothing is read.
  const size_t size = width > 0 && height > 0 ? size_t(width) * size_t(height) * 4 : 0;
  for (size_t i = 0; i < size; i += 97)
    sum = sum + bytes[i];
  if (size > 0) sum = sum + bytes[size - 1];
  Record("gluBuild2DMipmaps", {double(target), double(internalFormat), double(width),
                               double(height), double(format), double(type)});
  return 0;
}

}  // namespace

// For example, ("glColor4f", {1, 0.5, 0, 1}) gives "glColor4f(1, 0.5, 0, 1)", and no arguments
// gives "glEnd()".
std::string FormatGLCall(const std::string& name, const std::vector<double>& args) {
  std::string out = name + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    AppendNumber(out, args[i]);
  }
  return out + ")";
}

// saved_ copies the whole table, including fields left untouched here, such as ChoosePixelFormat
// on Windows.
TGLRecorder::TGLRecorder(bool keepCalls) : keepCalls_(keepCalls), saved_(GL), savedActive_(active) {
  active = this;
  GL.glBegin = RecBegin;
  GL.glClear = RecClear;
  GL.glClearColor = RecClearColor;
  GL.glColor4f = RecColor4f;
  GL.glColorMaterial = RecColorMaterial;
  GL.glEnable = RecEnable;
  GL.glEnd = RecEnd;
  GL.glGetMaterialfv = RecGetMaterialfv;
  GL.glLightfv = RecLightfv;
  GL.glLoadIdentity = RecLoadIdentity;
  GL.glMaterialf = RecMaterialf;
  GL.glMatrixMode = RecMatrixMode;
  GL.glNormal3f = RecNormal3f;
  GL.glRotatef = RecRotatef;
  GL.glScalef = RecScalef;
  GL.glTranslatef = RecTranslatef;
  GL.glVertex3f = RecVertex3f;
  GL.glViewport = RecViewport;
  GL.gluPerspective = RecPerspective;
  GL.glBindTexture = RecBindTexture;
  GL.glDeleteTextures = RecDeleteTextures;
  GL.glDisable = RecDisable;
  GL.glDisableClientState = RecDisableClientState;
  GL.glDrawElements = RecDrawElements;
  GL.glEnableClientState = RecEnableClientState;
  GL.glGenTextures = RecGenTextures;
  GL.glGetIntegerv = RecGetIntegerv;
  GL.glLightModelfv = RecLightModelfv;
  GL.glLoadMatrixd = RecLoadMatrixd;
  GL.glCullFace = RecCullFace;
  GL.glFrontFace = RecFrontFace;
  GL.glMaterialfv = RecMaterialfv;
  GL.glNormalPointer = RecNormalPointer;
  GL.glPolygonMode = RecPolygonMode;
  GL.glPolygonOffset = RecPolygonOffset;
  GL.glTexCoordPointer = RecTexCoordPointer;
  GL.glTexEnvi = RecTexEnvi;
  GL.glTexParameteri = RecTexParameteri;
  GL.glVertexPointer = RecVertexPointer;
  GL.gluBuild2DMipmaps = RecBuild2DMipmaps;
  // Clears the client arrays so that an earlier recorder's pointers and enabled flags do not carry
  // over.
  vertexArray = normalArray = texCoordArray = {};
}

// Puts back the whole table, including changes made to GL while this recorder lived. Nested
// recorders must be destroyed in the reverse order of their construction so that each restores
// what came before it.
TGLRecorder::~TGLRecorder() {
  GL = saved_;
  active = savedActive_;
}

// CallCount grows on every call; Calls grows only when keepCalls_ is true.
void TGLRecorder::Note(const std::string& name, std::vector<double> args) {
  ++CallCount;
  if (keepCalls_) Calls.push_back({name, std::move(args)});
}

std::vector<std::string> TGLRecorder::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(Calls.size());
  for (const TGLCall& call : Calls)
    lines.push_back(FormatGLCall(call.Name, call.Args));
  return lines;
}

// Leaves the client arrays and the texture counter as they are.
void TGLRecorder::Clear() {
  Calls.clear();
  CallCount = 0;
}

}  // namespace tessaly
