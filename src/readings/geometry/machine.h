// machine: the modal state of the geometry reading and its motion output.
// Runs one parsed block at a time (block.h) against the state it keeps
// (position, planes, circle centre, feed, radius compensation, the element
// before) and hands the moves the block makes to a sink (moves.h). Rounding,
// chamfers and approaches need the element after them: one element is held
// back until the next arrives.
#pragma once

#include <cstdint>

#include "readings/geometry/block.h"
#include "readings/geometry/compensate.h"
#include "readings/geometry/diag.h"
#include "readings/geometry/lookahead.h"
#include "readings/geometry/moves.h"
#include "readings/geometry/tools.h"

namespace geom {

class machine {
public:
    explicit machine(diagnostics& d) : diag_(&d) {}
    // Back to the state at the program's start (each pass).
    void start();
    // Runs one block that starts at file line `line` (each pass);
    // cornernext: the next block may be an RND or CHF, so its element waits.
    void run(const block& b, long line, movesink& s, bool cornernext = true) {
        if (b.type == btype::L && !(b.nm | b.rotary | b.qword) && !ended_ && !unknown_ &&
            ((b.abs | b.inc) & 7)) [[likely]] {
            // The usual straight block, as runany runs it, in the caller: no
            // M function, no rotary or Q word, every axis with its value.
            movesink& o = via(s);
            cornernext_ = cornernext;
            qblock_ = false;
            feedof(b);
            if (b.comp >= 0) comp_ = b.comp > 2 ? 0 : b.comp;
            ufrom_ = unknown_;
            onecomp_ = b.comp > 2 ? b.comp : 0;  // R+ and R-: this block only
            double to[3];
            target(b, to);
            straight(line, to, b.fmax, o);
            onecomp_ = 0;
            lastrapid_ = b.fmax;
            return;
        }
        runany(b, line, s, cornernext);
    }
    // Any block the one way: what run gives for it (run, for all but the
    // usual straight block; the tests hold the two alike).
    void runany(const block& b, long line, movesink& s, bool cornernext = true);
    // The end of the file: what is held back is handed over, the moves
    // that still lack an axis's value dropped with a warning (each pass).
    void finish(movesink& s);
    // END PGM, M2 or M30 has run: later blocks are not drawn.
    bool ended() const { return ended_; }
    // The program is in inches (BEGIN PGM ... INCH).
    bool inch() const { return inch_; }
    // Hands over what is held back: a cycle's moves and a new frame come after it (flow, cycles).
    // centre false: the compensator's element waits on (a departure's corner).
    void flush(movesink& s, bool centre = true);
    // Whether the moves are the tool-centre path of RL/RR (R+/R-) or the
    // programmed contour; kept across passes (the reading, --path, key k).
    void centre(bool on) { centre_ = on; }
    // The run's state of m, this machine's diagnostics and its centre and
    // contour choices kept (a span job, plotspans.h).
    void adopt(const machine& m) {
        diagnostics* d = diag_;
        const bool c = centre_, k = contours_;
        *this = m;
        diag_ = d, centre_ = c, contours_ = k;
    }
    bool centre() const { return centre_; }
    // Whether the centre path's programmed contour goes to the sinks'
    // oncontour; kept across passes (--check, whose consumers neither draw nor fit it, turns it off).
    void contours(bool on) { contours_ = on; }
    bool contours() const { return contours_; }
    // The sink the machine's moves go to: s, or the compensator before it
    // when the centre path is drawn (each entry: run, drive, flush, finish).
    movesink& via(movesink& s) {
        if (!centre_ || &s == &comp_stage_) return s;
        comp_stage_.bind(&s, &tools_, diag_, &wplane_, contours_);
        return comp_stage_;
    }
    // The last programmed position in the program's coordinates (flow, cycles).
    const double* position() const { return pos_; }
    // The working plane of the last TOOL CALL (cycles).
    int workplane() const { return wplane_; }
    // The feed in force (cycles).
    double feed() const { return feed_; }
    // The same place under a new frame: the position renamed, nothing moved (cycles).
    void relocate(const double p[3]) {
        for (int a = 0; a < 3; ++a) pos_[a] = p[a];
    }
    // The tool at p after a cycle drew its path: axes without a value take it as their first (cycles).
    void arrive(const double p[3]);
    // A move a cycle drew itself (its points from the cycle's parameters or
    // the position as it stands): out behind the moves held, lacking no
    // axis itself (cycles).
    void emit(const move& m, movesink& s) {
        if (!(ufrom_ | unknown_ | outfit_) && fill_.empty()) [[likely]] {
            s.onmove(m);
            return;
        }
        move c = m;
        c.lackfrom = c.lackto = 0;
        c.fit &= (uint8_t)~outfit_;
        if (fill_.empty()) s.onmove(c);
        else hold(c, s);
    }
    // A straight move of a cycle from the position to `to` (cycles).
    void drive(long line, const double to[3], bool rapid, double feed, movesink& s);
    // The tool data of the run: tools().active() is the tool in the spindle,
    // its radius (R + DR + DR of the call), length and R2 (cycles, flow).
    const toolstate& tools() const { return tools_; }
    // The same to feed: the table, TOOL DEF and TOOL CALL blocks (flow).
    toolstate& tools() { return tools_; }
    // M91/M92, a turned frame: the axes have no value again; where they
    // stood is kept for the fill's bound (machine, cycles).
    void lose(uint8_t axes);
    // The axes without a value yet: their position counts from 0 (cycles).
    uint8_t unknown() const { return unknown_; }
    // The moves held until an axis has its value, to carry them into a new frame (cycles).
    fill& waiting() { return fill_; }

private:
    struct pendingappr {
        bool on = false;
        block b;
        long line = 0;
        double ps[3], pa[3];
        bool rapidstart = false;
        double feed = 0;
    };
    // The axes of b that had no value take the ones it writes (each block that moves).
    void settle(const block& b, long line);
    // A move out: held while it or one before it lacks an axis's value (every move).
    void hold(move& m, movesink& s);
    // The axes `given` have their first values v: the held moves and the position take them.
    void give(uint8_t given, const double v[3]);
    // Axes never set given 0 and kept out of the fit (the fill's bound, the end).
    void atzero(uint8_t never);

    // Where b goes from the position: its absolute words, then its incremental ones added (each block that
    // moves).
    void target(const block& b, double to[3]) const {
        for (int a = 0; a < 3; ++a) {
            to[a] = b.abs & (1 << a) ? b.ax[a] : pos_[a];
            if (b.inc & (1 << a)) to[a] += b.iax[a];
        }
    }
    void element(const move& m, movesink& s);
    void out(move& m, movesink& s) {
        if (!(ufrom_ | unknown_ | outfit_) && fill_.empty()) [[likely]] {
            s.onmove(m);  // every axis has its value and nothing waits: all but every move
            return;
        }
        waitout(m, s);
    }
    // out's other moves: stamped with the axes they lack, held or handed on.
    void waitout(move& m, movesink& s);
    // dir_ from the held element, when it still stands for the last one.
    void keepdir();
    void line(const block& b, long ln, movesink& s, bool rapid);
    void straight(long ln, const double to[3], bool rapid, movesink& s);
    void arcabout(long ln, const double ctr[3], int pl, const double to[3], double sweep, movesink& s);
    // The turn of a C or CR: its DR, else the last one written, else DR+
    // with the warning nodr (circle, radiusarc).
    void turning(const block& b, long ln, const char* nodr);
    void circle(const block& b, long ln, movesink& s);
    void radiusarc(const block& b, long ln, movesink& s);
    void tangentarc(const block& b, long ln, movesink& s);
    void polar(const block& b, long ln, movesink& s);
    void centre(const block& b, long ln);
    void appr(const block& b, long ln, movesink& s);
    void apprdone(const move& first, movesink& s);
    void dep(const block& b, long ln, movesink& s);
    // CCA of an approach or departure arc, bounded to a whole circle with an error at ln.
    double arcangle(double cca, long ln);
    bool fillet(move& a, move& b, move& f);
    bool chamfer(move& a, move& b, move& f);
    int planeof(const block& b) const;
    void feedof(const block& b) {
        if (b.hasf) feed_ = b.f;
        if (b.fauto) feed_ = toolfeed_;
    }

    // M128, FUNCTION TCPM on (told once) or off.
    void tcpm(long ln, bool on);
    double tol() const { return inch_ ? 0.0006 : 0.016; }
    // An error of the block running; none for a block with a Q word, whose
    // values are unknown here (its warning says so).
    void error(long line, const char* text) {
        if (!qblock_) diag_->error(line, text);
    }

    diagnostics* diag_;
    double pos_[3] = {0, 0, 0};   // the last programmed position (the corner after RND/CHF)
    uint8_t unknown_ = 7;         // axes without a value yet: pos_ holds none for them
    uint8_t ufrom_ = 7;           // ... at the start of the block running
    fill fill_;                   // the moves made while an axis had no value
    uint8_t everset_ = 0;         // axes that had a value in this pass
    uint8_t outfit_ = 0;          // axes never set, at 0: out of the fit
    uint8_t fklost_ = 0;          // the axes whose value an FK contour took last
    bool waslost_ = false;        // an axis lost its value to M91/M92 or FK ...
    double wasv_[3] = {0, 0, 0};  // ... standing here
    int8_t wplane_ = XY, ccplane_ = XY;
    bool hascc_ = false;
    double cc_[3] = {0, 0, 0};
    double feed_ = 0, toolfeed_ = 0;
    int8_t dr_ = 0;           // the last DR written
    int8_t comp_ = 0;         // radius compensation in force: 0 R0, 1 RL, 2 RR
    bool lastrapid_ = false;  // the last positioning block ran at rapid
    bool hasdir_ = false;
    double dir_[3] = {0, 0, 0};  // the end direction of the last element
    bool dirheld_ = false;       // ... not worked out yet: it is the held element's
    bool hasheld_ = false;
    bool heldout_ = false;  // the held element is drawn already: no corner can follow it
    bool cornernext_ = true;
    move held_;
    enum class corner : uint8_t { none, rnd, chf } pend_ = corner::none;
    double pendv_ = 0, pendfeed_ = 0;
    long pendline_ = 0;
    bool pendq_ = false;   // the RND or CHF had a Q word
    bool qblock_ = false;  // the block running has a Q word
    pendingappr appr_;
    bool ended_ = false, inch_ = false, rotarytold_ = false;
    bool tcpm_ = false, tcpmtold_ = false;  // M128 or FUNCTION TCPM in force; said once
    bool hasblk_ = false;
    double blk_[3] = {0, 0, 0};
    toolstate tools_;
    bool centre_ = false;
    bool contours_ = true;
    compensator comp_stage_;
    int8_t onecomp_ = 0;  // the compensation of the block running alone (R+, R-; a departure's), else comp_
};

}  // namespace geom
