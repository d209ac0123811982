// flow: the order in which the geometry reading runs a program's blocks: each block taken, run by the flow or
// handed to the machine.

#include "readings/geometry/flow.h"

#include "readings/geometry/number.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "os.h"
#include "textfile.h"
#include "readings/geometry/expr.h"
#include "readings/geometry/words.h"

namespace geom {

using namespace words;

flow::flow(diagnostics& d, machine& m, pipeline& p)
    : diag_(&d), mach_(&m), pipe_(&p), cyc_(d, q_, m), text_(new char[textcap]) {}

flow::~flow() { stop(); }

void flow::start(scan::reader& rd, blockreader& br, dos::file* f, const char* name, long limit) {
    stop();
    rd_ = &rd, br_ = &br;
    rd.track = true;
    rd.canseek = true;
    limit_ = limit > 0 ? limit : defaultlimit;
    executed_ = 0;
    lastfile_ = -1, lastline_ = 0;
    over_ = false;
    begun_ = readable_ = unread_ = false;
    q_.clear();
    cache_.clear();
    looped_ = false;
    cyc_.start(&pipe_->frames(), this);
    pipe_->work().charge(&executed_, limit_);
    cyc_.stop = &pipe_->work().stop;
    nrepeats_ = 0;
    npattern_ = 0;
    table_.clear();
    selpgm_.clear();
    if (files_.empty()) {
        progfile p;
        p.path = name;
        std::error_code ec;
        p.canon = std::filesystem::weakly_canonical(std::filesystem::path(name), ec).string();
        if (ec) p.canon = name;
        files_.push_back(std::move(p));
    }
    cur_ = 0;
    curf_ = f;
    files_[0].start = scan::tell(rd);
    if (!toolsread_) {
        // The tool table, once a run: its diagnostics with the first pass's.
        toolsread_ = true;
        const std::string path = toolspath_.empty() ? findtable(name) : toolspath_;
        if (!path.empty()) mach_->tools().table(tooltable::load(path, *diag_, names_));
    }
    telltool();  // no tool yet: the consumers' tool of a pass before is gone
}

void flow::stop() {
    // Programs left open by a pass that stopped inside them.
    for (std::size_t k = calls_.size(); k-- > 0;)
        if (calls_[k].pgm) {
            dos::fclose(curf_);
            curf_ = calls_[k].f;
        }
    calls_.clear();
}

void flow::seekto(const scan::spot& s, long lineno) {
    executed_ += seekcost;  // a jump reads its text anew: work the budget counts
    looped_ = true;
    scan::seek(*rd_, s);
    br_->start(*rd_, lineno);
}

const char* flow::subst(const char* p, const char* e, const char*& end) {
    bool cut = false;
    const std::size_t n = substitute(p, e, q_, text_.get(), textcap - 1, cut, *diag_, line);
    text_[n] = 0;
    end = text_.get() + n;
    return text_.get();
}

bool flow::readspots(const blockcache::entry& en, double* vals) {
    for (std::size_t k = 0; k < en.nspots; ++k)
        vals[k] = q_.read(en.spots[k].s, en.spots[k].n, *diag_, line) * en.spots[k].sign;
    return true;
}

bool flow::keptparse(const char* p, const char* e) {
    blockcache::entry* en = cache_.find(p, e, 4);
    if (!en || en->runs < 2) return false;
    if (en->k == blockcache::seen) {
        parse(p, e, b);
        cache_.keep(*en, b);
        return true;
    }
    cache_.fill(*en, nullptr, b);
    return true;
}

bool flow::keptmotion(const char* p, const char* e) {
    blockcache::entry* en = cache_.find(p, e, 0);
    if (!en || en->runs < 2) return false;
    if (en->k == blockcache::seen) cache_.makemotion(*en, p, e);
    if (en->k != blockcache::motion) return false;
    double vals[blockcache::maxspots], r[blockcache::maxspots];
    readspots(*en, vals);
    for (std::size_t k = 0; k < en->nspots; ++k)
        if (!rounded(vals[k], r[k])) {
            // A value only its text tells: the block parsed from it, the values read once.
            bool cut;
            const std::size_t n = substitute(p, e, vals, text_.get(), textcap - 1, cut);
            text_[n] = 0;
            parse(text_.get(), text_.get() + n, b);
            return true;
        }
    cache_.fill(*en, r, b);
    return true;
}

bool flow::formula(const char* p, const char* e, double& v, const char*& why) {
    blockcache::entry* en = cache_.find(p, e, 1);
    if (en && en->runs >= 2 && en->k == blockcache::seen) cache_.makeformula(*en, p, e);
    if (!en || en->k != blockcache::formula) return evaluate(p, e, q_, v, why, *diag_, line);
    return run(cache_.steps(en->a), en->na, q_, nullptr, v, why, *diag_, line);
}

bool flow::stopat(long at) {
    char t[160];
    std::snprintf(t, sizeof t,
                  "stopped here: the work of %ld short blocks is done (the block limit, --block-limit)",
                  limit_);
    diag_->error(at, t);
    over_ = true;
    return false;
}

bool flow::next() {
    for (;;) {
        if (pipe_->work().spent() && !over_)
            return stopat(line);  // the block before spent the rest on its moves
        // A long read that ended the run ends the pass where it stands, in a called program too.
        if (!ready() || dos::stopped()) return false;
        if (!br_->next()) {
            if (!dos::stopped() && returnpgm()) continue;
            return false;
        }
        if (br_->longline)
            diag_->warning(lineref(cur_, br_->line),
                           "line longer than 1048576 characters: the rest is not read");
        return take(br_->p, br_->e, br_->line, br_->cut, nullptr);
    }
}

bool flow::take(const char* p, const char* e, long lineno, bool cut, const block* parsed) {
    if (pipe_->work().spent() && !over_) return stopat(line);  // the block before spent the rest on its moves
    if (over_) return false;
    // A file saved with a UTF-8 byte order mark: the mark is no text of its first block.
    if (lineno == 1 && e - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    line = lineref(cur_, lineno);
    diag_->at(line, p, e);
    if (executed_ >= limit_) return stopat(line);
    pipe_->work().block();
    // The budget counts work, not blocks: a block costs one short block per
    // blockunit characters begun, so no loop of long blocks outlasts it.
    // Lines passed over on the way (blank ones) count one each.
    executed_ += 1 + (long)((std::size_t)(e - p) / blockunit);
    if (cur_ == lastfile_ && lineno > lastline_ + 1) executed_ += lineno - lastline_ - 1;
    lastfile_ = cur_, lastline_ = lineno;
    if (cut) diag_->warning(line, "block longer than 65536 characters: the rest is not read");
    if (parsed) b = *parsed;
    else if (!looped_ || !keptparse(p, e)) parse(p, e, b);
    formachine = false;
    if (!begun_ && cur_ == 0 && !program(p, e)) return false;
    switch (b.type) {
    case btype::label: labelblock(p, e); return true;
    case btype::call: callblock(p, e); return true;
    case btype::fn: {
        const char* t = afterwords(p, e, 1);
        skipblanks(t, e);
        int fn = -1;
        bool big = false;
        if (t < e && digit(*t)) {
            fn = 0;
            for (; t < e && digit(*t); ++t) {
                if (fn < 100000) fn = fn * 10 + (*t - '0');
                else big = true;
            }
        }
        skipblanks(t, e);
        if (t < e && *t == ':') ++t;
        if (fn < 0) diag_->warning(line, "FN without a number: not read");
        else if (big) diag_->error(line, "FN number out of range: the block is skipped");
        else toolread(t, e), qblock(t, e, fn);
        return true;
    }
    case btype::qparam:
        toolread(p, e);
        qblock(afterwords(p, e, 0), e, 0);
        return true;
    case btype::cycle: cycleblock(p, e); return true;
    case btype::plane: {
        const char* end;
        const char* s = subst(p, e, end);
        cyc_.plane(afterwords(s, end, 1), end, line, pipe_->frames());
        return true;
    }
    case btype::end:
        if (cur_ != 0 && returnpgm()) return true;
        formachine = true;
        return true;
    case btype::other: {
        const char* t = afterwords(p, e, 0);
        const std::string_view w = wordat(t, e);
        if (w == "IF") {
            jump(afterwords(p, e, 0), e);
            return true;
        }
        if (w == "PATTERN") {
            patternblock(p, e);
            return true;
        }
        if (w == "SEL") {
            selblock(p, e);
            return true;
        }
        if (w == "CONTOUR") {  // CONTOUR DEF: the SL cycles' contours
            const char* end;
            const char* s = subst(p, e, end);
            const char* r = afterwords(s, end, 1);
            if (wordat(r, end) == "DEF") cyc_.contourdef(r, end, line);
            else diag_->warning(line, "CONTOUR block not read");
            return true;
        }
        break;
    }
    default: break;
    }
    if (b.type == btype::toolcall || b.type == btype::tooldef) {
        toolblock(p, e);
    } else if (b.qword) {
        toolread(p, e);
        if (!keptmotion(p, e)) {
            const char* end;
            const char* s = subst(p, e, end);
            parse(s, end, b);
        }
    }
    if (b.bad) {
        diag_->error(line, b.bad & badnumber ? malformedtext : beyondtext);
        return true;
    }
    formachine = true;
    return true;
}

// Before the program run's BEGIN PGM: a table (BEGIN TOOL.T, a point or
// datum table) says so at its BEGIN line, and the run ends there, for
// nothing in it moves. A file none of whose blocks reads as the format's
// (G-code, text) says so at its end (finish). A program that only lacks its
// BEGIN PGM line, as hand-written fragments do, is drawn as it reads.
bool flow::program(const char* p, const char* e) {
    switch (b.type) {
    case btype::begin: {
        const char* t = afterwords(p, e, 1);
        const std::string_view w = wordat(t, e);
        begun_ = true;
        if (w == "PGM" && (t == e || blank(*t))) return true;
        diag_->error(lineref(0, 1), w == "TOOL"
                                        ? "a tool table, not a conversational program"
                                        : "a table (BEGIN without PGM), not a conversational program");
        return false;
    }
    case btype::empty:
    case btype::comment:
    case btype::end:
    case btype::mfunc:
    case btype::stop: break;
    case btype::other: unread_ = true; break;
    default: readable_ = true; break;
    }
    return true;
}

void flow::finish() {
    // An empty file, or one of comments only, tells nothing.
    if (begun_ || readable_ || !unread_) return;
    diag_->error(lineref(0, 1), "no BEGIN PGM: not a conversational program");
    begun_ = true;
}

bool flow::needsstream(const block& pb, const char* p, const char* e) const {
    // The call of an SL cycle reads its contours from the file.
    if (cyc_.needscontour() && (pb.type == btype::cycle || cyc_.modal || hasm(pb, 99))) return true;
    switch (pb.type) {
    case btype::label:
    case btype::call: return true;
    case btype::end: return cur_ != 0;
    case btype::fn: {
        // FN 9 to 12 jump; the other functions only compute.
        const char* t = afterwords(p, e, 1);
        skipblanks(t, e);
        int fn = 0;
        while (t < e && digit(*t) && fn < 1000) fn = fn * 10 + (*t++ - '0');
        return fn >= 9 && fn <= 12;
    }
    case btype::other: {
        const char* t = afterwords(p, e, 0);
        return wordat(t, e) == "IF";
    }
    default: return false;
    }
}

void flow::afterany() {
    const bool positioning = b.type == btype::L || b.type == btype::LP || b.type == btype::C ||
                             b.type == btype::CR || b.type == btype::CT || b.type == btype::CP;
    if (!b.nm) {  // no M function, most blocks
        if (cyc_.modal && positioning) cyc_.call(line, pipe_->frames());
        return;
    }
    if (hasm(b, 91) || hasm(b, 92)) return;
    if (hasm(b, 99)) {
        cyc_.modal = false;
        cyc_.call(line, pipe_->frames());
        return;
    }
    if (hasm(b, 89)) cyc_.modal = true;
    if (cyc_.modal && positioning) cyc_.call(line, pipe_->frames());
}

bool flow::save(place& p) const {
    if (!rd_->canseek) return false;
    saveat(p, scan::tell(*rd_), br_->lineno);
    return true;
}

void flow::saveat(place& p, const scan::spot& at, long lineno) const {
    p.q = q_;
    pipe_->save(p.stages);
    p.cyc = cyc_;
    p.pattern.resize(npattern_);
    if (npattern_) std::memcpy(p.pattern.data(), pattern_, npattern_ * sizeof pattern_[0]);
    p.npattern = npattern_;
    p.table = table_;
    p.selpgm = selpgm_;
    p.executed = executed_, p.over = over_, p.cur = cur_;
    p.lastfile = lastfile_, p.lastline = lastline_;
    p.stack = calls_;
    std::copy(repeats_, repeats_ + nrepeats_, p.repeats);
    p.nrepeats = nrepeats_;
    p.at = at;
    p.lineno = lineno;
    p.begun = begun_, p.readable = readable_, p.unread = unread_;
}

void flow::takevalues(const place& p) {
    q_ = p.q;
    if (p.npattern) std::memcpy(pattern_, p.pattern.data(), p.npattern * sizeof pattern_[0]);
    npattern_ = p.npattern;
    table_ = p.table;
    selpgm_ = p.selpgm;
    executed_ = p.executed, over_ = p.over;
    lastfile_ = p.lastfile, lastline_ = p.lastline;
    std::copy(p.repeats, p.repeats + p.nrepeats, repeats_);
    nrepeats_ = p.nrepeats;
}

void flow::adopt(const place& p, long limit) {
    rd_ = nullptr, br_ = nullptr;
    curf_ = nullptr;
    limit_ = limit > 0 ? limit : defaultlimit;
    pipe_->work().charge(&executed_, limit_);
    cyc_.start(&pipe_->frames(), this);
    cyc_.adopt(p.cyc);
    cyc_.stop = &pipe_->work().stop;
    pipe_->restore(p.stages);
    takevalues(p);
    cur_ = p.cur;
    calls_.clear();
    begun_ = p.begun, readable_ = p.readable, unread_ = p.unread;
    looped_ = false;
    toolsread_ = true;  // the run's tool table is the machine's, adopted with it
}

bool flow::restore(const place& p) {
    // The streams of the programs called then: each frame holds the one it
    // returns to, the program's own stream (this pass's) at the bottom.
    dos::file* open[maxdepth + 1];
    int n = 0;
    dos::file* h = curf_;
    for (std::size_t k = 0; k < p.stack.size(); ++k) {
        if (!p.stack[k].pgm) continue;
        const int called = k + 1 < p.stack.size() ? p.stack[k + 1].file : p.cur;
        // Reopened with the checks of CALL PGM: the file may have been replaced since (a FIFO, a device),
        // or changed, so that the place kept is no longer where the pass stood.
        const char* path = files_[(std::size_t)called].path.c_str();
        long long size, when;
        filestamp(path, size, when);
        if (n == maxdepth || size != p.stack[k].size || when != p.stack[k].when || os::checkinput(path) ||
            !(h = dos::fopen(path, "r"))) {
            while (n > 0) dos::fclose(open[--n]);
            return false;
        }
        open[n++] = h;
    }
    calls_ = p.stack;
    h = curf_;
    n = 0;
    for (callframe& f : calls_) {
        f.f = h;
        if (f.pgm) h = open[n++];
    }
    curf_ = h;
    cur_ = p.cur;
    pipe_->restore(p.stages);
    cyc_ = p.cyc;
    takevalues(p);
    scan::begin(*rd_, curf_);
    seekto(p.at, p.lineno);
    executed_ = p.executed;  // the checkpoint's own work: the seek back to it is none
    begun_ = p.begun, readable_ = p.readable, unread_ = p.unread;
    return true;
}

}  // namespace geom
