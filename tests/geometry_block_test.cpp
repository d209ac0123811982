// The geometry reading's block parser on the forms a number takes after its
// word: each value is the decimal written, rounded once to the nearest
// double, whichever way the parser comes to it (a sign and digits read
// straight, four decimals at once, more digits than an exact integer holds,
// the number ending the block). And the block reader that hands the
// parser its blocks.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "readings/geometry/block.h"
#include "readings/geometry/blockreader.h"
#include "linereader.h"
#include "textfile.h"
#include "support.h"

namespace {

struct numbercase {
    const char* text;  // one block
    int axis;          // 0 X, 1 Y, 2 Z
    bool incremental;  // IX, IY, IZ
    double value;
};

const numbercase numbercases[] = {
    {"L X+.5", 0, false, 0.5},
    {"L X 5 Y0", 0, false, 5},         // a blank after the letter
    {"L X- 5", 0, false, -5},          // and after the sign
    {"L X7. Y1", 0, false, 7},         // a point with no decimals
    {"L X1,25", 0, false, 1.25},       // a decimal comma
    {"L X+1.2345", 0, false, 1.2345},  // four decimals that end the block
    {"L Y-0.0005 Z1", 1, false, -0.0005},
    {"L Z-12.34567 X0", 2, false, -12.34567},
    {"L X+123.456", 0, false, 123.456},
    {"L X+1234567.8912345", 0, false, 1234567.8912345},     // 14 digits
    {"L X1.234567890123456", 0, false, 1.234567890123456},  // 16: past an exact integer
    {"L X1e3", 0, false, 1},                                // no exponents: the letter ends the number
    {"LX+10", 0, false, 10},                                // the word glued to the block's
    {"L IY+.25", 1, true, 0.25},
    {"1234567890 L X+2.5", 0, false, 2.5},  // a block number longer than eight digits
    {"/1 12 L Z-3,5", 2, false, -3.5},
};

TEST(GeometryBlock, NumberForms) {
    for (const numbercase& c : numbercases) {
        // As the block reader hands a block over: a line feed after it.
        const std::string text = std::string(c.text) + "\n";
        geom::block b;
        geom::parse(text.data(), text.data() + text.size() - 1, b);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(b.type, geom::btype::L);
        const uint8_t bits = c.incremental ? b.inc : b.abs;
        ASSERT_TRUE(bits & (1 << c.axis));
        EXPECT_EQ(c.incremental ? b.iax[c.axis] : b.ax[c.axis], c.value);
    }
}

// Minus zero stays minus zero: the moves table writes it as 0.0000 itself.
TEST(GeometryBlock, MinusZero) {
    const std::string text = "L X-0 Y-0.0\n";
    geom::block b;
    geom::parse(text.data(), text.data() + text.size() - 1, b);
    EXPECT_EQ(b.ax[0], 0.0);
    EXPECT_TRUE(std::signbit(b.ax[0]));
    EXPECT_TRUE(std::signbit(b.ax[1]));
}

}  // namespace

// The short loop of the usual motion block against the general loop, word
// by word, over blocks made of random words: the plain forms it reads
// itself (signs, up to 18 digits, a point or a comma anywhere, F and M
// words, DR+) and the forms beside them it must hand to the general loop
// (a blank or a Q after the letter, a lone sign, glued and long names, R0,
// FMAX, M128 and its own F, letters and marks it does not know). Every field of the block is
// compared, bit for bit.
TEST(GeometryBlock, ShortLoopAsGeneral) {
    support::xorshift rnd{0x9e3779b97f4a7c15u};
    auto digits = [&](std::string& s, unsigned n) {
        for (unsigned i = 0; i < n; ++i) s += (char)('0' + rnd(10));
    };
    auto number = [&](std::string& s) {
        static const char* const signs[] = {"", "+", "-", "", "+", "-", " ", "+ ", "- ", "Q", "-Q", "+"};
        s += signs[rnd(12)];
        digits(s, rnd(5) == 0 ? rnd(19) : rnd(4));
        if (rnd(3)) {
            s += rnd(8) == 0 ? ',' : '.';
            digits(s, rnd(6) == 0 ? rnd(19) : rnd(6));
        }
    };
    static const char* const types[] = {"L", "L", "C", "CC", "CR", "LP", "L ", "LN", "CT", "M", "APPR LT"};
    static const char* const names[] = {"X",  "Y", "Z",  "X",    "Y",     "Z",     "F",  "M",    "IX",  "R",
                                        "A",  "Q", "PA", "FMAX", "F MAX", "FAUTO", "RL", "R0",   "DR+", "DR-",
                                        "DR", "x", "XY", "S",    "CCA",   "LEN",   "T",  "M128", "M3"};
    static const char* const gaps[] = {" ", " ", " ", "", "  ", "\t", "\r", " ; ", " .", "+", " 5 "};
    int fast = 0;
    for (int k = 0; k < 300000; ++k) {
        std::string text;
        if (rnd(4) == 0) text += std::to_string(rnd(100000)) + " ";
        text += types[rnd(sizeof types / sizeof *types)];
        text += ' ';
        const unsigned nw = rnd(6);
        for (unsigned w = 0; w < nw; ++w) {
            const char* n = names[rnd(sizeof names / sizeof *names)];
            text += n;
            if (n[0] != 'D' && !std::isdigit((unsigned char)n[std::strlen(n) - 1]) && rnd(8) != 0)
                number(text);
            text += gaps[rnd(sizeof gaps / sizeof *gaps)];
        }
        if (rnd(2)) text.pop_back();
        text += '\n';
        geom::block a, b;
        geom::parse(text.data(), text.data() + text.size() - 1, a);
        geom::parsewords(text.data(), text.data() + text.size() - 1, b);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << text;
        if (a.abs && !a.bad) ++fast;
    }
    EXPECT_GT(fast, 10000);  // the short loop's forms are among them
}

// The block reader hands over a line that lies whole in the line reader's
// block itself, as nextline would: the same blocks, lines, comments cut and
// continuations joined as when every line goes through nextline (the
// reader told that no line of its block is whole). A random file of some
// 1.8 MB, so that lines cross the line reader's blocks too: block numbers,
// words, blanks, tabs, CRs, `;` comments, `~` continuations, blank lines,
// long lines, one longer than the line reader keeps, a last line without
// its line feed; now and then back to a place passed, as a jump goes.
TEST(GeometryBlockReader, WholeLineAsNextline) {
    support::xorshift rnd{0x5851f42d4c957f2du};
    static const char* const parts[] = {"L",      " ",      "X+1.5", " Y-2", "\t",  "\r", " ;",
                                        "; note", "~",      " ~",    "CC",   "*",   "/",  "  ",
                                        "Z0",     "RND R1", ";~",    "~ ",   "F200"};
    std::string text;
    while (text.size() < 1800000) {
        if (text.size() > 300000 && text.size() < 300100) text += "L X1 " + std::string(1100000, 'Y') + "\n";
        if (rnd(3)) text += std::to_string(rnd(100000)) + " ";
        const unsigned n = rnd(20) == 0 ? 60 + rnd(200) : rnd(8);
        for (unsigned k = 0; k < n; ++k) text += parts[rnd(sizeof parts / sizeof *parts)];
        text += '\n';
    }
    text += "L X1 ; no line feed";
    char tmpl[] = "/tmp/blockreader-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    for (const bool keeplast : {false, true}) {
        auto ra = std::make_unique<scan::reader>(), rb = std::make_unique<scan::reader>();
        auto ba = std::make_unique<geom::blockreader>(), bb = std::make_unique<geom::blockreader>();
        dos::file* fa = dos::fopen(tmpl, "r");
        dos::file* fb = dos::fopen(tmpl, "r");
        ASSERT_TRUE(fa && fb);
        ra->keeplast = rb->keeplast = keeplast;
        ra->track = rb->track = true;
        scan::begin(*ra, fa), scan::begin(*rb, fb);
        ba->start(*ra), bb->start(*rb);
        // Places to go back to, as a jump does: the file's start (nothing read
        // yet: the text read again) and places passed.
        scan::spot sa = scan::tell(*ra), sb = scan::tell(*rb);
        long at = 0, jumps = 0;
        long blocks = 0;
        for (;;) {
            if (blocks % 997 == 500 && jumps < 12) {
                ++jumps;
                scan::seek(*ra, sa), scan::seek(*rb, sb);
                ba->start(*ra, at), bb->start(*rb, at);
            } else if (blocks % 997 == 0) {
                sa = scan::tell(*ra), sb = scan::tell(*rb), at = ba->lineno;
            }
            rb->whole = 0;  // no line whole in its block: every line through nextline
            const bool a = ba->next(), b = bb->next();
            ASSERT_EQ(a, b) << blocks;
            if (!a) break;
            ++blocks;
            ASSERT_EQ(ba->line, bb->line);
            ASSERT_EQ(ba->cut, bb->cut);
            ASSERT_EQ(ba->longline, bb->longline);
            ASSERT_EQ(std::string(ba->p, ba->e), std::string(bb->p, bb->e)) << "line " << ba->line;
            ASSERT_EQ(*ba->e, *bb->e) << "line " << ba->line;
            ASSERT_EQ(ba->cornernext(), bb->cornernext()) << "line " << ba->line;
        }
        EXPECT_EQ(ba->lineno, bb->lineno);
        EXPECT_GT(blocks, 10000);
        dos::fclose(fa), dos::fclose(fb);
    }
    std::remove(tmpl);
}
