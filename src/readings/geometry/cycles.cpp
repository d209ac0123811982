// cycles: the cycle definitions and calls: drilling, the milling and SL
// cycles' calls, the patterns, markers for the rest (the frames of the
// transforming cycles: frames.cpp).

#include "readings/geometry/cycles.h"

#include "readings/geometry/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <vector>

namespace geom {

namespace {

inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool upper(char c) { return c >= 'A' && c <= 'Z'; }

// A signed number at p (blanks allowed after the sign, a comma for the point); leaves p after it.
bool signednumber(const char*& p, const char* e, double& v) {
    const char* s = p;
    while (s < e && (*s == ' ' || *s == '\t')) ++s;
    double sign = 1;
    if (s < e && (*s == '+' || *s == '-')) {
        sign = *s == '-' ? -1 : 1;
        ++s;
        while (s < e && (*s == ' ' || *s == '\t')) ++s;
    }
    const char* d = s;
    const char* second = nullptr;  // a second point ends the value; the run is passed over whole
    bool any = false, point = false;
    for (; s < e && (digit(*s) || *s == '.' || *s == ','); ++s) {
        if (digit(*s)) any = true;
        else if (point && !second) second = s;
        else point = true;
    }
    if (!any) return false;
    v = decimal(d, second ? second : s) * sign;
    p = s;
    return true;
}

// The first signed number in [p, e) after the words before it ("ABST+1", "TIEFE -2,2", "F40").
bool firstnumber(const char* p, const char* e, double& v) {
    while (p < e) {
        const char* t = p;
        if (signednumber(t, e, v)) return true;
        ++p;
    }
    return false;
}

// A cycle's tool path goes out through the machine, behind the moves it
// holds for an axis's first value, not past them.
class viamachine final : public movesink {
public:
    viamachine(machine& m, movesink& s) : m_(m), s_(s) {}
    void onmove(const move& mv) override { m_.emit(mv, s_); }
    void onbox(const double lo[3], const double hi[3]) override { s_.onbox(lo, hi); }
    void onshape(const blankshape& b) override { s_.onshape(b); }
    void onmark(const double p[3], long line) override { s_.onmark(p, line); }
    void ondwell(double seconds, long line) override { s_.ondwell(seconds, line); }
    void ontool(int ordinal, const char* label, const activetool& t) override {
        s_.ontool(ordinal, label, t);
    }
    bool onblock(long line) override { return s_.onblock(line); }

private:
    machine& m_;
    movesink& s_;
};

bool isdrilling(int n) { return (n >= 200 && n <= 209) || n == 240 || n == 241; }

}  // namespace

void cycles::start(framesink* fs, contoursource* contours) {
    fs_ = fs;
    contours_ = contours;
    contour_ = hasdata_ = false;
    nlabels_ = 0;
    sel_.reset();
    for (std::string& f : files_) f.clear();
    std::memset(kinds_, 0, sizeof kinds_);
    std::memset(depths_, 0, sizeof depths_);
    data_.clear();
    train_.clear();
    fs_->f = frame{};
    number_ = sub_ = -1;
    drilling_ = hasparams_ = oldstyle_ = modal = false;
    setup_ = depth_ = surface_ = second_ = feed_ = 0;
    std::memset(told_, 0, sizeof told_);
    toldaxes_ = false;
    std::memset(noted_, 0, sizeof noted_);
    mill_ = false;
    params_.clear();
}

void cycles::once(uint64_t* bits, int n, long line, const char* text) {
    const unsigned bit = (unsigned)n % 1024;
    if (bits[bit / 64] & (1ull << (bit % 64))) return;
    bits[bit / 64] |= 1ull << (bit % 64);
    diag_->warning(line, text);
}

void cycles::define(const char* p, const char* e, long line, movesink& s) {
    while (p < e && (*p == ' ' || *p == '\t')) ++p;
    int n = 0, m = -1;
    if (p >= e || !digit(*p)) {
        diag_->warning(line, "CYCL DEF without a cycle number: not read");
        return;
    }
    bool big = false;
    for (; p < e && digit(*p); ++p) {
        if (n < 100000) n = n * 10 + (*p - '0');
        else big = true;
    }
    if (p < e && (*p == '.' || *p == ',') && p + 1 < e && digit(p[1])) {
        ++p;
        m = 0;
        for (; p < e && digit(*p); ++p) {
            if (m < 1000) m = m * 10 + (*p - '0');
            else big = true;
        }
    }
    if (big) {
        diag_->error(line, "cycle number out of range: the block is skipped");
        return;
    }
    // A value of the block that is no number, or one beyond the range: an error, the block skipped.
    bool skipped = false;
    auto valueat = [&](const char*& v, double& d) {
        if (signednumber(v, e, d) && std::fabs(d) <= maxvalue) return true;
        if (!skipped)
            diag_->error(line, std::isnan(d) || std::fabs(d) <= maxvalue ? malformedtext : beyondtext);
        skipped = true;
        return false;
    };
    modal = false;
    frame nf = fs_->f;
    nf.plane = (int8_t)mach_->workplane();
    switch (n) {
    case 7: {  // datum shift: 7.1 X+10 / IX+10, one axis or more a sub-block
        if (m <= 0) return;
        for (const char* t = p; t < e; ++t) {
            if (*t == '#') {
                diag_->warning(line, "datum shift from a datum table is not read: the datum stays");
                return;
            }
            const bool inc = *t == 'I' && t + 1 < e && (t[1] == 'X' || t[1] == 'Y' || t[1] == 'Z');
            const char* a = inc ? t + 1 : t;
            if ((*a == 'X' || *a == 'Y' || *a == 'Z') && (a == p || !upper(a[-1]) || inc)) {
                const char* v = a + 1;
                double d = NAN;
                if (!valueat(v, d)) return;
                {
                    const int ax = *a - 'X';
                    double* sh = nf.shift;
                    if (nf.tilted) {
                        // While tilted the shift is in the tilted system: the one in
                        // force is carried over into it, its datum where it was.
                        double u[3];
                        unturn(nf.tilt, nf.shift, u);
                        for (int k = 0; k < 3; ++k) nf.tshift[k] += u[k], nf.shift[k] = 0;
                        sh = nf.tshift;
                    }
                    sh[ax] = inc ? sh[ax] + d : d;
                    t = v - 1;
                }
            }
        }
        reframe(nf, s);
        return;
    }
    case 8: {  // mirror image: 8.1 names the axes; none resets
        if (m <= 0) return;
        bool mir[3] = {false, false, false};
        for (const char* t = p; t < e; ++t)
            if ((*t == 'X' || *t == 'Y' || *t == 'Z') && (t == p || !upper(t[-1])) &&
                (t + 1 >= e || !upper(t[1])))
                mir[*t - 'X'] = true;
        for (int a = 0; a < 3; ++a) nf.mirror[a] = mir[a];
        reframe(nf, s);
        return;
    }
    case 10: {  // rotation: 10.1 ROT+45 or IROT+5
        if (m <= 0) return;
        const char* r = p;
        while (r + 3 <= e && std::memcmp(r, "ROT", 3) != 0) ++r;
        double v = NAN;
        // IROT adds to the rotation in force; read before valueat moves r past the number.
        const bool inc = r > p && r[-1] == 'I';
        if (r + 3 > e || !valueat(r += 3, v)) return;
        nf.rot = inc ? nf.rot + v : v;
        reframe(nf, s);
        return;
    }
    case 11: {  // scaling: 11.1 SCL 0.75
        if (m <= 0) return;
        double v = NAN;
        const char* at = p;
        while (at < e && !digit(*at) && *at != '+' && *at != '-' && *at != '.' && *at != ',') ++at;
        if (!valueat(at, v)) return;
        nf.sc11 = v;
        reframe(nf, s);
        return;
    }
    case 26: {  // axis-specific scaling: 26.1 X1.5 Y1.5 CCX+15 CCY+20
        if (m <= 0) return;
        double f[3] = {1, 1, 1}, c[3] = {0, 0, 0};
        for (const char* t = p; t < e; ++t) {
            const bool cc =
                t + 2 < e && t[0] == 'C' && t[1] == 'C' && (t[2] == 'X' || t[2] == 'Y' || t[2] == 'Z');
            const char* a = cc ? t + 2 : t;
            if ((*a == 'X' || *a == 'Y' || *a == 'Z') && (cc || a == p || !upper(a[-1]))) {
                const char* v = a + 1;
                double d = NAN;
                if (!valueat(v, d)) return;
                {
                    (cc ? c : f)[*a - 'X'] = d;
                    t = v - 1;
                }
            }
        }
        for (int a = 0; a < 3; ++a) nf.sc26[a] = f[a], nf.c26[a] = c[a];
        reframe(nf, s);
        return;
    }
    case 19: {  // working plane: 19.1 A+0 B+45 C+0, or the angles in one block
        if (m == 0) return;
        double ang[3] = {0, 0, 0};
        bool any = false;
        for (const char* t = p; t < e; ++t)
            if ((*t == 'A' || *t == 'B' || *t == 'C') && (t == p || !upper(t[-1])) &&
                (t + 1 >= e || !upper(t[1]))) {
                const char* v = t + 1;
                double d;
                if (signednumber(v, e, d)) {
                    ang[*t - 'A'] = d, any = any || d != 0;
                    t = v - 1;
                }
            }
        if (any && !toldaxes_) {
            toldaxes_ = true;
            diag_->warning(line,
                           "cycle 19: its angles are taken as spatial angles; a machine may read them "
                           "as axis angles");
        }
        tiltto(nf, any ? spatial(ang[0], ang[1], ang[2]) : rot3{});
        reframe(nf, s);
        return;
    }
    case 247:
        if (!(told_[247 / 64] & (1ull << (247 % 64)))) {
            told_[247 / 64] |= 1ull << (247 % 64);
            diag_->warning(line,
                           "cycle 247 sets the datum from the preset table, which is not known here: the "
                           "datum stays");
        }
        return;
    case 14:  // contour geometry: 14.1 names the labels of the contour subprograms
        if (m == 1) labels(p, e, line);
        return;
    case 9: {  // dwell time, at once: 9.1 DWELL 1.5 (seconds)
        double v;
        if (m == 1 && firstnumber(p, e, v) && v > 0) s.ondwell(v, line);
        return;
    }
    case 32: return;  // tolerance: nothing to draw
    default: break;
    }
    // A machining cycle.
    if (n == 1 || n == 2 || n == 17) {
        if (m <= 0) {
            number_ = n, drilling_ = true, oldstyle_ = true, hasparams_ = false;
            mill_ = contour_ = false;
            setup_ = depth_ = surface_ = second_ = feed_ = dwell_ = 0;
            return;
        }
        if (number_ != n) return;  // a sub-block without its start
        double v;
        if (!firstnumber(p, e, v)) return;
        if (m == 1) setup_ = v;
        else if (m == 2) depth_ = v, hasparams_ = true;
        else if ((n == 1 && m == 5) || (n == 2 && m == 4)) feed_ = v;
        else if ((n == 1 && m == 4) || (n == 2 && m == 3)) dwell_ = std::fmax(0.0, v);
        return;
    }
    if (n == 4 || n == 5) {
        oldpocket(n, m, p, e);
        return;
    }
    if (m > 0) return;  // later sub-blocks of another old cycle
    // The parameters: Q200=+2 ... each also a Q parameter of the run.
    cycleparams cp;
    for (const char* t = p; t < e; ++t) {
        if (*t != 'Q' || (t > p && upper(t[-1]))) continue;
        const char* r = t;
        qset qs;
        int k;
        if (!qref(r, e, qs, k)) continue;
        while (r < e && (*r == ' ' || *r == '\t')) ++r;
        if (r >= e || *r != '=') continue;
        ++r;
        double v = NAN;
        const char* w = r;
        while (w < e && (*w == ' ' || *w == '\t')) ++w;
        if (w < e && (upper(*w) || *w == '~')) {
            // PREDEF or a word the reading cannot know: the parameter stays as it is.
            t = r - 1;
            continue;
        }
        if (!valueat(r, v)) {
            skip();
            return;
        }
        if (r < e && ((*r >= 'a' && *r <= 'z') || (upper(*r) && *r != 'Q'))) {
            // Letters run on from the digits (1e30, 5mm): no number the control reads. The next Q may follow
            // at once.
            if (!skipped) diag_->error(line, malformedtext);
            skip();
            return;
        }
        q_->set(qs, k, v);
        if (qs == qset::Q) cp.set(k, v);
        t = r - 1;
    }
    if (n == 220 || n == 221) {
        pattern(n, cp, line, s);
        return;
    }
    if (n == 20) {  // contour data: in force for the SL cycles that follow
        data_ = cp;
        hasdata_ = true;
        return;
    }
    if (n == 270) {  // contour train data: cycle 25's way in and out, until the next
        train_ = cp;
        return;
    }
    number_ = n;
    mill_ = millcycle(n);
    contour_ = contourcycle(n);
    drilling_ = !mill_ && !contour_ && isdrilling(n);
    oldstyle_ = false;
    params_ = cp;
    setup_ = cp.get(200), depth_ = cp.get(201), surface_ = cp.get(203), second_ = cp.get(204),
    feed_ = cp.get(206);
    // The reading drills each hole in one plunge; 200's pecks of Q202 count only for their dwells at the top.
    dwell_ = std::fmax(0.0, cp.get(211, 0));
    if (n == 200 && cp.get(202, 0) > 0 && cp.get(210, 0) > 0)
        dwell_ += std::fmax(0.0, std::ceil(std::fabs(depth_) / cp.get(202) - 1e-9) - 1) * cp.get(210);
    const bool has201 = cp.given(201);
    hasparams_ = false;
    if (mill_ || contour_) return;
    if (drilling_) {
        hasparams_ = has201;
        if (!has201) {
            char w[120];
            std::snprintf(w, sizeof w, "cycle %d without its depth Q201: its calls draw nothing", n);
            diag_->warning(line, w);
        }
        return;
    }
    char w[120];
    std::snprintf(w, sizeof w, "cycle %d is not drawn: a marker stands at each of its calls", n);
    once(told_, n, line, w);
}

void cycles::mill(long line, double offset, const cycleparams& p, movesink& s) {
    mach_->flush(s);
    cyclecall c;
    for (int a = 0; a < 3; ++a) c.at[a] = mach_->position()[a];
    c.plane = mach_->workplane();
    c.toolr = mach_->tools().use(line, *diag_).radius;
    c.surface = offset;
    c.feed = mach_->feed();
    c.line = line;
    c.stop = stop;
    viamachine vm(*mach_, s);
    if (!oldstyle_) {
        outcome(drawmill(number_, p, c, vm), c.at, line, s);
        return;
    }
    // An old pocket starts where the tool stands, the set-up clearance above
    // the surface, and ends there.
    cycleparams q = p;
    q.set(203, c.at[axis3(c.plane)] - std::fabs(p.get(200)));
    c.surface = 0;
    outcome(drawmill(number_, q, c, vm), c.at, line, s);
}

// Cycles 4 and 5 are the pockets of the older controls, defined in
// sub-blocks (4.1 SET UP, 4.2 DEPTH, 4.3 PECKG .. F.., 4.4 X.., 4.5 Y..,
// 4.6 F.. DR+ RADIUS..; 5.4 RADIUS, 5.5 F.. DR+), in English or German
// (ABST, TIEFE, ZUSTLG). They rough the pocket from its centre out with a
// vertical plunge at each peck, as 251 and 252 do with Q215 = 1 and Q366 = 0,
// and end at the starting height. DR+ is climb milling with M3, as Q351 +1.
void cycles::oldpocket(int n, int m, const char* p, const char* e) {
    if (m <= 0) {
        number_ = n, oldstyle_ = true, mill_ = false;
        drilling_ = contour_ = hasparams_ = false;
        params_.clear();
        params_.set(215, 1);
        params_.set(366, 0);
        return;
    }
    if (number_ != n || !oldstyle_) return;  // a sub-block without its start
    // The number after a word of the block (F, RADIUS), none when it is missing.
    auto after = [&](const char* w, double& v) {
        const std::size_t k = std::strlen(w);
        for (const char* t = p; t + k <= e; ++t) {
            if (std::memcmp(t, w, k) != 0 || (t > p && upper(t[-1])) || (t + k < e && upper(t[k]))) continue;
            const char* r = t + k;
            if (signednumber(r, e, v)) return true;
        }
        return false;
    };
    auto direction = [&]() {
        for (const char* t = p; t + 2 < e; ++t)
            if (t[0] == 'D' && t[1] == 'R' && (t == p || !upper(t[-1])) && (t[2] == '+' || t[2] == '-'))
                params_.set(351, t[2] == '+' ? 1 : -1);
    };
    double v;
    const bool first = firstnumber(p, e, v);
    switch (m) {
    case 1:
        if (first) params_.set(200, std::fabs(v)), params_.set(204, std::fabs(v));
        break;
    case 2:
        if (first) params_.set(201, v);
        break;
    case 3:
        if (first) params_.set(202, std::fabs(v));
        if (after("F", v)) params_.set(206, v);
        break;
    case 4:
        if (n == 4 && first) params_.set(218, std::fabs(v));
        if (n == 5 && first) params_.set(223, 2 * std::fabs(v));
        break;
    case 5:
        if (n == 4 && first) params_.set(219, std::fabs(v));
        if (n == 5 && after("F", v)) params_.set(207, v);
        if (n == 5) direction();
        break;
    case 6:
        if (n == 4 && after("F", v)) params_.set(207, v);
        if (n == 4 && after("RADIUS", v)) params_.set(220, std::fabs(v));
        if (n == 4) direction();
        break;
    default: break;
    }
    // Drawn once its depth, pecking depth and size are known; a call before that marks.
    mill_ = params_.given(201) && params_.given(202) &&
            (n == 5 ? params_.given(223) : params_.given(218) && params_.given(219));
}

void cycles::outcome(const cycleresult& r, const double at[3], long line, movesink& s) {
    if (r.kind == cycleout::error) {
        diag_->error(line, r.text);
        s.onmark(at, line);
        return;
    }
    if (r.kind == cycleout::unknown) {
        once(told_, number_, line, r.text);
        s.onmark(at, line);
        return;
    }
    if (r.note[0]) once(noted_, number_, line, r.note);
    if (r.cut) {
        char t[160];
        std::snprintf(t, sizeof t, "cycle %d: more than %d passes at one depth or %d depths: cut there",
                      number_, maxpasses, maxpasses);
        diag_->error(line, t);
    }
    mach_->arrive(r.end);
}

void cycles::slcall(long line, double offset, movesink& s) {
    mach_->flush(s);
    double at[3];
    for (int a = 0; a < 3; ++a) at[a] = mach_->position()[a];
    char t[200];
    auto fail = [&]() {
        diag_->error(line, t);
        s.onmark(at, line);
    };
    if (nlabels_ == 0 && !sel_) {
        std::snprintf(t, sizeof t, "cycle %d without the contour labels of cycle 14: nothing drawn", number_);
        return fail();
    }
    if (!hasdata_ && number_ != 25) {
        std::snprintf(t, sizeof t, "cycle %d without the contour data of cycle 20: nothing drawn", number_);
        return fail();
    }
    if (!contours_) {
        std::snprintf(t, sizeof t, "cycle %d: its contours cannot be read here: nothing drawn", number_);
        return fail();
    }
    const int plane = mach_->workplane();
    const double tol = mach_->inch() ? 0.0004 : 0.01;
    std::vector<contourpath> paths((std::size_t)nlabels_);
    if (sel_ && !selpaths(plane, tol, paths, t, sizeof t)) return fail();
    for (int k = 0; k < nlabels_; ++k) {
        char why[160];
        const bool file = !files_[k].empty();
        if (file ? !contours_->contourfile(files_[k], plane, tol, paths[(std::size_t)k], why, sizeof why)
                 : !contours_->contour(labels_[k], plane, tol, paths[(std::size_t)k], why, sizeof why)) {
            std::snprintf(t, sizeof t, "cycle %d: %s: nothing drawn", number_, why);
            return fail();
        }
        // A pocket or an island needs three points; cycle 25 runs along one element too.
        if (number_ != 25 && paths[(std::size_t)k].xy.size() < 6) {
            if (file)
                std::snprintf(t, sizeof t, "cycle %d: the contour program %s encloses no area: nothing drawn",
                              number_, std::filesystem::path(files_[k]).filename().string().c_str());
            else
                std::snprintf(t, sizeof t,
                              "cycle %d: LBL %ld, a contour of cycle 14, encloses no area: nothing drawn",
                              number_, labels_[k]);
            return fail();
        }
        paths[(std::size_t)k].kind = kinds_[k];
        paths[(std::size_t)k].depth = depths_[k];
    }
    cyclecall c;
    for (int a = 0; a < 3; ++a) c.at[a] = at[a];
    c.plane = plane;
    c.toolr = mach_->tools().use(line, *diag_).radius;
    c.surface = offset;
    c.feed = mach_->feed();
    c.line = line;
    c.stop = stop;
    // Q18: the coarse roughing tool whose leftovers a rough-out cuts; Q13:
    // the rough-out tool whose plunge points pilot drilling drills. Their
    // radii from the tool data.
    double other = 0;
    const int q = number_ == 22 ? 18 : number_ == 21 ? 13 : 0;
    if (q && params_.get(q, 0) > 0 && !mach_->tools().sysread(2, params_.get(q), other)) other = 0;
    viamachine vm(*mach_, s);
    outcome(drawcontour(number_, number_ == 25 ? train_ : data_, params_, paths.data(), paths.size(), c, tol,
                        vm, other),
            at, line, s);
}

bool cycles::selpaths(int plane, double tol, std::vector<contourpath>& paths, char* t, std::size_t cap) {
    const contourformula& f = *sel_;
    char why[400];
    if (f.formulas.empty()) {
        std::snprintf(t, cap, "cycle %d: SEL CONTOUR gives no contour formula: nothing drawn", number_);
        return false;
    }
    // Cycle 25 runs along one contour: the first its last formula names, as written.
    long first = -1;
    for (std::size_t i = f.formulas.size(); i-- > 0 && first < 0;)
        for (long c : f.formulas[i].code)
            if (c >= 0 && f.find(c) >= 0) {
                first = c;
                break;
            }
    std::vector<contourpath> read(f.contours.size());
    for (std::size_t k = 0; k < f.contours.size(); ++k) {
        if (number_ == 25 && f.contours[k].qc != first) continue;
        if (!contours_->contourfile(f.contours[k].path, plane, tol, read[k], why, sizeof why)) {
            std::snprintf(t, cap, "cycle %d: QC%ld: %s: nothing drawn", number_, f.contours[k].qc, why);
            return false;
        }
    }
    if (number_ == 25) {
        const int k = f.find(first);
        if (k < 0) {
            std::snprintf(t, cap, "cycle %d: SEL CONTOUR's formula names no contour program: nothing drawn",
                          number_);
            return false;
        }
        paths.assign(1, std::move(read[(std::size_t)k]));
        return true;
    }
    // One region for every level; with contours of their own depths, one
    // for each band of levels down to each depth and to cycle 20's Q1.
    const double full = std::fabs(data_.get(1, 0));
    std::vector<double> bands;
    bool tofull = false;
    for (const contourformula::contour& c : f.contours) {
        if (c.depth > 0) bands.push_back(c.depth);
        tofull = tofull || c.depth <= 0;
    }
    // Q1 ends a band only where a contour without a depth of its own goes down to it.
    if (bands.empty()) bands.push_back(0);
    else if (tofull) bands.push_back(full);
    std::sort(bands.begin(), bands.end());
    paths.clear();
    for (std::size_t b = 0; b < bands.size(); ++b) {
        if (b > 0 && bands[b] - bands[b - 1] < 1e-9) continue;
        if (!combine(f, read, bands[b], full, paths, why, sizeof why)) {
            std::snprintf(t, cap, "cycle %d: %s: nothing drawn", number_, why);
            return false;
        }
    }
    if (paths.empty()) {
        std::snprintf(t, cap,
                      "cycle %d: SEL CONTOUR: the contour formula of QC%ld covers no area: nothing drawn",
                      number_, f.formulas.back().qc);
        return false;
    }
    return true;
}

double cycles::clearance(double offset) const {
    if (mill_) return params_.get(203) + offset + std::fabs(params_.get(200));
    if (contour_ && number_ == 25) return std::fmax(params_.get(5), params_.get(7)) + offset;
    if (contour_) return data_.get(5) + offset + std::fabs(data_.get(6, 2));
    return surface_ + offset + std::fabs(setup_);
}

// Cycles 220 and 221 run the machining cycle defined last at each of their
// points as they are defined, with their own set-up clearance, surface and
// 2nd set-up clearance; between the points the tool goes over at the set-up
// clearance, or at the 2nd with Q301 = 1.
void cycles::pattern(int which, const cycleparams& pp, long line, movesink& s) {
    if (number_ < 0 || oldstyle_) {
        diag_->warning(line, "pattern cycle without a machining cycle defined before it: nothing drawn");
        return;
    }
    constexpr int cap = 1024;
    static thread_local double pts[cap][2];
    char err[160];
    const int n = patternpoints(which, pp, pts, cap, err, sizeof err);
    if (n < 0) {
        diag_->error(line, err);
        return;
    }
    cycleparams p = params_;
    for (int q : {200, 203, 204})
        if (pp.given(q)) p.set(q, pp.get(q));
    const double saved[3] = {setup_, surface_, second_};
    setup_ = p.get(200), surface_ = p.get(203), second_ = p.get(204);
    const int k = axis3(mach_->workplane()), i = axis1(mach_->workplane()), j = axis2(mach_->workplane());
    const double over = pp.get(301, 1) != 0 ? surface_ + second_ : surface_ + std::fabs(setup_);
    std::swap(params_, p);
    for (int t = 0; t < n && !(stop && *stop); ++t) {
        mach_->flush(s);
        const double* at = mach_->position();
        double to[3] = {at[0], at[1], at[2]};
        // The first point from the 2nd set-up clearance, as the control goes there first.
        const double h = t == 0
                             ? std::fmax(at[k], std::fmax(surface_ + second_, surface_ + std::fabs(setup_)))
                             : std::fmax(at[k], over);
        if (to[k] < h) {
            to[k] = h;
            mach_->drive(line, to, true, mach_->feed(), s);
        }
        to[i] = pts[t][0], to[j] = pts[t][1];
        mach_->drive(line, to, true, mach_->feed(), s);
        if (mill_) mill(line, 0, params_, s);
        else if (contour_) slcall(line, 0, s);
        else if (drilling_ && hasparams_) drill(line, 0, s);
        else if (!drilling_) s.onmark(mach_->position(), line);
    }
    std::swap(params_, p);
    setup_ = saved[0], surface_ = saved[1], second_ = saved[2];
}

void cycles::drill(long line, double offset, movesink& s) {
    const int k = axis3(mach_->workplane());
    const double* at = mach_->position();
    double p[3] = {at[0], at[1], at[2]};
    const double feed = feed_ > 0 ? feed_ : mach_->feed();
    if (oldstyle_) {
        // From the tool's height, which is the set-up clearance above the surface.
        const double start = p[k], bottom = start - std::fabs(setup_) + depth_;
        p[k] = bottom;
        mach_->drive(line, p, false, feed, s);
        if (dwell_ > 0) s.ondwell(dwell_, line);
        p[k] = start;
        mach_->drive(line, p, true, feed, s);
        return;
    }
    const double surface = surface_ + offset;
    const double clear = surface + std::fabs(setup_);
    const double second = surface + second_;
    p[k] = clear;
    mach_->drive(line, p, true, feed, s);
    p[k] = surface + depth_;
    mach_->drive(line, p, false, feed, s);
    if (dwell_ > 0) s.ondwell(dwell_, line);
    p[k] = second > clear ? second : clear;
    mach_->drive(line, p, true, feed, s);
}

// A definition skipped for a bad number defines no cycle: the calls after it
// mark where they stand, as with no cycle of any kind, not the cycle before
// (a milling or SL cycle's state was left, and its call told of cycle 0).
void cycles::skip() {
    number_ = 0;
    drilling_ = mill_ = contour_ = oldstyle_ = hasparams_ = false;
}

void cycles::call(long line, movesink& s) {
    if (number_ < 0) {
        diag_->warning(line, "cycle call without a cycle defined: nothing drawn");
        return;
    }
    if (drilling_) {
        if (hasparams_) drill(line, 0, s);
        return;
    }
    if (mill_) {
        mill(line, 0, params_, s);
        return;
    }
    if (contour_) {
        slcall(line, 0, s);
        return;
    }
    if (oldstyle_ && (number_ == 4 || number_ == 5)) {
        char w[120];
        std::snprintf(w, sizeof w,
                      "cycle %d without its depth, pecking depth or size: a marker stands at its calls",
                      number_);
        once(told_, number_, line, w);
    }
    mach_->flush(s);
    s.onmark(mach_->position(), line);
}

void cycles::callat(const double p[3], uint8_t axes, long line, movesink& s) {
    const int k = axis3(mach_->workplane());
    const double* at = mach_->position();
    double to[3] = {at[0], at[1], at[2]};
    for (int a = 0; a < 3; ++a)
        if (a != k && (axes & (1 << a))) to[a] = p[a];
    const double offset = (axes & (1 << k)) ? p[k] : 0;
    if (number_ >= 0 && !oldstyle_ && ((drilling_ && hasparams_) || mill_ || contour_)) {
        // Up to the set-up clearance first when the tool is below it, then over in the plane.
        const double clear = clearance(offset);
        if (to[k] < clear) {
            to[k] = clear;
            mach_->drive(line, to, true, mach_->feed(), s);
        }
    }
    mach_->drive(line, to, true, mach_->feed(), s);
    if (number_ >= 0 && drilling_) {
        if (hasparams_) drill(line, offset, s);
        return;
    }
    if (number_ >= 0 && mill_) {
        mill(line, offset, params_, s);
        return;
    }
    if (number_ >= 0 && contour_) {
        slcall(line, offset, s);
        return;
    }
    call(line, s);
}

}  // namespace geom
