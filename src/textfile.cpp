// textfile: text-mode streams over the C library's files, reads at offsets
// for the threads, and the marks the geometry reading goes back to.

#include "textfile.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "os.h"

namespace dos {

struct file {
    std::FILE* fp = nullptr;
    bool eof = false;     // the end-of-file state
    bool ended = false;   // a Ctrl-Z or an error was met: nothing more is delivered
    bool failed = false;  // a read failed: the error state
    char pend[4096];      // what the open-time probe and getc read ahead
    std::size_t pendpos = 0, pendlen = 0;
};

std::size_t systemread(std::FILE* fp, char* buf, std::size_t n, int& err) {
    const std::size_t got = std::fread(buf, 1, n, fp);
    err = 0;
    if (std::ferror(fp)) {
        err = errno ? errno : EIO;
        std::clearerr(fp);  // an interrupted read is tried again; a failed one ends the stream (failed)
    }
    return got;
}

namespace {

constexpr int maxfiles = 16;  // the main program, programs it calls (8 deep) and spare
file files[maxfiles];
bool inuse[maxfiles];
readfn reads = systemread;  // setreads
void nohook() {}
bool goon() { return true; }
bool (*longhook)() = goon;  // sethooks
void (*openhook)() = nohook;
// A long read ended the run: the passes wind down through what the readers
// return, and nothing is read any more (until fcloseall).
// Atomic: the plot pass's span jobs read it on their threads (collisions, diagnostics).
std::atomic<bool> halted{false};

}  // namespace

void sethooks(const hooks& h) {
    longhook = h.longread ? h.longread : goon;
    openhook = h.opened ? h.opened : nohook;
}

bool longread() {
    if (!halted && !longhook()) halted = true;
    return !halted;
}

bool stopped() { return halted; }

void setreads(readfn fn) { reads = fn ? fn : systemread; }

namespace {

// One raw read of the file through read; an interrupted read is taken up
// again once longread has looked at the signal. 0 at the end and after an
// error, which sets the error state.
std::size_t rawread(file* s, char* buf, std::size_t n, readfn read = reads) {
    for (;;) {
        if (halted) return 0;
        int err = 0;
        std::size_t got = read(s->fp, buf, n, err);
        if (!err) return got;
        const bool interrupted = err == EINTR;
        if (!interrupted) s->failed = true, errno = err;
        if (got) return got;  // the error, or the next try, waits for the next read
        if (!interrupted) return 0;
        if (!longread()) return 0;
    }
}

// The CR bytes of an 8-byte word: 0x80 in each byte that holds one, exact
// in every byte (no borrow runs from one byte into the next).
inline uint64_t crbytes(uint64_t w) {
    constexpr uint64_t ones = 0x0101010101010101u, low7 = 0x7f7f7f7f7f7f7f7fu;
    const uint64_t x = w ^ (ones * '\r');
    return ~(((x & low7) + low7) | x) & ~low7;
}

// One 8-byte word at out with its CRs (m: crbytes of w) taken out, the
// bytes above each moving down one; returns the bytes kept.
inline int squeeze(uint64_t w, uint64_t m, char* out) {
    int keep = 8;
    while (m) {
        // Byte k goes, the bytes above it move down one.
        const int bit = __builtin_ctzll(m) - 7;
        const uint64_t below = (uint64_t(1) << bit) - 1;
        w = (w & below) | ((w >> 8) & ~below);
        --keep;
        m = crbytes(w);  // the zeros shifted in at the top are no CR
    }
    std::memcpy(out, &w, 8);
    return keep;
}

}  // namespace

// 16 bytes at a time: a CR LF file has a CR in one block of two or three,
// so most blocks are moved whole; one with CRs loses them by shifts, word
// by word. Each store lands below the next read (out <= in), so only bytes
// already read are overwritten.
char* dropcr(char* in, char* end) {
    in = (char*)std::memchr(in, '\r', (std::size_t)(end - in));
    if (!in) return end;
    char* out = in;
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - in >= 16; in += 16) {
            uint64_t w0, w1;
            std::memcpy(&w0, in, 8);
            std::memcpy(&w1, in + 8, 8);
            const uint64_t m0 = crbytes(w0), m1 = crbytes(w1);
            if (!(m0 | m1)) {
                std::memcpy(out, &w0, 8);
                std::memcpy(out + 8, &w1, 8);
                out += 16;
                continue;
            }
            out += m0 ? squeeze(w0, m0, out) : (std::memcpy(out, &w0, 8), 8);
            out += m1 ? squeeze(w1, m1, out) : (std::memcpy(out, &w1, 8), 8);
        }
    }
    for (; in < end; ++in)
        if (*in != '\r') *out++ = *in;
    return out;
}

namespace {

// Applies the text-mode rules to n raw bytes in place, the CRs left in
// when keepcr; returns the new length and marks the stream ended at a Ctrl-Z.
std::size_t textmode(file* s, char* buf, std::size_t n, bool keepcr = false) {
    if (void* z = std::memchr(buf, 26, n)) {
        n = (std::size_t)((char*)z - buf);
        s->ended = true;
    }
    if (keepcr) return n;
    return (std::size_t)(dos::dropcr(buf, buf + n) - buf);
}

// Raw read of up to n bytes after the text-mode rules; 0 at the end.
std::size_t rawtext(file* s, char* buf, std::size_t n, bool keepcr = false) {
    while (!s->ended && !s->failed) {
        std::size_t got = rawread(s, buf, n);
        if (got == 0) {
            s->ended = true;  // physical end, or a read error: the pass ends here
            break;
        }
        got = textmode(s, buf, got, keepcr);
        if (got) return got;
    }
    return 0;
}

}  // namespace

file* fopen(const char* name, const char* mode) {
    (void)mode;  // the program only ever reads
    int slot = 0;
    while (slot < maxfiles && inuse[slot]) ++slot;
    if (slot == maxfiles) return nullptr;
    std::FILE* fp;
    if (halted) return nullptr;
    while (!(fp = std::fopen(name, "rb")) && errno == EINTR)
        if (!longread()) return nullptr;
    if (!fp) return nullptr;
    file* s = &files[slot];
    s->fp = fp;
    s->eof = s->ended = s->failed = false;
    s->pendpos = 0;
    // A name that opens but cannot be read (a directory) is no file to us:
    // probe the first bytes now, so the caller gets its open failure.
    s->pendlen = rawread(s, s->pend, sizeof s->pend, systemread);
    if (s->pendlen == 0 && s->failed) {
        std::fclose(fp);
        s->fp = nullptr;
        return nullptr;
    }
    if (s->pendlen == 0) s->ended = true;
    else s->pendlen = textmode(s, s->pend, s->pendlen);
    inuse[slot] = true;
    openhook();
    return s;
}

std::size_t pending(file* s, char* buf, std::size_t n) {
    std::size_t k = s->pendlen - s->pendpos;
    if (k > n) k = n;
    std::memcpy(buf, s->pend + s->pendpos, k);
    s->pendpos += k;
    return k;
}

std::size_t readtext(file* s, char* buf, std::size_t n) {
    if (s->pendpos < s->pendlen) return pending(s, buf, n);
    std::size_t got = rawtext(s, buf, n);
    if (got == 0) s->eof = true;
    return got;
}

std::size_t readraw(file* s, char* buf, std::size_t n) {
    if (s->pendpos < s->pendlen) return pending(s, buf, n);
    std::size_t got = rawtext(s, buf, n, true);
    if (got == 0) s->eof = true;
    return got;
}

long long rawoffset(const file* s) {
    if (s->ended || s->failed || reads != systemread || !os::regularfile(s->fp)) return -1;
    const long long at = ftello(s->fp);
    return at < 0 ? -1 : at;
}

long readat(const file* s, long long at, char* buf, std::size_t n) {
    return os::readfileat(s->fp, at, buf, n);
}

void endread(file* s, bool failed) {
    s->ended = s->eof = true;
    if (failed) s->failed = true;
}

int getc(file* s) {
    if (s->pendpos == s->pendlen) {
        s->pendpos = 0;
        s->pendlen = rawtext(s, s->pend, sizeof s->pend);
        if (s->pendlen == 0) {
            s->eof = true;
            return -1;
        }
    }
    return (unsigned char)s->pend[s->pendpos++];
}

bool feof(const file* s) { return s->eof; }

bool mark(file* s, filemark& m) {
    const long long at = ftello(s->fp);
    if (at < 0) return false;
    m = filemark{at, s->pendpos, s->eof, s->ended};
    return true;
}

void restore(file* s, const filemark& m) {
    std::clearerr(s->fp);
    fseeko(s->fp, (off_t)m.raw, SEEK_SET);
    s->pendpos = m.pendpos;
    s->eof = m.eof;
    s->ended = m.ended;
}

bool ferror(const file* s) { return s->failed; }

void fclose(file* s) {
    if (!s) return;
    int slot = (int)(s - files);
    if (slot < 0 || slot >= maxfiles || !inuse[slot]) return;
    std::fclose(s->fp);
    s->fp = nullptr;
    inuse[slot] = false;
}

void fcloseall() {
    for (int i = 0; i < maxfiles; ++i)
        if (inuse[i]) fclose(&files[i]);
    halted = false;
}

}  // namespace dos
