// plotsink: the geometry reading's plot pass, the consumer of moves that
// draws them on the screen.
#pragma once

#include "plot.h"
#include "readings/geometry/penstate.h"
#include "readings/geometry/moves.h"
#include "readings/geometry/plotbands.h"
#include "readings/geometry/show.h"

namespace geom {

// The plot pass: each move projected and drawn, arcs as chords within half
// a pixel of the arc at the current scale (arcchords), with what the show
// options ask: rapids or the blank hidden, colour by tool, the picked move,
// the block stepped to and the moves of the highlighted line in white, the
// picture ending with the block stepped to.
class plotsink final : public movesink {
public:
    plotsink(plotter& pl, const showopts& so) : pl_(pl), so_(so) {}
    void onmove(const move& m) override;
    void onbox(const double lo[3], const double hi[3]) override;
    // A cycle not drawn as moves: a small cross at its call.
    void onmark(const double p[3], long line) override;
    // The programmed contour beside the tool-centre path: dark grey.
    void oncontour(const move& m) override;
    // A tool called: the colour of the moves after it, a legend entry the first time.
    void ontool(int ordinal, const char* label, const activetool& t) override;
    bool onblock(long line) override;
    // In the middle of a block of many moves: a key waiting ends the pass as after a block.
    bool goon() override;
    // Projected and drawn over threads by b from now on (the plot pass over
    // threads, without a call log), or step by step (null, the default).
    void drawby(plotbands* b) { bands_ = b; }
    bool drawnby() const { return bands_ != nullptr; }
    // The pass is over: every move handed on is drawn (the plot pass).
    void done() {
        if (bands_) bands_->flush();
    }
    // The pen and the counts, for a checkpoint after `blocks` blocks and for
    // going on from one (stepping).
    void save(penstate& p) const;
    void restore(const penstate& p, long blocks);
    long stepline = -1;  // the lineref of the block stepped to, once it ran
    long hilit = 0;      // the moves of the highlighted line drawn
    // The first tools called, as the legend names them (the strip names no more).
    static constexpr int maxtools = penstate::maxtools;
    char tools[maxtools][24] = {};
    int ntools = 0;

private:
    void trace(const move& m);
    // The pen's steps, drawn now or handed to bands_.
    void penmove(float x, float y, float z);
    void penline(float x, float y, float z);
    void pencolour(int c);
    plotter& pl_;
    plotbands* bands_ = nullptr;
    const showopts& so_;
    int tool_ = 0;  // the ordinal of the tool in the spindle: the colour by tool
    bool pen_ = false;
    double last_[3] = {0, 0, 0};
    long moves_ = 0, blocks_ = 0;
};

}  // namespace geom
