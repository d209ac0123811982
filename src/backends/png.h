// png: the screen as an indexed PNG in the 16-colour palette (backplot-render
// pictures, tests). Through libpng.
#pragma once

#include <string>

#include "backend.h"

namespace bgi {
// Writes the framebuffer to path; on failure no file is left and err says why.
bool writepng(const char* path, const framebuffer& fb, std::string& err);
}  // namespace bgi
