// geometry: the geometry reading. Reads the blocks of a program and draws
// what the machine would cut: real arcs and helices, polar and incremental
// moves, rounding and chamfers, approaches and departures, rapids apart,
// the blank. Its parts: blocks (lines into blocks), block (the parser),
// machine (modal state and motion), diag (diagnostics); this unit runs the
// passes and holds their consumers of moves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "reading.h"
#include "run.h"

namespace scan {
struct reader;
}

namespace geom {

class diagnostics;
class machine;
struct blockreader;
class lookahead;
class movesink;
class flow;

// The tool path's extents: per axis, whether any move set it.
struct bounds {
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool set[3] = {false, false, false};
    void add(const double p[3], uint8_t axes) {
        for (int a = 0; a < 3; ++a)
            if (axes & (1 << a)) {
                if (!set[a]) lo[a] = hi[a] = p[a], set[a] = true;
                else if (p[a] < lo[a]) lo[a] = p[a];
                else if (p[a] > hi[a]) hi[a] = p[a];
            }
    }
};

class geometryreading final : public reading {
public:
    // moves: the tool path table to write during the extents pass, or null;
    // limit: the executed blocks a pass runs at most.
    explicit geometryreading(std::FILE* moves, long limit = 10000000);
    ~geometryreading() override;
    void measure(const runfile& rf) override;
    void fit(plotter& pl, int16_t maxx, int16_t maxy) override;
    void plot(dos::file* ff, plotter& pl) override;
    void command(plotter& pl, int (*getkey)()) override;
    const char* titlenote() override { return note_; }
    void gesture(plotter& pl, const bgi::gesture& g) override;
    void changed(const runfile& rf, plotter& pl) override;
    void finish() override;

private:
    // One pass over the open file into sink s; false when the sink stopped it.
    bool pass(dos::file* ff, movesink& s);
    void fitplane(plotter& pl, int view);
    // The view fitted again to fitb_ on the screen as it is now, in the view it showed.
    void refit(plotter& pl);

    std::FILE* table_;
    long limit_;
    const char* name_ = "";
    std::unique_ptr<diagnostics> diag_;
    std::unique_ptr<machine> mach_;
    std::unique_ptr<scan::reader> rd_;
    std::unique_ptr<blockreader> br_;
    std::unique_ptr<lookahead> ahead_;
    std::unique_ptr<flow> flow_;
    bounds fitb_;  // moves and the blank
    char note_[64] = "";
    int16_t view_ = 'i';  // the view key last pressed: a refit keeps the view
};

// --check: reads the named file without graphics; the diagnostics to
// standard error, the summary to standard output. Returns the status:
// 0 no error, 3 an error, 1 the file cannot be opened or read; limit:
// the executed blocks the pass runs at most (the runner).
int check(const char* name, long limit = 10000000);

}  // namespace geom
