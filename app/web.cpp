// web: the program inside a browser page. The page's script (web/page.js)
// writes the program file into the in-browser file system and calls these
// functions; a run suspends at every wait and frame (Asyncify) and ends
// when the program does.

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "backends/backend.h"
#include "backends/devices.h"
#include "main.h"

namespace {

std::unique_ptr<bgi::backend> dev;
std::FILE* moves = nullptr;
char movesbuf[1 << 16];  // the table goes to the file system in large writes

}  // namespace

extern "C" {

// One run of the program on the canvas for the file name (as typed);
// geometry picks the reading; movespath, when not empty, receives the
// geometry reading's tool path table. Returns the exit status.
EMSCRIPTEN_KEEPALIVE int bp_run(const char* name, int geometry, const char* movespath) {
    bgi::reset();
    dev.reset(bgi::makecanvas());
    bgi::setbackend(dev.get());
    runoptions opt;
    opt.name = name;
    opt.geometry = geometry != 0;
    if (opt.geometry && movespath && *movespath) {
        moves = std::fopen(movespath, "w");
        if (moves) std::setvbuf(moves, movesbuf, _IOFBF, sizeof movesbuf);
        opt.moves = moves;
    }
    const int status = backplot_main(opt);
    if (moves) std::fclose(moves);
    moves = nullptr;
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}

// The geometry reading's check of the named file: diagnostics on standard
// error, the summary on standard output; returns its status.
EMSCRIPTEN_KEEPALIVE int bp_check(const char* name) {
    runoptions opt;
    opt.name = name;
    opt.geometry = opt.check = true;
    const int status = backplot_main(opt);
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}

// The tool path table written so far, out to its file (the page's download).
EMSCRIPTEN_KEEPALIVE void bp_flushmoves() {
    if (moves) std::fflush(moves);
}

// The framebuffer: palette indices, row-major (the page's PNG, the browser test).
EMSCRIPTEN_KEEPALIVE const uint8_t* bp_screen() { return bgi::screen().px; }
EMSCRIPTEN_KEEPALIVE int bp_screenw() { return bgi::screen().w; }
EMSCRIPTEN_KEEPALIVE int bp_screenh() { return bgi::screen().h; }
}
