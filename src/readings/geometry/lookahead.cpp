// lookahead: the corner after a block, read on where the text in hand
// ends, and the moves held until their axes have values.

#include "readings/geometry/lookahead.h"

namespace geom {

int cornerscan::feed(const char* p, const char* e) {
    for (; p < e; ++p) {
        const char c = *p;
        if (n == 0) {
            if (c == ' ' || c == '\t' || c == '\n' || (c >= '0' && c <= '9')) continue;
            if (c == ';' || c == '*' || c == '/') return 1;  // a comment or a skippable block: cannot tell
        }
        w[n++] = c;
        if (n == 3)
            return (w[0] == 'R' && w[1] == 'N' && w[2] == 'D') || (w[0] == 'C' && w[1] == 'H' && w[2] == 'F');
    }
    return 2;
}

bool cornerpeek(cornerscan& cs, dos::file* f) {
    dos::filemark m;
    if (!f || !dos::mark(f, m)) return true;
    int got = 2;
    char tmp[256];
    while (got == 2) {
        const std::size_t k = dos::readtext(f, tmp, sizeof tmp);
        if (k == 0) break;
        got = cs.feed(tmp, tmp + k);
    }
    dos::restore(f, m);
    return got != 0;
}

bool cornerlook(const char* q, const char* end, dos::file* f) {
    for (;;) {
        while (q < end && (*q == ' ' || *q == '\t' || *q == '\n')) ++q;
        if (q < end && *q >= '0' && *q <= '9') {
            q = skipdigits(q + 1, end);
            // A block number, a blank and a word that starts with neither R nor C, the usual: no corner.
            if (end - q >= 4 && q[0] == ' ' && q[1] >= 'A' && q[1] <= 'Z' && q[1] != 'R' && q[1] != 'C')
                return false;
            continue;
        }
        if (q < end && (*q == ';' || *q == '*' || *q == '/'))
            return true;  // a comment or a skippable block: cannot tell
        if (end - q >= 3)
            return (q[0] == 'R' && q[1] == 'N' && q[2] == 'D') || (q[0] == 'C' && q[1] == 'H' && q[2] == 'F');
        return cornerpast(q, end, f);
    }
}

bool cornerpast(const char* q, const char* end, dos::file* f) {
    cornerscan cs;
    cs.feed(q, end);
    return cornerpeek(cs, f);
}

bool cornerafter(const textpiece* pieces, std::size_t n, dos::file* f, const dos::filemark& from) {
    cornerscan cs;
    int got = 2;
    for (std::size_t i = 0; i < n && got == 2; ++i) got = cs.feed(pieces[i].p, pieces[i].e);
    if (got != 2) return got != 0;
    dos::filemark back;
    const bool marked = dos::mark(f, back);
    dos::restore(f, from);
    const bool may = cornerpeek(cs, f);
    if (marked) dos::restore(f, back);
    return may;
}

void fill::hold(const move& m, uint8_t ufrom, uint8_t uto) {
    // Room for all at once, the first time a pass holds: no allocation per move.
    if (held_.capacity() < maxheld) held_.reserve(maxheld);
    held_.push_back(heldmove{m, ufrom, uto});
}

void fill::give(uint8_t axes, const double v[3]) {
    for (heldmove& h : held_) {
        const uint8_t f = h.ufrom & axes, t = h.uto & axes;
        if (!(f | t)) continue;
        // Their coordinates on the axes they lack count from 0 (incremental words): v is added.
        for (int a = 0; a < 3; ++a) {
            if (f & (1 << a)) h.m.from[a] += v[a];
            if (t & (1 << a)) h.m.to[a] += v[a];
            if ((f & (1 << a)) && h.m.kind == movekind::arc && a == axis3(h.m.pl))
                h.m.c[a] += v[a];  // at the start
        }
        h.ufrom &= (uint8_t)~f, h.uto &= (uint8_t)~t;
    }
}

uint8_t fill::lacking() const {
    uint8_t u = 0;
    for (const heldmove& h : held_) u |= h.ufrom | h.uto;
    return u;
}

void fill::release(movesink& s) {
    for (const heldmove& h : held_) s.onmove(h.m);
    held_.clear();
}

}  // namespace geom
