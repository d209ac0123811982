// plotspans: the plot pass's windows run apart from the states the extents pass kept.

#include "readings/geometry/plotspans.h"

#include <algorithm>
#include <cstring>

#include "parallel/chunks.h"
#include "parallel/workers.h"
#include "readings/geometry/block.h"
#include "readings/geometry/blockreader.h"
#include "readings/geometry/diag.h"
#include "readings/geometry/lookahead.h"
#include "readings/geometry/pipeline.h"
#include "readings/geometry/windowtext.h"

namespace geom {

namespace {

constexpr long stopstride = 256;  // blocks between two looks at the pool's stop

bool samespot(const scan::spot& a, const scan::spot& b) {
    return a.at.raw == b.at.raw && a.at.pendpos == b.at.pendpos && a.at.eof == b.at.eof &&
           a.at.ended == b.at.ended && a.pos == b.pos;
}

}  // namespace

bool spanplain(const block& b) {
    switch (b.type) {
    case btype::empty:
    case btype::comment:
    case btype::L:
    case btype::C:
    case btype::CC:
    case btype::CR:
    case btype::CT:
    case btype::LP:
    case btype::CP:
    case btype::RND:
    case btype::CHF:
    case btype::APPR:
    case btype::DEP:
    case btype::mfunc:
    case btype::qparam:
    case btype::fn: break;
    default: return false;
    }
    if (!b.nm) return true;
    return !hasm(b, 89) && !hasm(b, 99) && !hasm(b, 2) && !hasm(b, 30);
}

namespace {

// What a job's run hands its consumer, in order, as bytes: a tag and what
// goes with it. A straight move whose arc fields all hold their defaults
// keeps only the rest (half the bytes), and is made again exactly.
class recorder final : public movesink {
public:
    enum : uint8_t { arc, straight, contourarc, contourstraight, blockend };
    std::vector<unsigned char> bytes;
    std::size_t moves = 0;
    bool odd = false;  // something a job does not replay reached it, or too many moves

    void clear() {
        bytes.clear();
        moves = 0;
        odd = false;
    }
    void onmove(const move& m) override { keep(false, m); }
    void oncontour(const move& m) override { keep(true, m); }
    void onbox(const double*, const double*) override { odd = true; }
    void onshape(const blankshape&) override { odd = true; }
    void onmark(const double*, long) override { odd = true; }
    void ondwell(double, long) override { odd = true; }
    void ontool(int, const char*, const activetool&) override { odd = true; }
    bool onblock(long line) override {
        put(blockend);
        put(line);
        return true;
    }
    bool goon() override {
        odd = true;
        return false;
    }

    // Hands what was kept to s in order; blocks counts the block ends.
    // False when s ended the pass at a block end (whole false) or a long
    // read stopped the run there.
    bool replay(movesink& s, long& blocks, bool& whole) const {
        const unsigned char* p = bytes.data();
        const unsigned char* e = p + bytes.size();
        while (p < e) {
            const uint8_t k = *p++;
            if (k == blockend) {
                long line;
                std::memcpy(&line, p, sizeof line);
                p += sizeof line;
                ++blocks;
                if (!s.onblock(line)) {
                    whole = false;
                    return false;
                }
                if (dos::stopped()) return false;
                continue;
            }
            move m;
            if (k == arc || k == contourarc) {
                std::memcpy((void*)&m, p, sizeof m);
                p += sizeof m;
            } else {
                short t;
                std::memcpy(&t, p, sizeof t);
                std::memcpy(&m.line, p + sizeof t, sizeof m.line);
                std::memcpy(m.from, p + sizeof t + sizeof m.line, sizeof m.from + sizeof m.to);
                std::memcpy(&m.feed, p + sizeof t + sizeof m.line + sizeof m.from + sizeof m.to,
                            sizeof m.feed);
                p += straightsize;
                m.kind = (movekind)(t & 3), m.rapid = (t >> 2) & 1, m.comp = (int8_t)((t >> 3) & 7);
                m.fit = (uint8_t)((t >> 6) & 7), m.lackfrom = (uint8_t)((t >> 9) & 7),
                m.lackto = (uint8_t)((t >> 12) & 7);
            }
            if (k == arc || k == straight) s.onmove(m);
            else s.oncontour(m);
        }
        return true;
    }

private:
    static constexpr std::size_t straightsize = sizeof(short) + sizeof(long) + 7 * sizeof(double);
    void put(uint8_t k) { bytes.push_back(k); }
    void put(long v) {
        const std::size_t n = bytes.size();
        bytes.resize(n + sizeof v);
        std::memcpy(bytes.data() + n, &v, sizeof v);
    }
    // Whether m is straight with every arc field at its default and its small fields within their bits.
    static bool plainline(const move& m) {
        static const move d;
        return m.kind != movekind::arc && m.pl == d.pl && std::memcmp(m.c, d.c, sizeof m.c) == 0 &&
               std::memcmp(&m.a0, &d.a0, sizeof m.a0) == 0 &&
               std::memcmp(&m.sweep, &d.sweep, sizeof m.sweep) == 0 &&
               std::memcmp(&m.r0, &d.r0, sizeof m.r0) == 0 && std::memcmp(&m.r1, &d.r1, sizeof m.r1) == 0 &&
               m.comp >= 0 && m.comp < 8 && m.fit < 8 && m.lackfrom < 8 && m.lackto < 8;
    }
    void keep(bool contour, const move& m) {
        if (moves >= spanrunner::maxmoves) {
            odd = true;
            return;
        }
        ++moves;
        const std::size_t n = bytes.size();
        if (!plainline(m)) {
            bytes.resize(n + 1 + sizeof m);
            bytes[n] = contour ? contourarc : arc;
            std::memcpy(bytes.data() + n + 1, (const void*)&m, sizeof m);
            return;
        }
        bytes.resize(n + 1 + straightsize);
        unsigned char* p = bytes.data() + n;
        *p++ = contour ? contourstraight : straight;
        const short t = (short)((int)m.kind | (m.rapid ? 4 : 0) | (m.comp << 3) | (m.fit << 6) |
                                (m.lackfrom << 9) | (m.lackto << 12));
        std::memcpy(p, &t, sizeof t);
        std::memcpy(p + sizeof t, &m.line, sizeof m.line);
        std::memcpy(p + sizeof t + sizeof m.line, m.from, sizeof m.from);
        std::memcpy(p + sizeof t + sizeof m.line + sizeof m.from, m.to, sizeof m.to);
        std::memcpy(p + sizeof t + sizeof m.line + sizeof m.from + sizeof m.to, &m.feed, sizeof m.feed);
    }
};

struct spanwindow : windowtext {
    long index = -1;  // its place among the pass's windows
};

}  // namespace

// --- the states -----------------------------------------------------------

void spanedges::drop() {
    e_.clear();
    e_.shrink_to_fit();
    bytes_ = 0;
    kept_ = plain_ = 0;
    rec_ = false;
}

void spanedges::record(const machine& mach, const flow& fl, long long stamp) {
    drop();
    mach_ = &mach, fl_ = &fl;
    centre_ = mach.centre();
    stamp_ = stamp;
    rec_ = true;
}

bool spanedges::usable(bool centre, long long stamp) const {
    return !rec_ && plain_ > 1 && 2 * plain_ >= kept_ && centre == centre_ && stamp == stamp_;
}

void spanedges::at(long w, std::size_t n, const scan::spot& s, long base, long blocks) {
    if (!rec_ || w < 0) return;
    const std::size_t each =
        sizeof(flow::place) + sizeof(machine) + sizeof(edge) + sizeof(double[3]) * fl_->patternsize();
    if (bytes_ + each > budget) return;
    if (w < (long)e_.size() && e_[(std::size_t)w].k >= 0) return;  // the first time the run came there
    if (w >= (long)e_.size()) e_.resize((std::size_t)w + 1);
    edge& e = e_[(std::size_t)w];
    e.n = n, e.at = s, e.base = base;
    e.fl.reset(new flow::place(*fl_));
    fl_->saveat(*e.fl, s, base);
    e.mach.reset(new machine(*mach_));
    e.k = blocks;
    bytes_ += each;
    ++kept_, ++plain_;
}

// --- the jobs -------------------------------------------------------------

namespace {

struct slot {
    diagnostics d;
    machine m{d};
    pipeline p{d};
    flow f{d, m, p};
    recorder rec;
    const spanwindow* w = nullptr;
    const spanwindow* next = nullptr;  // the window after it, for the look at the next block
    const spanedges::edge* e = nullptr;
    const spanedges::edge* e1 = nullptr;  // the state at the next window's start
    bool ok = false;
    long n = 0;  // blocks run
    slot() { d.on = false; }
};

}  // namespace

struct spanrunner::impl {
    int threads;
    std::size_t size;
    int nb;                                    // windows a batch
    std::unique_ptr<spanwindow[]> win;         // nb + 1: the last one read ahead
    std::vector<std::unique_ptr<slot>> slots;  // 2 nb: one batch replayed while the next runs
    int half = 0;                              // the slots of the batch read last: [half nb, half nb + nb)
    int jobs[batch];
    int njobs = 0;
    bool inflight = false;
    int filled = 0;  // windows in win
    long nextindex = 0;
    bool ended = false;
    chunks::reader cr;
    dos::file* f = nullptr;
    dos::filemark wpos;
    const spanedges* E = nullptr;
    long limit = 0;
    std::unique_ptr<workers> pool;  // last: stops before the slots go

    impl(int t, std::size_t w) : threads(t), size(w ? w : windowsize) {
        // The main thread replays while the others run the next batch.
        nb = std::clamp(threads - 1, 1, (int)batch);
        win.reset(new spanwindow[(std::size_t)nb + 1]);
        for (int i = 0; i <= nb; ++i) win[i].buf.reset(new char[chunks::capacity(size)]);
        for (int i = 0; i < 2 * nb; ++i) slots.emplace_back(new slot);
        pool.reset(new workers(threads - 1));
    }

    // The next window into W, read after prev (null: the first), as blocksource reads it.
    void fill(spanwindow& W, const spanwindow* prev) {
        W.fill(f, wpos, cr, prev);
        W.index = nextindex++;
        if (!W.n) ended = true;
    }

    bool begin(dos::file* ff) {
        f = ff;
        filled = 0, nextindex = 0, ended = false, half = 0, inflight = false;
        if (!f || !dos::mark(f, wpos)) return false;
        cr.log = win[0].log + 1;
        chunks::begin(cr, f, size, nullptr);
        return true;
    }

    // Reads the next batch of windows into the other half of the slots and
    // starts its jobs; the windows it holds, 0 at the file's end. The batch
    // before must have been waited for (settle): its jobs read the windows.
    int launch() {
        int have = 0;
        if (filled == nb + 1) {
            std::swap(win[0], win[nb]);
            have = 1;
        }
        while (have <= nb && !ended) {
            fill(win[have], have ? &win[have - 1] : nullptr);
            if (!win[have].n) break;
            ++have;
        }
        filled = have;
        half = 1 - half;
        const int count = have == nb + 1 ? nb : have;
        njobs = 0;
        for (int i = 0; i < count; ++i) {
            slot& S = *slots[(std::size_t)(half * nb + i)];
            const spanwindow& W = win[i];
            S.w = &W;
            S.next = i + 1 < have ? &win[i + 1] : nullptr;
            S.e = E->of(W.index);
            S.e1 = E->of(W.index + 1);
            S.ok = false, S.n = 0;
            if (S.e && S.e->plain && S.e1 && !W.lost && !W.startcont && W.n == S.e->n &&
                samespot(W.spotof(0), S.e->at))
                jobs[njobs++] = half * nb + i;
        }
        if (njobs) {
            pool->start(run, this, njobs);
            inflight = true;
        }
        return count;
    }

    // The batch launched last has run.
    void settle() {
        if (inflight) pool->wait();
        inflight = false;
    }

    // The pass is left: the batch in flight ends early and is waited for.
    void halt() {
        if (!inflight) return;
        pool->stop();
        settle();
        pool->resume();
    }

    static void run(void* ctx, int i) {
        impl& R = *(impl*)ctx;
        slot& S = *R.slots[(std::size_t)R.jobs[i]];
        S.ok = R.window(S);
    }

    // One window from the state at its start; false where it cannot run apart.
    bool window(slot& S) {
        S.rec.clear();
        S.n = 0;
        S.p.start(S.rec);
        S.m.adopt(*S.e->mach);
        S.f.adopt(*S.e->fl, limit);
        S.p.work().apart = true;
        const char* wb = S.w->buf.get();
        const char* we = wb + S.w->n;
        const char* q = wb;
        long lines = S.e->base;
        block b;
        while (q < we) {
            const char* le = (const char*)std::memchr(q, '\n', (std::size_t)(we - q));
            if (!le) return false;
            const char* t = q;
            while (t < le && (*t == ' ' || *t == '\t')) ++t;
            if (t == le) {
                ++lines, q = le + 1;
                continue;
            }
            if ((std::size_t)(le - q) >= scan::linemax) return false;
            bool cont = false;
            const char* end = content(q, le, cont);
            if (cont) return false;
            ++lines;
            parse(q, end, b);
            if (!spanplain(b) || S.f.modalcycle() || S.f.needsstream(b, q, end)) return false;
            if (!S.f.take(q, end, lines, false, &b)) return false;
            q = le + 1;
            if (S.f.formachine) {
                cornerscan cs;
                int c = cs.feed(q, we);
                if (c == 2 && S.next) c = cs.feed(S.next->buf.get(), S.next->buf.get() + S.next->n);
                if (c == 2) return false;
                S.m.run(S.f.b, S.f.line, S.p.head(), c != 0);
                S.p.units(S.m.inch());
                S.f.after();
            }
            const meter& mt = S.p.work();
            if (mt.polled || mt.spent() || mt.interrupted() || S.rec.odd) return false;
            S.rec.onblock(S.f.line);
            ++S.n;
            if (!S.f.ready()) return false;
            if (S.n % stopstride == 0 && pool->stopping()) return false;
        }
        return S.e->k + S.n == S.e1->k;
    }
};

spanrunner::spanrunner(int threads, std::size_t window) : m_(new impl(threads, window)) {}

spanrunner::~spanrunner() = default;

// --- the pass -------------------------------------------------------------

bool runspans(scan::reader& rd, blockreader& br, machine& mach, flow& fl, pipeline& pipe, dos::file* ff,
              const char* name, movesink& s, long& blocks, long limit, const spanedges& e, spanrunner& r) {
    scan::begin(rd, ff);
    br.start(rd);
    mach.start();
    pipe.start(s);
    fl.start(rd, br, ff, name, limit);
    blocks = 0;
    spanrunner::impl& R = r.m();
    R.E = &e, R.limit = limit;
    for (int i = 0; i < 2 * R.nb; ++i)
        R.slots[(std::size_t)i]->m.centre(mach.centre()),
            R.slots[(std::size_t)i]->m.contours(mach.contours());
    const bool apart = R.begin(ff);
    bool whole = true, over = false;
    // The state the run stands in after a replayed window, not yet put into the main thread's run.
    const spanedges::edge* pending = nullptr;
    // The main thread's run up to `target` blocks (-1: its end): 1 there, 0 the run ended, -1 stopped.
    auto runto = [&](long target) {
        if (pending) {
            // The state is the one the run reaches here: the checkpoints' restore.
            fl.restore(*pending->fl);
            mach.adopt(*pending->mach);
            blocks = pending->k;
            pending = nullptr;
        }
        while (target < 0 || blocks < target) {
            if (!fl.next()) return 0;
            if (fl.formachine) {
                mach.run(fl.b, fl.line, pipe.head(), fl.cornernext());
                pipe.units(mach.inch());
                fl.after();
            }
            ++blocks;
            if (!s.onblock(fl.line) || fl.interrupted()) return -1;
        }
        return 1;
    };
    int n = apart ? R.launch() : 0;
    R.settle();
    while (n > 0 && !over) {
        const int first = R.half * R.nb;
        // The next batch runs on the other threads while this one is replayed.
        const int later = R.launch();
        for (int i = first; i < first + n && !over; ++i) {
            const slot& S = *R.slots[(std::size_t)i];
            if (S.ok && (pending ? pending == S.e : blocks == S.e->k)) {
                if (dos::stopped()) {
                    over = true;
                    break;
                }
                if (!S.rec.replay(s, blocks, whole)) over = true;
                pending = S.e1;
            } else if (S.e1) {
                const int got = runto(S.e1->k);
                if (got <= 0) whole = got == 0, over = true;
            }
        }
        if (over) R.halt();
        else R.settle();
        n = later;
    }
    R.halt();
    if (!over) {
        const int got = runto(-1);
        if (got < 0) whole = false;
    }
    if (dos::stopped()) whole = false;  // a long read ended the run: nothing more is run or told
    if (whole) mach.finish(pipe.head()), fl.finish();
    fl.stop();
    return whole;
}

}  // namespace geom
