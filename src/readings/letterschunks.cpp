// letterschunks: the letters reading's passes over threads. A chunk of
// lines cannot know the pen and the motion it starts with; a chunk job
// reads it with those left open, and the main thread, which goes through
// the chunks in file order, closes them. Both passes give what the line by
// line passes give, bit for bit, call for call.

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "display.h"
#include "readings/letters.h"
#include "scan.h"

namespace letters {

namespace {

// An axis the chunk has not set yet stands for the value it comes in with.
// The scanner never makes a NaN (scan.h: digits, at most an infinity), so a
// NaN can mark it.
constexpr float incoming = std::numeric_limits<float>::quiet_NaN();
inline bool set(float v) { return v == v; }

// Walks the line at b of the whole lines [b, e) and returns its length, as
// the line reader hands it over: a line beyond linemax is read only up to
// there. redo puts the state back to where the line began.
template <class React, class Redo>
inline std::size_t line(char* b, char* e, float& x, float& y, float& z, React&& react, Redo&& redo) {
    const std::size_t n = scan::detail::walk<false>(b, (std::size_t)(e - b), x, y, z, react);
    if (n > scan::linemax + 1) {
        // Rare: read it again, cut, in place; nothing else reads these bytes meanwhile.
        redo();
        const char kept = b[scan::linemax];
        b[scan::linemax] = '\n';
        scan::detail::walk<false>(b, scan::linemax + 1, x, y, z, react);
        b[scan::linemax] = kept;
    }
    return n;
}

// How often a chunk job looks at the stop: every so many lines.
constexpr unsigned stopstride = 4096;

// ---- extents pass ----

// The ranges of some lines of a chunk: min and max of the values set in the
// chunk, by the pass's own rules, and whether the incoming value counts.
struct extentpart {
    float mn[3] = {999, 999, 999}, mx[3] = {-999, -999, -999};
    bool in[3] = {false, false, false};
};

// One value into a range, as hfxyz takes it: -999 kept out of the minima;
// a tie keeps the value met first, so +0 and -0 land as they do there.
inline void take(float& mn, float& mx, float v) {
    if (v > mx) mx = v;
    if (v < mn && (double)v != -999.0) mn = v;
}

// What a chunk job leaves of the extents pass: part 0, the lines before the
// chunk's first motion letter (they count when the motion comes in as a
// line or arc), part 1 the rest; the motion and the pen it hands on.
struct extentchunk {
    char* b;
    char* e;
    extentpart part[2];
    int rcode;  // -1: no motion letter in the chunk
    float end[3];
};

struct extentjob {
    extentchunk* c;
    workers* pool;
};

void extentscan(void* ctx, int i) {
    extentjob& job = *(extentjob*)ctx;
    extentchunk& c = job.c[i];
    c.part[0] = c.part[1] = extentpart{};
    float x = incoming, y = incoming, z = incoming;
    int rc = -1;
    auto react = [&](scan::motion m) { rc = m == scan::CC ? 0 : 1; };
    unsigned count = 0;
    for (char* b = c.b; b < c.e;) {
        const float x0 = x, y0 = y, z0 = z;
        const int rc0 = rc;
        b += line(b, c.e, x, y, z, react, [&] { x = x0, y = y0, z = z0, rc = rc0; });
        if (rc != 0) {
            extentpart& p = c.part[rc < 0 ? 0 : 1];
            const float v[3] = {x, y, z};
            for (int a = 0; a < 3; ++a) {
                // The incoming value counts only before the chunk first sets
                // the axis, so it comes before every value set here.
                if (set(v[a]))
                    take(p.mn[a], p.mx[a], v[a]);
                else
                    p.in[a] = true;
            }
        }
        if (++count % stopstride == 0 && job.pool->stopping()) break;
    }
    c.rcode = rc;
    c.end[0] = x, c.end[1] = y, c.end[2] = z;
}

// The state hfxyz carries from line to line, and its ranges.
struct extentrun {
    int rcode = 0;
    float v[3] = {-999, -999, -999};
    float mn[3] = {999, 999, 999}, mx[3] = {-999, -999, -999};
};

// A chunk's result joined to the run before it, in the order its lines have in the file.
void join(extentrun& s, const extentchunk& c) {
    for (int k = 0; k < 2; ++k) {
        if (k == 0 && s.rcode != 1) continue;
        const extentpart& p = c.part[k];
        for (int a = 0; a < 3; ++a) {
            if (p.in[a]) take(s.mn[a], s.mx[a], s.v[a]);
            if (p.mx[a] > s.mx[a]) s.mx[a] = p.mx[a];
            if (p.mn[a] < s.mn[a]) s.mn[a] = p.mn[a];
        }
    }
    if (c.rcode >= 0) s.rcode = c.rcode;
    for (int a = 0; a < 3; ++a)
        if (set(c.end[a])) s.v[a] = c.end[a];
}

// Chunks for a window of n bytes on this many threads: two a thread to
// even out their speeds, none smaller than a block (the thread's start
// costs more than reading it).
int chunkcount(std::size_t n, int threads) {
    std::size_t k = n / scan::reader::blocksize + 1;
    if (k > (std::size_t)(2 * threads)) k = (std::size_t)(2 * threads);
    if (k > (std::size_t)chunks::most) k = chunks::most;
    return (int)k;
}

}  // namespace

extents hfxyz(const runfile& rf, workers& pool, std::size_t window) {
    if (!window) window = windowsize;
    dos::file* fff = rf.cut ? nullptr : dos::fopen(rf.name, "r");
    if (!fff) {
        dos::printf("Can't open file %s\n", rf.name);
        dos::exit(1);
    }
    dos::printf("Processing.....\n");
    const std::size_t cap = chunks::capacity(window);
    std::unique_ptr<char[]> buf[2] = {std::unique_ptr<char[]>(new char[cap]),
                                      std::unique_ptr<char[]>(new char[cap])};
    std::unique_ptr<extentchunk[]> res[2] = {std::unique_ptr<extentchunk[]>(new extentchunk[chunks::most]),
                                             std::unique_ptr<extentchunk[]>(new extentchunk[chunks::most])};
    extentjob job[2] = {{res[0].get(), &pool}, {res[1].get(), &pool}};
    int k[2] = {0, 0};
    chunks::reader cr;
    chunks::begin(cr, fff, window);
    extentrun s;
    // Splits the window in buf[w] and hands it to the threads.
    auto start = [&](int w, std::size_t n) {
        std::size_t at[chunks::most + 1];
        k[w] = chunkcount(n, pool.size());
        chunks::split(buf[w].get(), n, k[w], at);
        for (int i = 0; i < k[w]; ++i)
            res[w][i].b = buf[w].get() + at[i], res[w][i].e = buf[w].get() + at[i + 1];
        pool.start(extentscan, &job[w], k[w]);
    };
    {
        workerguard guard{&pool};
        int w = 0;
        std::size_t n = chunks::fill(cr, buf[0].get());
        if (n) start(0, n);
        while (n) {
            // This thread reads the next window while the threads read this one.
            const std::size_t next = chunks::fill(cr, buf[1 - w].get());
            pool.wait();
            for (int i = 0; i < k[w]; ++i) join(s, res[w][i]);
            if (next) start(1 - w, next);
            n = next;
            w = 1 - w;
        }
    }
    scan::endpass(fff, rf.name);
    dos::fclose(fff);
    return extents{s.mn[0], s.mx[0], s.mn[1], s.mx[1], s.mn[2], s.mx[2]};
}

// ---- plot pass ----

// A line of a plot pass: the values its axis words leave (NaN: the axis
// keeps its value), and its motion letters: the setcolor calls they make,
// LIGHTGREEN `greens` times, then LIGHTCYAN `cyans` times, and what they
// leave of the drawing flag.
struct linerec {
    float x, y, z;
    uint32_t ev;  // bits 0-1 flag (0 kept, 1 pen up, 2 drawing), 2-16 greens, 17-31 cyans
};
static_assert(sizeof(linerec) == 16);

namespace {

constexpr uint32_t mostcolours = 0x7fff;  // a line with more setcolor calls is left to the main thread

struct plotchunk {
    char* b;
    char* e;
    linerec* rec;  // room for cap records
    std::size_t cap;
    std::size_t n;  // records made
    char* rest;     // the lines from here on have no record: the main thread reads them
};

struct plotjob {
    plotchunk* c;
    workers* pool;
};

void plotscan(void* ctx, int i) {
    plotjob& job = *(plotjob*)ctx;
    plotchunk& c = job.c[i];
    linerec* out = c.rec;
    linerec* const end = c.rec + c.cap;
    float x, y, z;
    uint32_t greens, cyans, flag;
    bool circ;
    auto react = [&](scan::motion m) {
        switch (m) {
            case scan::L:
                if (!circ) flag = 2, ++greens;
                break;
            case scan::C: flag = 2, ++cyans, circ = true; break;
            case scan::CC: flag = 1; break;
        }
    };
    auto clear = [&] {
        x = y = z = incoming;
        greens = cyans = flag = 0;
        circ = false;
    };
    char* b = c.b;
    unsigned count = 0;
    while (b < c.e && out < end) {
        clear();
        const std::size_t n = line(b, c.e, x, y, z, react, clear);
        if (greens > mostcolours || cyans > mostcolours) break;
        *out++ = linerec{x, y, z, flag | greens << 2 | cyans << 17};
        b += n;
        if (++count % stopstride == 0 && job.pool->stopping()) break;
    }
    c.n = (std::size_t)(out - c.rec);
    c.rest = b;
}

}  // namespace

struct lettersreading::windows {
    std::size_t cap = 0, reccap = 0;
    std::unique_ptr<char[]> buf[2];
    std::unique_ptr<linerec[]> rec[2];
    plotchunk c[2][chunks::most];
    plotjob job[2];
    int k[2] = {0, 0};
    chunks::reader cr;
};

lettersreading::lettersreading(int threads, std::size_t window)
    : threads_(threads), window_(window ? window : windowsize) {}

lettersreading::~lettersreading() = default;

bool lettersreading::drawrecords(const linerec* r, const linerec* e, plotter& pl) {
    // The pen stays in registers from poll to poll.
    float x = xx, y = yy, z = zz;
    int16_t pt = ptline;
    bool on = true;
    for (; r < e; ++r) {
        if (set(r->x)) x = r->x;
        if (set(r->y)) y = r->y;
        if (set(r->z)) z = r->z;
        const uint32_t ev = r->ev;
        if (ev > 3) {
            for (uint32_t g = ev >> 2 & mostcolours; g; --g) bgi::setcolor(bgi::LIGHTGREEN);
            for (uint32_t c = ev >> 17; c; --c) bgi::setcolor(bgi::LIGHTCYAN);
        }
        if (ev & 3) pt = (ev & 3) == 2;
        pl.at(x, y, z);
        if (pt == 1) pl.stroke();
        // An ESC unwinds from here: the pen need not be kept then.
        if (!pl.poll()) {
            on = false;
            break;
        }
    }
    xx = x, yy = y, zz = z, ptline = pt;
    return on;
}

bool lettersreading::drawlines(char* b, char* e, plotter& pl) {
    auto react = [this](scan::motion m) { letter(m); };
    while (b < e) {
        circode = 0;
        // A line beyond linemax is cut before it is read: read twice, its
        // colour calls would be made twice.
        std::size_t n;
        if (std::size_t(e - b) > scan::linemax + 1 && !std::memchr(b, '\n', scan::linemax + 1)) {
            const char kept = b[scan::linemax];
            b[scan::linemax] = '\n';
            scan::detail::walk<false>(b, scan::linemax + 1, xx, yy, zz, react);
            b[scan::linemax] = kept;
            const std::size_t past = (std::size_t)(e - b) - scan::linemax;
            n = (std::size_t)((char*)std::memchr(b + scan::linemax, '\n', past) - b) + 1;
        } else {
            n = scan::detail::walk<false>(b, (std::size_t)(e - b), xx, yy, zz, react);
        }
        b += n;
        pl.at(xx, yy, zz);
        if (ptline == 1) pl.stroke();
        if (!pl.poll()) return false;
    }
    return true;
}

void lettersreading::plotwindows(dos::file* ff, plotter& pl) {
    workers& pool = *pool_;
    if (!win_) {
        win_.reset(new windows);
        win_->cap = chunks::capacity(window_);
        win_->reccap = win_->cap / 8 + chunks::most;
        for (int w = 0; w < 2; ++w) {
            win_->buf[w].reset(new char[win_->cap]);
            win_->rec[w].reset(new linerec[win_->reccap]);
            win_->job[w] = plotjob{win_->c[w], &pool};
        }
    }
    windows& W = *win_;
    chunks::begin(W.cr, ff, window_);
    // Splits the window in buf[w] and hands it to the threads; each chunk
    // gets records for one line in 8 bytes of its text.
    auto start = [&](int w, std::size_t n) {
        std::size_t at[chunks::most + 1];
        W.k[w] = chunkcount(n, pool.size());
        chunks::split(W.buf[w].get(), n, W.k[w], at);
        for (int i = 0; i < W.k[w]; ++i) {
            plotchunk& c = W.c[w][i];
            c.b = W.buf[w].get() + at[i], c.e = W.buf[w].get() + at[i + 1];
            c.rec = W.rec[w].get() + at[i] / 8 + (std::size_t)i;
            c.cap = (at[i + 1] - at[i]) / 8 + 1;
        }
        pool.start(plotscan, &W.job[w], W.k[w]);
    };
    workerguard guard{&pool};
    int w = 0;
    std::size_t n = chunks::fill(W.cr, W.buf[0].get());
    if (n) start(0, n);
    while (n) {
        const std::size_t next = chunks::fill(W.cr, W.buf[1 - w].get());
        pool.wait();
        if (next) start(1 - w, next);  // read while this window is drawn
        for (int i = 0; i < W.k[w]; ++i) {
            const plotchunk& c = W.c[w][i];
            if (!drawrecords(c.rec, c.rec + c.n, pl) || !drawlines(c.rest, c.e, pl)) {
                pool.stop();  // the window read ahead is not wanted
                return;
            }
        }
        n = next;
        w = 1 - w;
    }
    scan::endpass(ff, name_);
}

}  // namespace letters
