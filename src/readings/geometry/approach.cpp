// approach: the machine's approaches and departures (APPR, DEP).

#include "readings/geometry/machine.h"

#include <cmath>

#include "readings/geometry/flat.h"

namespace geom {

using namespace flat;

// Approaches and departures: the auxiliary points of the format's manuals.
// RL, RR: the tool runs left or right of the contour, so it comes from and
// leaves to that side; R0 is read as RR. The arcs of CT and LCT turn as the
// manuals' table has it: RL with R+ (RR with R-) anticlockwise, so their
// centre, and the whole arc, lies on the tool's side; R- takes the other.
// An approach or departure arc turns at most a whole circle: a larger CCA
// is an error, drawn as the whole circle.
double machine::arcangle(double cca, long ln) {
    if (std::fabs(cca) <= 360) return cca;
    error(ln, "APPR/DEP CT with CCA over 360 degrees: drawn as a whole circle");
    return cca < 0 ? -360 : 360;
}

void machine::appr(const block& b, long ln, movesink& s) {
    flush(s);
    settle(b, ln);
    const int pl = wplane_;
    double pa[3];
    target(b, pa);
    if (b.polar) {
        if (!hascc_) {
            error(ln, "polar APPR without a pole CC: nothing drawn");
            return;
        }
        const v2 c = inplane(cc_, pl), a = inplane(pos_, pl);
        const double pr = b.pr ? b.prv : b.ipr ? norm(sub(a, c)) + b.prv : norm(sub(a, c));
        const double ang = b.pa ? b.pav : b.ipa ? angle(sub(a, c)) + b.pav : angle(sub(a, c));
        setplane(pa, pl, polarpt(c, pr, ang));
    }
    feedof(b);
    if (b.comp >= 0) comp_ = b.comp > 2 ? 0 : b.comp;
    appr_.on = true;
    appr_.b = b;
    appr_.line = ln;
    appr_.rapidstart = lastrapid_;
    appr_.feed = feed_;
    for (int i = 0; i < 3; ++i) appr_.ps[i] = pos_[i], appr_.pa[i] = pa[i], pos_[i] = pa[i];
}

void machine::apprdone(const move& first, movesink& s) {
    appr_.on = false;
    const block& b = appr_.b;
    const int pl = wplane_;
    double d3[3];
    direction(first, false, d3);
    const v2 d = unit(v2{d3[axis1(pl)], d3[axis2(pl)]});
    const v2 pa = inplane(appr_.pa, pl), ps = inplane(appr_.ps, pl);
    const bool rl = comp_ == 1;
    move a, m;
    a.comp = m.comp = comp_;
    a.line = m.line = appr_.line;
    a.feed = m.feed = appr_.feed;
    a.kind = appr_.rapidstart ? movekind::rapid : movekind::feed;
    for (int i = 0; i < 3; ++i) a.from[i] = appr_.ps[i], a.to[i] = appr_.pa[i], m.to[i] = appr_.pa[i];
    if (norm(d) < 0.5) {
        error(appr_.line, "APPR before an element with no direction in the plane: drawn as a straight line");
        a.kind = movekind::feed;
        out(a, s);
        return;
    }
    v2 ph;
    bool arc = false;
    v2 c{0, 0};
    double sweep = 0;
    switch (b.form) {
    case approach::LT: ph = sub(pa, mul(d, b.len)); break;
    case approach::LN: ph = add(pa, mul(left(d), (rl ? 1 : -1) * std::fabs(b.len))); break;
    case approach::CT:
    case approach::LCT: {
        const bool ccw = rl != (b.r < 0);
        const double r = std::fabs(b.r);
        if (r < tiny) {
            error(appr_.line, "APPR without a radius R: drawn as a straight line");
            a.kind = movekind::feed;
            out(a, s);
            return;
        }
        c = add(pa, mul(left(d), ccw ? r : -r));
        if (b.form == approach::CT) {
            const double cca = arcangle(b.cca, appr_.line);
            sweep = ccw ? cca : -cca;
            ph = polarpt(c, r, angle(sub(pa, c)) - sweep);
        } else {
            const v2 q = sub(ps, c);
            const double dist = norm(q);
            if (dist <= r) {
                error(appr_.line, "APPR LCT starts inside its circle: drawn as a straight line");
                a.kind = movekind::feed;
                out(a, s);
                return;
            }
            const double al = std::acos(r / dist) * deg, be = angle(q);
            ph = polarpt(c, r, be + al);
            if ((cross(sub(ph, ps), sub(c, ph)) > 0) != ccw) ph = polarpt(c, r, be - al);
            sweep = turn(angle(sub(ph, c)), angle(sub(pa, c)), ccw ? 1 : -1);
        }
        arc = true;
        break;
    }
    default: ph = pa; break;
    }
    setplane(a.to, pl, ph);
    a.to[axis3(pl)] = appr_.pa[axis3(pl)];
    out(a, s);
    for (int i = 0; i < 3; ++i) m.from[i] = a.to[i];
    if (arc) {
        m.kind = movekind::arc;
        m.pl = (int8_t)pl;
        setplane(m.c, pl, c);
        m.c[axis3(pl)] = m.from[axis3(pl)];
        m.r0 = m.r1 = norm(sub(ph, c));
        m.a0 = angle(sub(ph, c));
        m.sweep = sweep;
    } else {
        m.kind = movekind::feed;
    }
    out(m, s);
}

void machine::dep(const block& b, long ln, movesink& s) {
    flush(s, false);  // the last element waits for the departure's corner
    settle(b, ln);
    feedof(b);
    const int pl = wplane_;
    const v2 d = unit(v2{dir_[axis1(pl)], dir_[axis2(pl)]});
    const v2 pe = inplane(pos_, pl);
    const bool rl = comp_ == 1;
    double pn3[3];
    target(b, pn3);
    if (b.polar && !hascc_) {
        error(ln, "polar DEP without a pole CC: nothing drawn");
        comp_ = 0;
        return;
    }
    if (b.polar) {
        // PR, PA about the pole; IPR, IPA from the last contour point's.
        const v2 c = inplane(cc_, pl);
        const double pr = norm(sub(pe, c)), pa = angle(sub(pe, c));
        setplane(pn3, pl,
                 polarpt(c,
                         b.pr    ? b.prv
                         : b.ipr ? pr + b.prv
                                 : pr,
                         b.pa    ? b.pav
                         : b.ipa ? pa + b.pav
                                 : pa));
    }
    if (!hasdir_ || norm(d) < 0.5) {
        error(ln, "DEP without a direction in the plane before it: nothing drawn");
        comp_ = 0;
        return;
    }
    const bool rapid = b.fmax;
    // The departure runs compensated, but for the straight to PN of LCT.
    onecomp_ = comp_;
    comp_ = 0;
    switch (b.form) {
    case approach::LT:
    case approach::LN: {
        const v2 pn = b.form == approach::LT ? add(pe, mul(d, b.len))
                                             : add(pe, mul(left(d), (rl ? 1 : -1) * std::fabs(b.len)));
        double to[3] = {pos_[0], pos_[1], pos_[2]};
        setplane(to, pl, pn);
        const int k = axis3(pl);
        if (b.abs & (1 << k)) to[k] = b.ax[k];
        if (b.inc & (1 << k)) to[k] += b.iax[k];
        straight(ln, to, rapid, s);
        break;
    }
    case approach::CT:
    case approach::LCT: {
        const double r = std::fabs(b.r);
        const bool ccw = rl != (b.r < 0);
        if (r < tiny) {
            error(ln, "DEP without a radius R: nothing drawn");
            return;
        }
        const v2 c = add(pe, mul(left(d), ccw ? r : -r));
        double ctr[3] = {0, 0, 0};
        setplane(ctr, pl, c);
        if (b.form == approach::CT) {
            const double cca = arcangle(b.cca, ln);
            const double sweep = ccw ? cca : -cca;
            double to[3] = {pos_[0], pos_[1], pos_[2]};
            setplane(to, pl, polarpt(c, r, angle(sub(pe, c)) + sweep));
            arcabout(ln, ctr, pl, to, sweep, s);
        } else {
            const v2 pn = inplane(pn3, pl);
            const v2 q = sub(pn, c);
            const double dist = norm(q);
            if (dist <= r) {
                error(ln, "DEP LCT ends inside its circle: drawn as a straight line");
                onecomp_ = 0;
                straight(ln, pn3, rapid, s);
                break;
            }
            const double al = std::acos(r / dist) * deg, be = angle(q);
            v2 ph = polarpt(c, r, be + al);
            if ((cross(sub(pn, ph), sub(c, ph)) > 0) != ccw) ph = polarpt(c, r, be - al);
            double to[3] = {pos_[0], pos_[1], pos_[2]};
            setplane(to, pl, ph);
            arcabout(ln, ctr, pl, to, turn(angle(sub(pe, c)), angle(sub(ph, c)), ccw ? 1 : -1), s);
            onecomp_ = 0;
            straight(ln, pn3, rapid, s);
        }
        break;
    }
    default: break;
    }
    onecomp_ = 0;
    flush(s);
}
}  // namespace geom
