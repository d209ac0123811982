// chunks: the file read in windows of whole lines for the passes that run
// over threads. A window holds exactly the lines the line reader (scan.h)
// would hand over, in order: the text-mode rules applied, an unfinished
// last line dropped, a line beyond scan::linemax cut there. Each window
// splits into chunks at line feeds, so every line lies whole in one chunk.
#pragma once

#include <cstddef>
#include <memory>

#include "display.h"
#include "scan.h"

namespace chunks {

// The most chunks a window is split into: two for each of the most threads.
constexpr int most = 128;

// Reader state of one pass; two window buffers go with it (the main thread
// fills one while the workers read the other).
struct reader {
    std::size_t size = 0;  // a window holds at least this much text, unless the file ends first
    dos::file* f = nullptr;
    bool ended = false;               // the file gave its last byte
    bool skipping = false;            // the unfinished line is past linemax: skipping to its line feed
    std::size_t carry = 0;            // bytes of the unfinished line, in carried
    std::unique_ptr<char[]> carried;  // linemax bytes
    // Optional, for a reading that goes back into a window (the geometry
    // reading): each read of the last fill that put text into the window,
    // as the stream's mark before it and the window offset its first byte
    // has (before the window's start for a read cut at its front). Past
    // logcap reads, logged stays at logcap + 1: the window cannot be gone
    // back into.
    struct piece {
        dos::filemark at;
        long long start;
        bool cut;  // the read's text up to its first line feed is not in the window (the rest of a cut line)
    };
    piece* log = nullptr;
    int logcap = 0, logged = 0;
};

// What a window buffer must hold for windows of this size (readings).
std::size_t capacity(std::size_t size);
// Starts a pass on an open file; size: the window's text (readings).
void begin(reader& r, dos::file* f, std::size_t size);
// Fills buf (capacity(size) bytes) with the next window: returns its length,
// whole lines ending with a line feed, 0 at the end of the file or after a
// read error. A read that brings no line feed lets the device look at
// signals and keys (bgi::reading), as the line reader does; main thread only.
std::size_t fill(reader& r, char* buf);
// Splits buf[0, n) into k chunks at line feeds: chunk i is [at[i], at[i + 1]) (readings).
void split(const char* buf, std::size_t n, int k, std::size_t* at);

}  // namespace chunks
