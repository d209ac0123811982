// windowtext: one window of the program's text as the pass over threads reads
// it through the stream, and the plot pass over threads reads it again (the
// blocksource, the plot spans): its bytes, the reads they came from, so that
// the block reader can go back into it, and whether a `~` block crosses its
// edges. Both read it alike, so both read it here.
#pragma once

#include <cstddef>
#include <memory>

#include "linereader.h"
#include "parallel/chunks.h"
#include "textfile.h"

namespace geom {

// A window of the pass over threads.
constexpr std::size_t windowsize = 512 * 1024;
// Reads logged per window; a window read in more pieces (lines of carriage
// returns, windows smaller than a line) cannot be gone back into.
constexpr int logcap = 64;

struct windowtext {
    std::unique_ptr<char[]> buf;
    std::size_t n = 0;  // text; 0: none (the file ended)
    // log[0]: the read the window's first byte came from (an earlier
    // window's); then the reads of its fill.
    chunks::reader::piece log[logcap + 1];
    int nlog = 0;
    bool lost = false;  // not all its reads are known: only its start can be gone back to
    bool startcont = false, tailcont = false;  // its first line continues a block; its last line ends in `~`

    // The stream's spot of window offset x, for the block reader (the blocksource, the plot spans).
    scan::spot spotof(std::size_t x) const;
    // The next window read from f at wpos through cr, after prev (null: the
    // first); wpos goes past it and f's own place stays (the blocksource, the plot spans).
    void fill(dos::file* f, dos::filemark& wpos, chunks::reader& cr, const windowtext* prev);
};

// Whether the line before q (q > wb, at a line start) ends in `~` (the windows' edges, the blocksource's
// chunks).
bool contbefore(const char* wb, const char* q);

}  // namespace geom
