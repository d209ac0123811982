// devices: the backends of the interactive program, made on demand.
#pragma once

#include <string>

#include "backend.h"

namespace bgi {
// A window on the graphical desktop, or null with why when no display can be reached.
backend* makewindow(std::string& why);
// The terminal on the standard output, or null with why when it is no
// terminal; mouse: the terminal reports the mouse while the picture is up.
backend* maketerminal(std::string& why, bool mouse);
// The canvas of a browser page (the WebAssembly build only).
backend* makecanvas();
}  // namespace bgi
