// arcs: the machine's straight moves, circles (C, CR, CT), polar moves about a pole and the pole itself.

#include "readings/geometry/machine.h"

#include <cmath>
#include <cstdio>

#include "readings/geometry/flat.h"

namespace geom {

using namespace flat;

void machine::straight(long ln, const double to[3], bool rapid, movesink& s) {
    if (!appr_.on && pend_ == corner::none) [[likely]] {
        // element's usual way, the move made where it is held: no copy of it.
        const double from[3] = {pos_[0], pos_[1], pos_[2]}, end[3] = {to[0], to[1], to[2]};
        for (int i = 0; i < 3; ++i) pos_[i] = end[i];
        if (same(from, end)) keepdir();
        if (hasheld_ && !heldout_) out(held_, s);
        move& m = held_;
        m.kind = rapid ? movekind::rapid : movekind::feed;
        m.rapid = false;
        m.comp = onecomp_ ? onecomp_ : comp_;
        m.line = ln;
        for (int i = 0; i < 3; ++i) m.from[i] = from[i], m.to[i] = end[i], m.c[i] = 0;
        m.pl = XY;
        m.a0 = m.sweep = m.r0 = m.r1 = 0;
        m.feed = feed_;
        m.fit = 7;
        m.lackfrom = ufrom_, m.lackto = unknown_;
        hasheld_ = true;
        dirheld_ = true;
        heldout_ = !cornernext_;
        if (heldout_) out(held_, s);
        return;
    }
    move m;
    m.kind = rapid ? movekind::rapid : movekind::feed;
    m.line = ln;
    m.feed = feed_;
    m.comp = onecomp_ ? onecomp_ : comp_;
    for (int i = 0; i < 3; ++i) m.from[i] = pos_[i], m.to[i] = to[i];
    for (int i = 0; i < 3; ++i) pos_[i] = to[i];
    element(m, s);
}

void machine::arcabout(long ln, const double ctr[3], int pl, const double to[3], double sweep, movesink& s) {
    move m;
    m.kind = movekind::arc;
    m.line = ln;
    m.feed = feed_;
    m.comp = onecomp_ ? onecomp_ : comp_;
    m.pl = (int8_t)pl;
    for (int i = 0; i < 3; ++i) m.from[i] = pos_[i], m.to[i] = to[i], m.c[i] = ctr[i];
    m.c[axis3(pl)] = pos_[axis3(pl)];
    const v2 c = inplane(ctr, pl);
    m.r0 = norm(sub(inplane(pos_, pl), c));
    m.r1 = norm(sub(inplane(to, pl), c));
    if (std::fabs(m.r1 - m.r0) < 1e-12) m.r1 = m.r0;
    m.a0 = angle(sub(inplane(pos_, pl), c));
    m.sweep = sweep;
    for (int i = 0; i < 3; ++i) pos_[i] = to[i];
    element(m, s);
}

void machine::line(const block& b, long ln, movesink& s, bool rapid) {
    double to[3];
    target(b, to);
    straight(ln, to, rapid, s);
}

void machine::turning(const block& b, long ln, const char* nodr) {
    if (b.dr) dr_ = b.dr;
    if (!dr_) {
        diag_->warning(ln, nodr);
        dr_ = 1;
    }
}

void machine::circle(const block& b, long ln, movesink& s) {
    if (!hascc_) {
        error(ln, "C without a circle centre CC: drawn as a straight line");
        line(b, ln, s, false);
        return;
    }
    const int pl = ccplane_;
    double to[3];
    target(b, to);
    const v2 c = inplane(cc_, pl), a = inplane(pos_, pl), e = inplane(to, pl);
    const double r0 = norm(sub(a, c)), r1 = norm(sub(e, c));
    if (r0 < tiny) {
        error(ln, "C starts at its centre: drawn as a straight line");
        straight(ln, to, false, s);
        return;
    }
    turning(b, ln, "C without DR: turning as DR+");
    double sweep;
    if (norm(sub(e, a)) < 1e-9) {
        sweep = dr_ > 0 ? 360 : -360;
    } else {
        sweep = turn(angle(sub(a, c)), angle(sub(e, c)), dr_);
        if (std::fabs(r1 - r0) > tol()) {
            char t[120];
            std::snprintf(t, sizeof t, "C end point off its circle by %.4f: the radius changes along the arc",
                          std::fabs(r1 - r0));
            error(ln, t);
        }
    }
    arcabout(ln, cc_, pl, to, sweep, s);
}

void machine::radiusarc(const block& b, long ln, movesink& s) {
    const int pl = planeof(b);
    double to[3];
    target(b, to);
    if (!b.hasr || b.r == 0) {
        error(ln, "CR without a radius R: drawn as a straight line");
        straight(ln, to, false, s);
        return;
    }
    turning(b, ln, "CR without DR: turning as DR+");
    const v2 a = inplane(pos_, pl), e = inplane(to, pl);
    const double chord = norm(sub(e, a)), R = std::fabs(b.r);
    if (chord < tiny) {
        error(ln, "CR ends where it starts: no arc of that radius, nothing drawn");
        straight(ln, to, false, s);
        return;
    }
    if (chord > 2 * R + tol()) {
        error(ln, "CR chord longer than the circle's diameter: drawn as a straight line");
        straight(ln, to, false, s);
        return;
    }
    const double half = chord / 2;
    const double h = half >= R ? 0 : std::sqrt(R * R - half * half);
    const v2 u = unit(sub(e, a));
    const double side = (double)dr_ * (b.r > 0 ? 1 : -1);
    const v2 c = add(mul(add(a, e), 0.5), mul(left(u), side * h));
    const double small = 2 * std::asin(std::fmin(1.0, half / R)) * deg;
    const double mag = b.r > 0 ? small : 360 - small;
    double ctr[3] = {0, 0, 0};
    setplane(ctr, pl, c);
    arcabout(ln, ctr, pl, to, dr_ > 0 ? mag : -mag, s);
}

void machine::tangentarc(const block& b, long ln, movesink& s) {
    keepdir();
    const int pl = planeof(b);
    double to[3];
    target(b, to);
    const v2 d = unit(v2{dir_[axis1(pl)], dir_[axis2(pl)]});
    if (!hasdir_ || norm(d) < 0.5) {
        error(ln, "CT without a direction in its plane before it: drawn as a straight line");
        straight(ln, to, false, s);
        return;
    }
    const v2 a = inplane(pos_, pl), e = inplane(to, pl);
    const v2 v = sub(e, a), n = left(d);
    const double vn = dot(v, n);
    if (std::fabs(vn) < tiny * (1 + dot(v, v))) {
        straight(ln, to, false, s);  // the end lies on the tangent: the arc is that line
        return;
    }
    const double rho = dot(v, v) / (2 * vn);
    const v2 c = add(a, mul(n, rho));
    double ctr[3] = {0, 0, 0};
    setplane(ctr, pl, c);
    arcabout(ln, ctr, pl, to, turn(angle(sub(a, c)), angle(sub(e, c)), rho > 0 ? 1 : -1), s);
}

void machine::polar(const block& b, long ln, movesink& s) {
    if (!hascc_) {
        error(ln, b.type == btype::LP ? "LP without a pole CC: nothing drawn"
                                      : "CP without a pole CC: nothing drawn");
        return;
    }
    const int pl = ccplane_, k = axis3(pl);
    const v2 c = inplane(cc_, pl), a = inplane(pos_, pl);
    const double pr0 = norm(sub(a, c)), pa0 = angle(sub(a, c));
    double to[3] = {pos_[0], pos_[1], pos_[2]};
    if (b.abs & (1 << k)) to[k] = b.ax[k];
    if (b.inc & (1 << k)) to[k] += b.iax[k];
    if (b.type == btype::LP) {
        const double pr = b.pr ? b.prv : b.ipr ? pr0 + b.prv : pr0;
        const double pa = b.pa ? b.pav : b.ipa ? pa0 + b.pav : pa0;
        setplane(to, pl, polarpt(c, pr, pa));
        straight(ln, to, b.fmax, s);
        return;
    }
    if (b.dr) dr_ = b.dr;
    double sweep;
    if (b.ipa) {
        sweep = b.pav;
        if (!(std::fabs(sweep) <= 5400)) {
            error(ln, "CP turns more than 5400 degrees: drawn to 5400");
            sweep = sweep < 0 ? -5400 : 5400;
        }
        if (b.dr && (b.dr > 0) != (sweep > 0) && sweep != 0)
            error(ln, "CP turns by IPA's sign, against its DR");
    } else if (b.pa) {
        if (!dr_) {
            diag_->warning(ln, "CP without DR: turning as DR+");
            dr_ = 1;
        }
        sweep = turn(pa0, b.pav, dr_);
        if (sweep == 0) sweep = dr_ > 0 ? 360 : -360;
    } else {
        error(ln, "CP without PA or IPA: nothing drawn");
        return;
    }
    if (pr0 < tiny) {
        error(ln, "CP starts at its pole: drawn as a straight line");
        straight(ln, to, false, s);
        return;
    }
    setplane(to, pl, polarpt(c, pr0, pa0 + sweep));
    arcabout(ln, cc_, pl, to, sweep, s);
}

void machine::centre(const block& b, long ln) {
    if (b.pr || b.ipr || b.pa || b.ipa) {
        // A centre is given in Cartesian coordinates only (polar ones are FK's CCPR, CCPA).
        error(ln, "CC with polar words PR/PA: the centre stays where it was");
        return;
    }
    const uint8_t w = b.abs | b.inc;
    int pl = ccplane_;
    if ((w & 3) == 3) pl = XY;
    else if ((w & 6) == 6) pl = YZ;
    else if ((w & 5) == 5) pl = ZX;
    // A pole is no position: it gives no axis a value.
    if (b.inc & unknown_ & ~b.abs) error(ln, "incremental CC word on an axis without a value yet");
    // Words not written: the last programmed position.
    for (int a = 0; a < 3; ++a) {
        double v = pos_[a];
        if (b.abs & (1 << a)) v = b.ax[a];
        if (b.inc & (1 << a)) v = pos_[a] + b.iax[a];
        cc_[a] = v;
    }
    ccplane_ = (int8_t)pl;
    hascc_ = true;
}

}  // namespace geom
