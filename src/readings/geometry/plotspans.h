// plotspans: the plot pass over threads from the run's exact states. The
// extents pass, which runs the program in order, keeps the run's whole
// state (the flow's place, the machine, the stages' state: what stepping's
// checkpoints keep) where each window of the pass over threads
// (blocksource.h) gives the run its first block. A plot pass reads the same
// windows; a chunk job runs each window from the state at its start on a
// flow, machine and pipeline of its own, and records what reaches the
// consumer (moves, the programmed contour, the block ends); the main thread
// replays the records in order into the real consumer, with its key polls.
// A window runs apart only when its blocks read no file and move nowhere in
// it (no label, call, jump, cycle, tool call, program end), no block polls
// in the middle of its moves, the budget lasts and the run went straight on
// into the next window; any other window the main thread runs itself, line
// by line from the state at its start. So the picture, the polls and the
// keys are those of the pass in order.
//
// Memory: the states at most `budget` bytes (about 58 KB a window of 512
// KiB: the first ~570 windows, 290 MB of program; later windows run on the
// main thread), whatever the file's size; a batch of windows (at most
// `batch` + 1, fewer with fewer threads) of text (chunks::capacity each,
// 1.6 MiB) and two batches of job slots with their records (at most
// `maxmoves` moves each, about 80 bytes a straight move, 145 an arc).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "linereader.h"
#include "readings/geometry/flow.h"
#include "readings/geometry/machine.h"

namespace geom {

class spanedges {
public:
    static constexpr std::size_t budget = std::size_t(32) << 20;
    struct edge {
        long k = -1;        // blocks run before it; -1: none kept
        std::size_t n = 0;  // the window's text
        scan::spot at;      // where the window's text starts in the stream
        long base = 0;      // lines before it
        bool plain = true;  // all its blocks may run apart
        std::unique_ptr<flow::place> fl;
        std::unique_ptr<machine> mach;
    };
    // Drops what is held and keeps the states of the next pass of mach and
    // fl, on the program as stamp tells it (the extents pass: measure, changed).
    void record(const machine& mach, const flow& fl, long long stamp);
    // The pass is over: nothing more is kept (measure, changed).
    void endrecord() { rec_ = false; }
    bool recording() const { return rec_; }
    // Window w, its text n bytes from spot s with base lines before it, is
    // about to give the run its first block, after `blocks` blocks; the run
    // stands in the program itself (blocksource, while recording).
    void at(long w, std::size_t n, const scan::spot& s, long base, long blocks);
    // Window w ran a block that cannot run apart, or left the records
    // (blocksource, while recording): its job would only end early.
    void spoil(long w) {
        if (w >= 0 && w < (long)e_.size() && e_[(std::size_t)w].k >= 0 && e_[(std::size_t)w].plain)
            e_[(std::size_t)w].plain = false, --plain_;
    }
    // Whether the states hold for a plot pass with the path kind centre, of
    // the program as stamp tells it, and most windows can run apart (the
    // plot pass; else it takes the records as the extents pass did).
    bool usable(bool centre, long long stamp) const;
    // The state at window w's start; null when none was kept (plotspans).
    const edge* of(long w) const {
        return w >= 0 && w < (long)e_.size() && e_[(std::size_t)w].k >= 0 ? &e_[(std::size_t)w] : nullptr;
    }
    void drop();

private:
    const machine* mach_ = nullptr;
    const flow* fl_ = nullptr;
    bool rec_ = false, centre_ = false;
    long long stamp_ = 0;
    std::size_t bytes_ = 0;
    long kept_ = 0, plain_ = 0;
    std::vector<edge> e_;
};

class pipeline;
struct blockreader;
class movesink;

// Whether a window job may run block b (plotspans, blocksource while
// recording): a block that reads no file and moves nowhere in it; the flow
// also must need no stream for it (flow::needsstream) and call no cycle
// after positioning blocks (flow::modalcycle).
bool spanplain(const block& b);

// The plot pass's window jobs: their threads, windows and records, kept
// across passes (the reading, with the plot bands).
class spanrunner {
public:
    static constexpr int batch = 6;
    static constexpr std::size_t maxmoves = 65536;
    // threads: all of them, the main thread's included; window as blocksource's.
    spanrunner(int threads, std::size_t window);
    ~spanrunner();
    struct impl;
    impl& m() { return *m_; }

private:
    std::unique_ptr<impl> m_;
};

// A plot pass as runpass (pass.h) runs it, the windows with states in e
// run by r's jobs where they can run apart: the same calls of s in the
// same order, the same blocks counted.
bool runspans(scan::reader& rd, blockreader& br, machine& mach, flow& fl, pipeline& pipe, dos::file* ff,
              const char* name, movesink& s, long& blocks, long limit, const spanedges& e, spanrunner& r);

}  // namespace geom
