// linereader: the lines of a pass's file, block by block.

#include "linereader.h"

#include <cstring>

namespace scan {

void begin(reader& r, dos::file* f) {
    r.f = f;
    r.pos = r.end = 0;
    r.i = 0;
    r.skipping = false;
    r.line = nullptr;
    r.n = 0;
    r.whole = 0;
    r.held = false;
}

spot tell(const reader& r) {
    spot s;
    if (r.held && r.pos < r.end) {
        s.at = r.at, s.pos = r.pos, s.fresh = false;
    } else if (r.f) {
        dos::mark(r.f, s.at);
    }
    return s;
}

void seek(reader& r, const spot& s) {
    r.i = 0;
    r.skipping = false;
    if (!r.f) return;
    if (!s.fresh && r.held && r.at.raw == s.at.raw && r.at.pendpos == s.at.pendpos) {
        r.pos = s.pos;  // the text is in blk still
        return;
    }
    dos::restore(r.f, s.at);
    r.pos = r.end = r.whole = 0;  // nothing of the text read before is whole any more
    r.held = false;
    if (s.fresh) return;
    r.at = s.at;
    const std::size_t got = dos::readtext(r.f, r.blk, reader::blocksize);
    r.held = true;
    r.end = got;
    r.whole = got;
    while (r.whole > 0 && r.blk[r.whole - 1] != '\n') --r.whole;
    r.pos = s.pos < got ? s.pos : got;
}

namespace {
void collect(reader& r, const char* p, std::size_t len) {
    if (r.skipping) return;
    std::size_t room = linemax - r.i;
    if (len > room) {
        len = room;
        r.skipping = true;
    }
    std::memcpy(r.b + r.i, p, len);
    r.i += len;
}
}  // namespace

// The end of the file: an unfinished last line is handed over only to a
// reader that keeps it (the geometry reading), with a line feed added.
static bool lastpart(reader& r) {
    if (!r.keeplast || (r.i == 0 && !r.skipping)) return false;
    r.b[r.i++] = '\n';
    r.b[r.i] = 0;
    r.line = r.b;
    r.n = r.i;
    r.i = 0;
    r.skipping = false;
    return true;
}

// The reads ended: the last line, unless a long read ended the run.
static bool atend(reader& r) { return !dos::stopped() && lastpart(r); }

bool nextline(reader& r) {
    r.i = 0;
    r.skipping = false;
    if (dos::stopped()) return false;  // the lines the block holds are not handed over either
    for (;;) {
        if (r.pos == r.end) {
            if (!r.f || dos::feof(r.f)) return atend(r);  // no file: only what the block holds
            if (r.track) {
                r.canseek = dos::mark(r.f, r.at) && r.canseek;
                r.held = true;
            }
            std::size_t got = dos::readtext(r.f, r.blk, reader::blocksize);
            if (got == 0) return atend(r);  // an unfinished last line is dropped
            r.pos = 0;
            r.end = got;
            r.whole = got;
            while (r.whole > 0 && r.blk[r.whole - 1] != '\n') --r.whole;
        }
        char* p = r.blk + r.pos;
        std::size_t avail = r.end - r.pos;
        char* nl = (char*)std::memchr(p, '\n', avail);
        if (!nl) {
            collect(r, p, avail);
            r.pos = r.end;
            // A line as long as a block may never end (/dev/zero): signals and keys are looked at here.
            if (!dos::longread()) return false;
            continue;
        }
        std::size_t len = (std::size_t)(nl - p) + 1;
        r.pos += len;
        if (r.i == 0 && !r.skipping) {
            // The whole line lies in the block: hand it over where it is.
            r.line = p;
            r.n = len;
            return true;
        }
        collect(r, p, len - 1);
        r.b[r.i++] = '\n';
        r.b[r.i] = 0;
        r.line = r.b;
        r.n = r.i;
        return true;
    }
}

bool readfailed(const reader& r) { return readfailed(r.f); }

bool readfailed(dos::file* f) { return f && dos::ferror(f); }

}  // namespace scan
