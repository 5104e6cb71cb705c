// Looks one entry point up by name in a loaded library.
#pragma once

#include "gl_binding/gl_binding.h"
#include "gl_binding/system_library.h"

namespace tessaly {

// F is deduced from the table field, so the symbol's address is cast to the signature that field
// declares. A name the library does not export leaves the pointer nullptr.
template <class F>
void Resolve(void* library, const char* name, F& pointer) {
  pointer = reinterpret_cast<F>(SystemLibrarySymbol(library, name));
}

// Calls visit(name, pointer) for every entry point of module GL in the
// table: the one list of their names.
template <class Visit>
void ForEachOpenGLEntryPoint(TGLEntryPoints& table, Visit&& visit) {
  // visit gets each field by reference, so one visitor can fill it and another can empty it. Each
  // string is the exact export name looked up in the library. A field not named here, such as
  // ChoosePixelFormat, is never visited.
  visit("glBegin", table.glBegin);
  visit("glClear", table.glClear);
  visit("glClearColor", table.glClearColor);
  visit("glColor4f", table.glColor4f);
  visit("glColorMaterial", table.glColorMaterial);
  visit("glEnable", table.glEnable);
  visit("glEnd", table.glEnd);
  visit("glGetMaterialfv", table.glGetMaterialfv);
  visit("glLightfv", table.glLightfv);
  visit("glLoadIdentity", table.glLoadIdentity);
  visit("glMaterialf", table.glMaterialf);
  visit("glMatrixMode", table.glMatrixMode);
  visit("glNormal3f", table.glNormal3f);
  visit("glRotatef", table.glRotatef);
  visit("glScalef", table.glScalef);
  visit("glTranslatef", table.glTranslatef);
  visit("glVertex3f", table.glVertex3f);
  visit("glViewport", table.glViewport);
  visit("glBindTexture", table.glBindTexture);
  visit("glDeleteTextures", table.glDeleteTextures);
  visit("glDisable", table.glDisable);
  visit("glDisableClientState", table.glDisableClientState);
  visit("glDrawElements", table.glDrawElements);
  visit("glEnableClientState", table.glEnableClientState);
  visit("glGenTextures", table.glGenTextures);
  visit("glGetIntegerv", table.glGetIntegerv);
  visit("glLightModelfv", table.glLightModelfv);
  visit("glLoadMatrixd", table.glLoadMatrixd);
  visit("glCullFace", table.glCullFace);
  visit("glFrontFace", table.glFrontFace);
  visit("glMaterialfv", table.glMaterialfv);
  visit("glNormalPointer", table.glNormalPointer);
  visit("glPolygonMode", table.glPolygonMode);
  visit("glPolygonOffset", table.glPolygonOffset);
  visit("glTexCoordPointer", table.glTexCoordPointer);
  visit("glTexEnvi", table.glTexEnvi);
  visit("glTexParameteri", table.glTexParameteri);
  visit("glVertexPointer", table.glVertexPointer);
}

// The same for module GLu.
template <class Visit>
void ForEachGluEntryPoint(TGLEntryPoints& table, Visit&& visit) {
  // Both GLU fields, in the same form, for BindGluEntryPoints and UnbindGluEntryPoints.
  visit("gluPerspective", table.gluPerspective);
  visit("gluBuild2DMipmaps", table.gluBuild2DMipmaps);
}

}  // namespace tessaly
