// blocksource: the blocks of a geometry pass parsed over threads. The main
// thread reads the program in windows of whole lines (chunks.h); chunk jobs
// parse each block of a chunk into a fixed-size record, while the main
// thread hands the records to the flow and the machine in file order, as
// the block reader would hand the blocks. The records are only a cache of
// the parse: where the flow moves in the file (labels, calls, jumps) or a
// block runs past what the windows hold, the main thread puts the block
// reader where the records stand and goes on line by line, and takes up the
// records again where the reader comes back into the window. Moves,
// diagnostics and the order of the sink's calls are those of the line by
// line pass.
#pragma once

#include <cstddef>
#include <memory>

#include "linereader.h"

class workers;

namespace geom {

class flow;
struct blockreader;
class spanedges;

class blocksource {
public:
    // threads: all of them, the main thread's included (2 or more); window:
    // the text of a window (0: the usual; tests make it small).
    blocksource(int threads, std::size_t window);
    ~blocksource();
    // Starts a pass after flow::start, on the reader and block reader the
    // flow was started on; false when the file cannot be gone back in (a
    // pipe): the pass runs line by line then (each pass).
    bool start(dos::file* f, scan::reader& rd, blockreader& br, flow& fl);
    // The next block run by fl (fl.b, fl.formachine, fl.line as after
    // flow::next); false at the run's end (each pass).
    bool next();
    // Whether the block after the one just taken may be an RND or CHF (machine).
    bool cornernext();
    // The pass is over, whole or cut: the chunk job in flight is waited for (each pass).
    void stop();
    // The passes from now on keep the run's state where a window gives the
    // run its first block into e while it records (plotspans.h); null: none (the reading).
    void edges(spanedges* e);

    struct window;

private:
    // next's work: the block, uncounted.
    bool take();
    struct impl;
    std::unique_ptr<impl> m_;
    bool rec_ = false;
};

}  // namespace geom
