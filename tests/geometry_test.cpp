// geometry_test: the geometry reading seen from outside, through
// backplot-render --geometry: its straight moves and the words of a block
// (numbers, feeds, units, machine coordinates, axes without a value), the
// diagnostics of what it does not draw and how often it writes them. The
// table's one test runs the cases of every geometry_*_test.cpp.
// The cases and their helpers: geometry_support.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "geometry_support.h"

namespace {

using namespace geomtest;

TEST_P(GeometryTable, MovesAndDiagnostics) {
    const geomcase& c = GetParam();
    scratch s;
    const std::string file = s.path("prog.h"), moves = s.path("moves.txt");
    spit(file, program(c.text));
    outcome r = spawn({render, "--geometry", "--moves", moves, file}, s);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<diag> got = parsediags(r.err, file);
    EXPECT_EQ(got, c.diags) << "diagnostics at" << show(got) << ", expected at" << show(c.diags) << "\n"
                            << r.err;
    expectmoves(parsemoves(slurp(moves)), c.moves);
}

// clang-format off
const std::vector<geomcase> cases = {
    // cos 270 and sin -180 are tiny negatives in floating point, X-0 is a
    // negative zero: all of them must print as 0.0000.
    {"no_negative_zero",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CC X+0 Y+0",
      "LP PR+10 PA+270",
      "LP PA-180",
      "CP PA-90 DR+",
      "L X-0 Y-0,0 Z-0"},
     {F(1, 0, 0, 0),
      F(3, 0, -10, 0),
      F(4, -10, 0, 0),
      A(5, 0, -10, 0, 0, 0, 0, 90),
      F(6, 0, 0, 0)}},

    {"number_forms_and_decimal_comma",
     {"L X+10,5 Y-2,25 Z+0,125 R0 F100",
      "CC X+0,5 Y-2,25",
      "C X+0,5 Y+7,75 DR+",     // R 10 about (0.5,-2.25): 0 -> 90
      "L X10 Y.5"},
     {F(1, 10.5, -2.25, 0.125),
      A(3, 0.5, 7.75, 0.125, 0.5, -2.25, 0.125, 90),
      F(4, 10, 0.5, 0.125)}},

    // A block goes on over a line ending in ~, also after a comment; its
    // row carries the line where it starts.
    {"continuation_lines",
     {"BEGIN PGM T MM",
      "L X+10 Y+20 ;first part ~",
      "  Z-5 R0 F100",
      "L X+30 ~",
      "Y+40",
      "L X+50"},
     {F(2, 10, 20, -5),
      F(4, 30, 40, -5),
      F(6, 50, 40, -5)}},

    // A comment block's ~ runs the comment on: the lines it joins are its
    // text, not words (a program's licence in its head, say).
    {"comment_block_continued",
     {"BEGIN PGM T MM",
      "L X+10 Y+20 Z+0 R0 F100",
      "3 ; a comment running on ~",
      "  X+99 over its lines ~",
      "  and on",
      "L X+30"},
     {F(2, 10, 20, 0),
      F(6, 30, 20, 0)}},

    // The path starts at its first point: each axis not yet known takes the
    // next absolute value the program gives it.
    {"unknown_start_axes",
     {"L Z+100 R0 FMAX",
      "L X+10 Y+20 R0 FMAX",
      "L Z-5 F100"},
     {R(1, 10, 20, 100),
      R(2, 10, 20, 100),
      F(3, 10, 20, -5)}},

    // Y is never set: 0.
    {"axis_never_set_is_zero",
     {"L X+5 R0 FMAX",
      "L Z-2 F100",
      "L IX+5"},
     {R(1, 5, 0, -2),
      F(2, 5, 0, -2),
      F(3, 10, 0, -2)}},

    // M91/M92 blocks are machine positions: not listed, and the axes they
    // set are unknown again until the next absolute value (Z at line 6, X
    // at line 10).
    {"M91_M92_blocks",
     {"BEGIN PGM M MM",
      "L X+10 Y+10 Z+5 R0 FMAX",
      "L Z-5 F100",
      "L Z+200 R0 FMAX M91",
      "L X+50 Y+50 R0 FMAX",
      "L Z+20 FMAX",
      "L Z-1 F100",
      "L X+500 R0 FMAX M92",
      "L Y+60 F100",
      "L X+70"},
     {R(2, 10, 10, 5),
      F(3, 10, 10, -5),
      R(5, 50, 50, 20),
      R(6, 50, 50, 20),
      F(7, 50, 50, -1),
      F(9, 70, 60, -1),
      F(10, 70, 60, -1)}},

    // FMAX and F MAX hold for their block only; the X of FMAX is no axis.
    {"FMAX_and_F_MAX",
     {"L X+0 Y+0 Z+10 R0 F100",
      "L X+10 F MAX",
      "L Y+10",
      "L Y+20 FMAX",
      "L X+20"},
     {F(1, 0, 0, 10),
      R(2, 10, 0, 10),
      F(3, 10, 10, 10),
      R(4, 10, 20, 10),
      F(5, 20, 20, 10)}},

    {"FAUTO_feeds",
     {"TOOL CALL 1 Z S2000 F500",
      "L X+0 Y+0 Z+0 R0 FMAX",
      "L X+10 FAUTO",
      "L Y+10 F AUTO"},
     {R(2, 0, 0, 0),
      F(3, 10, 0, 0),
      F(4, 10, 10, 0)}},

    // INCH: the numbers stay in inches.
    {"INCH_program",
     {"BEGIN PGM I INCH",
      "L X+1,5 Y+0,25 Z+0 R0 F10",
      "L X+2",
      "END PGM I INCH"},
     {F(2, 1.5, 0.25, 0),
      F(3, 2, 0.25, 0)}},

    // Block numbers may be missing, repeated or out of order.
    {"block_numbers",
     {"0 BEGIN PGM N MM",
      "5 L X+1 Y+2 Z+3 R0 F100",
      "5 L X+4",
      "L Y+5",
      "  12 L Z+6",
      "3 END PGM N MM"},
     {F(2, 1, 2, 3),
      F(3, 4, 2, 3),
      F(4, 4, 5, 3),
      F(5, 4, 5, 6)}},

    // Blocks that move nothing. Words inside comments are no moves, and
    // the look-ahead for the unknown Z passes over them (and never looks
    // back at BLK FORM) to the Z of line 10.
    {"blocks_that_move_nothing",
     {"BEGIN PGM B MM",
      "BLK FORM 0.1 Z X+0 Y+0 Z-20",
      "BLK FORM 0.2 X+100 Y+100 Z+0",
      "TOOL CALL 1 Z S3000",
      "* - L X+99 Y+99",
      "L X+10 Y+10 R0 FMAX ;Z+88",
      "M3 ; L Z+77",
      "* - Z+66",
      "CC X+50 Y+50",
      "L Z-5 F200",
      "M9",
      "TOOL DEF 2 L+0 R+3",
      "END PGM B MM"},
     {R(6, 10, 10, -5),
      F(10, 10, 10, -5)}},

    // X is unknown at line 2; it counts from the value X takes, the next
    // absolute X (50, line 3).
    {"error_incremental_on_an_unknown_axis",
     {"L Z+100 R0 FMAX",
      "L IX+10 F100",
      "L X+50"},
     {R(1, 50, 0, 100), F(2, 60, 0, 100), F(3, 50, 0, 100)},
     {E(2)}},

    // FK blocks are not drawn; the tool stands at the end point an element
    // names (FL X+10 Y+10: the next line starts at (10,10), not where the
    // free contour began). FPOL names the pole, no end point.
    {"warning_FK",
     {"L X+0 Y+0 Z+0 R0 F100",
      "FPOL X+20 Y+30",
      "FL X+10 Y+10 AN+45",
      "L X+5"},
     {F(1, 0, 0, 0), F(4, 5, 10, 0)},
     {W(2), W(3)}},

    // An FK element without its end point leaves the plane's axes without a
    // value: the path goes on at the next point given, with no stroke
    // across (the row of line 3 starts and ends at (30,20)), and counts
    // from there.
    {"FK_end_unknown",
     {"L X+0 Y+0 Z+0 R0 F100",
      "FL IX+10 AN+0",
      "L X+30 Y+20",
      "L IX+5"},
     {F(1, 0, 0, 0), F(3, 30, 20, 0), F(4, 35, 20, 0)},
     {W(2)}},

    // Only X named (X+40; CCX is the centre, another word): Y takes its
    // next value, 15, and the arc's centre is no end point.
    {"FK_end_one_axis",
     {"L X+0 Y+0 Z+0 R0 F100",
      "FC X+40 DR+ R10 CCX+30 CCY+0",
      "L Y+15",
      "L X+0"},
     {F(1, 0, 0, 0), F(3, 40, 15, 0), F(4, 0, 15, 0)},
     {W(2)}},

    // FPOL names the free contour's pole and FSELECT one of its solutions:
    // neither is an element, so the tool stays and IX+5 counts from X 0.
    {"FK_pole_alone",
     {"L X+0 Y+0 Z+0 R0 F100",
      "FPOL X+20 Y+30",
      "FSELECT 2",
      "L IX+5"},
     {F(1, 0, 0, 0), F(4, 5, 0, 0)},
     {W(2), W(3)}},

    // Never given again: the move that needs Y is not drawn, and told.
    {"FK_end_never_given",
     {"L X+0 Y+0 Z+0 R0 F100",
      "FL AN+90 LEN10",
      "L X+5"},
     {F(1, 0, 0, 0)},
     {W(2), W(3)}},

    // Rotary words: ignored, one warning per program.
    {"warning_rotary_words_once",
     {"L X+0 Y+0 Z+0 R0 F100",
      "L X+10 A+30",
      "L Y+5 C+90",
      "L B+10 X+20"},
     {F(1, 0, 0, 0), F(2, 10, 0, 0), F(3, 10, 5, 0), F(4, 20, 5, 0)},
     {W(2)}},

    {"warning_PLANE",
     {"L X+0 Y+0 Z+0 R0 F100",
      "PLANE SPATIAL SPA+0 SPB+0 SPC+0 STAY",
      "L X+5"},
     {F(1, 0, 0, 0), F(3, 5, 0, 0)},
     {}},  // a PLANE that tilts by nothing is applied: nothing to say
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Moves, GeometryTable, ::testing::ValuesIn(cases), casename);

// Every pass reads the program again, and every key redraws it: each
// diagnostic is still written once.
TEST(GeometryDiagnostics, OncePerRunWhateverThePasses) {
    scratch s;
    const std::string file = s.path("prog.h");
    spit(file, program({"L X+0 Y+0 Z+0 R0 F100", "CYCL DEF 200 DRILLING", "CR X+30 Y+0 R+10 DR+",
                        "L X+0 A+5 B+5"}));
    const std::vector<std::vector<std::string>> runs = {
        {render, "--geometry", "--keys", "t f s i + -", file},
        {render, "--geometry", "--moves", s.path("moves.txt"), file},
        {render, "--geometry", "--check", file},
    };
    for (const auto& argv : runs) {
        outcome r = spawn(argv, s);
        ASSERT_TRUE(r.exited) << argv[2];
        std::vector<std::string> v = lines(r.err);
        std::vector<diag> seen;
        for (const std::string& l : v) {
            diag d;
            std::string text;
            if (parsediag(l, file, d, text)) seen.push_back(d);
            else ADD_FAILURE() << argv[2] << ": not a diagnostic: " << l;
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<diag>{W(2), E(3), W(4)})) << argv[2] << "\n" << r.err;
    }
}

// After 100 diagnostics, one line counts the rest.
TEST(GeometryDiagnostics, HundredThenACount) {
    scratch s;
    const std::string file = s.path("prog.h");
    std::string text = "L X+0 Y+0 Z+0 R0 F100\n";
    for (int k = 0; k < 150; ++k) text += "CYCL DEF 200 DRILLING\n";
    spit(file, text);
    outcome r = spawn({render, "--geometry", "--check", file}, s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> v = lines(r.err);
    ASSERT_EQ(v.size(), 101u) << r.err.substr(0, 2000);
    for (int k = 0; k < 100; ++k) {
        diag d;
        std::string t;
        ASSERT_TRUE(parsediag(v[k], file, d, t)) << v[k];
        EXPECT_EQ(d, W(k + 2));
    }
    EXPECT_NE(v[100].find("50"), std::string::npos) << v[100];
}

}  // namespace
