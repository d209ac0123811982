// geometry: the geometry reading. Reads the blocks of a program and draws
// what the machine would cut: real arcs and helices, polar and incremental
// moves, rounding and chamfers, approaches and departures, rapids apart,
// the blank. Its pipeline, a unit each under geometry/: blockreader (lines
// into blocks), block (the parser), flow (the order blocks run in: labels,
// programs, qblocks, patterns), machine (modal state and motion: arcs,
// corners, approach), frames and collision (cycles.h, collision.h), the
// consumers (consumers, plotsink, pick); pass is the loop of one pass,
// blocksource its blocks parsed over threads, fill holds the moves of axes
// without a value, stepper and checkpoints go on from a checkpoint, check
// is --check (check.h). This unit is the reading itself: its passes and the End
// prompt's keys, clicks and strip.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "reading.h"
#include "readings/geometry/check.h"
#include "readings/geometry/consumers.h"
#include "readings/geometry/measure.h"
#include "readings/geometry/penstate.h"
#include "readings/geometry/report.h"
#include "readings/geometry/show.h"
#include "run.h"

namespace scan {
struct reader;
}

namespace geom {

class diagnostics;
class machine;
struct blockreader;
class movesink;
class flow;
class spanedges;
class spanrunner;
class pipeline;
class blocksource;
class plotbands;
class checkpoints;
class solidview;

class geometryreading final : public reading {
public:
    // moves: the tool path table to write during the extents pass, or null;
    // limit: the executed blocks a pass runs at most; diaglist: where the
    // diagnostics list goes as soon as the extents pass has made it, or null
    // (the page shows it while the picture is drawn); threads: 1 reads
    // every pass line by line, more parse its blocks over that many threads
    // in all; window: tests make it small (0: the usual).
    explicit geometryreading(std::FILE* moves, long limit = 10000000, std::FILE* diaglist = nullptr,
                             int threads = 1, std::size_t window = 0);
    ~geometryreading() override;
    // The tool options, before the first pass (the runner, the program).
    void options(const toolopts& o);
    passend measure(const runfile& rf) override;
    void fit(plotter& pl, int16_t maxx, int16_t maxy) override;
    passend plot(dos::file* ff, plotter& pl) override;
    // A regular file only (os::checkprogram): a FIFO or a device could wait
    // or never end, and every pass reads the program anew (entry routine and every pass).
    dos::file* open(const char* name) override;
    void command(plotter& pl, int (*getkey)()) override;
    const char* titlenote() override { return note_; }
    void gesture(plotter& pl, const bgi::gesture& g) override;
    void changed(const runfile& rf, plotter& pl) override;
    void finish() override;
    void pick(const plotter& pl, const char* at) override;
    void strip(const plotter& pl, bgi::stripinfo& s) override;
    // The solid view's options: --solid starts in it (the entry routine, before the run).
    void solid(const solidoptions& so);

private:
    // The reading's own keys at the End prompt (stepping, line, show and
    // hide, measure, extents); false for a key that is a view command.
    bool ownkey(plotter& pl);
    // The moves of line n of the program run drawn in white from the next pass on; 0: none (gesture).
    void hiline(long n);
    // A click at the End prompt: a measuring point, or the move under it picked.
    void click(plotter& pl, int x, int y, int within);
    // The move of the picture pl shows nearest pixel (x, y): its ordinal, -1
    // for none within reach; line gets its lineref (click, --pick).
    long pickat(const plotter& pl, int x, int y, long& line, int within = 0);
    // "FILE:LINE", a tab and the block's text for a lineref (the strip, --pick).
    void blocktext(long ref, char* out, std::size_t cap) const;
    // Whether the End prompt's key k leaves the picture as it is, so that
    // stepping's checkpoints stay (command).
    bool keepsteps(int16_t k) const;
    // One pass over the open file into sink s; false when the sink stopped it.
    bool pass(dos::file* ff, movesink& s);
    // The extents pass over the open file into s: pass, the run's states at
    // the windows' starts kept for the plot passes over threads (measure, changed).
    bool extents(dos::file* ff, movesink& s);
    void fitplane(plotter& pl, viewkind view);
    // The view fitted again to fitb_ on the screen as it is now, in the view it showed.
    void refit(plotter& pl);

    std::FILE* table_;
    long limit_;
    std::FILE* diaglist_;
    int threads_ = 1;
    std::size_t window_ = 0;
    const char* name_ = "";
    std::unique_ptr<diagnostics> diag_;
    std::unique_ptr<machine> mach_;
    std::unique_ptr<scan::reader> rd_;
    std::unique_ptr<blockreader> br_;
    std::unique_ptr<pipeline> pipe_;  // the stages between the machine and the consumer
    std::unique_ptr<flow> flow_;
    std::unique_ptr<blocksource> par_;    // the passes over threads, made at the first
    std::unique_ptr<plotbands> bands_;    // the plot pass's drawing over threads, made at the first
    std::unique_ptr<checkpoints> steps_;  // stepping's, for the picture as it is
    std::unique_ptr<spanedges> edges_;    // the extents pass's states, for the plot passes over threads
    std::unique_ptr<spanrunner> spans_;   // the plot pass's window jobs, made at the first
    std::unique_ptr<solidview> solid_;    // the solid view (key v), made at the first use
    solidoptions solidopts_;
    bounds fitb_;  // moves and the blank
    char note_[64] = "";
    // note_ from the diagnostics' counts (measure, changed).
    void countnote();
    viewkind view_ = viewkind::iso;  // the view the last view key chose: a refit keeps it
    showopts show_;
    long total_ = 0;          // the blocks a whole pass runs: where stepping starts
    long ran_ = 0;            // the blocks the last pass ran
    long stepline_ = -1;      // the lineref of the block stepped to
    long pickline_ = -1;      // the lineref of the picked move
    bool pickedone_ = false;  // a click picked nothing
    bool hilit_ = false;      // the last plot pass drew moves of the highlighted line
    enum class mode : uint8_t { none, number } mode_ = mode::none;
    char num_[10] = "";      // the line typed after n (the block after N); a longer number is cut
    bool byblock_ = false;   // N: the number typed is a block number
    char missing_[96] = "";  // what the strip says when the line or block typed does not run
    // "FILE line L block N  TEXT" for a lineref (" block N" where the line has one) (the strip).
    void blocklabel(long ref, char* out, std::size_t cap) const;
    measurer meas_;
    // The measuring points and line over the picture as it is drawn (plot).
    void drawmeasure(const plotter& pl) const;
    char tools_[penstate::maxtools][24] = {};
    int ntools_ = 0;
    // Key T: the tools with their data, path and time, from a pass of their own.
    bool toollist_ = false;
    bool summed_ = false;  // sums_ is of the file and the path as they are
    std::vector<checkreport::tool> sums_;
    // sums_ made by a pass, unless it is up to date (keys c, T, k, a change of the file).
    void sumtools();
    // The strip's list: the colour legend (c) and the tool list (T).
    void striplist(bgi::stripinfo& s) const;
};

}  // namespace geom
