// compensate: the tool-centre path of RL/RR, R+ and R-.

#include "readings/geometry/compensate.h"

#include <cmath>
#include <cstdio>

namespace geom {

namespace compaxes {

// The first, second and tool axis of a plane (axis1, axis2, axis3 of moves.h), looked up once for a move.
// Constant in the element's path, which runs for one plane at a time (take).
struct axes {
    int i, j, k;
    constexpr explicit axes(int pl) : i(pl), j(pl == 2 ? 0 : pl + 1), k(pl == 0 ? 2 : pl - 1) {}
};

inline offset::pt inplane(const double p[3], axes a) { return {p[a.i], p[a.j]}; }
inline void setplane(double p[3], axes a, offset::pt v) { p[a.i] = v.x, p[a.j] = v.y; }

// The programmed element of a move in plane pl moved by v to side: its
// offset into n.o and its end into n.end; false as offset::shift.
[[gnu::always_inline]] inline bool offsetmove(const move& m, axes pl, int side, double v, offset::pt& end,
                                              offset::elem& o) {
    if (m.kind != movekind::arc) [[likely]] {
        end = inplane(m.to, pl);
        offset::offsetline(inplane(m.from, pl), end, side, v, o);
        return true;
    }
    const offset::pt c = inplane(m.c, pl);
    // An arc whose end lies off its circle (r1 != r0) is offset as the circle of its start.
    if (m.r1 != m.r0) [[unlikely]] {
        const offset::elem e = offset::arc(c, m.r0, m.a0, m.sweep);
        end = e.b;
        return offset::offsetarc(c, m.r0, m.a0, m.sweep, e.a, e.b, side, v, o);
    }
    end = inplane(m.to, pl);
    return offset::offsetarc(c, m.r0, m.a0, m.sweep, inplane(m.from, pl), end, side, v, o);
}

bool inplanemove(const move& m, int pl, axes a) {
    if (m.kind == movekind::arc) return m.pl == pl && m.sweep != 0;
    const double dx = m.to[a.i] - m.from[a.i], dy = m.to[a.j] - m.from[a.j];
    return dx * dx + dy * dy > 1e-18;
}

}  // namespace compaxes

using namespace compaxes;

void compensator::lineto(const move& like, const double from[3], const double to[3], movesink& s) {
    move l = like;
    l.kind = like.kind == movekind::rapid || like.rapid ? movekind::rapid : movekind::feed;
    l.rapid = false;
    for (int i = 0; i < 3; ++i) l.from[i] = from[i], l.to[i] = to[i];
    s.onmove(l);
}

// The element waiting, as its offset stands now.
// Inline: once a corner is joined the element goes out at once, and a call would spill what the join holds.
[[gnu::always_inline]] inline void compensator::emit(element& w, movesink& s, int pl) {
    if (ghost_) s.oncontour(w.m);
    // Its programmed move becomes its offset in place: nothing asks for it after.
    move& o = w.m;
    const offset::elem& oe = w.o;
    const axes ax(pl);
    setplane(o.from, ax, offset::endpoint(oe, false));
    setplane(o.to, ax, offset::endpoint(oe, true));
    if (oe.arc) {
        const int k = ax.k;
        setplane(o.c, ax, oe.c);
        o.c[k] = o.from[k];
        o.a0 = oe.a0, o.sweep = oe.sweep;
        o.r1 = oe.r + (o.r1 - o.r0), o.r0 = oe.r;
        if (o.r1 < 0) o.r1 = 0;
    }
    // Where the tool stands is set before the sink runs, from what is at hand.
    for (int i = 0; i < 3; ++i) tool_[i] = o.to[i];
    off_ = true;
    has_ = false;
    s.onmove(o);
}

// The tool-axis moves that waited, at the point `at` of the plane.
void compensator::waiting(movesink& s, const double at[3]) {
    const axes ax(pl_);
    for (int i = 0; i < nwait_; ++i) {
        move w = wait_[i];
        setplane(w.from, ax, inplane(at, ax));
        setplane(w.to, ax, inplane(at, ax));
        if (ghost_) s.oncontour(wait_[i]);
        s.onmove(w);
        for (int a = 0; a < 3; ++a) tool_[a] = w.to[a];
    }
    nwait_ = 0;
}

void compensator::flush(movesink& s) {
    if (!has_) return;
    emit(el_[cur_], s, pl_);
    if (nwait_) waiting(s, tool_);
}

// A move without compensation: from where the tool stands.
void compensator::plain(move m, movesink& s) {
    if (off_) {
        if (m.kind == movekind::arc) lineto(m, tool_, m.from, s);  // back onto the programmed arc
        else
            for (int i = 0; i < 3; ++i) m.from[i] = tool_[i];
    }
    off_ = false;
    s.onmove(m);
}

template <int pl>
void compensator::take(const move& m, toolstate& ts, diagnostics& d, movesink& s) {
    int side = m.comp == 1 ? 1 : m.comp == 2 ? -1 : 0;
    static constexpr axes ax(pl);
    double v = 0;
    if (m.comp) {
        v = ts.use(m.line, d).radius;
        if (v < 0) v = -v, side = -side;  // a negative radius: the other side
        if (v == 0) side = 0;
    }
    if (m.comp >= 3) {
        // R+ / R-: the paraxial move lengthened or shortened by the value.
        // Apart, as the rare cases below: the usual element saves no registers for them.
        [&]() __attribute__((noinline)) {
            flush(s);
            move l = m;
            if (l.kind != movekind::arc && v > 0) {
                double dlen = 0, dir[3];
                for (int i = 0; i < 3; ++i) dir[i] = m.to[i] - m.from[i], dlen += dir[i] * dir[i];
                dlen = std::sqrt(dlen);
                const double by = m.comp == 3 ? v : -v;
                if (dlen > 0)
                    for (int i = 0; i < 3; ++i) l.to[i] = m.to[i] + dir[i] / dlen * by;
            }
            plain(l, s);
            if (v > 0 && l.kind != movekind::arc) {
                off_ = true;
                for (int i = 0; i < 3; ++i) tool_[i] = l.to[i];
            }
        }
        ();
        return;
    }
    const bool planar = inplanemove(m, pl, ax);
    if (side && !planar && m.kind != movekind::arc) {
        // Along the tool axis alone: it waits with the element before it for the corner.
        if (has_ && nwait_ < maxwait) {
            wait_[nwait_++] = m;
            return;
        }
        [&]() __attribute__((noinline)) {
            flush(s);
            move w = m;
            if (off_) {
                setplane(w.from, ax, inplane(tool_, ax));
                setplane(w.to, ax, inplane(tool_, ax));
                for (int i = 0; i < 3; ++i) tool_[i] = w.to[i];
            }
            if (ghost_) s.oncontour(m);
            s.onmove(w);
        }
        ();
        return;
    }
    if (side && m.kind == movekind::arc && m.pl != pl) {
        d.error(m.line, "arc outside the working plane under radius compensation: drawn as programmed");
        side = 0;
    }
    if (!side) {
        flush(s);
        plain(m, s);
        return;
    }
    // The new element is made in the slot beside the one waiting.
    // Both slots once: a sink called below could change cur_ as far as the compiler knows.
    element &w = el_[cur_], &n = el_[cur_ ^ 1];
    n.m = m;
    offset::elem& o = n.o;
    if (!offsetmove(m, ax, side, v, n.end, o)) [[unlikely]] {
        [&]() __attribute__((noinline)) {
            char t[160];
            std::snprintf(t, sizeof t,
                          "tool radius %.4f not smaller than the arc's %.4f on its inside: the tool stays at "
                          "its centre",
                          v, m.r0);
            d.error(m.line, t);
        }
        ();
    }
    if (has_ && side_ == side && pl_ == pl) {
        const offset::pt k = o.arc ? w.end : inplane(m.from, ax);
        const offset::meeting mt =
            offset::join(k, offset::tangent(w.o, true), offset::tangent(o, false), w.o, o, side, v);
        bool open = false;
        if (mt.kind == offset::joint::inside) {
            // Both cut or neither: cut leaves an element as it was when it refuses.
            offset::elem a = w.o;
            if (offset::cut(a, mt.p, true) && offset::cut(o, mt.p, false)) w.o = a;
            else open = true;
        } else if (mt.kind == offset::joint::apart) {
            open = true;
        }
        if (open)
            d.error(m.line,
                    "radius compensation: the tool is too large for the inside corner before this block: "
                    "the path gouges the contour here");
        const double z = w.m.to[ax.k];
        emit(w, s, pl);
        if (nwait_) waiting(s, tool_);
        const double at[3] = {tool_[0], tool_[1], tool_[2]};
        if (mt.kind == offset::joint::outside) {
            move a = m;
            a.kind = movekind::arc;
            a.rapid = m.kind == movekind::rapid;
            for (int i = 0; i < 3; ++i) a.from[i] = at[i], a.to[i] = at[i];
            setplane(a.to, ax, offset::endpoint(o, false));
            setplane(a.c, ax, k);
            a.c[ax.k] = z;
            a.pl = (int8_t)pl;
            a.r0 = a.r1 = v;
            a.a0 = mt.a0;
            a.sweep = mt.sweep;
            s.onmove(a);
            for (int i = 0; i < 3; ++i) tool_[i] = a.to[i];
        } else if (open) {
            double to[3] = {at[0], at[1], at[2]};
            setplane(to, ax, offset::endpoint(o, false));
            lineto(m, at, to, s);
            for (int i = 0; i < 3; ++i) tool_[i] = to[i];
        }
    } else {
        // Compensation starts: from where the tool stands to the element's offset.
        [&]() __attribute__((noinline)) {
            flush(s);
            double at[3];
            for (int i = 0; i < 3; ++i) at[i] = off_ ? tool_[i] : m.from[i];
            if (!o.arc) {
                o.a = inplane(at, ax);
            } else {
                double to[3] = {at[0], at[1], at[2]};
                setplane(to, ax, offset::endpoint(o, false));
                to[ax.k] = m.from[ax.k];
                if ((to[0] - at[0]) * (to[0] - at[0]) + (to[1] - at[1]) * (to[1] - at[1]) +
                        (to[2] - at[2]) * (to[2] - at[2]) >
                    1e-18)
                    lineto(m, at, to, s);
            }
        }
        ();
    }
    has_ = true;
    cur_ ^= 1;
    side_ = side, pl_ = pl;
}

template void compensator::take<XY>(const move&, toolstate&, diagnostics&, movesink&);
template void compensator::take<YZ>(const move&, toolstate&, diagnostics&, movesink&);
template void compensator::take<ZX>(const move&, toolstate&, diagnostics&, movesink&);

}  // namespace geom
