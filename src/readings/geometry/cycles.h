// cycles: the cycles of the geometry reading. The transforming cycles (7
// datum shift, 8 mirror image, 10 rotation, 11 and 26 scaling) make the
// frame that maps the program's coordinates to the blank's; the drilling
// family is drawn at each call as the tool moves; the milling cycles
// (millcycles) and the SL cycles 14, 20, 22-24 (contours) as their tool
// paths; the patterns 220 and 221 call the cycle at their points; other
// machining cycles leave a marker at their call and one warning per cycle
// number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "readings/geometry/budget.h"
#include "readings/geometry/contours.h"
#include "readings/geometry/diag.h"
#include "readings/geometry/machine.h"
#include "readings/geometry/millcycles.h"
#include "readings/geometry/moves.h"
#include "readings/geometry/plane.h"
#include "readings/geometry/qparams.h"

namespace geom {

// The coordinate frame in force: a program point p lands at
// shift + tilt(tshift + mirror(rotate(scale(p)))), whatever the order the
// cycles came in. A datum shift programmed untilted is in shift; one
// programmed while the plane is tilted is in tshift, in the tilted system;
// mirror, rotation and scaling act in the tilted system.
struct frame {
    double shift[3] = {0, 0, 0};
    bool mirror[3] = {false, false, false};
    double rot = 0;               // degrees, about the tool axis
    double scale[3] = {1, 1, 1};  // cycle 11 times cycle 26, per axis
    double sc11 = 1;              // cycle 11's factor
    double sc26[3] = {1, 1, 1};   // cycle 26's factors and centre
    double c26[3] = {0, 0, 0};
    int8_t plane = XY;    // the working plane the rotation turns in
    bool tilted = false;  // PLANE or cycle 19 in force
    rot3 tilt;
    double tshift[3] = {0, 0, 0};
    // No shift, mirror, rotation, scale or tilt: every move as the machine
    // made it (framesink, each move; one test of all, no branch a field).
    bool identity() const {
        return !((shift[0] != 0) | (shift[1] != 0) | (shift[2] != 0) | mirror[0] | mirror[1] | mirror[2] |
                 (scale[0] != 1) | (scale[1] != 1) | (scale[2] != 1) | (rot != 0) | tilted);
    }
    // The tilted datum shift made an untilted one, the datum where it is (a new tilt).
    void fold();
    void apply(const double p[3], double out[3]) const;
    // The program point that lands at q; false when a scale is 0.
    bool invert(const double q[3], double out[3]) const;
};

// Passes moves on through a frame: arcs stay arcs where the frame keeps
// them circular in their plane, else they go as short feed lines.
class framesink final : public movesink {
public:
    framesink() = default;
    void to(meter* next) { next_ = next; }
    frame f;
    // A move under no frame, all but every one, goes on to the meter with no call of its own.
    void onmove(const move& m) override {
        if (f.identity()) [[likely]]
            next_->onmove(m);
        else pass(m, false);
    }
    void oncontour(const move& m) override { pass(m, true); }
    void onbox(const double lo[3], const double hi[3]) override { next_->onbox(lo, hi); }
    void onshape(const blankshape& b) override { next_->onshape(b); }
    void onmark(const double p[3], long line) override;
    void ondwell(double seconds, long line) override { next_->ondwell(seconds, line); }
    bool onblock(long line) override { return next_->onblock(line); }
    void ontool(int ordinal, const char* label, const activetool& t) override {
        next_->ontool(ordinal, label, t);
    }

private:
    void pass(const move& m, bool contour);
    meter* next_ = nullptr;  // the stage after, known (pipeline)
};

// The cycle state of a run: the frame and the machining cycle defined last
// with its parameters; the milling cycles' paths come from millcycles.
class cycles {
public:
    cycles(diagnostics& d, qparams& q, machine& m) : diag_(&d), q_(&q), mach_(&m) {}
    // Back to no cycle and the identity frame (each pass); the frame sink to
    // keep up to date, and where the SL cycles' contours come from.
    void start(framesink* fs, contoursource* contours = nullptr);
    // A CYCL DEF block, its text [p, e) after `CYCL DEF`, Q values already
    // in it; its Q parameter assignments are made (flow).
    void define(const char* p, const char* e, long line, movesink& s);
    // Calls the cycle defined last at the tool's position (CYCL CALL, M99, M89).
    void call(long line, movesink& s);
    // CYCL CALL POS: to the point (program coordinates) at rapid, its
    // tool-axis value an extra offset of the surface, and the cycle there.
    void callat(const double p[3], uint8_t axes, long line, movesink& s);
    // A PLANE block, its text [p, e) after `PLANE`, Q values in it: the new
    // tilt, and Q120 to Q122 set to its spatial angles (flow).
    void plane(const char* p, const char* e, long line, movesink& s);
    // A CONTOUR DEF block, its text [p, e) after `CONTOUR DEF`, Q values in
    // it: the SL cycles' contours, each a pocket or an island (flow).
    void contourdef(const char* p, const char* e, long line);
    // SEL CONTOUR: the contour description program read, in place of cycle
    // 14's and CONTOUR DEF's contours (flow).
    void selcontour(std::shared_ptr<const contourformula> f) { sel_ = std::move(f), nlabels_ = 0; }
    // The cycle defined last is an SL cycle: its calls read the contours (flow's stream).
    bool needscontour() const { return contour_; }
    // The state of c, this one's diagnostics, Q parameters, machine, frame
    // sink, contour source and stop kept (a span job's flow, plotspans.h).
    void adopt(const cycles& c) {
        diagnostics* d = diag_;
        qparams* q = q_;
        machine* m = mach_;
        framesink* fs = fs_;
        contoursource* cs = contours_;
        const bool* st = stop;
        *this = c;
        diag_ = d, q_ = q, mach_ = m, fs_ = fs, contours_ = cs, stop = st;
    }
    // M89: the cycle is called after each positioning block until M99 or a new CYCL DEF (flow).
    bool modal = false;
    // Set once the pass ends within a block (the budget spent, a key): the calls' paths and a pattern's
    // points end early (flow, each pass).
    const bool* stop = nullptr;

private:
    void drill(long line, double surfaceoffset, movesink& s);
    void mill(long line, double surfaceoffset, const cycleparams& p, movesink& s);
    void slcall(long line, double surfaceoffset, movesink& s);
    // The paths of SEL CONTOUR's region into paths (kind 3; for cycle 25 the
    // first contour its last formula names); false with t filled (slcall).
    bool selpaths(int plane, double tol, std::vector<contourpath>& paths, char* t, std::size_t cap);
    void outcome(const cycleresult& r, const double at[3], long line, movesink& s);
    void labels(const char* p, const char* e, long line);
    // Sub-block m of the old pocket cycles 4 and 5 into the parameters of 251 and 252 (define).
    void oldpocket(int n, int m, const char* p, const char* e);
    // A definition skipped for a bad number: no cycle of any kind in force (define).
    void skip();
    // The height the tool goes over at to a call's point: the set-up clearance above the surface.
    double clearance(double surfaceoffset) const;
    void pattern(int which, const cycleparams& p, long line, movesink& s);
    void once(uint64_t* bits, int n, long line, const char* text);
    void reframe(const frame& nf, movesink& s);
    void tiltto(frame& nf, const rot3& r);
    diagnostics* diag_;
    qparams* q_;
    machine* mach_;
    framesink* fs_ = nullptr;
    int number_ = -1;  // the machining cycle defined last; -1 none
    int sub_ = -1;     // the old cycles: the cycle whose sub-blocks follow
    bool drilling_ = false, hasparams_ = false;
    bool mill_ = false;     // a cycle millcycles draws
    bool contour_ = false;  // an SL cycle contours draws
    cycleparams params_;
    // The SL cycles: cycle 14's contour labels and cycle 20's contour data.
    static constexpr int maxcontours = 12;  // labels of cycle 14; beyond, a warning and left out
    long labels_[maxcontours] = {};
    int8_t kinds_[maxcontours] = {};   // CONTOUR DEF: 1 pocket, 2 island; 0 by its direction (cycle 14)
    double depths_[maxcontours] = {};  // CONTOUR DEF: a contour's own DEPTH; 0 cycle 20's Q1
    std::string files_[maxcontours];   // CONTOUR DEF: the program of a contour P1 = "name"; "" a label
    int nlabels_ = 0;
    bool hasdata_ = false;
    cycleparams data_;
    cycleparams train_;  // cycle 270's contour train data for 25; empty when none
    contoursource* contours_ = nullptr;
    std::shared_ptr<const contourformula> sel_;  // SEL CONTOUR's contours; null when none
    // Drilling: set-up clearance, depth, surface, 2nd set-up clearance, plunge feed.
    double setup_ = 0, depth_ = 0, surface_ = 0, second_ = 0, feed_ = 0;
    // Its dwell in seconds at each hole: at the bottom (Q211; cycles 1 and 2
    // DWELL), and 200's Q210 at the top after each peck but the last.
    double dwell_ = 0;
    bool oldstyle_ =
        false;  // cycles 1, 2, 4, 5, 17: from the tool's position, depth from the surface below it
    uint64_t told_[16] = {};   // cycle numbers warned of, one bit each (0..1023)
    uint64_t noted_[16] = {};  // ... and those whose drawing was noted
    bool toldaxes_ = false;    // cycle 19's angles taken as spatial angles: told once
};

}  // namespace geom
