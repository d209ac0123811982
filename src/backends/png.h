// png: the screen as an indexed PNG in the 16-colour palette (backplot-render
// pictures, tests). Through libpng.
#pragma once

#include <string>

#include "backend.h"

namespace bgi {
// Writes the framebuffer to path; on failure no file is left and err says
// why. A path that is the file input names is refused and left as it is.
bool writepng(const char* path, const framebuffer& fb, std::string& err, const char* input = nullptr);
}  // namespace bgi
