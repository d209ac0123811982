// windowtext: a window of the program's text, read through the stream.

#include "readings/geometry/windowtext.h"

#include <cstring>

#include "readings/geometry/block.h"

namespace geom {

scan::spot windowtext::spotof(std::size_t x) const {
    int j = 0;
    for (int i = 1; i < nlog; ++i)
        if (log[i].start <= (long long)x) j = i;
    scan::spot s;
    s.at = log[j].at;
    s.pos = (std::size_t)((long long)x - log[j].start);
    s.fresh = false;
    return s;
}

void windowtext::fill(dos::file* f, dos::filemark& wpos, chunks::reader& cr, const windowtext* prev) {
    dos::filemark back;
    const bool marked = dos::mark(f, back);
    dos::restore(f, wpos);
    cr.log = log + 1;
    cr.logcap = logcap;
    chunks::prepare(cr, buf.get());
    n = chunks::fill(cr, buf.get());
    dos::mark(f, wpos);
    if (marked) dos::restore(f, back);
    lost = cr.logged > logcap || (prev && prev->lost);
    nlog = 1 + (cr.logged > logcap ? logcap : cr.logged);
    if (prev) {
        const scan::spot s = prev->spotof(prev->n);
        log[0] = chunks::reader::piece{s.at, -(long long)s.pos, false};
    } else {
        log[0] = nlog > 1 ? log[1] : chunks::reader::piece{wpos, 0, false};
    }
    startcont = prev && prev->tailcont;
    tailcont = n && contbefore(buf.get(), buf.get() + n);
}

bool contbefore(const char* wb, const char* q) {
    const char* le = q - 1;
    const char* s = le > wb ? (const char*)memrchr(wb, '\n', (std::size_t)(le - wb)) : nullptr;
    s = s ? s + 1 : wb;
    bool cont = false;
    content(s, le, cont);
    return cont;
}

}  // namespace geom
