// geometry: the geometry reading: its passes and the End prompt's keys (the strip in
// geometrystrip.cpp, clicks and picks in geometryclicks.cpp).

#include "readings/geometry.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "os.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "textfile.h"
#include "readings/geometry/block.h"
#include "readings/geometry/blockreader.h"
#include "readings/geometry/diag.h"
#include "readings/geometry/flow.h"
#include "readings/geometry/machine.h"
#include "readings/geometry/measure.h"
#include "readings/geometry/moves.h"
#include "readings/geometry/consumers.h"
#include "readings/geometry/blocksource.h"
#include "readings/geometry/pass.h"
#include "readings/geometry/pick.h"
#include "readings/geometry/pipeline.h"
#include "readings/geometry/plotbands.h"
#include "readings/geometry/plotspans.h"
#include "readings/geometry/plotsink.h"
#include "readings/geometry/show.h"
#include "readings/geometry/linetext.h"
#include "readings/geometry/toolcolours.h"
#include "readings/geometry/solidview.h"
#include "readings/geometry/stepper.h"
#include "readings/geometry/toolsums.h"
#include "readings/geometry/checkpoints.h"
#include "linereader.h"
#include "screen/truecolour.h"

namespace geom {

namespace {

// The size and time of change of a file, as one number: another value, another file.
long long stamp(const char* name) {
    std::error_code e1, e2;
    const auto size = std::filesystem::file_size(name, e1);
    const auto when = std::filesystem::last_write_time(name, e2);
    if (e1 || e2) return -1;
    return (long long)((unsigned long long)size * 1000003u ^
                       (unsigned long long)when.time_since_epoch().count());
}

// The file lines of the named program whose blocks carry number n, in
// file order (N digits Enter). A line continued with ~ goes on in the next,
// which starts no block.
std::vector<long> blocklines(const char* name, long n) {
    std::vector<long> lines;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return lines;
    char buf[4096];
    long line = 0;
    bool start = true, continued = false;  // the next chunk starts a line; that line continues a block
    while (std::fgets(buf, sizeof buf, f)) {
        const std::size_t len = std::strlen(buf);
        const bool whole = len && buf[len - 1] == '\n';
        if (start) {
            ++line;
            if (!continued && blocknumberof(buf, buf + len) == n) lines.push_back(line);
        }
        if (whole) {
            const char* q = buf + len - 1;
            while (q > buf && (q[-1] == ' ' || q[-1] == '\t' || q[-1] == '\r')) --q;
            continued = q > buf && q[-1] == '~';
        }
        start = whole;
    }
    std::fclose(f);
    return lines;
}

// The first block run whose file line is one of lines (of the program run,
// not a called one): its ordinal in found (N and n digits Enter).
class firstofsink final : public movesink {
public:
    explicit firstofsink(const std::vector<long>& lines) : lines_(lines) {}
    void onmove(const move& m) override { (void)m; }
    bool onblock(long ref) override {
        if (fileof(ref) == 0 && std::binary_search(lines_.begin(), lines_.end(), lineof(ref))) return false;
        ++found;
        return true;
    }
    long found = 0;  // the ordinal; the pass ran whole when not found

private:
    const std::vector<long>& lines_;
};

}  // namespace

geometryreading::geometryreading(std::FILE* moves, long limit, std::FILE* diaglist, int threads,
                                 std::size_t window)
    : table_(moves),
      limit_(limit),
      diaglist_(diaglist),
      threads_(threads),
      window_(window),
      diag_(new diagnostics),
      mach_(new machine(*diag_)),
      rd_(new scan::reader),
      br_(new blockreader),
      pipe_(new pipeline(*diag_)),
      flow_(new flow(*diag_, *mach_, *pipe_)),
      steps_(new checkpoints(*mach_, *flow_)) {
    rd_->keeplast = true;
}

geometryreading::~geometryreading() = default;

void geometryreading::options(const toolopts& o) {
    flow_->tooltable(o.table);
    mach_->centre(o.centre);
}

bool geometryreading::pass(dos::file* ff, movesink& s) {
    if (threads_ > 1 && !par_) par_.reset(new blocksource(threads_, window_));
    return runpass(*rd_, *br_, *mach_, *flow_, *pipe_, ff, name_, s, ran_, limit_, par_.get());
}

bool geometryreading::extents(dos::file* ff, movesink& s) {
    if (threads_ > 1 && !par_) par_.reset(new blocksource(threads_, window_));
    if (!par_) return pass(ff, s);
    if (!edges_) edges_.reset(new spanedges);
    edges_->record(*mach_, *flow_, stamp(name_));
    par_->edges(edges_.get());
    const bool whole = pass(ff, s);
    par_->edges(nullptr);
    edges_->endrecord();
    return whole;
}

// Keys that draw the same picture up to another block keep the checkpoints:
// stepping, a line's number and its Enter, all.
bool geometryreading::keepsteps(int16_t k) const {
    if (mode_ == mode::number && ((k >= '0' && k <= '9') || k == key::enter || k == key::esc)) return true;
    return k == '.' || k == ',' || k == 'n' || k == key::toblock || k == 'a' || k == key::toollist;
}

passend geometryreading::measure(const runfile& rf) {
    name_ = rf.name;
    if (const char* why = rf.cut ? nullptr : os::checkprogram(rf.name)) {
        dos::printf("Can't open file %s: %s\n", rf.name, why);
        return passend{passend::quit, 1};
    }
    dos::file* ff = rf.cut ? nullptr : dos::fopen(rf.name, "r");
    if (!ff) return cantopen(rf.name);
    dos::printf("Processing.....\n");
    if (table_) std::fputs("# backplot moves\n", table_);
    extentsink es(fitb_, table_, flow_->names());
    diag_->on = true;
    extents(ff, es);
    total_ = ran_;
    diag_->on = false;
    if (scan::readfailed(*rd_)) return cantread(rf.name);
    dos::fclose(ff);
    if (table_) std::fflush(table_);
    if (diaglist_) {
        diag_->print(diaglist_, rf.name, flow_->names());
        std::fflush(diaglist_);
    }
    countnote();
    return passend{};
}

void geometryreading::countnote() {
    const std::size_t e = diag_->errors(), w = diag_->warnings();
    char* p = note_;
    const char* end = note_ + sizeof note_;
    *p = 0;
    if (e) p += std::snprintf(p, (std::size_t)(end - p), ", %zu error%s", e, e == 1 ? "" : "s");
    if (w) std::snprintf(p, (std::size_t)(end - p), ", %zu warning%s", w, w == 1 ? "" : "s");
}

void geometryreading::fit(plotter& pl, int16_t maxx, int16_t maxy) {
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = fitb_.set[a] ? (float)fitb_.lo[a] : 0.0f;
        hi[a] = fitb_.set[a] ? (float)fitb_.hi[a] : 0.0f;
    }
    fitview(pl.sg, pl.vs, maxx, maxy, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    pl.keypress = 'i';
}

// TOP, FRONT and SIDE fitted to the path: the two axes the view shows fill
// the screen with the fit's 10 % margin.
void geometryreading::fitplane(plotter& pl, viewkind view) {
    const int h = view == viewkind::side ? 1 : 0, v = view == viewkind::top ? 1 : 2;
    auto half = [&](int a) { return fitb_.set[a] ? (fitb_.hi[a] - fitb_.lo[a]) / 2 : 0.0; };
    const double hh = half(h), hv = half(v);
    double s = pl.vs.scf0;
    if (hh > 0 || hv > 0) {
        const double sh = hh > 0 ? pl.sg.resh / hh : 1e300, sv = hv > 0 ? pl.sg.resv / hv : 1e300;
        s = 0.9 * std::fmin(sh, sv);
    }
    pl.vs.scf = (float)s;
    pl.vs.scfzz = view == viewkind::top ? 0.0f : (float)s;
}

void geometryreading::command(plotter& pl, int (*getkey)()) {
    if (!keepsteps(pl.keypress)) steps_->drop();
    if (ownkey(pl)) return;
    viewcmd(pl.keypress, pl.vs, getkey);
    if (viewkind v; viewofkey(pl.keypress, v)) {
        if (v != viewkind::iso) fitplane(pl, v);
        view_ = v;
    }
}

void geometryreading::refit(plotter& pl) {
    const int16_t kept = pl.keypress;
    fit(pl, bgi::getmaxx(), bgi::getmaxy());
    pl.keypress = viewkey(view_);
    command(pl, nullptr);
    pl.keypress = kept;
}

void geometryreading::gesture(plotter& pl, const bgi::gesture& g) {
    steps_->drop();
    switch (g.k) {
    case bgi::gesture::resize: refit(pl); break;
    case bgi::gesture::click: click(pl, g.x, g.y, g.n); break;
    case bgi::gesture::line: hiline(g.n); break;
    default: applygesture(pl, g); break;
    }
}

bool geometryreading::ownkey(plotter& pl) {
    const int16_t k = pl.keypress;
    if (mode_ == mode::number) {
        const std::size_t n = std::strlen(num_);
        if (k >= '0' && k <= '9') {
            if (n + 1 < sizeof num_) num_[n] = (char)k, num_[n + 1] = 0;
            return true;
        }
        mode_ = mode::none;
        if (k == key::esc) {
            pl.keypress = 'n';  // ESC leaves the line typed, not the program
            return true;
        }
        if (k == key::enter) {
            const long n = std::atol(num_);
            std::vector<long> lines;
            if (byblock_) lines = blocklines(name_, n);
            else lines.push_back(n);
            if (lines.empty()) {
                // No block of that number: the whole path, the strip saying so.
                std::snprintf(missing_, sizeof missing_, "no block %ld in %s", n, name_);
                show_.upto = -2;
                return true;
            }
            firstofsink fs(lines);
            dos::file* ff = open(name_);
            if (ff) {
                const bool whole = pass(ff, fs);
                dos::fclose(ff);
                // A line that never runs: the whole path, the strip saying so.
                if (!whole) show_.upto = fs.found;
                else
                    show_.upto = -2, std::snprintf(missing_, sizeof missing_, "%s %ld does not run",
                                                   byblock_ ? "block" : "line", n);
            }
            return true;
        }
    }
    if (meas_.key(k, pl.vs.planview != 0)) {
        if (k == key::esc) pl.keypress = 'm';  // ESC leaves measuring, not the program
        return true;
    }
    switch (k) {
    case '.':
    case ',':
        if (total_ <= 0) return true;
        if (show_.upto < 0) show_.upto = total_ - 1;
        else if (k == '.') show_.upto = show_.upto + 1 < total_ ? show_.upto + 1 : total_ - 1;
        else show_.upto = show_.upto > 0 ? show_.upto - 1 : 0;
        return true;
    case 'n':
    case key::toblock: mode_ = mode::number, num_[0] = 0, byblock_ = k == key::toblock; return true;
    case 'a': show_.upto = -1; return true;
    case 'r': show_.rapids = !show_.rapids; return true;
    case 'b': show_.box = !show_.box; return true;
    case 'c':
        show_.bytool = !show_.bytool;
        if (show_.bytool) sumtools();
        return true;
    case key::toollist:
        // The list changes the strip only; no view key, so the title keeps its view.
        toollist_ = !toollist_;
        if (toollist_) sumtools();
        pl.keypress = 0;
        return true;
    case 'k':
        // The tool-centre path of RL/RR, or the programmed contour alone.
        mach_->centre(!mach_->centre());
        summed_ = false;
        if (show_.bytool || toollist_) sumtools();
        return true;
    case 'v':
        if (!solid_) solid_.reset(new solidview(solidopts_, threads_));
        solid_->cycle();
        return true;
    case 'e': refit(pl); return true;
    default: return false;
    }
}

void geometryreading::hiline(long n) { show_.hiline = n > 0 ? lineref(0, n) : -1; }

void geometryreading::sumtools() {
    if (summed_) return;
    dos::file* ff = open(name_);
    if (!ff) return;
    toolsums ts(*mach_, flow_->names());
    summed_ = pass(ff, ts);
    dos::fclose(ff);
    sums_ = std::move(ts.tools);
}

void geometryreading::changed(const runfile& rf, plotter& pl) {
    steps_->drop();
    dos::file* ff = rf.cut ? nullptr : open(rf.name);
    if (!ff) return;  // gone again: the pass waits for it
    bounds b;
    extentsink es(b, nullptr, flow_->names());
    // Another program: its diagnostics are read anew, for the title and the list at the end.
    diag_->clear();
    diag_->on = true;
    extents(ff, es);
    diag_->on = false;
    countnote();
    dos::fclose(ff);
    // Another program: its blocks and moves are counted anew, its tools summed again when listed.
    total_ = ran_;
    summed_ = false;
    if (show_.bytool || toollist_) sumtools();
    if (show_.upto >= total_) show_.upto = total_ - 1;
    show_.picked = -1, pickline_ = -1;
    bool same = true;
    for (int a = 0; a < 3; ++a)
        same = same && b.set[a] == fitb_.set[a] && b.lo[a] == fitb_.lo[a] && b.hi[a] == fitb_.hi[a];
    if (same) return;
    // New extents: pans and zooms of the old ones no longer mean anything.
    fitb_ = b;
    refit(pl);
}

void geometryreading::solid(const solidoptions& so) {
    solidopts_ = so;
    if (so.view) solid_.reset(new solidview(so, threads_));
}

passend geometryreading::plot(dos::file* ff, plotter& pl) {
    bgi::dropframe();
    const bool solid = solid_ && solid_->mode() != 0;
    if (solid) {
        // The cut, from the start to the block the picture ends with, polling the keys as the path does.
        struct upto final : public movesink {
            movesink* s;
            plotter* pl;
            solidview* sv;
            const showopts* show;
            const long* blocks;  // the pass's count, from the checkpoint it went on from
            long last;
            long line = -1;
            void onmove(const move& m) override { s->onmove(m); }
            void onbox(const double lo[3], const double hi[3]) override { s->onbox(lo, hi); }
            void onshape(const blankshape& b) override { s->onshape(b); }
            void ontool(int ordinal, const char* label, const activetool& t) override {
                s->ontool(ordinal, label, t);
            }
            bool onblock(long ln) override {
                if (*blocks - 1 == last) {
                    line = ln;
                    return false;
                }
                if ((*blocks & 1023) == 0) sv->progress(*pl, *show);
                return pl->poll();
            }
            bool goon() override { return pl->midpoll(); }
        };
        long stepped = -1;
        // The field changes with the program and with the path kind (key k).
        // Unsigned: the stamp is a hash, its double wraps (a signed overflow would be undefined).
        const long long key =
            (long long)((unsigned long long)stamp(name_) * 2u + (mach_->centre() ? 1u : 0u));
        auto cut = [&](movesink& s, long last, resumer* st) {
            dos::file* f = open(name_);
            if (!f) return false;
            upto u;
            u.s = &s, u.pl = &pl, u.sv = solid_.get(), u.show = &show_, u.blocks = &ran_, u.last = last;
            const bool whole =
                st ? runpass(*rd_, *br_, *mach_, *flow_, *pipe_, f, name_, u, ran_, limit_, nullptr, st)
                   : pass(f, u);
            dos::fclose(f);
            if (u.line >= 0) stepped = u.line;
            return whole || u.line >= 0;
        };
        const bool drawn = solid_->draw(pl, *mach_, *flow_, show_, key, total_, cut);
        if (drawn) {
            // The stock's warnings join the program's, in the list at the end and the title's count.
            diag_->on = true;
            solid_->tell(*diag_);
            diag_->on = false;
            countnote();
        }
        if (!drawn && pl.ending()) return pl.stopped();  // the run ends as it stands
        if (show_.upto >= 0 && stepped >= 0) stepline_ = stepped;
        if (!drawn || solid_->mode() == 1) {
            pl.line = -1;
            return passend{};
        }
    }
    plotsink ps(pl, show_);
    bool whole;
    // The solid's path goes over the solid drawn: a pass from the start, no checkpoint's picture.
    if (show_.upto >= 0 && !solid) {
        steps_->plan(total_, bgi::imagesize(), stamp(name_));
        stepper st(*steps_, ps, pl, *mach_, *flow_, show_.upto);
        whole = runpass(*rd_, *br_, *mach_, *flow_, *pipe_, ff, name_, ps, ran_, limit_, nullptr, &st);
    } else {
        // Over threads, the moves are projected and drawn in bands; a call log wants each call in order.
        if (threads_ > 1 && bgi::bandsready()) {
            if (!bands_)
                bands_.reset(new plotbands(threads_, (int)std::min<std::size_t>(window_, plotbands::usual)));
            bands_->start(pl);
            ps.drawby(bands_.get());
        }
        if (ps.drawnby() && edges_ && edges_->usable(mach_->centre(), stamp(name_))) {
            // The windows run apart from the states the extents pass kept.
            if (!spans_) spans_.reset(new spanrunner(threads_, window_));
            whole =
                runspans(*rd_, *br_, *mach_, *flow_, *pipe_, ff, name_, ps, ran_, limit_, *edges_, *spans_);
        } else {
            whole = pass(ff, ps);
        }
        ps.done();
    }
    if (!whole && pl.ending()) return pl.stopped();  // the run ends as it stands
    if (show_.upto >= 0) stepline_ = ps.stepline;
    drawmeasure(pl);
    std::memcpy(tools_, ps.tools, sizeof tools_);
    ntools_ = ps.ntools;
    hilit_ = ps.hilit > 0;
    pl.line = -1;
    return whole && scan::readfailed(*rd_) ? cantread(name_) : passend{};
}

dos::file* geometryreading::open(const char* name) {
    return os::checkprogram(name) ? nullptr : dos::fopen(name, "r");
}

void geometryreading::finish() { diag_->print(stderr, name_, flow_->names()); }

}  // namespace geom
