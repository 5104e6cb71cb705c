// The viewer on SDL2 under X11: window, message loop, timer, input and
// message boxes.
#pragma once

#include <exception>
#include <string>

#include "viewer/shell.h"

namespace tessaly {

// The entry's steps after the OpenGL binding: registers the window class,
// creates and shows the window, opens the context, loads the first model,
// runs the message loop until the window is closed and returns the exit
// code. Window messages, timer ticks and dropped files go to the
// procedures; kViewerProcedures is the viewer without arguments. Load
// errors are not caught.
int RunViewer(const TViewerProcedures& procedures);

// Shows an error box with the title and the text, and writes the text to
// stderr.
void ShowErrorBox(const char* title, const std::string& text);

// The report of an error that ends the process: an "Application Error" box
// naming the error's class and the module, the message and the file and line.
void ReportUnhandledError(const std::exception& error, const std::string& fileName);

}  // namespace tessaly
