// compensate: the tool-centre path of radius compensation, between the
// machine and its sink when the reading draws the centre path (--path
// centre, the program's default). Each move carries the compensation it
// was programmed with (move::comp); a compensated element waits until the
// next arrives, for the corner between them (offset.h): outside corners get
// an arc about the programmed corner, inside ones the intersection. Moves
// along the tool axis alone wait with it and run at the corner's point.
// Compensation starts with the first compensated element, from where the
// tool stands to that element's compensated end, and ends with the first
// element without it, which runs from the last compensated point. R+ and
// R- lengthen and shorten their move by the value. The programmed contour
// of every compensated element goes to the sink's oncontour, for the plot
// to draw in grey. A radius of 0 leaves every move as programmed.
#pragma once

#include <cstdint>

#include "readings/geometry/diag.h"
#include "readings/geometry/moves.h"
#include "readings/geometry/offset.h"
#include "readings/geometry/tools.h"

namespace geom {

class compensator final : public movesink {
public:
    static constexpr int maxwait =
        16;  // tool-axis moves waiting for a corner; beyond, the corner is left open
    // Nothing waiting, the tool on the programmed path (each pass).
    void start() { *this = compensator(); }
    // Where its moves go, the tool data, the diagnostics and the working
    // plane of the machine it serves: bound again at each of the machine's
    // entries, since the machine is copied (checkpoints) (machine).
    // contours: whether the programmed contour goes to the sink's oncontour
    // (false when no consumer draws or fits it: --check).
    void bind(movesink* next, toolstate* ts, diagnostics* d, const int8_t* plane, bool contours) {
        next_ = next, ts_ = ts, diag_ = d, plane_ = plane, ghost_ = contours;
    }
    // One move of the machine: compensated as it says (move::comp), the
    // value from the tool in the spindle (toolstate::use at the move's
    // line, so a tool without data warns there).
    // A move without compensation where nothing waits and the tool stands on
    // the programmed path goes on as it is, without take's frame.
    void onmove(const move& m) override {
        if (m.comp == 0 && !has_ && !off_) [[likely]]
            return next_->onmove(m);
        // The plane's axes constant through the element's path: one for each.
        switch (*plane_) {
        case YZ: return take<YZ>(m, *ts_, *diag_, *next_);
        case ZX: return take<ZX>(m, *ts_, *diag_, *next_);
        default: return take<XY>(m, *ts_, *diag_, *next_);
        }
    }
    void oncontour(const move& m) override { next_->oncontour(m); }
    void onbox(const double lo[3], const double hi[3]) override { next_->onbox(lo, hi); }
    void onshape(const blankshape& b) override { next_->onshape(b); }
    void onmark(const double p[3], long line) override { next_->onmark(p, line); }
    void ontool(int ordinal, const char* label, const activetool& t) override {
        next_->ontool(ordinal, label, t);
    }
    bool onblock(long line) override { return next_->onblock(line); }
    // What waits is handed over: its element ends at its own compensated
    // end (machine::flush: cycles, a departure, the program's end).
    void flush() {
        if (has_) flush(*next_);
    }
    // The path breaks (an axis lost its value: M91/M92, an FK contour): what
    // waits ends at its own compensated end, and the next move starts where
    // it was programmed to, not where the tool stood before (machine::lose).
    void gap() {
        flush();
        off_ = false;
    }

private:
    template <int pl>
    void take(const move& m, toolstate& ts, diagnostics& d, movesink& s);
    void flush(movesink& s);
    struct element;
    void emit(element& w, movesink& s, int pl);
    void waiting(movesink& s, const double at[3]);
    void plain(move m, movesink& s);
    void lineto(const move& like, const double from[3], const double to[3], movesink& s);

    // A compensated element: its programmed move, its offset, whose start is
    // already cut to the corner before it (its tangents those of the
    // programmed element: a cut changes an end the join has read), and the
    // programmed end in the plane.
    struct element {
        move m;
        offset::elem o;
        offset::pt end;
    };
    bool has_ = false;  // el_[cur_] waits; the next element is made in the other, in place
    element el_[2];
    int cur_ = 0;
    int side_ = 0, pl_ = XY;
    move wait_[maxwait];  // tool-axis moves after it
    int nwait_ = 0;
    bool off_ = false;   // the tool stands off the programmed position, at tool_
    bool ghost_ = true;  // the programmed contour to oncontour
    double tool_[3] = {0, 0, 0};
    movesink* next_ = nullptr;
    toolstate* ts_ = nullptr;
    diagnostics* diag_ = nullptr;
    const int8_t* plane_ = nullptr;
};

}  // namespace geom
