// The geometry reading's machine run on parsed blocks directly: the
// straight moves it makes on its usual way (made where the element is held)
// and on the others (a corner waiting, an approach) are alike. And the look
// at the next block, whether an RND or CHF follows, on its usual line and
// on any other text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "readings/geometry/block.h"
#include "readings/geometry/diag.h"
#include "readings/geometry/lookahead.h"
#include "readings/geometry/machine.h"
#include "support.h"

namespace {

struct recording final : geom::movesink {
    std::vector<geom::move> moves;
    void onmove(const geom::move& m) override { moves.push_back(m); }
};

// A straight move is its ends, line, feed, compensation and kind, nothing
// of an arc: the element held before it (an arc, a fillet) leaves nothing
// in it. Random programs of lines among arcs, corners and approaches, the
// look at the next block saying "may be" now and then as a comment does.
TEST(GeometryMachine, StraightMovesCarryNothingOfTheElementBefore) {
    support::xorshift rnd{0x2545f4914f6cdd1du};
    auto num = [&]() { return std::to_string((int)rnd(200) - 100) + "." + std::to_string(rnd(1000)); };
    int straights = 0, arcs = 0, afterarc = 0;
    for (int prog = 0; prog < 400; ++prog) {
        std::vector<std::string> blocks = {"L X+0 Y+0 Z+0 R0 F100"};
        for (int k = 0; k < 60; ++k) {
            switch (rnd(12)) {
            case 0: blocks.push_back("CC X" + num() + " Y" + num()); break;
            case 1: blocks.push_back("C X" + num() + " Y" + num() + (rnd(2) ? " DR+" : " DR-")); break;
            case 2:
                blocks.push_back("CR X" + num() + " Y" + num() + " R+80" + (rnd(2) ? " DR+" : " DR-"));
                break;
            case 3: blocks.push_back("RND R" + std::to_string(1 + rnd(4))); break;
            case 4: blocks.push_back("CHF " + std::to_string(1 + rnd(4))); break;
            case 5: blocks.push_back("L IX" + num() + " FMAX"); break;
            case 6: blocks.push_back("APPR LT X" + num() + " Y" + num() + " LEN 5 RL F50"); break;
            case 7: blocks.push_back("L Z" + num()); break;  // the same point in the plane: a move along Z
            default:
                blocks.push_back("L X" + num() + " Y" + num() +
                                 (rnd(3) ? "" : " F" + std::to_string(rnd(900))));
            }
        }
        geom::diagnostics d;
        geom::machine mach(d);
        mach.start();
        recording r;
        std::vector<geom::block> parsed(blocks.size());
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            std::string t = blocks[k] + "\n";
            geom::parse(t.data(), t.data() + t.size() - 1, parsed[k]);
        }
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            // The look at the next block: an RND or CHF waits for the element; now and then "may be" anyway.
            const bool corner = k + 1 < blocks.size() && (parsed[k + 1].type == geom::btype::RND ||
                                                          parsed[k + 1].type == geom::btype::CHF);
            mach.run(parsed[k], (long)k + 1, r, corner || rnd(5) == 0);
        }
        mach.finish(r);
        for (std::size_t k = 0; k < r.moves.size(); ++k) {
            const geom::move& m = r.moves[k];
            if (m.kind == geom::movekind::arc) {
                ++arcs;
                continue;
            }
            // What a straight move holds beyond its ends, line, feed, compensation and kind.
            const geom::move s;
            const bool none = m.rapid == s.rapid && m.c[0] == s.c[0] && m.c[1] == s.c[1] &&
                              m.c[2] == s.c[2] && m.pl == s.pl && m.a0 == s.a0 && m.sweep == s.sweep &&
                              m.r0 == s.r0 && m.r1 == s.r1 && m.fit == s.fit && m.lackfrom == s.lackfrom &&
                              m.lackto == s.lackto;
            EXPECT_TRUE(none) << prog << " move " << k << " line " << m.line;
            ++straights;
            if (k > 0 && r.moves[k - 1].kind == geom::movekind::arc) ++afterarc;
        }
    }
    EXPECT_GT(straights, 5000);
    EXPECT_GT(arcs, 1000);
    EXPECT_GT(afterarc, 500);
}

// The usual straight block run in the caller gives what the one way
// (runany) gives, move for move and diagnostic for diagnostic: random
// programs of lines with and without M functions, rotary and Q words,
// compensation, rapids and feeds, incremental words, axes that have no
// value yet (no first full block, M91), among arcs and corners.
TEST(GeometryMachine, UsualLineAsGeneral) {
    support::xorshift rnd{0x94d049bb133111ebu};
    auto num = [&]() { return std::to_string((int)rnd(200) - 100) + "." + std::to_string(rnd(1000)); };
    static const char* const tails[] = {"",     "",     "",      " F200", " FMAX", " FAUTO", " M3",
                                        " M91", " M92", " RL",   " RR",   " R0",   " R+",    " R-",
                                        " A+5", " Q1",  " M128", " M129", " M30",  " M2"};
    static const char* const axes[] = {"X", "Y", "Z", "IX", "IY", "IZ"};
    int usual = 0;
    for (int prog = 0; prog < 1500; ++prog) {
        std::vector<std::string> blocks;
        if (rnd(2)) blocks.push_back("L X+0 Y+0 Z+0 R0 F100");
        for (int k = 0; k < 40; ++k) {
            switch (rnd(14)) {
            case 0: blocks.push_back("CC X" + num() + " Y" + num()); break;
            case 1: blocks.push_back("C X" + num() + " Y" + num() + " DR+"); break;
            case 2: blocks.push_back("RND R2"); break;
            case 3: blocks.push_back("CHF 1"); break;
            case 4: blocks.push_back("TOOL CALL 1 Z S1000 F" + std::to_string(rnd(900))); break;
            case 5: blocks.push_back("L M" + std::to_string(rnd(10))); break;
            default: {
                std::string t = "L";
                for (unsigned n = 1 + rnd(3); n > 0; --n) t += std::string(" ") + axes[rnd(6)] + num();
                t += tails[rnd(sizeof tails / sizeof *tails)];
                blocks.push_back(t);
            }
            }
        }
        std::vector<geom::block> parsed(blocks.size());
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            std::string t = blocks[k] + "\n";
            geom::parse(t.data(), t.data() + t.size() - 1, parsed[k]);
        }
        std::vector<bool> look(blocks.size());
        for (std::size_t k = 0; k < blocks.size(); ++k) look[k] = rnd(4) == 0;
        geom::diagnostics da, db;
        geom::machine ma(da), mb(db);
        recording ra, rb;
        ma.start(), mb.start();
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            ma.run(parsed[k], (long)k + 1, ra, look[k]);
            mb.runany(parsed[k], (long)k + 1, rb, look[k]);
            if (parsed[k].type == geom::btype::L && !parsed[k].nm && !ma.ended()) ++usual;
        }
        ma.finish(ra), mb.finish(rb);
        ASSERT_EQ(ra.moves.size(), rb.moves.size()) << prog;
        for (std::size_t k = 0; k < ra.moves.size(); ++k) {
            const geom::move &a = ra.moves[k], &b = rb.moves[k];
            bool same = a.kind == b.kind && a.rapid == b.rapid && a.comp == b.comp && a.line == b.line &&
                        a.pl == b.pl && a.a0 == b.a0 && a.sweep == b.sweep && a.r0 == b.r0 && a.r1 == b.r1 &&
                        a.feed == b.feed && a.fit == b.fit && a.lackfrom == b.lackfrom &&
                        a.lackto == b.lackto;
            for (int i = 0; i < 3; ++i)
                same = same && a.from[i] == b.from[i] && a.to[i] == b.to[i] && a.c[i] == b.c[i];
            ASSERT_TRUE(same) << prog << " move " << k << " line " << a.line;
        }
        ASSERT_EQ(da.errors(), db.errors()) << prog;
        ASSERT_EQ(da.warnings(), db.warnings()) << prog;
    }
    EXPECT_GT(usual, 5000);
}

// The look reads as the scan of a text piece by piece does: blanks, line
// feeds and digits skipped, then a comment or skippable block "may be",
// else whether the next three characters are RND or CHF; text that ends
// first, with no file to read on, "may be". Random texts of block numbers,
// blanks, line feeds and the words a corner look sees, cut anywhere.
TEST(GeometryLookahead, UsualLineAsGeneral) {
    support::xorshift rnd{0x9e3779b97f4a7c15u};
    static const char* const parts[] = {"12", "7",  "123456789", " ",  " ",  "\t",  "\n",   "RND R2", "CHF 1",
                                        "R",  "RN", "C",         "CC", "CH", "CHX", "L X1", "LN",     ";",
                                        "*",  "/",  "RNDX",      "Z",  "L",  "CR",  "CT"};
    int usual = 0;
    for (int k = 0; k < 200000; ++k) {
        std::string t;
        if (rnd(2)) t += std::to_string(rnd(100000)) + " ";
        for (unsigned n = rnd(6); n > 0; --n) t += parts[rnd(sizeof parts / sizeof *parts)];
        t.resize(rnd((unsigned)t.size() + 1));
        const char* q = t.data();
        const char* e = q + t.size();
        geom::cornerscan cs;
        const int scan = cs.feed(q, e);
        const bool want = scan != 0;  // 1 may be, 2 the text ended: may be
        ASSERT_EQ(geom::cornerafter(q, e, nullptr), want) << '"' << t << '"';
        ASSERT_EQ(geom::cornerlook(q, e, nullptr), want) << '"' << t << '"';
        if (!t.empty() && t[0] >= '0' && t[0] <= '9' && scan != 2) ++usual;
    }
    EXPECT_GT(usual, 5000);
}

}  // namespace
