// block: the block parser of the geometry reading. Turns the text of one
// block (a line with its `~` continuation lines, comments already cut) into
// its type and its words. It knows nothing of modal state: what a word means
// for the tool is the machine's business (machine.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace geom {

enum class btype : uint8_t {
    empty,     // nothing but a block number
    comment,   // a `*` block
    begin,     // BEGIN PGM
    end,       // END PGM
    blkform,   // BLK FORM 0.1 / 0.2
    toolcall,  // TOOL CALL
    tooldef,   // TOOL DEF: a tool announced, nothing moves
    L,
    C,
    CC,
    CR,
    CT,
    LP,
    CP,
    RND,
    CHF,
    APPR,
    DEP,
    mfunc,   // a block of M functions (and F, S) only
    stop,    // STOP
    cycle,   // CYCL DEF, CYCL CALL
    label,   // LBL
    call,    // CALL LBL / CALL PGM
    fn,      // FN
    qparam,  // Q1 = ..., QL, QR
    fk,      // free contour blocks: num 1 an element (FL, FLT, FC, FCT), 0 FPOL, FSELECT, RPOL
    plane,   // PLANE
    tcpm,    // FUNCTION TCPM (num 1), FUNCTION RESET TCPM (num 0)
    probe,   // TCH PROBE, num its cycle number
    other,   // anything else the reading does not draw (TOOL DEF, TCH PROBE, FUNCTION, ...)
};

// APPR and DEP forms.
enum class approach : uint8_t { none, LT, LN, CT, LCT };

// The words of one block. Axis words by index 0 X, 1 Y, 2 Z.
struct block {
    btype type = btype::empty;
    approach form = approach::none;
    bool polar = false;         // APPR/DEP PLT, PLN, PCT, PLCT: the point in PR/PA
    uint8_t abs = 0, inc = 0;   // bit a: an absolute / incremental word for axis a
    double ax[3] = {0, 0, 0};   // absolute values
    double iax[3] = {0, 0, 0};  // incremental values
    bool pr = false, ipr = false, pa = false, ipa = false;
    double prv = 0, pav = 0;  // PR or IPR, PA or IPA
    bool hasr = false;        // R with a number (CR, RND, APPR/DEP arcs)
    double r = 0;
    int8_t dr = 0;     // DR+ 1, DR- -1, none 0
    int8_t comp = -1;  // radius compensation: -1 none, 0 R0, 1 RL, 2 RR, 3 R+, 4 R-
    bool hasf = false, fmax = false, fauto = false;
    double f = 0;
    bool rotary = false;  // an A, B or C word
    bool qword = false;   // a word whose value is a Q parameter
    bool hascca = false, haslen = false;
    double cca = 0, len = 0;
    bool hasnum = false;  // the first bare number (BLK FORM 0.1, TOOL CALL 5, CHF 5)
    double num = 0;
    int8_t toolaxis = -1;  // TOOL CALL and BLK FORM 0.1: the axis letter after the number
    // BLK FORM CYLINDER: its radius (R, or half of D), length L, DIST and inner radius RI (0: solid).
    bool cylinder = false;
    double cyl[4] = {0, 0, 0, 0};
    bool hastoolf = false;
    double toolf = 0;   // TOOL CALL F
    bool inch = false;  // BEGIN PGM ... INCH
    uint8_t nm = 0;     // M functions, at most four kept
    uint8_t bad = 0;    // badnumber and badvalue: the block is an error, skipped (flow)
    int16_t m[4] = {0, 0, 0, 0};
};

// Bits of block::bad: a word of a motion block whose number is malformed
// (no digits, letters: `X+`, `Xnan`, `Rabc`), a value beyond maxvalue.
enum : uint8_t { badnumber = 1, badvalue = 2 };

// True when the block holds M function m.
inline bool hasm(const block& b, int m) {
    for (int i = 0; i < b.nm; ++i)
        if (b.m[i] == m) return true;
    return false;
}

// The first character at or after q in [q, end) that is no digit, or end;
// eight characters a test where the text holds them (block numbers: parse,
// the block reader's look at the next block).
inline const char* skipdigits(const char* q, const char* end) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first character is the lowest byte");
    while (end - q >= 8) {
        uint64_t x;
        std::memcpy(&x, q, 8);
        const uint64_t y = x ^ 0x3030303030303030u;  // digits to 0..9, every other byte to 10 or more
        const uint64_t no = (y & 0xF0F0F0F0F0F0F0F0u) |
                            (((y & 0x0F0F0F0F0F0F0F0Fu) + 0x0606060606060606u) & 0x1010101010101010u);
        if (no) return q + (__builtin_ctzll(no) >> 3);
        q += 8;
    }
    while (q < end && *q >= '0' && *q <= '9') ++q;
    return q;
}

// Parses the block text [p, e) (no line feed, comments cut) into b; the
// character at e must be readable and no digit (a line feed, the comment's
// `;`, a blank) (machine, look-ahead).
void parse(const char* p, const char* e, block& b);
// The same through the general word loop only, every word by its name:
// what parse gives, the yardstick of its short loop (tests).
void parsewords(const char* p, const char* e, block& b);

// The content of one line for the block assembler: [p, end) without the
// comment and the continuation mark; cont true when the line ends in `~`.
// p..e is the line without its line feed (block reader).
const char* content(const char* p, const char* e, bool& cont);

// Whether the line [p, e), its content ending at end (content's answer), is
// a comment block: nothing but a skip mark and a block number before its
// `;`. The lines its `~` joins to it are the comment's text, not words
// (block reader, block source).
bool commentline(const char* p, const char* end, const char* e);

}  // namespace geom
