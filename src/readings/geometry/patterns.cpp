// patterns: the flow's cycle blocks and the points a cycle call runs at (PATTERN DEF, SEL PATTERN and its
// point table).

#include "readings/geometry/flow.h"

#include "readings/geometry/number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "os.h"
#include "textfile.h"
#include "readings/geometry/words.h"

namespace geom {

using namespace words;

void flow::cycleblock(const char* p, const char* e) {
    const char* end;
    const char* s = subst(p, e, end);
    const char* w = afterwords(s, end, 1);
    const char* r = w;
    const std::string_view what = wordat(r, end);
    if (what == "DEF") {
        cyc_.define(r, end, line, pipe_->frames());
        return;
    }
    if (what != "CALL") {
        diag_->warning(line, "cycle block not read");
        return;
    }
    const char* r2 = r;
    const std::string_view how = wordat(r2, end);
    if (how == "POS") {
        block pb;
        parse(s, end, pb);
        cyc_.callat(pb.ax, pb.abs, line, pipe_->frames());
        return;
    }
    if (how == "PAT") {
        if (!table_.empty()) {
            pointtable();
            return;
        }
        diag_->warning(line, "CYCL CALL PAT without SEL PATTERN: the cycle runs once here");
        cyc_.call(line, pipe_->frames());
        return;
    }
    if (npattern_ > 0) {
        for (std::size_t i = 0; i < npattern_ && !pipe_->work().stop; ++i)
            cyc_.callat(pattern_[i], 7, line, pipe_->frames());
        return;
    }
    cyc_.call(line, pipe_->frames());
}

void flow::selblock(const char* p, const char* e) {
    const char* r = afterwords(p, e, 1);
    const std::string_view what = wordat(r, e);
    if (what == "CONTOUR") {
        selcontour(r, e);
        return;
    }
    if (what == "PGM") {
        // The program CALL SELECTED PGM calls: found when it is called, as CALL PGM finds it.
        selpgm_ = filename(r, e);
        if (selpgm_.empty()) diag_->error(line, "SEL PGM without a program name: not read");
        return;
    }
    if (what != "PATTERN") {
        diag_->warning(line, "SEL block not read");
        return;
    }
    const std::string name = filename(r, e);
    if (name.empty()) {
        diag_->error(line, "SEL PATTERN without a table name: not read");
        return;
    }
    table_ = findfile(name, ".pnt").string();
}

// The points of the table SEL PATTERN chose, read as the call runs: the
// columns found by the header line's names (NR X Y Z FADE ...), a point
// faded with Y left out, [END] ends it. Z is the surface there.
void flow::pointtable() {
    const char* notfile = os::checkinput(table_.c_str());
    dos::file* f = notfile ? nullptr : dos::fopen(table_.c_str(), "r");
    if (!f) {
        char t[600];
        std::snprintf(t, sizeof t,
                      "CYCL CALL PAT: the point table %s cannot be read (%s): the cycle runs once here",
                      table_.c_str(), notfile ? notfile : "it cannot be opened");
        diag_->error(line, t);
        cyc_.call(line, pipe_->frames());
        return;
    }
    if (!tablerd_) {
        tablerd_.reset(new scan::reader);
        tablerd_->keeplast = true;
    }
    scan::begin(*tablerd_, f);
    constexpr std::size_t none = std::string_view::npos;
    std::size_t at[4] = {none, none, none, none};  // X, Y, Z, FADE: where their columns start
    std::size_t starts[64];
    std::size_t ncols = 0;
    bool header = false;
    // A point is called once the line after it is read: a read error may
    // have cut the last line read, and a cut row is no point.
    double held[3] = {0, 0, 0};
    uint8_t heldaxes = 0;
    bool holding = false, badrow = false;
    // Each row read is work the budget counts, a point or not.
    while (!pipe_->work().stop && executed_ < limit_ && scan::nextline(*tablerd_)) {
        ++executed_;
        if (holding) cyc_.callat(held, heldaxes, line, pipe_->frames());
        holding = false;
        const std::string_view l(tablerd_->line, tablerd_->n - 1);
        if (l.rfind("BEGIN", 0) == 0) continue;
        if (l.rfind("[END]", 0) == 0) break;
        if (l.find_first_not_of(" \t\r") == none) continue;
        if (!header) {
            for (std::size_t k = 0; k < l.size();) {
                while (k < l.size() && blank(l[k])) ++k;
                if (k >= l.size()) break;
                const std::size_t s = k;
                while (k < l.size() && !blank(l[k])) ++k;
                const std::string_view name = l.substr(s, k - s);
                if (ncols < 64) starts[ncols++] = s;
                if (name == "X") at[0] = s;
                else if (name == "Y") at[1] = s;
                else if (name == "Z") at[2] = s;
                else if (name == "FADE") at[3] = s;
            }
            header = true;
            continue;
        }
        // A column's cell runs from its start to the next column's start.
        auto cell = [&](std::size_t s) {
            std::size_t e = l.size();
            for (std::size_t c = 0; c < ncols; ++c)
                if (starts[c] > s && starts[c] < e) e = starts[c];
            std::string_view v = s < l.size() ? l.substr(s, e - s) : std::string_view();
            while (!v.empty() && blank(v.front())) v.remove_prefix(1);
            while (!v.empty() && blank(v.back())) v.remove_suffix(1);
            return v;
        };
        if (at[3] != none && !cell(at[3]).empty() && (cell(at[3])[0] == 'Y' || cell(at[3])[0] == 'y'))
            continue;
        double pt[3] = {0, 0, 0};
        uint8_t axes = 0;
        for (int a = 0; a < 3; ++a) {
            if (at[a] == none) continue;
            std::string_view v = cell(at[a]);
            if (v.empty()) continue;
            // A sign and digits with a point or comma lead the cell; a cell
            // without digits there (a name, nan, inf) skips its row.
            const bool neg = v[0] == '-';
            if (v[0] == '+' || v[0] == '-') v.remove_prefix(1);
            std::size_t n = 0;
            bool point = false, any = false;
            for (; n < v.size(); ++n) {
                if (v[n] >= '0' && v[n] <= '9') any = true;
                else if ((v[n] == '.' || v[n] == ',') && !point) point = true;
                else break;
            }
            pt[a] = any ? decimal(v.data(), v.data() + n) : NAN;
            if (neg) pt[a] = -pt[a];
            if (!(std::fabs(pt[a]) <= maxvalue)) axes = 0x80;
            axes |= (uint8_t)(1 << a);
        }
        if (axes & 0x80) {
            badrow = true;
            continue;
        }
        std::memcpy(held, pt, sizeof held);
        heldaxes = axes, holding = true;
    }
    if (dos::ferror(f)) {
        char t[600];
        std::snprintf(t, sizeof t,
                      "CYCL CALL PAT: a read error in the point table %s: its rows from there are not run",
                      table_.c_str());
        diag_->error(line, t);
    } else if (holding) {
        cyc_.callat(held, heldaxes, line, pipe_->frames());
    }
    if (badrow)
        diag_->error(
            line,
            "CYCL CALL PAT: a point table row with a malformed number or a value beyond 3.4e38 is skipped");
    dos::fclose(f);
}

void flow::patternblock(const char* p, const char* e) {
    const char* end;
    const char* s = subst(p, e, end);
    const char* r = afterwords(s, end, 1);
    if (wordat(r, end) != "DEF") {
        diag_->warning(line, "PATTERN block not read");
        return;
    }
    npattern_ = 0;
    bool full = false;
    auto add = [&](double x, double y, double z) {
        if (npattern_ == maxpattern) {
            if (!full) diag_->warning(line, "more than 1024 points in one PATTERN DEF: the rest are dropped");
            full = true;
            return;
        }
        pattern_[npattern_][0] = x, pattern_[npattern_][1] = y, pattern_[npattern_][2] = z;
        ++npattern_;
    };
    constexpr double rad = M_PI / 180.0;
    while (r < end) {
        const std::string_view kind = wordat(r, end);
        if (kind.empty()) {
            ++r;
            continue;
        }
        while (r < end && digit(*r)) ++r;
        skipblanks(r, end);
        if (r >= end || *r != '(') continue;
        const char* close = (const char*)std::memchr(r, ')', (std::size_t)(end - r));
        if (!close) close = end;
        // The words of one element: X Y Z, D, NUM, ROT, DX DY, NUMX NUMY, START, STEP.
        double x = 0, y = 0, z = 0, d = 0, rot = 0, dx = 0, dy = 0, start = 0, step = 0, skew = 0;
        long num = 1, numx = 1, numy = 1;
        const char* q = r + 1;
        while (q < close) {
            const std::string_view w = wordat(q, close);
            if (w.empty()) {
                ++q;
                continue;
            }
            skipblanks(q, close);
            char buf[64];
            std::size_t n = 0;
            while (q < close && n < sizeof buf - 1 &&
                   (digit(*q) || *q == '.' || *q == ',' || *q == '+' || *q == '-'))
                buf[n++] = *q == ',' ? '.' : *q, ++q;
            buf[n] = 0;
            const double v = std::strtod(buf, nullptr);
            const long iv = v >= 0 && v < 100000 ? (long)std::lround(v) : 0;
            if (w == "X") x = v;
            else if (w == "Y") y = v;
            else if (w == "Z") z = v;
            else if (w == "D") d = v;
            else if (w == "ROT") rot = v;
            else if (w == "DX") dx = v;
            else if (w == "DY") dy = v;
            else if (w == "NUM") num = iv;
            else if (w == "NUMX") numx = iv;
            else if (w == "NUMY") numy = iv;
            else if (w == "START") start = v;
            else if (w == "STEP") step = v;
            else if (w == "ROTX" || w == "ROTY") skew += std::fabs(v);
        }
        r = close < end ? close + 1 : end;
        const double c = std::cos(rot * rad), sn = std::sin(rot * rad);
        if (kind == "POS") {
            add(x, y, z);
        } else if (kind == "ROW") {
            for (long i = 0; i < num && !full; ++i) add(x + i * d * c, y + i * d * sn, z);
        } else if (kind == "PAT" || kind == "FRAME") {
            if (skew != 0)
                diag_->warning(line, "PATTERN DEF ROTX/ROTY not applied: the pattern is drawn unskewed");
            for (long j = 0; j < numy && !full; ++j)
                for (long i = 0; i < numx && !full; ++i) {
                    if (kind == "FRAME" && i != 0 && j != 0 && i != numx - 1 && j != numy - 1) continue;
                    const double u = i * dx, w = j * dy;
                    add(x + u * c - w * sn, y + u * sn + w * c, z);
                }
        } else if (kind == "CIRC" || kind == "PITCHCIRC") {
            const double each = kind == "CIRC" ? (num > 0 ? 360.0 / (double)num : 0) : step;
            for (long i = 0; i < num && !full; ++i) {
                const double a = (start + each * (double)i) * rad;
                add(x + d / 2 * std::cos(a), y + d / 2 * std::sin(a), z);
            }
        } else {
            diag_->warning(line, "PATTERN DEF element not read");
        }
    }
}

}  // namespace geom
