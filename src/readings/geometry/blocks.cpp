// blocks: the block reader.

#include "readings/geometry/blocks.h"

#include <cstring>

#include "readings/geometry/block.h"

namespace geom {

bool blockreader::next() {
    for (;;) {
        if (!scan::nextline(*r)) return false;
        ++lineno;
        const char* s = r->line;
        const char* le = s + r->n - 1;  // the line feed
        const char* q = s;
        while (q < le && (*q == ' ' || *q == '\t')) ++q;
        if (q == le) continue;  // a blank line is no block
        bool cont = false;
        const char* end = content(s, le, cont);
        line = lineno;
        cut = false;
        if (!cont) {
            p = s, e = end;
            return true;
        }
        // A block over several lines: collected into buf, the lines joined by a blank.
        std::size_t n = 0;
        auto put = [this, &n](const char* a, const char* b) {
            std::size_t k = (std::size_t)(b - a);
            if (k > cap - n) k = cap - n, cut = true;
            std::memcpy(buf + n, a, k);
            n += k;
            if (n < cap) buf[n++] = ' ';
        };
        put(s, end);
        while (cont && scan::nextline(*r)) {
            ++lineno;
            const char* t = r->line;
            const char* te = t + r->n - 1;
            end = content(t, te, cont);
            put(t, end);
        }
        buf[n] = '\n';
        p = buf, e = buf + n;
        return true;
    }
}

bool blockreader::cornernext() const {
    const char* q = r->blk + r->pos;
    const char* end = r->blk + r->end;
    for (;;) {
        while (q < end && (*q == ' ' || *q == '\t' || *q == '\n')) ++q;
        if (q >= end) return true;  // beyond what the buffer holds: cannot tell
        if (*q >= '0' && *q <= '9') {
            while (q < end && *q >= '0' && *q <= '9') ++q;
            continue;
        }
        if (*q == ';' || *q == '*' || *q == '/') return true;  // a comment or a skippable block: cannot tell
        if (end - q < 3) return true;
        return (q[0] == 'R' && q[1] == 'N' && q[2] == 'D') || (q[0] == 'C' && q[1] == 'H' && q[2] == 'F');
    }
}

}  // namespace geom
