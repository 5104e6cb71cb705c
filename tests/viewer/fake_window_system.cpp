/*
 * Each window-system operation notes its name, with any numbers as doubles, into the shared
 * recorder and returns what the test put in the public fields. Construction installs the object as
 * the global WindowSystem and destruction sets it back to null, so code that uses WindowSystem
 * must not outlive the fake.
 */
#include "fake_window_system.h"

namespace tessaly::testing {

TFakeWindowSystem::TFakeWindowSystem(TGLRecorder& recorder) : recorder_(recorder) {
  WindowSystem = this;
}
TFakeWindowSystem::~TFakeWindowSystem() {
  WindowSystem = nullptr;
}

bool TFakeWindowSystem::CreateRenderContext() {
  recorder_.Note("CreateRenderContext");
  return ContextCreated;
}
void TFakeWindowSystem::DeleteRenderContext() {
  recorder_.Note("DeleteRenderContext");
  // The hook lets a test act at the moment the context goes; when it is unset, only the note is
  // made.
  if (OnDeleteRenderContext) OnDeleteRenderContext();
}
TPixelFormat TFakeWindowSystem::DescribePixelFormat() {
  recorder_.Note("DescribePixelFormat");
  return Format;
}
bool TFakeWindowSystem::CreatePalette(const std::vector<TPaletteEntry>& entries) {
  recorder_.Note("CreatePalette", {double(entries.size())});
  Palette = entries;
  return true;
}
void TFakeWindowSystem::DeletePalette() {
  recorder_.Note("DeletePalette");
}
void TFakeWindowSystem::SwapBuffers() {
  recorder_.Note("SwapBuffers");
}
void TFakeWindowSystem::PostQuitMessage(int exitCode) {
  recorder_.Note("PostQuitMessage", {double(exitCode)});
}
void TFakeWindowSystem::Sleep(uint32_t milliseconds) {
  recorder_.Note("Sleep", {double(milliseconds)});
}

void TFakeWindowSystem::SetWindowTitle(const std::string& title) {
  // The title is stored but not noted, so title changes never appear among the recorded calls.
  Title = title;
}

}  // namespace tessaly::testing
