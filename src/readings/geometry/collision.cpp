// collision: rapids into uncut material, feeds into the table.

#include "readings/geometry/collision.h"

#include <cmath>
#include <cstdio>

namespace geom {

namespace {

constexpr double eps = 1e-6;

// The part t0 of segment a->b (t in [0,1]) from which lo < p < hi on axis i; false when none.
bool clip(double a, double b, double lo, double hi, double& t0, double& t1) {
    const double d = b - a;
    if (std::fabs(d) < 1e-12) return a > lo + eps && a < hi - eps;
    double u = (lo + eps - a) / d, v = (hi - eps - a) / d;
    if (u > v) std::swap(u, v);
    if (u > t0) t0 = u;
    if (v < t1) t1 = v;
    return t0 < t1;
}

// std::fmin(a, b) without the library call, the same value for every
// argument (b where they compare equal, the other where one is NaN).
inline double lower(double a, double b) { return a < b || b != b ? a : b; }

// length(m) < eps, the length worked out only near the bound: a straight
// move whose squared length is far above eps^2 is longer, and so is an arc
// whose smaller radius swept over its turn is (each pass).
inline bool goesnowhere(const move& m) {
    if (m.kind != movekind::arc) {
        const double dx = m.to[0] - m.from[0], dy = m.to[1] - m.from[1], dz = m.to[2] - m.from[2];
        if (dx * dx + dy * dy + dz * dz > 4 * eps * eps) return false;
    } else if (std::fmin(m.r0, m.r1) * std::fabs(m.sweep) * (M_PI / 180.0) > 2 * eps) {
        return false;  // its turn alone is longer
    }
    return length(m) < eps;
}

}  // namespace

void collisions::start(movesink* next, bool inch) {
    next_ = next;
    inch_ = inch;
    blank_ = false;
    for (long& l : told_) l = -1;
}

void collisions::onbox(const double lo[3], const double hi[3]) {
    if (dos::stopped()) return;
    blank_ = true;
    for (int a = 0; a < 3; ++a) lo_[a] = lo[a], hi_[a] = hi[a];
    cut_ = hi_[2];
    next_->onbox(lo, hi);
}

bool collisions::once(long line) {
    long& slot = told_[(unsigned long)line % nlines];
    if (slot == line) return false;
    slot = line;
    return true;
}

void collisions::check(const move& m) {
    // Moves of length 0 go nowhere (the first point of a path among them).
    if (goesnowhere(m)) return;
    const bool rapid = m.kind == movekind::rapid || m.rapid;
    char t[160];
    auto tidy = [](double p[3]) {
        for (int a = 0; a < 3; ++a)
            if (std::fabs(p[a]) < 5e-5) p[a] = 0;
    };
    if (rapid) {
        const double zlim = std::fmin(hi_[2], cut_) - eps;
        double enter[3];
        bool in = false;
        if (m.kind != movekind::arc) {
            double t0 = 0, t1 = 1;
            in = clip(m.from[0], m.to[0], lo_[0], hi_[0], t0, t1) &&
                 clip(m.from[1], m.to[1], lo_[1], hi_[1], t0, t1) &&
                 clip(m.from[2], m.to[2], -1e300, zlim, t0, t1);
            if (in) pointat(m, t0, enter);
        } else {
            for (int k = 0; k <= 64 && !in; ++k) {
                pointat(m, k / 64.0, enter);
                in = enter[0] > lo_[0] + eps && enter[0] < hi_[0] - eps && enter[1] > lo_[1] + eps &&
                     enter[1] < hi_[1] - eps && enter[2] < zlim;
            }
        }
        if (in && once(m.line)) {
            tidy(enter);
            std::snprintf(t, sizeof t,
                          "rapid into the blank below what has been cut, entering at X%+.4f Y%+.4f Z%+.4f",
                          enter[0], enter[1], enter[2]);
            diag_->warning(m.line, t);
        }
    } else {
        const double floor = lo_[2] - (inch_ ? 2.0 / 25.4 : 2.0);
        const double zlow = lower(m.from[2], m.to[2]);
        if (zlow < floor - eps && once(m.line)) {
            double enter[3];
            const double dz = m.from[2] - m.to[2];
            const double at = m.from[2] < floor || std::fabs(dz) < 1e-12 ? 0 : (m.from[2] - floor) / dz;
            pointat(m, at, enter);
            if (at > 0) enter[2] = floor;
            tidy(enter);
            std::snprintf(t, sizeof t,
                          "feed more than %s below the blank's bottom, into the fixture or table, from "
                          "X%+.4f Y%+.4f Z%+.4f",
                          inch_ ? "0.0787 in" : "2 mm", enter[0], enter[1], enter[2]);
            diag_->warning(m.line, t);
        }
        // What the feed moves have cut inside the outline.
        const double mid[2] = {(m.from[0] + m.to[0]) / 2, (m.from[1] + m.to[1]) / 2};
        const bool inside = (m.to[0] > lo_[0] && m.to[0] < hi_[0] && m.to[1] > lo_[1] && m.to[1] < hi_[1]) ||
                            (mid[0] > lo_[0] && mid[0] < hi_[0] && mid[1] > lo_[1] && mid[1] < hi_[1]);
        if (inside && zlow < cut_) cut_ = zlow;
    }
}

}  // namespace geom
