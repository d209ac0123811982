// blockreader: the block reader.

#include "readings/geometry/blockreader.h"

#include <cstring>

#include "readings/geometry/block.h"
#include "textfile.h"

namespace geom {

bool blockreader::next() {
    for (;;) {
        scan::reader& rd = *r;
        const char* s;
        const char* le;  // the line feed
        if (rd.pos < rd.whole && !dos::stopped()) [[likely]] {
            // The line lies whole in the reader's block, its line feed before
            // `whole`: handed over here as nextline would.
            s = rd.blk + rd.pos;
            le = (const char*)std::memchr(s, '\n', rd.whole - rd.pos);
            const std::size_t len = (std::size_t)(le - s) + 1;
            rd.i = 0, rd.skipping = false;
            rd.line = rd.blk + rd.pos, rd.n = len;
            rd.pos += len;
        } else {
            if (!scan::nextline(rd)) return false;
            s = rd.line;
            le = s + rd.n - 1;
        }
        ++lineno;
        const char* q = s;
        while (q < le && (*q == ' ' || *q == '\t')) ++q;
        if (q == le) continue;  // a blank line is no block
        bool cont = false;
        const char* end = content(s, le, cont);
        line = lineno;
        cut = false;
        longline = r->skipping;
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
        const bool comment = commentline(s, end, le);
        while (cont && scan::nextline(*r)) {
            ++lineno;
            longline = longline || r->skipping;
            const char* t = r->line;
            const char* te = t + r->n - 1;
            end = content(t, te, cont);
            if (!comment) put(t, end);
        }
        buf[n] = '\n';
        p = buf, e = buf + n;
        return true;
    }
}

}  // namespace geom
