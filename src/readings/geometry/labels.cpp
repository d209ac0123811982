// labels: the flow's labels, subprogram calls and section repeats (LBL, CALL LBL, REP) and jumps (FN 9-12, IF
// ... GOTO).

#include "readings/geometry/flow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "readings/geometry/expr.h"
#include "readings/geometry/words.h"

namespace geom {

using namespace words;

bool flow::key::operator==(const key& o) const {
    return named == o.named && (named ? std::strcmp(name, o.name) == 0 : num == o.num);
}

bool flow::readkey(const char*& p, const char* e, key& k) {
    skipblanks(p, e);
    k = key{};
    if (p < e && *p == '"') {
        const char* s = ++p;
        while (p < e && *p != '"') ++p;
        const std::size_t n = std::min((std::size_t)(p - s), sizeof k.name - 1);
        std::memcpy(k.name, s, n);
        k.name[n] = 0;
        k.named = true;
        if (p < e) ++p;
        return true;
    }
    if (p < e && (digit(*p) || *p == '+')) {
        if (*p == '+') ++p;
        long v = 0;
        while (p < e && digit(*p)) {
            if (v < 100000000) v = v * 10 + (*p - '0');
            else k.big = true;
            ++p;
        }
        // A value put in for a Q parameter: its decimals.
        if (p < e && *p == '.') {
            ++p;
            while (p < e && digit(*p)) ++p;
        }
        k.num = v;
        return true;
    }
    if (p < e && (upper(*p) || *p == '_')) {
        const char* s = p;
        while (p < e && !blank(*p)) ++p;
        const std::size_t n = std::min((std::size_t)(p - s), sizeof k.name - 1);
        std::memcpy(k.name, s, n);
        k.name[n] = 0;
        k.named = true;
        return true;
    }
    return false;
}

void flow::showkey(const key& k, char* out, std::size_t cap) {
    if (k.named) std::snprintf(out, cap, "\"%s\"", k.name);
    else std::snprintf(out, cap, "%ld", k.num);
}

void flow::index(int file) {
    progfile& pf = files_[(std::size_t)file];
    pf.indexed = true;
    if (!rd_->canseek) return;
    const scan::spot back = scan::tell(*rd_);
    const long backline = br_->lineno;
    const long work = executed_;  // finding the labels is no work of the program's
    seekto(pf.start, 0);
    bool told = false;
    while (br_->next()) {
        const char* p = afterwords(br_->p, br_->e, 0);
        const char* w = p;
        if (wordat(w, br_->e) != "LBL") continue;
        key k;
        if (!readkey(w, br_->e, k) || k.big || (!k.named && k.num == 0)) continue;
        const label* first = nullptr;
        for (const label& l : pf.labels)
            if (l.k == k) first = &l;
        if (first) {
            // The control refuses a program that sets a label twice; here the first one is called.
            char name[64], t[160];
            showkey(k, name, sizeof name);
            std::snprintf(t, sizeof t, "LBL %s set again: the one at line %ld is the one called", name,
                          first->lineno);
            diag_->warning(lineref(file, br_->line), t);
            continue;
        }
        if (pf.labels.size() >= maxlabels) {
            if (!told)
                diag_->warning(lineref(file, br_->line),
                               "more than 4096 labels in one program: the rest are not found");
            told = true;
            continue;
        }
        pf.labels.push_back(label{k, scan::tell(*rd_), br_->lineno});
    }
    seekto(back, backline);
    executed_ = work;
}

const flow::label* flow::find(const key& k) {
    if (!files_[(std::size_t)cur_].indexed) index(cur_);
    for (const label& l : files_[(std::size_t)cur_].labels)
        if (l.k == k) return &l;
    return nullptr;
}

const flow::label* flow::reach(const key& k, const char* otherwise) {
    const label* l = find(k);
    char t[128];
    if (!l) {
        char name[64];
        showkey(k, name, sizeof name);
        std::snprintf(t, sizeof t, "label %s not found: %s", name, otherwise);
        diag_->error(line, t);
        return nullptr;
    }
    if (!rd_->canseek) {
        std::snprintf(t, sizeof t, "the program is read from a stream that cannot go back: %s", otherwise);
        diag_->error(line, t);
        return nullptr;
    }
    return l;
}

void flow::labelblock(const char* p, const char* e) {
    p = afterwords(p, e, 1);
    key k;
    if (!readkey(p, e, k) || k.named || k.num != 0) return;
    // LBL 0: the end of a subprogram, when one was called.
    if (calls_.empty() || calls_.back().pgm) return;
    callframe& f = calls_.back();
    if (f.rem > 0) {
        --f.rem;
        seekto(f.target, f.targetline);
        return;
    }
    const callframe done = f;
    calls_.pop_back();
    seekto(done.back, done.backline);
}

void flow::callblock(const char* p, const char* e) {
    const char* t = afterwords(p, e, 1);
    const char* w = t;
    const std::string_view what = wordat(w, e);
    if (what == "PGM") {
        callpgm(w, e);
        return;
    }
    if (what == "SELECTED" && wordat(w, e) == "PGM") {
        if (selpgm_.empty()) {
            diag_->error(line, "CALL SELECTED PGM without SEL PGM before it: the call is skipped");
            return;
        }
        const std::string quoted = '"' + selpgm_ + '"';
        callpgm(quoted.data(), quoted.data() + quoted.size());
        return;
    }
    if (what != "LBL") {
        diag_->warning(line, "CALL of this kind is not executed");
        return;
    }
    const char* end;
    const char* s = subst(w, e, end);
    key k;
    if (!readkey(s, end, k)) {
        diag_->error(line, "CALL LBL without a label: the call is skipped");
        return;
    }
    if (k.big) {
        diag_->error(line, "label number out of range: the call is skipped");
        return;
    }
    int rep = 0;
    const char* r = findword(s, end, "REP");
    if (r < end) {
        r += 3;
        skipblanks(r, end);
        double v = 0;
        int sign = 1;
        if (r < end && (*r == '+' || *r == '-')) sign = *r == '-' ? -1 : 1, ++r;
        if (r < end && digit(*r))
            v = std::strtod(r, nullptr);  // `25/25`: the control's counter after the slash
        v *= sign;
        if (v > 1e9) diag_->error(line, "REP count over 1000000000: taken as 1000000000");
        rep = v > 0 ? (int)std::lround(std::fmin(v, 1e9)) : 0;
    }
    const label* l = reach(k, "the call is skipped");
    if (!l) return;
    if (rep > 0 && l->lineno < lineof(line)) {
        // A section repeat: from the label to this block, rep more times.
        std::size_t k2 = 0;
        while (k2 < nrepeats_ && !(repeats_[k2].file == cur_ && repeats_[k2].callline == lineof(line))) ++k2;
        if (k2 == nrepeats_) {
            if (nrepeats_ == maxrepeats) {
                diag_->error(line, "too many section repeats under way: this one is skipped");
                return;
            }
            repeats_[nrepeats_++] = repeat{cur_, lineof(line), rep};
        }
        if (repeats_[k2].rem > 0) {
            --repeats_[k2].rem;
            seekto(l->at, l->lineno);
        } else {
            repeats_[k2] = repeats_[--nrepeats_];
        }
        return;
    }
    if (calls_.size() >= (std::size_t)maxdepth) {
        diag_->error(line, "calls nested deeper than 8: the call is skipped");
        return;
    }
    callframe f = returnpoint(false);
    f.rem = rep;
    f.target = l->at;
    f.targetline = l->lineno;
    calls_.push_back(f);
    seekto(l->at, l->lineno);
}

void flow::jump(const char* p, const char* e) {
    if (keptjump(p, e)) return;
    const char* end;
    const char* s = subst(p, e, end);
    jumptext(s, end);
}

bool flow::keptjump(const char* p, const char* e) {
    blockcache::entry* en = cache_.find(p, e, 2);
    if (!en || en->runs < 2) return false;
    if (en->k == blockcache::seen) {
        en->nspots = 0;
        en->k = blockcache::none;
        const std::size_t n = qspots(p, e, en->spots, blockcache::maxspots);
        if (n <= blockcache::maxspots) en->nspots = (uint8_t)n, en->k = blockcache::jump;
    }
    if (en->k != blockcache::jump) return false;
    double vals[blockcache::maxspots], r[blockcache::maxspots];
    readspots(*en, vals);
    uint32_t negative = 0;
    bool exact = true;
    for (std::size_t k = 0; k < en->nspots; ++k) {
        exact = exact && rounded(vals[k], r[k]);
        if (std::signbit(r[k])) negative |= 1u << k;
        r[k] = std::fabs(r[k]);
    }
    // The compiled form for these signs: a value's sign is a character of the text the jump reads.
    blockcache::entry* j = exact ? cache_.find(p, e, 3 + negative) : nullptr;
    key k;
    const char* kp;
    if (j && j->k == blockcache::seen) {
        cache_.makejump(*j, p, e, negative);
        // Kept only with a label jumptext reads: its errors are told from the text.
        kp = j->label;
        if (j->k == blockcache::jump && (!readkey(kp, j->label + j->nlabel, k) || k.big))
            j->k = blockcache::none;
    }
    if (!j || j->k != blockcache::jump) {
        bool cut;
        const std::size_t n = substitute(p, e, vals, text_.get(), textcap - 1, cut);
        text_[n] = 0;
        jumptext(text_.get(), text_.get() + n);
        return true;
    }
    double a = 0, b2 = 0;
    const char* why = nullptr;
    if (!run(cache_.steps(j->a), j->na, q_, r, a, why, *diag_, line) ||
        !run(cache_.steps(j->b), j->nb, q_, r, b2, why, *diag_, line)) {
        char t[128];
        std::snprintf(t, sizeof t, "jump condition not computed (%s): not made", why);
        diag_->error(line, t);
        return true;
    }
    const int op = j->op;
    const bool yes = op == 0 ? a == b2 : op == 1 ? a != b2 : op == 2 ? a > b2 : a < b2;
    if (!yes) return true;
    kp = j->label;
    readkey(kp, j->label + j->nlabel, k);
    if (const label* to = reach(k, "the jump is not made")) seekto(to->at, to->lineno);
    return true;
}

void flow::jumptext(const char* s, const char* end) {
    // IF a OP b GOTO LBL key
    const char* ifw = findword(s, end, "IF");
    const char* go = findword(s, end, "GOTO");
    if (ifw == end || go == end) {
        diag_->error(line, "jump without IF ... GOTO: not made");
        return;
    }
    static constexpr std::string_view ops[] = {"EQU", "NE", "GT", "LT"};
    int op = -1;
    const char* at = end;
    for (int k = 0; k < 4; ++k) {
        const char* w = findword(ifw + 2, go, ops[k]);
        if (w < at) at = w, op = k;
    }
    if (op < 0) {
        diag_->error(line, "jump without a comparison EQU, NE, GT or LT: not made");
        return;
    }
    double a = 0, b2 = 0;
    const char* why = nullptr;
    if (!evaluate(ifw + 2, at, q_, a, why, *diag_, line) ||
        !evaluate(at + ops[op].size(), go, q_, b2, why, *diag_, line)) {
        char t[128];
        std::snprintf(t, sizeof t, "jump condition not computed (%s): not made", why);
        diag_->error(line, t);
        return;
    }
    const bool yes = op == 0 ? a == b2 : op == 1 ? a != b2 : op == 2 ? a > b2 : a < b2;
    const char* l = findword(go, end, "LBL");
    key k;
    const char* kp = l + 3;
    if (l == end || !readkey(kp, end, k)) {
        diag_->error(line, "GOTO without a label: not made");
        return;
    }
    if (k.big) {
        diag_->error(line, "label number out of range: the jump is not made");
        return;
    }
    if (!yes) return;
    if (const label* to = reach(k, "the jump is not made")) seekto(to->at, to->lineno);
}

}  // namespace geom
