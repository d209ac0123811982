// blocksource: geometry blocks parsed over threads.

#include "readings/geometry/blocksource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "parallel/chunks.h"
#include "readings/geometry/block.h"
#include "readings/geometry/blockreader.h"
#include "readings/geometry/lookahead.h"
#include "readings/geometry/flow.h"
#include "readings/geometry/plotspans.h"
#include "readings/geometry/windowtext.h"
#include "parallel/workers.h"

namespace geom {

namespace {

// A record for each 32 bytes of a window's text at most; the blocks beyond
// the main thread parses itself.
constexpr std::size_t bytesperrec = 32;
// How often a chunk job looks at the stop: every so many blocks.
constexpr unsigned stopstride = 1024;

enum kind : uint8_t {
    parsed,  // one line, parsed
    joined,  // lines joined by `~`, all in the window: the main thread joins them
    stream,  // joined lines that run past the window: the block reader reads them
};

// One block of a window.
struct blockrec {
    block b;               // its parse (parsed)
    uint32_t off, end;     // its first line and the end of its text (parsed), from the window's start
    uint32_t next;         // after its last line feed
    uint32_t line;         // its first line, counted from its chunk's start (1: the chunk's first)
    uint32_t nlines;       // the lines it spans
    uint8_t kind, corner;  // corner: cornerscan's answer, 2 when the window ends first
};

inline bool blankline(const char* q, const char* le) {
    while (q < le && (*q == ' ' || *q == '\t')) ++q;
    return q == le;
}

inline const char* lineend(const char* q, const char* we) {
    return (const char*)std::memchr(q, '\n', (std::size_t)(we - q));
}

// The block at q of the window [wb, we) into r, as the block reader reads
// it: blank lines before it skipped and counted in lines; false when they
// reach lim. q goes past the block, lines past its lines.
bool walk(const char* wb, const char* we, const char*& q, const char* lim, uint32_t& lines, blockrec& r) {
    const char* le;
    for (;;) {
        if (q >= lim) return false;
        le = lineend(q, we);
        if (!blankline(q, le)) break;
        ++lines;
        q = le + 1;
    }
    bool cont = false;
    // A line the line reader would cut is its to read, cut and warn of; the
    // window holds a line it cut at exactly that length, so that one goes too.
    const bool toolong = (std::size_t)(le - q) >= scan::linemax;
    const char* end = toolong ? le : content(q, le, cont);
    r.off = (uint32_t)(q - wb);
    r.line = lines + 1;
    r.nlines = 1;
    const char* t = le + 1;
    if (toolong) {
        r.kind = stream;
        r.end = r.off;
    } else if (!cont) {
        parse(q, end, r.b);
        r.kind = parsed;
        r.end = (uint32_t)(end - wb);
    } else {
        r.kind = joined;
        while (cont) {
            if (t >= we) {
                r.kind = stream;
                break;
            }
            const char* te = lineend(t, we);
            if ((std::size_t)(te - t) >= scan::linemax) {
                r.kind = stream;
                break;
            }
            content(t, te, cont);
            ++r.nlines;
            t = te + 1;
        }
        r.end = r.off;
    }
    lines += r.nlines;
    r.next = (uint32_t)(t - wb);
    q = t;
    cornerscan cs;
    r.corner = r.kind == stream ? 2 : (uint8_t)cs.feed(t, we);
    return true;
}

}  // namespace

struct chunkrecs {
    std::size_t b, e;  // window offsets; every line starting in [b, e) is the chunk's
    blockrec* rec;
    std::size_t cap, n;  // room for records, records made
    std::size_t rest;    // no records from here on: the main thread reads on
    uint32_t restlines;  // lines before rest, from b
    uint32_t lines;      // line feeds in [b, e)
};

struct blocksource::window : windowtext {
    std::unique_ptr<blockrec[]> rec;
    std::size_t reccap = 0;
    chunkrecs c[chunks::most];
    int k = 0;
    long cbase[chunks::most];  // lines before each chunk, from the file's start
    long base = 0;             // lines before the window
    long total = 0;            // lines of the window
    workers* pool = nullptr;
};

namespace {

void parsechunk(void* ctx, int i) {
    blocksource::window& W = *(blocksource::window*)ctx;
    chunkrecs& c = W.c[i];
    const char* wb = W.buf.get();
    const char* we = wb + W.n;
    const char* q = wb + c.b;
    const char* ce = wb + c.e;
    uint32_t lines = 0;
    // The lines that end a block begun before the chunk are that block's.
    bool cont = i == 0 ? W.startcont : contbefore(wb, q);
    while (cont && q < we) {
        const char* le = lineend(q, we);
        content(q, le, cont);
        ++lines;
        q = le + 1;
    }
    std::size_t n = 0;
    while (n < c.cap && walk(wb, we, q, ce, lines, c.rec[n])) {
        if (c.rec[n++].kind == stream) break;
        if (n % stopstride == 0 && W.pool->stopping()) break;
    }
    c.n = n;
    c.rest = (std::size_t)(q - wb);
    c.restlines = lines;
    if (q <= ce) c.lines = lines + (uint32_t)std::count(q, ce, '\n');
    else c.lines = lines - (uint32_t)std::count(ce, q, '\n');
}

}  // namespace

struct blocksource::impl {
    int threads;
    std::size_t size;
    window win[2];
    int cur = 0;            // win[cur] is being taken; win[1 - cur] is read ahead (n 0: the file ended)
    bool inflight = false;  // a chunk job was started and not waited for
    chunks::reader cr;
    dos::file* f = nullptr;
    dos::filemark wpos;  // where the windows' reading stands in the file
    scan::reader* rd = nullptr;
    blockreader* br = nullptr;
    flow* fl = nullptr;
    bool records = false;  // taking records; else the flow reads line by line
    bool forever = false;  // line by line to the pass's end
    bool synced = false;   // the block reader was just put where the records stand
    // The cursor: chunk ci of win[cur], record ki, or past its records at rq.
    int ci = 0;
    std::size_t ki = 0;
    bool inrest = false;
    const char* rq = nullptr;
    uint32_t rlines = 0;
    const blockrec* pending = nullptr;  // the record at the cursor, once found
    blockrec local;                     // a record the main thread made
    const blockrec* last = nullptr;     // the record taken last, of win[cur]
    std::size_t stopx = 0;              // where the records end, in win[cur] ...
    long stopline = 0;                  // ... and the lines before
    std::unique_ptr<char[]> joinbuf{new char[blockreader::cap + 1]};
    spanedges* edges = nullptr;
    long wins = 0;                  // win[cur]'s place among the pass's windows
    long handed = 0;                // blocks handed to the pass
    std::unique_ptr<workers> pool;  // last: stops before the windows go

    explicit impl(int t, std::size_t w) : threads(t), size(w ? w : windowsize) {
        const std::size_t cap = chunks::capacity(size);
        for (window& W : win) {
            W.buf.reset(new char[cap]);
            W.reccap = (size + scan::reader::blocksize) / bytesperrec + chunks::most;
            W.rec.reset(new blockrec[W.reccap]);
        }
        pool.reset(new workers(threads - 1));
        for (window& W : win) W.pool = pool.get();
    }

    void wait() {
        if (inflight) pool->wait();
        inflight = false;
    }

    // The next window into W, read after prev (null: the first).
    void fill(window& W, const window* prev) { W.fill(f, wpos, cr, prev); }

    // Splits W into chunks and hands them to the threads.
    void startjob(window& W) {
        std::size_t at[chunks::most + 1];
        const std::size_t minchunk = std::max<std::size_t>(1, std::min<std::size_t>(32 * 1024, size / 8));
        std::size_t k = W.n / minchunk + 1;
        k = std::min<std::size_t>(k, (std::size_t)(2 * threads));
        k = std::min<std::size_t>(k, (std::size_t)chunks::most);
        W.k = (int)k;
        chunks::split(W.buf.get(), W.n, W.k, at);
        std::size_t used = 0;
        for (int i = 0; i < W.k; ++i) {
            chunkrecs& c = W.c[i];
            c.b = at[i], c.e = at[i + 1];
            c.rec = W.rec.get() + used;
            c.cap = std::min((c.e - c.b) / bytesperrec + 1, W.reccap - used);
            used += c.cap;
        }
        pool->start(parsechunk, &W, W.k);
        inflight = true;
    }

    // W's job has ended: its lines counted, its chunks placed.
    void settle(window& W, long base) {
        W.base = base;
        long l = base;
        for (int i = 0; i < W.k; ++i) W.cbase[i] = l, l += W.c[i].lines;
        W.total = l - base;
    }

    // On to the window read ahead; false when there is none.
    bool nextwindow() {
        window& done = win[cur];
        window& nx = win[1 - cur];
        if (!nx.n) return false;
        const long base = done.base + done.total;
        fill(done, &nx);  // this thread reads while the threads parse nx
        wait();
        settle(nx, base);
        if (done.n) startjob(done);
        cur = 1 - cur;
        ++wins;
        ci = 0, ki = 0, inrest = false, pending = nullptr;
        return true;
    }

    // The record at the cursor; null where the records end (stopx, stopline say where).
    const blockrec* peek() {
        if (pending) return pending;
        for (;;) {
            window& W = win[cur];
            if (ci >= W.k) {
                const long end = W.base + W.total;
                const std::size_t n = W.n;
                if (!nextwindow()) {
                    stopx = n, stopline = end;
                    return nullptr;
                }
                if (win[cur].lost) {
                    stopx = 0, stopline = win[cur].base;
                    return nullptr;
                }
                continue;
            }
            chunkrecs& c = W.c[ci];
            if (!inrest) {
                if (ki < c.n) return pending = &c.rec[ki];
                inrest = true;
                rq = W.buf.get() + c.rest;
                rlines = c.restlines;
            }
            const char* wb = W.buf.get();
            if (walk(wb, wb + W.n, rq, wb + c.e, rlines, local)) return pending = &local;
            ++ci, ki = 0, inrest = false;
        }
    }

    void advance() {
        if (!inrest) ++ki;
        pending = nullptr;
    }

    long lineof(const blockrec& r) const { return win[cur].cbase[ci] + (long)r.line; }

    // The block reader put at offset x of win[cur], line after `lines`; the flow reads on.
    void sync(std::size_t x, long lines) {
        if (edges && edges->recording()) edges->spoil(wins);
        scan::seek(*rd, win[cur].spotof(x));
        br->start(*rd, lines);
        records = false;
        synced = true;
        pending = nullptr;
    }

    // Back to the records where the flow's reader stands, when it stands in a window.
    bool resume() {
        const scan::spot s = scan::tell(*rd);
        for (int pass = 0; pass < 2; ++pass) {
            window& W = win[pass == 0 ? cur : 1 - cur];
            if (!W.n || W.lost) continue;
            for (int i = 0; i < W.nlog; ++i) {
                const chunks::reader::piece& e = W.log[i];
                if (e.at.raw != s.at.raw || e.at.pendpos != s.at.pendpos) continue;
                const long long x = e.start + (long long)s.pos;
                if (x < 0 || x >= (long long)W.n) continue;
                // A cut line's skipped text lies between: offsets past it are not where the reader stands.
                bool cut = false;
                for (int j = i + 1; j < W.nlog; ++j) cut = cut || (W.log[j].cut && W.log[j].start <= x);
                if (cut) continue;
                if (pass == 1 && (!nextwindow() || win[cur].lost)) return false;
                return place((std::size_t)x);
            }
        }
        return false;
    }

    // The cursor at offset x of win[cur], where the block reader stands.
    bool place(std::size_t x) {
        window& W = win[cur];
        const char* wb = W.buf.get();
        long lines = br->lineno;
        while (x < W.n) {
            const char* le = lineend(wb + x, wb + W.n);
            if (!blankline(wb + x, le)) break;
            ++lines;
            x = (std::size_t)(le + 1 - wb);
        }
        if (x >= W.n) return false;
        int i = 0;
        while (i + 1 < W.k && W.c[i + 1].b <= x) ++i;
        const chunkrecs& c = W.c[i];
        const blockrec* r = std::lower_bound(c.rec, c.rec + c.n, x,
                                             [](const blockrec& a, std::size_t v) { return a.off < v; });
        ci = i, pending = nullptr;
        if (r < c.rec + c.n && r->off == x) {
            ki = (std::size_t)(r - c.rec), inrest = false;
        } else if (x >= c.rest) {
            inrest = true, rq = wb + x, rlines = (uint32_t)(lines - W.cbase[i]);
        } else {
            return false;
        }
        records = true;
        return true;
    }

    // The rest of the pass line by line, from where the records end.
    void leave() {
        sync(stopx, stopline);
        forever = true;
        pool->stop();
        wait();
        pool->resume();
    }
};

blocksource::blocksource(int threads, std::size_t window) : m_(new impl(threads, window)) {}

blocksource::~blocksource() = default;

bool blocksource::start(dos::file* f, scan::reader& rd, blockreader& br, flow& fl) {
    impl& m = *m_;
    m.wait();
    rec_ = false;
    m.f = f, m.rd = &rd, m.br = &br, m.fl = &fl;
    if (!f || !dos::mark(f, m.wpos)) return false;
    m.cr.log = m.win[0].log + 1;  // read through the stream: the windows are gone back into by its marks
    chunks::begin(m.cr, f, m.size, nullptr);
    m.cur = 0;
    m.records = true, m.forever = false, m.synced = false;
    m.ci = 0, m.ki = 0, m.inrest = false, m.pending = nullptr, m.last = nullptr;
    m.wins = 0, m.handed = 0;
    m.fill(m.win[0], nullptr);
    if (m.win[0].n) m.startjob(m.win[0]);
    m.fill(m.win[1], &m.win[0]);
    m.wait();
    m.settle(m.win[0], 0);
    if (m.win[1].n) m.startjob(m.win[1]);
    if (m.win[0].lost) {
        m.stopx = 0, m.stopline = 0;
        m.leave();
    }
    return true;
}

bool blocksource::next() {
    const bool got = take();
    if (got) ++m_->handed;
    return got;
}

void blocksource::edges(spanedges* e) { m_->edges = e; }

bool blocksource::take() {
    impl& m = *m_;
    for (;;) {
        if (!m.records) {
            // The block synced at is the flow's to read: records again only after it.
            if (m.synced || m.forever || m.fl->file() != m.f || !m.resume()) {
                m.synced = false;
                rec_ = false;
                return m.fl->next();
            }
        }
        if (!m.fl->ready()) return false;
        const blockrec* r = m.peek();
        if (dos::stopped()) return false;  // a long read ended the run: reading the next window, or before
        if (!r) {
            m.leave();
            continue;
        }
        const long line = m.lineof(*r);
        if (r->kind == stream) {
            m.sync(r->off, line - 1);
            continue;
        }
        const char* wb = m.win[m.cur].buf.get();
        if (r->kind == parsed) {
            if (m.fl->needsstream(r->b, wb + r->off, wb + r->end)) {
                m.sync(r->off, line - 1);
                continue;
            }
            const window& W = m.win[m.cur];
            if (m.edges && m.edges->recording() && m.ci == 0 && !m.inrest && r == W.c[0].rec &&
                !W.startcont && !W.lost && m.fl->plain())
                m.edges->at(m.wins, W.n, W.spotof(0), W.base, m.handed);
            if (m.edges && m.edges->recording() && (!spanplain(r->b) || m.fl->modalcycle()))
                m.edges->spoil(m.wins);
            m.advance();
            m.last = r;
            rec_ = true;
            return m.fl->take(wb + r->off, wb + r->end, line, false, &r->b);
        }
        // Lines joined as the block reader joins them: a blank after each.
        char* buf = m.joinbuf.get();
        std::size_t n = 0;
        bool cut = false;
        const char* q = wb + r->off;
        bool comment = false;
        for (uint32_t l = 0; l < r->nlines; ++l) {
            const char* le = lineend(q, wb + m.win[m.cur].n);
            bool cont;
            const char* end = content(q, le, cont);
            if (l == 0) comment = commentline(q, end, le);
            else if (comment) {
                q = le + 1;
                continue;
            }
            std::size_t k = (std::size_t)(end - q);
            if (k > blockreader::cap - n) k = blockreader::cap - n, cut = true;
            std::memcpy(buf + n, q, k);
            n += k;
            if (n < blockreader::cap) buf[n++] = ' ';
            q = le + 1;
        }
        buf[n] = '\n';
        block b;
        parse(buf, buf + n, b);
        if (m.fl->needsstream(b, buf, buf + n)) {
            m.sync(r->off, line - 1);
            continue;
        }
        if (m.edges && m.edges->recording()) m.edges->spoil(m.wins);  // joined lines: the jobs take none
        m.advance();
        m.last = r;
        rec_ = true;
        return m.fl->take(buf, buf + n, line, cut, &b);
    }
}

bool blocksource::cornernext() {
    impl& m = *m_;
    if (!rec_) return m.fl->cornernext();
    const blockrec& r = *m.last;
    if (r.corner != 2) return r.corner != 0;
    // The window ends first: the one read ahead, the unfinished line after it, the file.
    const window& W = m.win[m.cur];
    const window& nx = m.win[1 - m.cur];
    const textpiece pieces[] = {{W.buf.get() + r.next, W.buf.get() + W.n},
                                {nx.buf.get(), nx.buf.get() + nx.n},
                                {m.cr.carried.get(), m.cr.carried.get() + m.cr.carry}};
    return cornerafter(pieces, 3, m.f, m.wpos);
}

void blocksource::stop() {
    impl& m = *m_;
    if (!m.inflight) return;
    m.pool->stop();
    m.wait();
    m.pool->resume();
}

}  // namespace geom
