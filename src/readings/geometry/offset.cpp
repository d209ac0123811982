// offset: the exact plane geometry of radius compensation.

#include "readings/geometry/offset.h"

#include "readings/geometry/flat.h"

#include <cmath>

namespace geom::offset {

namespace {

// The angle rules of the machine's own arcs, so a compensated arc turns as its contour does.
using flat::deg;
using flat::tiny;
using flat::turn;

inline pt sub(pt a, pt b) { return {a.x - b.x, a.y - b.y}; }
inline pt add(pt a, pt b) { return {a.x + b.x, a.y + b.y}; }
inline pt mul(pt a, double k) { return {a.x * k, a.y * k}; }
inline double dot(pt a, pt b) { return a.x * b.x + a.y * b.y; }
inline double cross(pt a, pt b) { return a.x * b.y - a.y * b.x; }
// sqrt, not hypot: the values are lengths of a drawing, far from overflow, and hypot is slow.
inline double norm(pt a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline pt left(pt a) { return {-a.y, a.x}; }
inline pt unit(pt a) {
    const double n = norm(a);
    return n > 0 ? pt{a.x / n, a.y / n} : pt{0, 0};
}
inline double angle(pt a) { return std::atan2(a.y, a.x) * deg; }
// atan2 where one of y and x is 0, as it gives it (0, pi/2, pi with the
// signs of its rules, exact), without its call; else atan2 itself. A
// corner between lines along the axes needs no call.
inline double atan2x(double y, double x) {
    if (y == 0) {
        if (x > 0 || (x == 0 && !std::signbit(x))) return y;
        if (x == x) return std::copysign(M_PI, y);
    } else if (x == 0 && y == y) {
        return std::copysign(M_PI_2, y);
    }
    return std::atan2(y, x);
}
inline pt polar(pt c, double r, double a) {
    return {c.x + r * std::cos(a / deg), c.y + r * std::sin(a / deg)};
}
inline int signof(double v) { return v < 0 ? -1 : 1; }

// The intersections of a line (point p, unit direction d) and a circle.
int linecircle(pt p, pt d, pt c, double r, pt out[2]) {
    const pt w = sub(p, c);
    const double b = dot(w, d), q = dot(w, w) - r * r, disc = b * b - q;
    if (disc < -tiny * (1 + r * r)) return 0;
    const double s = std::sqrt(std::fmax(0.0, disc));
    out[0] = add(p, mul(d, -b + s));
    out[1] = add(p, mul(d, -b - s));
    return 2;
}

int circlecircle(pt c1, double r1, pt c2, double r2, pt out[2]) {
    const pt dc = sub(c2, c1);
    const double dd = norm(dc);
    const double slack = 1e-9 * (1 + r1 + r2);
    if (dd < tiny || dd > r1 + r2 + slack || dd < std::fabs(r1 - r2) - slack) return 0;
    const double x = (dd * dd + r1 * r1 - r2 * r2) / (2 * dd);
    const double y = std::sqrt(std::fmax(0.0, r1 * r1 - x * x));
    const pt u = mul(dc, 1 / dd);
    out[0] = add(add(c1, mul(u, x)), mul(left(u), y));
    out[1] = add(add(c1, mul(u, x)), mul(left(u), -y));
    return 2;
}

}  // namespace

// The direction of travel at p on an arc about c turning dir (+1 anticlockwise).
inline pt arcdir(pt p, pt c, int dir) { return mul(left(unit(sub(p, c))), dir); }

elem line(pt a, pt b) {
    elem e;
    line(a, b, e);
    return e;
}

void line(pt a, pt b, elem& e) {
    e.arc = false;
    e.a = a, e.b = b;
    e.c = pt{};
    e.r = e.a0 = e.sweep = 0;
    e.ta = e.tb = unit(sub(b, a));
}

elem arc(pt c, double r, double a0, double sweep) {
    return arc(c, r, a0, sweep, polar(c, r, a0), polar(c, r, a0 + sweep));
}

elem arc(pt c, double r, double a0, double sweep, pt a, pt b) {
    elem e;
    arc(c, r, a0, sweep, a, b, e);
    return e;
}

void arc(pt c, double r, double a0, double sweep, pt a, pt b, elem& e) {
    e.arc = true;
    e.c = c, e.r = r, e.a0 = a0, e.sweep = sweep;
    e.a = a, e.b = b;
    const int dir = signof(sweep);
    // arcdir's directions, each radius's length worked out once.
    const pt ra = sub(a, c), rb = sub(b, c);
    const double na = norm(ra), nb = norm(rb);
    if (r > tiny && na > tiny && nb > tiny) {
        e.ta = mul(left(pt{ra.x / na, ra.y / na}), dir), e.tb = mul(left(pt{rb.x / nb, rb.y / nb}), dir);
    } else {
        // From the angles, which a point at the centre does not give.
        const double ra = a0 / deg, rb = (a0 + sweep) / deg;
        e.ta = {-std::sin(ra) * dir, std::cos(ra) * dir};
        e.tb = {-std::sin(rb) * dir, std::cos(rb) * dir};
    }
}

bool offsetarc(pt c, double r, double a0, double sweep, pt a, pt b, int side, double v, elem& o) {
    arc(c, r, a0, sweep, a, b, o);
    // shift's arc, in place: what it reads of the element are the values above.
    o.r = r - side * signof(sweep) * v;
    if (o.r > tiny * (1 + r)) {
        const double k = o.r / r;
        o.a = add(c, mul(sub(a, c), k)), o.b = add(c, mul(sub(b, c), k));
        return true;
    }
    o.r = 0;
    o.a = o.b = c;
    return false;
}

bool shift(const elem& e, int side, double v, elem& out) {
    if (!e.arc) {
        // A line: the fields an arc has are as line() leaves them.
        const pt n = mul(left(e.ta), side * v);
        out.arc = false;
        out.a = add(e.a, n), out.b = add(e.b, n);
        out.c = e.c, out.r = e.r, out.a0 = e.a0, out.sweep = e.sweep;
        out.ta = e.ta, out.tb = e.tb;
        return true;
    }
    out = e;
    // The same angles on a circle of another radius: the ends move along their radii.
    out.r = e.r - side * signof(e.sweep) * v;
    if (out.r > tiny * (1 + e.r)) {
        const double k = out.r / e.r;
        out.a = add(e.c, mul(sub(e.a, e.c), k)), out.b = add(e.c, mul(sub(e.b, e.c), k));
        return true;
    }
    out.r = 0;
    out.a = out.b = e.c;
    return false;
}

meeting joinoutside(pt k, pt e1, pt s2, int side) {
    meeting m;
    m.kind = joint::outside;
    // The turn from the first's end to the second's start about the
    // corner, clockwise for RL: its angle from one atan2 of the two radii.
    const pt u = sub(e1, k), w = sub(s2, k);
    double t = atan2x(cross(u, w), dot(u, w)) * deg;
    if (-side >= 0 ? t < 0 : t > 0) t += -side >= 0 ? 360.0 : -360.0;
    m.sweep = t;
    m.a0 = atan2x(u.y, u.x) * deg;
    if (std::fabs(m.sweep) < 1e-9) m.kind = joint::smooth;
    return m;
}

meeting joininside(pt k, const elem& o1, const elem& o2) {
    meeting m;
    pt cand[2];
    int n = 0;
    if (!o1.arc && !o2.arc) {
        const pt u1 = unit(sub(o1.b, o1.a)), u2 = unit(sub(o2.b, o2.a));
        const double den = cross(u1, u2);
        if (std::fabs(den) > 1e-15) {
            const double t = cross(sub(o2.a, o1.a), u2) / den;
            cand[n++] = add(o1.a, mul(u1, t));
        }
    } else if (o1.arc != o2.arc) {
        const elem& l = o1.arc ? o2 : o1;
        const elem& c = o1.arc ? o1 : o2;
        if (c.r > 0) n = linecircle(l.a, unit(sub(l.b, l.a)), c.c, c.r, cand);
    } else if (o1.r > 0 && o2.r > 0) {
        n = circlecircle(o1.c, o1.r, o2.c, o2.r, cand);
    }
    if (n == 0) {
        m.kind = joint::apart;
        return m;
    }
    m.kind = joint::inside;
    m.p = cand[0];
    if (n == 2 && norm(sub(cand[1], k)) < norm(sub(cand[0], k))) m.p = cand[1];
    return m;
}

bool cut(elem& e, pt p, bool atend) {
    if (!e.arc) {
        const pt d = sub(e.b, e.a);
        const double len2 = dot(d, d), slack = 1e-9 * (1 + len2);
        if (atend) {
            if (dot(sub(p, e.a), d) < -slack) return false;
            e.b = p;
        } else {
            if (dot(sub(e.b, p), d) < -slack) return false;
            e.a = p;
        }
        return true;
    }
    const int dir = signof(e.sweep);
    const double full = std::fabs(e.sweep);
    const double at = angle(sub(p, e.c));
    double along = std::fabs(turn(e.a0, at, dir));  // from the start to p, the arc's way
    if (along > full + 1e-7) {
        // Past the end, or a hair before the start.
        if (360 - along < 1e-7) along = 0;
        else return false;
    }
    if (atend) {
        e.sweep = dir * along;
        e.b = p, e.tb = arcdir(p, e.c, dir);
    } else {
        e.a0 += dir * along;
        e.sweep = dir * (full - along);
        e.a = p, e.ta = arcdir(p, e.c, dir);
    }
    return true;
}

}  // namespace geom::offset
