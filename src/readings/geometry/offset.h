// offset: the plane geometry of tool-radius compensation, exact: a line or
// an arc of the programmed contour moved by the compensation value to one
// side of the direction of travel, and the join of two such elements at a
// corner of the contour. No state, no diagnostics: the compensator
// (compensate.h) runs it and tells what went wrong.
//
// Sides: +1 is RL (the tool left of the contour, looking along the travel),
// -1 is RR. An arc's offset keeps its centre and changes its radius by the
// value: the side toward the centre (RL on an anticlockwise arc) shrinks it.
// Corners: where the contour turns away from the tool (an outside corner)
// the tool goes round the programmed corner on an arc of the compensation
// value; where it turns toward it (inside) both offset elements are cut at
// their intersection nearest the corner; a tangent join needs neither.
#pragma once

#include <cmath>

namespace geom::offset {

struct pt {
    double x = 0, y = 0;
};

// A contour element in the working plane: a line from a to b, or an arc
// about c of radius r from angle a0 (degrees) turning by sweep (signed).
// Its end points a, b and its unit directions of travel there ta, tb are
// kept with it, so that a corner needs no sine, cosine or root: made by
// line() and arc(), kept by shift() and cut() (the angles of an arc stay
// for its move).
struct elem {
    bool arc = false;
    pt a, b;
    pt c;
    double r = 0, a0 = 0, sweep = 0;
    pt ta, tb;
};

// A line from a to b.
elem line(pt a, pt b);
// An arc about c of radius r from angle a0 by sweep, its end points from the angles.
elem arc(pt c, double r, double a0, double sweep);
// The same with its end points as programmed (on its circle).
elem arc(pt c, double r, double a0, double sweep, pt a, pt b);
// line() and arc() made into e in place, every field set (the compensator's
// elements, which it keeps rather than copies).
void line(pt a, pt b, elem& e);
void arc(pt c, double r, double a0, double sweep, pt a, pt b, elem& e);

// The unit direction of travel at the start (atend false) or the end of e.
inline pt tangent(const elem& e, bool atend) { return atend ? e.tb : e.ta; }

// e moved by value v (>= 0) to side (+1 RL, -1 RR) into out; false when an
// arc's radius would vanish or turn over (v at least its radius on the
// inside), out then the arc shrunk to its centre.
bool shift(const elem& e, int side, double v, elem& out);

// line() and arc() moved by shift() at once, into o in place, with the same
// arithmetic, bit for bit (the compensator's elements: it keeps the offset
// alone, its tangents those of the programmed element). A line's o leaves
// the fields only an arc has as they were: nothing reads them of a line.
inline void offsetline(pt a, pt b, int side, double v, elem& o) {
    const double dx = b.x - a.x, dy = b.y - a.y, n = std::sqrt(dx * dx + dy * dy);
    const pt t = n > 0 ? pt{dx / n, dy / n} : pt{0, 0};
    const double sv = side * v, nx = -t.y * sv, ny = t.x * sv;
    o.arc = false;
    o.a = {a.x + nx, a.y + ny}, o.b = {b.x + nx, b.y + ny};
    o.ta = o.tb = t;
}
bool offsetarc(pt c, double r, double a0, double sweep, pt a, pt b, int side, double v, elem& o);

// How two offset elements meet at a corner of the contour.
enum class joint {
    smooth,   // tangent: the first ends where the second starts
    outside,  // round the corner: an arc about it from the first's end to the second's start
    inside,   // cut at their intersection p
    apart,    // an inside corner where the offset elements do not meet: the tool is too large
};

struct meeting {
    joint kind = joint::smooth;
    pt p;              // inside: the point both are cut at
    double sweep = 0;  // outside: the turn of the arc about the corner, signed
    double a0 = 0;     // outside: the angle of the arc's start about the corner
};

// join's outside corner: the arc about k from e1, the first's end, to s2,
// the second's start (smooth where it would not turn).
meeting joinoutside(pt k, pt e1, pt s2, int side);
// join's inside corner: the intersection of o1 and o2 nearest k (apart where they do not meet).
meeting joininside(pt k, const elem& o1, const elem& o2);

// The join at corner k of the programmed elements before (d1: end tangent)
// and after (d2: start tangent), as offsets o1 and o2 at value v, side.
// Inline: it runs at every corner, and most are tangent.
[[gnu::always_inline]] inline meeting join(pt k, pt d1, pt d2, const elem& o1, const elem& o2, int side,
                                           double v) {
    const double cr = d1.x * d2.y - d1.y * d2.x, dt = d1.x * d2.x + d1.y * d2.y;
    const pt e1 = o1.b, s2 = o2.a;
    const double gx = e1.x - s2.x, gy = e1.y - s2.y;
    // Tangent, or an arc's offset meeting its neighbour's.
    if (std::sqrt(gx * gx + gy * gy) <= 1e-9 * (1 + v)) return meeting{};
    if (side * cr < 0 || (std::fabs(cr) < 1e-12 && dt < 0)) return joinoutside(k, e1, s2, side);
    if (std::fabs(cr) < 1e-12) return meeting{};  // straight on: the offsets meet where the contour does
    return joininside(k, o1, o2);
}

// Cuts e to end (atend) or start at p, a point on its line or circle;
// false when that turns the element back on itself (p before its start,
// or past its end when cutting the start).
bool cut(elem& e, pt p, bool atend);

// The point of e at its start or end.
inline pt endpoint(const elem& e, bool atend) { return atend ? e.b : e.a; }

}  // namespace geom::offset
