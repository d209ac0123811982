// machine: the modal state of the geometry reading, and each block dispatched to its element.

#include "readings/geometry/machine.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "readings/geometry/flat.h"

namespace geom {

using namespace flat;

void machine::start() {
    const bool inch = inch_, centre = centre_, contours = contours_;
    std::shared_ptr<const tooltable> table = tools_.table();
    *this = machine(*diag_);
    inch_ = inch;  // a later BEGIN PGM sets it again; kept for a file without one
    centre_ = centre, contours_ = contours;
    tools_.table(std::move(table));  // read once per run
    tools_.start();
}

int machine::planeof(const block& b) const {
    const uint8_t w = b.abs | b.inc;
    if ((w & 3) == 3) return XY;
    if ((w & 6) == 6) return YZ;
    if ((w & 5) == 5) return ZX;
    return wplane_;
}

void machine::settle(const block& b, long line) {
    ufrom_ = unknown_;
    if (!unknown_) [[likely]]
        return;  // every axis has its value: all but every block
    // Apart, so that the usual block saves no registers for it.
    [&]() __attribute__((noinline)) {
        if (b.inc & unknown_ & ~b.abs)
            error(line, "incremental word on an axis without a value yet: counted from its first value");
        const uint8_t given = (uint8_t)(b.abs & unknown_ & 7);
        if (!given) return;
        // The first value of an axis, in the order the blocks run, is where it
        // stood: the moves held for it and this block's start take it.
        double v[3] = {0, 0, 0};
        for (int a = 0; a < 3; ++a)
            if (given & (1 << a)) v[a] = b.ax[a];
        give(given, v);
    }
    ();
}

void machine::give(uint8_t given, const double v[3]) {
    // Where an axis has no value its coordinates count from 0 (incremental
    // words add up there): its first value is added to them.
    fill_.give(given, v);
    if (hasheld_ && !heldout_) {
        for (int a = 0; a < 3; ++a) {
            if (held_.lackfrom & given & (1 << a)) held_.from[a] += v[a];
            if (held_.lackto & given & (1 << a)) held_.to[a] += v[a];
        }
        held_.lackfrom &= (uint8_t)~given, held_.lackto &= (uint8_t)~given;
    }
    for (int a = 0; a < 3; ++a)
        if (given & (1 << a)) pos_[a] += v[a];
    unknown_ &= (uint8_t)~given;
    everset_ |= given;
    outfit_ &= (uint8_t)~given;
    ufrom_ = unknown_;
}

// The held moves lacking axes only a value of 0 can be given: never set
// since the start, they are 0 and out of the fit (hold, finish).
void machine::atzero(uint8_t never) {
    for (fill::heldmove& h : fill_.held())
        if ((h.ufrom | h.uto) & never) h.m.fit &= (uint8_t)~never;
    if (hasheld_ && !heldout_ && ((held_.lackfrom | held_.lackto) & never)) held_.fit &= (uint8_t)~never;
    static const double zero[3] = {0, 0, 0};
    give(never, zero);
    everset_ &= (uint8_t)~never;
    outfit_ |= never;
}

void machine::waitout(move& m, movesink& s) {
    // The element held for a corner carries what it lacked when it was made.
    if (&m != &held_) m.lackfrom = ufrom_, m.lackto = unknown_;
    m.fit &= (uint8_t)~outfit_;
    if (!(m.lackfrom | m.lackto) && fill_.empty()) {
        s.onmove(m);
        return;
    }
    hold(m, s);
}

// The axes in bits a as letters ("XZ").
static const char* axesnamed(uint8_t a) {
    static constexpr const char* names[8] = {"", "X", "Y", "XY", "Z", "XZ", "YZ", "XYZ"};
    return names[a & 7];
}

void machine::hold(move& m, movesink& s) {
    if (fill_.full()) {
        // Past the bound: what is held goes on with what is known. Axes never
        // set are 0 and out of the fit; an axis that lost its value (M91,
        // M92) stands where it was before, and that is told.
        const uint8_t lack = (uint8_t)(fill_.lacking() | m.lackfrom | m.lackto);
        fill_.hold(m, m.lackfrom, m.lackto);
        if (const uint8_t never = (uint8_t)(lack & ~everset_)) atzero(never);
        if (const uint8_t lost = (uint8_t)(lack & everset_)) {
            char t[160];
            std::snprintf(t, sizeof t, "%s without a value for %zu moves: drawn where %s stood before",
                          axesnamed(lost), fill::maxheld, lost & (lost - 1) ? "they" : "it");
            diag_->warning(m.line, t);
            const double zero[3] = {0, 0, 0};
            give(lost, waslost_ ? wasv_ : zero);
        }
        fill_.release(s);
        return;
    }
    fill_.hold(m, m.lackfrom, m.lackto);
    if (!fill_.lacking()) fill_.release(s);
}

void machine::keepdir() {
    if (!dirheld_) return;
    dirheld_ = false;
    double d[3];
    direction(held_, true, d);
    if (d[0] != 0 || d[1] != 0 || d[2] != 0) {
        hasdir_ = true;
        dir_[0] = d[0], dir_[1] = d[1], dir_[2] = d[2];
    }
}

void machine::element(const move& m, movesink& s) {
    // The end direction is worked out only when a block asks for it (CT,
    // DEP) or before an element without a direction takes the place of the
    // one that has it: most never need it.
    if (m.kind != movekind::arc && same(m.from, m.to)) keepdir();
    if (appr_.on) apprdone(m, s);
    if (hasheld_ && pend_ != corner::none) {
        // Apart, so that the usual element sets up no frame for the corner's work.
        [&]() __attribute__((noinline)) {
            move next = m, f;
            const bool ok = pend_ == corner::rnd ? fillet(held_, next, f) : chamfer(held_, next, f);
            out(held_, s);
            if (ok) {
                out(f, s);
            } else if (!pendq_) {
                diag_->error(pendline_,
                             pend_ == corner::rnd
                                 ? "RND does not fit between the elements around it: corner left sharp"
                                 : "CHF does not fit between the lines around it: corner left sharp");
            }
            pend_ = corner::none;
            held_ = next;
            held_.lackfrom = ufrom_, held_.lackto = unknown_;
        }
        ();
    } else {
        if (hasheld_ && !heldout_) out(held_, s);
        held_ = m;
        held_.lackfrom = ufrom_, held_.lackto = unknown_;
    }
    hasheld_ = true;
    dirheld_ = true;
    // Held back only when a rounding or chamfer may follow: otherwise the
    // element is drawn with its own block (the readout and a key see it).
    heldout_ = !cornernext_;
    if (heldout_) out(held_, s);
}

void machine::flush(movesink& outer, bool centre) {
    movesink& s = via(outer);
    if (appr_.on) {
        error(appr_.line, "APPR without a contour element after it: drawn as a straight line");
        appr_.on = false;
        move m;
        m.kind = movekind::feed, m.line = appr_.line, m.feed = appr_.feed;
        for (int i = 0; i < 3; ++i) m.from[i] = appr_.ps[i], m.to[i] = appr_.pa[i];
        out(m, s);
    }
    if (pend_ != corner::none) {
        error(pendline_, pend_ == corner::rnd ? "RND without an element after it: corner left sharp"
                                              : "CHF without a line after it: corner left sharp");
        pend_ = corner::none;
    }
    keepdir();
    if (hasheld_ && !heldout_) out(held_, s);
    hasheld_ = false;
    if (centre && centre_) comp_stage_.flush();
}

void machine::finish(movesink& outer) {
    movesink& s = via(outer);
    flush(s);
    if (fill_.empty()) return;
    const uint8_t lack = fill_.lacking();
    if (const uint8_t never = (uint8_t)(lack & ~everset_)) atzero(never);
    if (const uint8_t lost = (uint8_t)(lack & everset_)) {
        // Axes that lost their value (M91, M92) and never got one again: the
        // moves that need one are not drawn, rather than drawn to 0.
        long first = 0;
        std::size_t dropped = 0;
        std::vector<fill::heldmove>& h = fill_.held();
        std::size_t k = 0;
        for (const fill::heldmove& x : h) {
            if ((x.ufrom | x.uto) & lost) {
                if (!dropped++) first = x.m.line;
                continue;
            }
            h[k++] = x;
        }
        h.resize(k);
        char t[160];
        std::snprintf(t, sizeof t, "%s given no value again after %s: %zu move%s that need%s it not drawn",
                      axesnamed(lost), lost & ~fklost_ ? "M91/M92" : "an FK contour", dropped,
                      dropped == 1 ? "" : "s", dropped == 1 ? "s" : "");
        diag_->warning(first, t);
    }
    fill_.release(s);
    if (centre_) comp_stage_.flush();  // what the fill let go last
}

void machine::drive(long line, const double to[3], bool rapid, double feed, movesink& outer) {
    movesink& s = via(outer);
    flush(s);
    move m;
    m.kind = rapid ? movekind::rapid : movekind::feed;
    m.line = line;
    m.feed = feed;
    ufrom_ = unknown_;
    uint8_t moved = 0;
    for (int i = 0; i < 3; ++i)
        if (to[i] != pos_[i]) moved |= (uint8_t)(1 << i);
    if (const uint8_t given = moved & unknown_) {
        // A cycle's move gives the axes it sets their first value: this move starts there.
        double v[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (given & (1 << i)) v[i] = to[i] - pos_[i];
        give(given, v);
    }
    for (int i = 0; i < 3; ++i) {
        m.from[i] = pos_[i], m.to[i] = to[i];
        pos_[i] = to[i];
    }
    out(m, s);
    hasdir_ = false;
}

void machine::arrive(const double p[3]) {
    if (const uint8_t given = unknown_) {
        double v[3] = {0, 0, 0};
        for (int a = 0; a < 3; ++a)
            if (given & (1 << a)) v[a] = p[a] - pos_[a];
        give(given, v);
    }
    relocate(p);
}

void machine::lose(uint8_t axes) {
    if (centre_) comp_stage_.gap();
    axes &= (uint8_t)~unknown_;
    for (int a = 0; a < 3; ++a)
        if (axes & (1 << a)) wasv_[a] = pos_[a], pos_[a] = 0;
    waslost_ = true;
    unknown_ |= axes;
}

void machine::tcpm(long ln, bool on) {
    tcpm_ = on;
    if (on && !tcpmtold_) {
        tcpmtold_ = true;
        diag_->warning(ln,
                       "TCPM: positions are the tool tip in the workpiece system, drawn as given; the "
                       "tool's orientation (A, B, C) is not drawn");
    }
}

void machine::runany(const block& b, long ln, movesink& outer, bool cornernext) {
    if (ended_) return;
    movesink& s = via(outer);
    cornernext_ = cornernext;
    // The M functions read once, only in a block that has one.
    bool machinecoords = false, stops = false;
    if (b.nm) [[unlikely]] {
        if (hasm(b, 128)) tcpm(ln, true);
        if (hasm(b, 129)) tcpm_ = false;
        machinecoords = hasm(b, 91) || hasm(b, 92);
        stops = hasm(b, 2) || hasm(b, 30);
    }
    if (b.rotary && !rotarytold_ && !tcpm_) {
        rotarytold_ = true;
        diag_->warning(ln, "rotary axis words A, B, C are ignored");
    }
    qblock_ = b.qword;
    if (b.qword) diag_->warning(ln, "Q parameter in a word is not executed: that word is ignored");
    switch (b.type) {
    case btype::empty:
    case btype::comment:
    case btype::stop:
    case btype::tooldef: break;
    case btype::begin: inch_ = b.inch; break;
    case btype::end:
        flush(s);
        ended_ = true;
        return;
    case btype::blkform:
        if (b.cylinder) {
            // A cylinder about the datum along the tool axis, its top at DIST and L long below it.
            const int ax = b.toolaxis >= 0 ? b.toolaxis : 2;
            const double r = std::fabs(b.cyl[0]), len = std::fabs(b.cyl[1]);
            if (!(r > 0) || !(len > 0)) {
                diag_->warning(ln, "BLK FORM CYLINDER without a radius and a length: no blank");
                break;
            }
            double lo[3], hi[3];
            for (int a = 0; a < 3; ++a) lo[a] = -r, hi[a] = r;
            lo[ax] = b.cyl[2] - len, hi[ax] = b.cyl[2];
            blankshape sh;
            sh.round = true, sh.axis = (int8_t)ax, sh.r = r;
            sh.ri = std::fabs(b.cyl[3]) < r ? std::fabs(b.cyl[3]) : 0;
            s.onshape(sh);
            s.onbox(lo, hi);
        } else if (b.hasnum && std::fabs(b.num - 0.1) < 1e-6) {
            for (int a = 0; a < 3; ++a) blk_[a] = b.ax[a];
            hasblk_ = true;
        } else if (b.hasnum && std::fabs(b.num - 0.2) < 1e-6) {
            if (!hasblk_) diag_->warning(ln, "BLK FORM 0.2 without 0.1: the blank's other corner taken as 0");
            double lo[3], hi[3];
            for (int a = 0; a < 3; ++a) {
                double v = blk_[a];
                if (b.abs & (1 << a)) v = b.ax[a];
                if (b.inc & (1 << a)) v = blk_[a] + b.iax[a];
                lo[a] = std::fmin(blk_[a], v), hi[a] = std::fmax(blk_[a], v);
            }
            s.onshape(blankshape{});
            s.onbox(lo, hi);
        }
        break;
    case btype::toolcall:
        if (b.toolaxis >= 0) wplane_ = ccplane_ = (int8_t)(b.toolaxis == 2 ? XY : b.toolaxis == 1 ? ZX : YZ);
        if (b.hastoolf) toolfeed_ = b.toolf;
        break;
    case btype::L:
        if (machinecoords) {
            // Machine coordinates: not the part's; the axes it moves have no part value after it.
            flush(s);
            lose((uint8_t)((b.abs | b.inc) & 7));
            fklost_ &= (uint8_t) ~(b.abs | b.inc);
            lastrapid_ = b.fmax;
            break;
        }
        feedof(b);
        if (b.comp >= 0) comp_ = b.comp > 2 ? 0 : b.comp;
        if (!((b.abs | b.inc) & 7)) [[unlikely]]
            break;  // no linear axis (L M6, L B+0 C+0 R0 FMAX): no move, its feed and M functions act
        settle(b, ln);
        onecomp_ = b.comp > 2 ? b.comp : 0;  // R+ and R-: this block only
        line(b, ln, s, b.fmax);
        onecomp_ = 0;
        lastrapid_ = b.fmax;
        break;
    case btype::C:
    case btype::CR:
    case btype::CT:
    case btype::LP:
    case btype::CP:
        settle(b, ln);
        if (b.type == btype::LP && b.pr && b.pa && hascc_) [[unlikely]] {
            // An LP to an absolute PR and PA about a pole gives the plane's
            // axes their values: the point it goes to, where the fill starts.
            const int pl = ccplane_;
            const uint8_t inpl = (uint8_t)((1 << axis1(pl)) | (1 << axis2(pl)));
            if (const uint8_t given = unknown_ & inpl) {
                double to[3] = {pos_[0], pos_[1], pos_[2]}, v[3] = {0, 0, 0};
                setplane(to, pl, polarpt(inplane(cc_, pl), b.prv, b.pav));
                for (int a = 0; a < 3; ++a)
                    if (given & (1 << a)) v[a] = to[a] - pos_[a];
                give(given, v);
            }
        }
        feedof(b);
        if (b.type == btype::C) circle(b, ln, s);
        else if (b.type == btype::CR) radiusarc(b, ln, s);
        else if (b.type == btype::CT) tangentarc(b, ln, s);
        else polar(b, ln, s);
        lastrapid_ = b.fmax;
        break;
    case btype::CC: centre(b, ln); break;
    case btype::RND:
    case btype::CHF:
        if (!hasheld_) {
            error(ln, b.type == btype::RND ? "RND without an element before it: nothing drawn"
                                           : "CHF without a line before it: nothing drawn");
            break;
        }
        if (pend_ != corner::none) error(pendline_, "RND or CHF followed by another: the first is dropped");
        pend_ = b.type == btype::RND ? corner::rnd : corner::chf;
        pendv_ = b.type == btype::RND ? b.r : b.num;
        if (b.type == btype::RND && !b.hasr) pendv_ = 0;
        if (b.type == btype::CHF && !b.hasnum) pendv_ = 0;
        pendfeed_ = b.hasf ? b.f : 0;
        pendline_ = ln;
        pendq_ = b.qword;
        break;
    case btype::APPR: appr(b, ln, s); break;
    case btype::DEP: dep(b, ln, s); break;
    case btype::mfunc: feedof(b); break;
    case btype::cycle: diag_->warning(ln, "cycle not executed: nothing drawn for it"); break;
    case btype::label:
        if (!(b.hasnum && b.num == 0)) diag_->warning(ln, "LBL not executed");
        break;
    case btype::call: diag_->warning(ln, "CALL not executed: nothing drawn for it"); break;
    case btype::fn:
    case btype::qparam: diag_->warning(ln, "Q parameter block not executed"); break;
    case btype::fk: {
        // Where a free contour ends is known only by solving it, unless its
        // block names the end point: the plane's axes have no value after
        // it but those its X, Y, Z give, so the path goes on from the next
        // point known rather than by a stroke from where the contour began.
        diag_->warning(ln, "FK free contour not drawn");
        if (b.num == 0) break;  // FPOL, FSELECT: no element, the tool stays
        flush(s);
        const uint8_t known = (uint8_t)(b.abs & 7);
        lose((uint8_t)((1 << axis1(wplane_)) | (1 << axis2(wplane_)) | known));
        if (known) {
            double v[3] = {0, 0, 0};
            for (int a = 0; a < 3; ++a)
                if (known & (1 << a)) v[a] = b.ax[a] - pos_[a];
            give(known, v);
        }
        fklost_ = (uint8_t)((fklost_ | unknown_) & ~known);
        hasdir_ = false;
        break;
    }
    case btype::plane: break;  // the frames' business (cycles)
    case btype::tcpm: tcpm(ln, b.num != 0); break;
    case btype::probe: {
        char t[80];
        std::snprintf(t, sizeof t, "TCH PROBE %g: probing cycle, not run", b.num);
        diag_->warning(ln, t);
        break;
    }
    case btype::other: diag_->warning(ln, "block not read: nothing drawn for it"); break;
    }
    if (stops) {
        flush(s);
        ended_ = true;
    }
}

}  // namespace geom
