// collision: the blank collision warnings of the geometry reading. Between
// the moves and their consumer, with the blank of BLK FORM: a rapid that
// goes into the blank below its top and below all that feed moves have cut
// so far, and a feed move more than 2 mm under the blank's bottom (into the
// fixture or table). Tool axis Z; each warning names where the move enters.
// The last stage before the consumer: once a long read ended the run
// (dos::stopped), in the middle of a block, nothing more reaches it.
#pragma once

#include "textfile.h"
#include "readings/geometry/diag.h"
#include "readings/geometry/moves.h"

namespace geom {

class collisions final : public movesink {
public:
    explicit collisions(diagnostics& d) : diag_(&d) {}
    // Next consumer and the units (each pass); no blank yet.
    void start(movesink* next, bool inch);
    void inch(bool on) { inch_ = on; }
    // The state of c, this pass's consumer and diagnostics kept (a pass
    // going on from a checkpoint; a span job's pipeline, plotspans.h).
    void resume(const collisions& c) {
        movesink* n = next_;
        diagnostics* d = diag_;
        *this = c;
        next_ = n, diag_ = d;
    }
    // The usual move, not checked (no blank, a redraw whose diagnostics are
    // told already, an axis out of the fit), goes on with no call of its own.
    void onmove(const move& m) override {
        if (dos::stopped()) return;
        if (blank_ && diag_->on && m.fit == 7) check(m);
        next_->onmove(m);
    }
    void onbox(const double lo[3], const double hi[3]) override;
    void onshape(const blankshape& b) override {
        if (!dos::stopped()) next_->onshape(b);
    }
    void onmark(const double p[3], long line) override {
        if (!dos::stopped()) next_->onmark(p, line);
    }
    void ondwell(double seconds, long line) override {
        if (!dos::stopped()) next_->ondwell(seconds, line);
    }
    void oncontour(const move& m) override {
        if (!dos::stopped()) next_->oncontour(m);
    }
    void ontool(int ordinal, const char* label, const activetool& t) override {
        if (!dos::stopped()) next_->ontool(ordinal, label, t);
    }
    bool onblock(long line) override { return next_->onblock(line); }

private:
    // The checks of one move against the blank (onmove, where it is checked).
    void check(const move& m);
    bool once(long line);
    diagnostics* diag_;
    movesink* next_ = nullptr;
    bool blank_ = false, inch_ = false;
    double lo_[3] = {0, 0, 0}, hi_[3] = {0, 0, 0};
    double cut_ = 0;  // the deepest a feed move has been inside the outline; the top before any
    static constexpr int nlines = 512;
    long told_[nlines];  // lines warned of, by hash; beyond, the diagnostics keep them apart
};

}  // namespace geom
