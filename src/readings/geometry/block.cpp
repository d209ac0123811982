// block: the block parser.

#include "readings/geometry/block.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace geom {

namespace {

inline bool upper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Word names within a block (after its type word).
enum class nm : uint8_t {
    unknown, X, Y, Z, IX, IY, IZ, A, B, C, IA, IB, IC, PR, PA, IPR, IPA, R, RL, RR, DR, F, FMAX, FAUTO,
    MAX, AUTO, M, LEN, CCA, S, DL, LT, LN, CT, LCT, PLT, PLN, PCT, PLCT, MM, INCH, Q, QL, QR, QS, FORM,
    CALL,
};

struct named {
    std::string_view s;
    nm n;
};

// Longest names first within each first letter does not matter: a run is
// matched whole, or split into the short motion names (glued words such as
// `DR+F2777` or `RLF100` arrive as one run of letters).
constexpr named names[] = {
    {"X", nm::X},       {"Y", nm::Y},       {"Z", nm::Z},       {"IX", nm::IX},     {"IY", nm::IY},
    {"IZ", nm::IZ},     {"A", nm::A},       {"B", nm::B},       {"C", nm::C},       {"IA", nm::IA},
    {"IB", nm::IB},     {"IC", nm::IC},     {"PR", nm::PR},     {"PA", nm::PA},     {"IPR", nm::IPR},
    {"IPA", nm::IPA},   {"R", nm::R},       {"RL", nm::RL},     {"RR", nm::RR},     {"DR", nm::DR},
    {"F", nm::F},       {"FMAX", nm::FMAX}, {"FAUTO", nm::FAUTO}, {"MAX", nm::MAX}, {"AUTO", nm::AUTO},
    {"M", nm::M},       {"LEN", nm::LEN},   {"CCA", nm::CCA},   {"S", nm::S},       {"DL", nm::DL},
    {"LT", nm::LT},     {"LN", nm::LN},     {"CT", nm::CT},     {"LCT", nm::LCT},   {"PLT", nm::PLT},
    {"PLN", nm::PLN},   {"PCT", nm::PCT},   {"PLCT", nm::PLCT}, {"MM", nm::MM},     {"INCH", nm::INCH},
    {"Q", nm::Q},       {"QL", nm::QL},     {"QR", nm::QR},     {"QS", nm::QS},     {"FORM", nm::FORM},
    {"CALL", nm::CALL},
};

nm lookup(std::string_view s) {
    for (const named& k : names)
        if (k.s == s) return k.n;
    return nm::unknown;
}

// The short names a glued run may be made of, longest first.
constexpr named shortnames[] = {
    {"FMAX", nm::FMAX}, {"IPR", nm::IPR}, {"IPA", nm::IPA}, {"IX", nm::IX}, {"IY", nm::IY},
    {"IZ", nm::IZ},     {"PR", nm::PR},   {"PA", nm::PA},   {"DR", nm::DR}, {"RL", nm::RL},
    {"RR", nm::RR},     {"X", nm::X},     {"Y", nm::Y},     {"Z", nm::Z},   {"R", nm::R},
    {"F", nm::F},       {"M", nm::M},
};

// A number: optional blanks, a sign, blanks, digits with a point or comma.
// Leaves p after it; false (p unchanged) when no digits follow. sign is set
// from a lone sign even without digits (DR+, R-).
bool number(const char*& p, const char* e, double& v, int& sign, bool& q) {
    const char* s = p;
    sign = 0;
    q = false;
    while (s < e && blank(*s)) ++s;
    if (s < e && (*s == '+' || *s == '-')) {
        sign = *s == '-' ? -1 : 1;
        ++s;
        while (s < e && blank(*s)) ++s;
    }
    if (s < e && *s == 'Q') {
        // A Q parameter in place of the number.
        const char* t = s + 1;
        if (t < e && (*t == 'L' || *t == 'R')) ++t;
        if (t < e && digit(*t)) {
            while (t < e && digit(*t)) ++t;
            p = t;
            q = true;
            v = 0;
            return true;
        }
    }
    const char* d = s;
    bool any = false;
    char buf[64];
    std::size_t n = 0;
    while (d < e && (digit(*d) || *d == '.' || *d == ',')) {
        if (digit(*d)) any = true;
        if (n < sizeof buf - 1) buf[n++] = *d == ',' ? '.' : *d;
        ++d;
    }
    if (!any) {
        if (sign) {
            p = s;  // the lone sign belongs to the word
        }
        return false;
    }
    v = 0;
    std::from_chars(buf, buf + n, v, std::chars_format::fixed);
    if (sign < 0) v = -v;
    p = d;
    return true;
}

// The block's type from its first word; unknown words give other.
btype typeof(std::string_view w) {
    struct t {
        std::string_view s;
        btype b;
    };
    static constexpr t types[] = {
        {"L", btype::L},          {"C", btype::C},           {"CC", btype::CC},       {"CR", btype::CR},
        {"CT", btype::CT},        {"LP", btype::LP},         {"CP", btype::CP},       {"RND", btype::RND},
        {"CHF", btype::CHF},      {"APPR", btype::APPR},     {"DEP", btype::DEP},     {"BLK", btype::blkform},
        {"TOOL", btype::toolcall}, {"BEGIN", btype::begin},  {"END", btype::end},     {"CYCL", btype::cycle},
        {"CYCLE", btype::cycle},  {"LBL", btype::label},     {"CALL", btype::call},   {"FN", btype::fn},
        {"PLANE", btype::plane},  {"M", btype::mfunc},       {"STOP", btype::stop},   {"FPOL", btype::fk},
        {"FL", btype::fk},        {"FLT", btype::fk},        {"FC", btype::fk},       {"FCT", btype::fk},
        {"FSELECT", btype::fk},   {"RPOL", btype::fk},       {"F", btype::mfunc},     {"S", btype::mfunc},
        {"Q", btype::qparam},     {"QL", btype::qparam},     {"QR", btype::qparam},   {"QS", btype::qparam},
        {"LN", btype::L},
    };
    for (const t& k : types)
        if (k.s == w) return k.b;
    return btype::other;
}

}  // namespace

const char* content(const char* p, const char* e, bool& cont) {
    const char* end = e;
    while (end > p && blank(end[-1])) --end;
    cont = end > p && end[-1] == '~';
    if (cont) --end;
    if (const char* c = (const char*)std::memchr(p, ';', (std::size_t)(end - p))) end = c;
    return end;
}

void parse(const char* p, const char* e, block& b) {
    b = block{};
    while (p < e && blank(*p)) ++p;
    if (p < e && *p == '/') {  // a skippable block: read as the control runs it with skipping off
        ++p;
        while (p < e && digit(*p)) ++p;
        while (p < e && blank(*p)) ++p;
    }
    if (p < e && digit(*p)) {  // the optional block number
        while (p < e && digit(*p)) ++p;
        while (p < e && blank(*p)) ++p;
    }
    if (p >= e) return;
    if (*p == '*') {
        b.type = btype::comment;
        return;
    }
    const char* w = p;
    while (p < e && upper(*p)) ++p;
    std::string_view first(w, (std::size_t)(p - w));
    if (first.empty()) {
        b.type = btype::other;
        return;
    }
    b.type = typeof(first);
    if (b.type == btype::toolcall || b.type == btype::cycle || b.type == btype::blkform) {
        // Two-word types: TOOL CALL (not TOOL DEF), CYCL DEF, BLK FORM.
        const char* q = p;
        while (q < e && blank(*q)) ++q;
        const char* qs = q;
        while (q < e && upper(*q)) ++q;
        std::string_view second(qs, (std::size_t)(q - qs));
        if (b.type == btype::toolcall && second != "CALL") b.type = btype::other;
        if (b.type == btype::blkform && second != "FORM") b.type = btype::other;
    }
    if (b.type == btype::other && (first[0] == 'L' || first[0] == 'C')) {
        // A motion word glued to its first axis word: `LX+10`, `CCX+5`.
        for (std::string_view pre : {"CC", "CR", "CT", "CP", "LP", "L", "C"})
            if (first.size() > pre.size() && first.substr(0, pre.size()) == pre &&
                lookup(first.substr(pre.size())) != nm::unknown) {
                b.type = typeof(pre);
                p = w + pre.size();
                break;
            }
    }
    if (b.type == btype::qparam) {
        // `Q1 = ...`: a formula; `QS`, `QL`, `QR` likewise.
        return;
    }
    if (b.type == btype::other || b.type == btype::fk || b.type == btype::plane ||
        b.type == btype::call || b.type == btype::fn || b.type == btype::stop || b.type == btype::comment)
        return;
    if (b.type == btype::mfunc) p = w;  // the first word is itself a word
    bool lastf = false;                 // the word before was an F without a number
    bool firstnumber = true;
    while (p < e) {
        while (p < e && !upper(*p) && !digit(*p) && *p != '.') ++p;
        if (p >= e) break;
        if (!upper(*p)) {
            // A bare number: BLK FORM 0.1, TOOL CALL 5, CHF 5.
            double v;
            int sign;
            bool q;
            if (number(p, e, v, sign, q)) {
                if (firstnumber) b.hasnum = true, b.num = v;
                firstnumber = false;
            } else {
                ++p;
            }
            continue;
        }
        const char* s = p;
        while (p < e && upper(*p)) ++p;
        std::string_view run(s, (std::size_t)(p - s));
        // The words of the run: the run itself, or glued short names.
        nm parts[8];
        int np = 0;
        nm whole = lookup(run);
        if (whole != nm::unknown) {
            parts[np++] = whole;
        } else if (run.size() <= 8) {
            std::size_t k = 0;
            while (k < run.size() && np < 8) {
                nm got = nm::unknown;
                for (const named& n : shortnames)
                    if (run.substr(k, n.s.size()) == n.s) {
                        got = n.n, k += n.s.size();
                        break;
                    }
                if (got == nm::unknown) break;
                parts[np++] = got;
            }
            if (k < run.size()) np = 0;  // not made of words: a text, ignored
        }
        for (int i = 0; i < np; ++i) {
            const nm n = parts[i];
            double v = 0;
            int sign = 0;
            bool q = false;
            // Only the last name of a glued run can carry the number.
            bool has = i == np - 1 && number(p, e, v, sign, q);
            if (q) b.qword = true;
            const bool fnow = lastf;
            lastf = false;
            switch (n) {
            case nm::X:
            case nm::Y:
            case nm::Z:
                if (b.type == btype::toolcall || (b.type == btype::blkform && b.toolaxis < 0 && !has)) {
                    if (!has) {
                        b.toolaxis = (int8_t)((int)n - (int)nm::X);
                        break;
                    }
                }
                if (has && !q) {
                    const int a = (int)n - (int)nm::X;
                    b.abs |= (uint8_t)(1 << a), b.ax[a] = v;
                }
                break;
            case nm::IX:
            case nm::IY:
            case nm::IZ:
                if (has && !q) {
                    const int a = (int)n - (int)nm::IX;
                    b.inc |= (uint8_t)(1 << a), b.iax[a] = v;
                }
                break;
            case nm::A:
            case nm::B:
            case nm::C:
            case nm::IA:
            case nm::IB:
            case nm::IC:
                if (has) b.rotary = true;
                break;
            case nm::PR: b.pr = has && !q, b.prv = v; break;
            case nm::IPR: b.ipr = has && !q, b.prv = v; break;
            case nm::PA: b.pa = has && !q, b.pav = v; break;
            case nm::IPA: b.ipa = has && !q, b.pav = v; break;
            case nm::R:
                if (has && !q && (b.type == btype::CR || b.type == btype::RND || b.type == btype::APPR ||
                                  b.type == btype::DEP || b.type == btype::CT)) {
                    b.hasr = true, b.r = v;
                } else if (has && v == 0) {
                    b.comp = 0;
                } else if (!has && sign) {
                    b.comp = sign > 0 ? 3 : 4;
                }
                break;
            case nm::RL: b.comp = 1; break;
            case nm::RR: b.comp = 2; break;
            case nm::DR:
                if (b.type == btype::toolcall) break;  // a radius oversize, not a direction
                if (sign) b.dr = (int8_t)sign;
                break;
            case nm::F:
                if (has && !q) {
                    if (b.type == btype::toolcall) b.hastoolf = true, b.toolf = v;
                    else b.hasf = true, b.f = v;
                } else if (!has && !q) {
                    lastf = true;
                }
                break;
            case nm::FMAX: b.fmax = true; break;
            case nm::FAUTO: b.fauto = true; break;
            case nm::MAX:
                if (fnow) b.fmax = true;
                break;
            case nm::AUTO:
                if (fnow) b.fauto = true;
                break;
            case nm::M:
                if (has && !q && b.nm < 4) b.m[b.nm++] = (int16_t)v;
                break;
            case nm::LEN: b.haslen = has && !q, b.len = v; break;
            case nm::CCA: b.hascca = has && !q, b.cca = v; break;
            case nm::LT:
            case nm::LN:
            case nm::CT:
            case nm::LCT:
            case nm::PLT:
            case nm::PLN:
            case nm::PCT:
            case nm::PLCT:
                if ((b.type == btype::APPR || b.type == btype::DEP) && b.form == approach::none) {
                    static constexpr approach forms[] = {approach::LT, approach::LN,  approach::CT,
                                                         approach::LCT, approach::LT, approach::LN,
                                                         approach::CT, approach::LCT};
                    b.form = forms[(int)n - (int)nm::LT];
                    b.polar = n >= nm::PLT;
                }
                break;
            case nm::INCH: b.inch = true; break;
            case nm::FORM:
                if (has) b.hasnum = true, b.num = v, firstnumber = false;
                break;
            case nm::Q:
            case nm::QL:
            case nm::QR:
            case nm::QS: b.qword = true; break;
            default: break;
            }
        }
    }
}

}  // namespace geom
