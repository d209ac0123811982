// chunks: windows of whole lines.

#include "chunks.h"

#include <cstring>

namespace chunks {

namespace {
// One read: as large as a block of the line reader, so a line without a
// line feed lets the device look at keys and signals as often as there.
constexpr std::size_t piece = scan::reader::blocksize;
}  // namespace

std::size_t capacity(std::size_t size) { return size + scan::linemax + piece + 1; }

// Small windows (the tests') read in pieces of their own size, so their
// edges fall where the tests want them.
inline std::size_t pieceof(const reader& r) { return r.size < piece ? r.size : piece; }

// A read into the window at offset `at`, its first byte `drop` bytes before
// that; cut: it ends a cut line, whose skipped text the window lacks.
inline void logread(reader& r, const dos::filemark& m, std::size_t at, std::size_t drop, bool cut) {
    if (r.logged < r.logcap) r.log[r.logged] = reader::piece{m, (long long)at - (long long)drop, cut};
    if (r.logged <= r.logcap) ++r.logged;
}

void begin(reader& r, dos::file* f, std::size_t size) {
    r.size = size;
    r.f = f;
    r.ended = !f;
    r.skipping = false;
    r.carry = 0;
    if (!r.carried) r.carried.reset(new char[scan::linemax]);
}

std::size_t fill(reader& r, char* buf) {
    std::memcpy(buf, r.carried.get(), r.carry);
    std::size_t n = r.carry, whole = 0;  // buf[0, whole): whole lines
    if (r.log) r.logged = 0;
    while (!r.ended && (n < r.size || whole == 0)) {
        dos::filemark m;
        if (r.log && !dos::mark(r.f, m)) r.logged = r.logcap + 1;
        std::size_t got = dos::readtext(r.f, buf + n, pieceof(r));
        if (got == 0) {
            r.ended = true;
            break;
        }
        char* p = buf + n;
        if (r.skipping) {
            // The rest of a cut line counts for nothing up to its line feed.
            char* nl = (char*)std::memchr(p, '\n', got);
            if (!nl) {
                bgi::reading();
                continue;
            }
            got -= (std::size_t)(nl - p);
            if (r.log) logread(r, m, n, (std::size_t)(nl - p), true);
            std::memmove(p, nl, got);
            r.skipping = false;
        } else if (r.log) {
            logread(r, m, n, 0, false);
        }
        n += got;
        if (char* nl = (char*)memrchr(p, '\n', got))
            whole = (std::size_t)(nl - buf) + 1;
        else
            bgi::reading();
        if (n - whole > scan::linemax) {
            // An unfinished line longer than the line reader keeps: cut where it cuts.
            n = whole + scan::linemax;
            r.skipping = true;
        }
    }
    r.carry = n - whole;
    std::memcpy(r.carried.get(), buf + whole, r.carry);
    return whole;
}

void split(const char* buf, std::size_t n, int k, std::size_t* at) {
    at[0] = 0;
    for (int i = 1; i < k; ++i) {
        std::size_t t = n / (std::size_t)k * (std::size_t)i;
        if (t < at[i - 1]) t = at[i - 1];
        // Up to the line feed that ends the line around t.
        const char* nl = t < n ? (const char*)std::memchr(buf + t, '\n', n - t) : nullptr;
        at[i] = nl ? (std::size_t)(nl - buf) + 1 : n;
    }
    at[k] = n;
}

}  // namespace chunks
