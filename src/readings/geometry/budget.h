// budget: the work one pass of the geometry reading may do, and the meter
// that charges it for the moves the blocks expand into.
#pragma once

#include <cmath>

#include "readings/geometry/collision.h"
#include "readings/geometry/moves.h"

namespace geom {

// Between the frame and the consumers, every move of a pass: each costs the
// budget as a short block does, an arc one more for every arcturn degrees
// of its turn (its chords). Once the budget is spent, or a consumer ends the
// pass in the middle of a block, the moves are dropped and `stop` is set:
// whatever expands one block into many moves (the cycles, a pattern's
// points, a point table's rows) looks at it and ends early. Every pollevery
// moves of one block the device looks at its input (dos::longread: ESC ends
// the run there) and the consumer is asked whether the pass goes on.
class meter final : public movesink {
public:
    static constexpr double arcturn = 45;
    static constexpr long pollevery = 1024;

    // A pass: the moves on to next, the consumer asked (the pipeline, each pass).
    void start(collisions* next, movesink* consumer);
    // The work done so far in *used (the flow's count, which the blocks are
    // charged to), at most limit (the flow, each pass, after start).
    void charge(long* used, long limit) { used_ = used, limit_ = limit; }
    // A new block: its moves are counted from none (flow, each block).
    void block() { inblock_ = 0; }
    // The budget ran out on a move: the pass ends at its block (flow).
    bool spent() const { return spent_; }
    // A consumer ended the pass within a block (a key): the pass ends there, not whole (the pass loop).
    bool interrupted() const { return interrupted_; }
    bool stop = false;  // spent or interrupted: the expansions stop
    // A span job's meter (plotspans.h): no thread but the main one polls, so
    // the block that would poll ends the job instead (polled), which the main
    // thread then runs itself.
    bool apart = false, polled = false;

    void onmove(const move& m) override {
        if (take(m)) next_->onmove(m);
    }
    void oncontour(const move& m) override;
    void onbox(const double lo[3], const double hi[3]) override { next_->onbox(lo, hi); }
    void onshape(const blankshape& b) override { next_->onshape(b); }
    void ontool(int ordinal, const char* label, const activetool& t) override {
        next_->ontool(ordinal, label, t);
    }
    void onmark(const double p[3], long line) override;
    void ondwell(double seconds, long line) override {
        if (!stop) next_->ondwell(seconds, line);
    }
    bool onblock(long line) override { return next_->onblock(line); }

private:
    // Charges one move; false when it is not to be handed on.
    bool take(const move& m) {
        if (stop) return false;
        if (*used_ >= limit_) {
            spent_ = stop = true;
            return false;
        }
        long cost = 1;
        if (m.kind == movekind::arc) {
            // Bounded whatever the sweep: the machine's helices turn at most 15 times.
            const double turn = std::fmin(std::fabs(m.sweep), 5400.0);
            if (turn > 0) cost += (long)(turn / arcturn);
        }
        *used_ += cost;
        return ++inblock_ % pollevery != 0 || poll();
    }
    // Every pollevery moves of a block: the device's input and the consumer
    // asked; false when either ends the pass (take).
    bool poll();
    long none_ = 0;
    long* used_ = &none_;
    long limit_ = 0, inblock_ = 0;
    bool spent_ = false, interrupted_ = false;
    collisions* next_ = nullptr;  // the stage after, known: its usual move goes on with no call
    movesink* consumer_ = nullptr;
};

}  // namespace geom
