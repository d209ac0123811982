// block: the block parser.

#include "readings/geometry/block.h"

#include <cstring>
#include <string_view>

#include "readings/geometry/number.h"

namespace geom {

namespace {

// Character classes, one table look-up each.
enum : uint8_t { UP = 1, DIG = 2, POINT = 4 };
constexpr struct classes {
    uint8_t v[256];
    constexpr classes() : v{} {
        for (int c = 'A'; c <= 'Z'; ++c) v[c] = UP;
        for (int c = '0'; c <= '9'; ++c) v[c] = DIG;
        v[(int)'.'] = POINT;
    }
} cls;
inline bool upper(char c) { return cls.v[(unsigned char)c] & UP; }
inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

constexpr double exact10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Word names within a block (after its type word).
enum class nm : uint8_t {
    unknown,
    X,
    Y,
    Z,
    IX,
    IY,
    IZ,
    A,
    B,
    C,
    IA,
    IB,
    IC,
    PR,
    PA,
    IPR,
    IPA,
    R,
    RL,
    RR,
    DR,
    F,
    FMAX,
    FAUTO,
    MAX,
    AUTO,
    M,
    LEN,
    CCA,
    S,
    DL,
    LT,
    LN,
    CT,
    LCT,
    PLT,
    PLN,
    PCT,
    PLCT,
    MM,
    INCH,
    Q,
    QL,
    QR,
    QS,
    FORM,
    CALL,
};

struct named {
    std::string_view s;
    nm n;
};

// Up to eight letters packed into one integer, so a name is found by one switch.
constexpr uint64_t key(std::string_view s) {
    uint64_t k = 0;
    for (char c : s) k = k << 8 | (unsigned char)c;
    return s.size() <= 8 ? k : 0;
}

nm lookup(std::string_view s) {
    switch (key(s)) {
        // One name a word, laid out as a table.
// clang-format off
#define NAME(n) case key(#n): return nm::n;
        NAME(X) NAME(Y) NAME(Z) NAME(IX) NAME(IY) NAME(IZ) NAME(A) NAME(B) NAME(C) NAME(IA) NAME(IB) NAME(IC)
        NAME(PR) NAME(PA) NAME(IPR) NAME(IPA) NAME(R) NAME(RL) NAME(RR) NAME(DR) NAME(F) NAME(FMAX) NAME(FAUTO)
        NAME(MAX) NAME(AUTO) NAME(M) NAME(LEN) NAME(CCA) NAME(S) NAME(DL) NAME(LT) NAME(LN) NAME(CT)
        NAME(LCT) NAME(PLT) NAME(PLN) NAME(PCT) NAME(PLCT) NAME(MM) NAME(INCH) NAME(Q) NAME(QL)
        NAME(QR) NAME(QS) NAME(FORM) NAME(CALL)
#undef NAME
        default: return nm::unknown;
    }
    // clang-format on
}

// The one-letter names, by letter.
constexpr nm single[26] = {
    nm::A,       nm::B,       nm::C,       nm::unknown, nm::unknown, nm::F,       nm::unknown,
    nm::unknown, nm::unknown, nm::unknown, nm::unknown, nm::unknown, nm::M,       nm::unknown,
    nm::unknown, nm::unknown, nm::Q,       nm::R,       nm::S,       nm::unknown, nm::unknown,
    nm::unknown, nm::unknown, nm::X,       nm::Y,       nm::Z,
};

// The short names a glued run may be made of, longest first.
constexpr named shortnames[] = {
    {"FMAX", nm::FMAX}, {"IPR", nm::IPR}, {"IPA", nm::IPA}, {"IX", nm::IX}, {"IY", nm::IY}, {"IZ", nm::IZ},
    {"PR", nm::PR},     {"PA", nm::PA},   {"DR", nm::DR},   {"RL", nm::RL}, {"RR", nm::RR}, {"X", nm::X},
    {"Y", nm::Y},       {"Z", nm::Z},     {"R", nm::R},     {"F", nm::F},   {"M", nm::M},
};

// A number: optional blanks, a sign, blanks, digits with a point or comma.
// Leaves p after it; false (p unchanged) when no digits follow. sign is set
// from a lone sign even without digits (DR+, R-); bad gets badvalue for a
// value beyond maxvalue.
[[gnu::always_inline]] inline bool number(const char*& p, const char* e, double& v, int& sign, bool& q,
                                          uint8_t& bad) {
    const char* s = p;
    sign = 0;
    q = false;
    if (s < e && (*s == '+' || *s == '-') && digit(s[1])) {
        // A sign and its digits, the usual: none of the tests below applies.
        sign = *s == '-' ? -1 : 1;
        ++s;
    } else if (!digit(*s)) {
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
    }
    // The digits as one integer: exact while at most 15 of them, so one
    // division by an exact power of ten gives the correctly rounded value.
    const char* d = s;
    uint64_t m = 0;
    int nd = 0, nf = 0;
    // *e is never a digit (parse's contract), so the digit loops need no bound.
    unsigned dg;
    while ((dg = (unsigned)(unsigned char)*d - '0') <= 9) m = m * 10 + dg, ++d;
    nd = (int)(d - s);
    if (d < e && (*d == '.' || *d == ',')) {
        const char* f0 = ++d;
        if (e + 1 - d >= 4) {
            // Four decimals, the usual: tested and added at once (m * 10 per digit, as the loop does).
            uint32_t x;
            std::memcpy(&x, d, 4);
            const uint32_t y = x ^ 0x30303030u;
            if (!((y & 0xF0F0F0F0u) | (((y & 0x0F0F0F0Fu) + 0x06060606u) & 0x10101010u))) {
                const uint32_t pairs = (y * 10 + (y >> 8)) & 0x00FF00FFu;
                m = m * 10000 + ((pairs * (1u + (100u << 16))) >> 16);
                d += 4;
            }
        }
        while ((dg = (unsigned)(unsigned char)*d - '0') <= 9) m = m * 10 + dg, ++d;
        nf = (int)(d - f0);
    }
    if (nd + nf == 0) {
        if (sign) p = s;  // the lone sign belongs to the word
        return false;
    }
    if (nd + nf <= 15) {
        v = (double)(int64_t)m / exact10[nf];
    } else {
        v = decimal(s, d);
        if (!(v <= maxvalue)) bad |= badvalue;
    }
    if (sign < 0) v = -v;
    p = d;
    return true;
}

// Axis a given the value v by an absolute or an incremental word: its bit in
// given, its value in values (parse).
void giveaxis(uint8_t& given, double values[3], int a, double v) {
    given |= (uint8_t)(1 << a);
    values[a] = v;
}

// The plain number of the usual word, right after its letter: a sign only
// when a digit follows it, then at most 15 digits with one point or comma
// among them, nothing else. Leaves p after it and gives the value number()
// gives for the same text (the same integer, the same division); false, p
// unchanged, for every other form, which number() then reads.
[[gnu::always_inline]] inline bool plainnumber(const char*& p, const char* e, double& v) {
    const char* d = p;
    const bool neg = *d == '-';
    if ((*d == '+' || neg) && d + 1 < e) ++d;
    const char* s = d;
    uint64_t m = 0;
    unsigned dg;
    // *e is never a digit (parse's contract), so the digit loops need no bound.
    while ((dg = (unsigned)(unsigned char)*d - '0') <= 9) m = m * 10 + dg, ++d;
    int n = (int)(d - s), nf = 0;
    if (n == 0) return false;
    if (d < e && (*d == '.' || *d == ',')) {
        const char* f0 = ++d;
        while ((dg = (unsigned)(unsigned char)*d - '0') <= 9) m = m * 10 + dg, ++d;
        nf = (int)(d - f0);
        n += nf;
    }
    if (n > 15) return false;
    v = (double)(int64_t)m / exact10[nf];
    if (neg) v = -v;
    p = d;
    return true;
}

// The words of the usual motion block (L, C, CC) after its type: one-letter
// X, Y, Z, F and M words with plain numbers and DR+ or DR-, apart by blanks
// or nothing, read in one loop. True when that is the whole block, b then
// holding what the general loop gives for it; false at the first other
// form, b partly filled: parse starts over with the general loop.
bool plainwords(const char* p, const char* e, block& b) {
    for (;;) {
        while (p < e && (*p == ' ' || *p == '\t')) ++p;
        if (p >= e) return true;
        const char c = *p;
        const bool alone = !(p + 1 < e && upper(p[1]));
        double v;
        if (alone && c >= 'X' && c <= 'Z') {
            ++p;
            if (!plainnumber(p, e, v)) return false;
            giveaxis(b.abs, b.ax, c - 'X', v);
        } else if (alone && c == 'F') {
            ++p;
            if (!plainnumber(p, e, v)) return false;
            b.hasf = true, b.f = v;
        } else if (alone && c == 'M') {
            ++p;
            if (!plainnumber(p, e, v)) return false;
            if (v == 128) return false;  // its F is its own: the general loop tells them apart
            if (b.nm < 4 && v >= 0 && v < 10000) b.m[b.nm++] = (int16_t)v;
        } else if (c == 'D' && p + 2 < e && p[1] == 'R' && (p[2] == '+' || p[2] == '-')) {
            // DR+ with no number after its sign: the next word, or the block's end, follows.
            const char* t = p + 3;
            while (t < e && (*t == ' ' || *t == '\t')) ++t;
            if (t < e && (!upper(*t) || *t == 'Q')) return false;
            b.dr = p[2] == '-' ? -1 : 1;
            p = t;
            continue;
        } else {
            return false;
        }
        if (p < e) {
            // The word ends at a blank (the usual: passed here), a tab or the next word's letter.
            if (*p == ' ') ++p;
            else if (*p != '\t' && !upper(*p)) return false;
        }
    }
}

// True when word n, whose number was looked for and not found, has a
// malformed one at p: an axis, angle, arc angle or length with no digits
// (`X+`, `Xnan`, `PA`), a feed or radius followed by letters or a lone
// sign the word does not take (`Fabc`, `F+`, `Rnan`). The forms without a
// number stay: `F MAX`, `R0`, `R+`, `RL`, `DR-` (motion blocks only).
bool malformed(const nm n, const char* p, const char* e, const block& b, int sign) {
    const char c = p < e ? *p : ' ';
    switch (n) {
    case nm::X:
    case nm::Y:
    case nm::Z: return b.type != btype::toolcall && b.type != btype::blkform;
    case nm::IX:
    case nm::IY:
    case nm::IZ:
    case nm::PR:
    case nm::PA:
    case nm::IPR:
    case nm::IPA:
    case nm::CCA:
    case nm::LEN: return true;
    case nm::F: return (c >= 'a' && c <= 'z') || sign != 0;
    case nm::R: return c >= 'a' && c <= 'z';
    default: return false;
    }
}

// What cannot follow a number in a motion block: a second point, an
// operator, a bracket (`X+10.5.3`, `X+10*2`, `Y+Q1+1`). The format has no
// formula in a coordinate, so such a word is malformed, not its leading
// number (words, plainwords).
inline bool junkafter(const char* p, const char* e) {
    if (p >= e) return false;
    switch (*p) {
    case '.':
    case ',':
    case '*':
    case '/':
    case '+':
    case '-':
    case '^':
    case '(':
    case ')':
    case '%': return true;
    default: return false;
    }
}

// The block's type from its first word; unknown words give other.
btype typeof(std::string_view w) {
    switch (key(w)) {
    case key("L"):
    case key("LN"): return btype::L;
    case key("C"): return btype::C;
    case key("CC"): return btype::CC;
    case key("CR"): return btype::CR;
    case key("CT"): return btype::CT;
    case key("LP"): return btype::LP;
    case key("CP"): return btype::CP;
    case key("RND"): return btype::RND;
    case key("CHF"): return btype::CHF;
    case key("APPR"): return btype::APPR;
    case key("DEP"): return btype::DEP;
    case key("BLK"): return btype::blkform;
    case key("TOOL"): return btype::toolcall;
    case key("BEGIN"): return btype::begin;
    case key("END"): return btype::end;
    case key("CYCL"):
    case key("CYCLE"): return btype::cycle;
    case key("LBL"): return btype::label;
    case key("CALL"): return btype::call;
    case key("FN"): return btype::fn;
    case key("PLANE"): return btype::plane;
    case key("FUNCTION"): return btype::tcpm;  // until its next word says it is
    case key("TCH"): return btype::probe;      // likewise
    case key("M"):
    case key("F"):
    case key("S"): return btype::mfunc;
    case key("STOP"): return btype::stop;
    case key("FPOL"):
    case key("FL"):
    case key("FLT"):
    case key("FC"):
    case key("FCT"):
    case key("FSELECT"):
    case key("RPOL"): return btype::fk;
    case key("Q"):
    case key("QL"):
    case key("QR"):
    case key("QS"): return btype::qparam;
    default: return btype::other;
    }
}

// The words of BLK FORM CYLINDER after its name, from p: the axis letter,
// then R or D, L, DIST and RI with their numbers; a Q parameter or a
// malformed number leaves the word out (firstword).
void cylinderwords(const char* p, const char* e, block& b) {
    b.cylinder = true;
    b.cyl[0] = b.cyl[1] = b.cyl[2] = b.cyl[3] = 0;
    while (p < e) {
        while (p < e && !upper(*p)) ++p;
        const char* w = p;
        while (p < e && upper(*p)) ++p;
        const std::string_view name(w, (std::size_t)(p - w));
        double v = 0;
        int sign = 0;
        bool q = false;
        const bool has = number(p, e, v, sign, q, b.bad);
        if (q) b.qword = true;
        if (!has || q) {
            if ((name == "X" || name == "Y" || name == "Z") && b.toolaxis < 0)
                b.toolaxis = (int8_t)(name[0] - 'X');
            continue;
        }
        if (name == "R") b.cyl[0] = v;
        else if (name == "D") b.cyl[0] = v / 2;
        else if (name == "L") b.cyl[1] = v;
        else if (name == "DIST") b.cyl[2] = v;
        else if (name == "RI") b.cyl[3] = v;
        else if (name == "DI") b.cyl[3] = v / 2;
    }
}

// The end point of an FK element (FL, FLT, FC, FCT), from p: the words X, Y
// and Z themselves with a number, the only ones that fix it without solving
// the free contour (CCX, PDX and the like are other words); a Q parameter
// leaves the axis out (firstword).
void fkwords(const char* p, const char* e, block& b) {
    while (p < e) {
        while (p < e && !upper(*p)) ++p;
        const char* w = p;
        while (p < e && upper(*p)) ++p;
        const bool axis = p - w == 1 && *w >= 'X';
        double v = 0;
        int sign = 0;
        bool q = false;
        const bool has = number(p, e, v, sign, q, b.bad);
        if (q) b.qword = true;
        if (axis && has && !q) giveaxis(b.abs, b.ax, *w - 'X', v);
    }
}

// The block's type from its first word at p (an upper-case letter), p
// left where its words start; false when the block has no words to read
// (parse).
bool firstword(const char*& p, const char* e, block& b) {
    const char* w = p;
    while (p < e && upper(*p)) ++p;
    std::string_view first(w, (std::size_t)(p - w));
    if (first.empty()) {
        b.type = btype::other;
        return false;
    }
    b.type = first.size() == 1 && first[0] == 'L' ? btype::L : typeof(first);
    if (b.type == btype::toolcall || b.type == btype::cycle || b.type == btype::blkform) {
        // Two-word types: TOOL CALL (not TOOL DEF), CYCL DEF, BLK FORM.
        const char* q = p;
        while (q < e && blank(*q)) ++q;
        const char* qs = q;
        while (q < e && upper(*q)) ++q;
        std::string_view second(qs, (std::size_t)(q - qs));
        if (b.type == btype::toolcall && second != "CALL")
            b.type = second == "DEF" ? btype::tooldef : btype::other;
        if (b.type == btype::blkform && second != "FORM") b.type = btype::other;
        if (b.type == btype::blkform) {
            while (q < e && blank(*q)) ++q;
            const char* ts = q;
            while (q < e && upper(*q)) ++q;
            if (std::string_view(ts, (std::size_t)(q - ts)) == "CYLINDER") {
                cylinderwords(q, e, b);
                return false;
            }
        }
    }
    if (b.type == btype::tcpm || b.type == btype::probe) {
        // FUNCTION TCPM, FUNCTION RESET TCPM; TCH PROBE and its cycle number.
        std::string_view w2[2];
        const char* q = p;
        for (std::string_view& v : w2) {
            while (q < e && blank(*q)) ++q;
            const char* qs = q;
            while (q < e && upper(*q)) ++q;
            v = std::string_view(qs, (std::size_t)(q - qs));
        }
        b.hasnum = true;
        if (b.type == btype::probe) {
            double v = 0;
            const char* t = p;
            while (t < e && !digit(*t)) ++t;
            int sign;
            bool qn;
            if (w2[0] == "PROBE" && number(t, e, v, sign, qn, b.bad) && !qn) b.num = v;
            else b.type = btype::other;
        } else if (w2[0] == "TCPM") {
            b.num = 1;
        } else if (w2[0] == "RESET" && w2[1] == "TCPM") {
            b.num = 0;
        } else {
            b.type = btype::other, b.hasnum = false;
        }
        return false;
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
        return false;
    }
    if (b.type == btype::fk && first != "FPOL" && first != "FSELECT" && first != "RPOL") {
        b.num = 1;
        fkwords(p, e, b);
    }
    if (b.type == btype::other || b.type == btype::tooldef || b.type == btype::fk || b.type == btype::plane ||
        b.type == btype::call || b.type == btype::fn || b.type == btype::stop || b.type == btype::comment)
        return false;
    if (b.type == btype::mfunc) p = w;  // the first word is itself a word
    return true;
}

// The words of a block after its type word, every form (parse, parsewords).
void words(const char* p, const char* e, block& b) {
    bool lastf = false;     // the word before was an F without a number
    bool lastm128 = false;  // the word before was M128, whose F is its own
    const bool motion = b.type >= btype::L && b.type <= btype::DEP;
    bool firstnumber = true;
    // One word named n; last: the last name of its run, the only one that can carry the number.
    auto word = [&](const nm n, const bool last) __attribute__((always_inline)) {
        double v = 0;
        int sign = 0;
        bool q = false;
        bool has = last && number(p, e, v, sign, q, b.bad);
        if (q) b.qword = true;
        if (last && !has && !q && motion && malformed(n, p, e, b, sign)) b.bad |= badnumber;
        if (has && motion && junkafter(p, e)) b.bad |= badnumber;
        const bool fnow = lastf, m128 = lastm128;
        lastf = lastm128 = false;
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
            if (has && !q) giveaxis(b.abs, b.ax, (int)n - (int)nm::X, v);
            break;
        case nm::IX:
        case nm::IY:
        case nm::IZ:
            if (has && !q) giveaxis(b.inc, b.iax, (int)n - (int)nm::IX, v);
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
            if (has && !q &&
                (b.type == btype::CR || b.type == btype::RND || b.type == btype::APPR ||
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
            // M128 F..: the most its compensating moves may go, not the path's feed.
            if (m128) break;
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
            // M functions are small whole numbers; anything else names none.
            if (has && !q && b.nm < 4 && v >= 0 && v < 10000) b.m[b.nm++] = (int16_t)v;
            lastm128 = has && !q && v == 128;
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
                static constexpr approach forms[] = {approach::LT, approach::LN, approach::CT, approach::LCT,
                                                     approach::LT, approach::LN, approach::CT, approach::LCT};
                b.form = forms[(int)n - (int)nm::LT];
                b.polar = n >= nm::PLT;
            }
            break;
        case nm::INCH: b.inch = true; break;
        case nm::FORM:
        case nm::CALL:  // TOOL CALL 5: the number follows the second word as BLK FORM's does
            if (has) b.hasnum = true, b.num = v, firstnumber = false;
            break;
        case nm::Q:
        case nm::QL:
        case nm::QR:
        case nm::QS: b.qword = true; break;
        default: break;
        }
    };
    while (p < e) {
        while (p < e && !cls.v[(unsigned char)*p]) ++p;
        if (p >= e) break;
        if (!upper(*p)) {
            // A bare number: BLK FORM 0.1, TOOL CALL 5, CHF 5.
            double v;
            int sign;
            bool q;
            if (number(p, e, v, sign, q, b.bad)) {
                if (firstnumber) b.hasnum = true, b.num = v;
                firstnumber = false;
            } else {
                ++p;
            }
            continue;
        }
        const char* s = p;
        if (!(p + 1 < e && upper(p[1]))) {
            // One letter, most words: a name or none (every one-letter short name is one).
            ++p;
            if (const nm one = single[(unsigned char)*s - 'A']; one != nm::unknown) word(one, true);
            continue;
        }
        p += 2;
        while (p < e && upper(*p)) ++p;
        // A Q parameter glued to its word (`FQ2`, `XQL5`) is the word's number.
        if (p < e && digit(*p)) {
            const char* t = p[-1] == 'Q' ? p - 1 : (p[-1] == 'L' || p[-1] == 'R') && p[-2] == 'Q' ? p - 2 : p;
            if (t > s && t < p) p = t;
        }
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
        for (int i = 0; i < np; ++i) word(parts[i], i == np - 1);
    }
    // A program's name is a name, whatever its letters (BEGIN PGM Q1 MM,
    // M30, C25, F5): of its words only the type and the units are kept.
    if (b.type == btype::begin || b.type == btype::end) {
        const btype t = b.type;
        const bool inch = b.inch;
        b = block{};
        b.type = t, b.inch = inch;
    }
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

bool commentline(const char* p, const char* end, const char* e) {
    if (end >= e || *end != ';') return false;
    for (; p < end; ++p)
        if (!blank(*p) && !digit(*p) && *p != '/') return false;
    return true;
}

namespace {

const block none{};

// The block's number, its skip mark and its type word: b reset and typed, p
// left where its words start; false when it has no words to read (parse,
// parsewords).
[[gnu::always_inline]] inline bool typed(const char*& p, const char* e, block& b) {
    // Once more after a byte order mark: a loop, not a call, so it inlines.
    for (;;) {
        std::memcpy((void*)&b, (const void*)&none, sizeof b);
        while (p < e && blank(*p)) ++p;
        if (p < e && *p == '/') {  // a skippable block: read as the control runs it with skipping off
            p = skipdigits(p + 1, e);
            while (p < e && blank(*p)) ++p;
        }
        if (p < e && digit(*p)) {  // the optional block number
            p = skipdigits(p + 1, e);
            while (p < e && blank(*p)) ++p;
        }
        if (p >= e) return false;
        if (*p == '*') {
            b.type = btype::comment;
            return false;
        }
        if (*p == 'L' && !(p + 1 < e && upper(p[1]))) {
            // A straight line, most blocks of a program: none of the tests below applies.
            b.type = btype::L;
            ++p;
            return true;
        }
        if (*p == 'C') {
            // An arc and its centre, most of the other blocks: likewise.
            const int n = p + 1 < e && p[1] == 'C' ? 2 : 1;
            if (!(p + n < e && upper(p[n]))) {
                b.type = n == 2 ? btype::CC : btype::C;
                p += n;
                return true;
            }
        }
        if ((unsigned char)*p == 0xEF && e - p >= 3 && (unsigned char)p[1] == 0xBB &&
            (unsigned char)p[2] == 0xBF) {
            // The UTF-8 byte order mark of a file saved with one: no text of its first block.
            p += 3;
            continue;
        }
        return firstword(p, e, b);
    }
}

}  // namespace

void parse(const char* p, const char* e, block& b) {
    if (!typed(p, e, b)) return;
    if (b.type == btype::L || b.type == btype::C || b.type == btype::CC) {
        // Most blocks of a program: their words in the short loop, the others in the general one.
        if (plainwords(p, e, b)) return;
        const btype t = b.type;
        std::memcpy((void*)&b, (const void*)&none, sizeof b);
        b.type = t;
    }
    words(p, e, b);
}

void parsewords(const char* p, const char* e, block& b) {
    if (typed(p, e, b)) words(p, e, b);
}

}  // namespace geom
