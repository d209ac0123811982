// geometry_check_test: --check of the geometry reading: its summary, the moves
// table beside it, and its statuses.
// The cases and their helpers: geometry_support.h.

#include <gtest/gtest.h>

#include <set>
#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "geometry_support.h"

namespace {

using namespace geomtest;

struct checkcase {
    const char* name;
    std::vector<std::string> text;
    std::string summary;
    const char* warning = nullptr;  // the one diagnostic the case gives, if any
};

void PrintTo(const checkcase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const std::vector<checkcase> checks = {
    // Feed: 12 (Z+10 -> Z-2) at F100 = 0.12 min; 30 at FAUTO = F500, 0.06;
    // the half circle of R10 about (30,10), pi*10 = 31.4159 at F200,
    // 0.15708; 20 at F AUTO, 0.04: 93.4159 mm, 0.3771 min. Rapid: the first
    // point (0), 30, 12; the M91 block counts nowhere. The half circle bulges
    // to X 40. Blocks: 12 (the ~ line is part of line 4's block, the empty
    // line none).
    {"millimetres",
     {"BEGIN PGM S MM",
      "TOOL CALL 1 Z S2000 F500",
      "L X+0 Y+0 Z+10 R0 FMAX",
      "L Z-2 ~",
      "F100",
      "",
      "L X+30 FAUTO",
      "CC X+30 Y+10",
      "C X+30 Y+20 DR+ F200",
      "L X+0 Y+20 F MAX",
      "L Y+0 F AUTO",
      "L Z+10 FMAX",
      "L Z+300 R0 FMAX M91",
      "END PGM S MM"},
     "blocks: 12\n"
     "moves: 7\n"
     "X: 0.0000 .. 40.0000\n"
     "Y: 0.0000 .. 20.0000\n"
     "Z: -2.0000 .. 10.0000\n"
     "feed path: 93.4159 mm\n"
     "rapid path: 42.0000 mm\n"
     "machining time: 0.3771 min\n"
     // Every move is T1's, a tool no source knows.
     "tool T1: radius 0.0000, length 0.0000 (no tool data); feed path 93.4159 mm, 0.3771 min\n"},

    // Two tools, T5 called twice: a line per tool in the order first called.
    // T5 (TOOL DEF R4 L50): down 6 and along 20 at F100, then 10 more at
    // F100 after the second call: 36 mm, 0.36 min. FACE MILL: 10 at F200,
    // 0.05 min.
    {"tools",
     {"BEGIN PGM T MM",
      "TOOL DEF 5 L+50 R+4",
      "TOOL CALL 5 Z S1000",
      "L X+0 Y+0 Z+5 R0 FMAX",
      "L Z-1 F100",
      "L X+20",
      "TOOL CALL \"FACE MILL\" Z",
      "L X+30 F200",
      "TOOL CALL 5 Z DR-0.5",
      "L X+40 F100",
      "END PGM T MM"},
     "blocks: 11\n"
     "moves: 5\n"
     "X: 0.0000 .. 40.0000\n"
     "Y: 0.0000 .. 0.0000\n"
     "Z: -1.0000 .. 5.0000\n"
     "feed path: 46.0000 mm\n"
     "rapid path: 0.0000 mm\n"
     "machining time: 0.4100 min\n"
     "tool T5: radius 4.0000, length 50.0000 (TOOL DEF line 2); feed path 36.0000 mm, 0.3600 min\n"
     "tool FACE MILL: radius 0.0000, length 0.0000 (no tool data); feed path 10.0000 mm, 0.0500 min\n"},

    // A tool called and put away before it moves still has its line, in
    // its place: T2 between T1 (10 mm at F100, 0.1 min) and T3 (20 mm at
    // F200, 0.1 min), and T4 called last.
    {"unmoved_tool",
     {"BEGIN PGM U MM",
      "TOOL CALL 1 Z",
      "L X+0 Y+0 Z+0 R0 FMAX",
      "L X+10 F100",
      "TOOL CALL 2 Z",
      "TOOL CALL 3 Z",
      "L X+30 F200",
      "TOOL CALL 4 Z",
      "END PGM U MM"},
     "blocks: 9\n"
     "moves: 3\n"
     "X: 0.0000 .. 30.0000\n"
     "Y: 0.0000 .. 0.0000\n"
     "Z: 0.0000 .. 0.0000\n"
     "feed path: 30.0000 mm\n"
     "rapid path: 0.0000 mm\n"
     "machining time: 0.2000 min\n"
     "tool T1: radius 0.0000, length 0.0000 (no tool data); feed path 10.0000 mm, 0.1000 min\n"
     "tool T2: radius 0.0000, length 0.0000 (no tool data); feed path 0.0000 mm, 0.0000 min\n"
     "tool T3: radius 0.0000, length 0.0000 (no tool data); feed path 20.0000 mm, 0.1000 min\n"
     "tool T4: radius 0.0000, length 0.0000 (no tool data); feed path 0.0000 mm, 0.0000 min\n"},

    // A feed from a Q parameter glued to its F, as post-processors write it:
    // 10 mm at FQ1 = 100 take 0.1 min, 20 mm at FQL2 = 200 another 0.1 min,
    // and XQ3 moves to X+40 at that feed (0.05 min); two more 10 mm at F100
    // (0.2 min): the F after M128 is the most its compensating moves may go.
    {"feed_from_glued_q",
     {"BEGIN PGM G MM",
      "FN 0: Q1 = 100",
      "QL2 = 200",
      "Q3 = 40",
      "L X+0 Y+0 Z+0 R0 FMAX",
      "L X+10 FQ1",
      "L X+30 FQL2",
      "L XQ3",
      "L X+50 FQ1 M128 F5000",  // 10 mm at F100 again: M128's F is its own
      "L X+60 F100 M128 FQ3",
      "END PGM G MM"},
     "blocks: 11\n"
     "moves: 6\n"
     "X: 0.0000 .. 60.0000\n"
     "Y: 0.0000 .. 0.0000\n"
     "Z: 0.0000 .. 0.0000\n"
     "feed path: 60.0000 mm\n"
     "rapid path: 0.0000 mm\n"
     "machining time: 0.4500 min\n",
     ":9: warning: TCPM:"},

    // INCH: F100 is 10 inch/min, so 2 in take 0.2 min. Y is never set.
    {"inches",
     {"BEGIN PGM I INCH",
      "L X+0 Z+0 R0 FMAX",
      "L X+2 F100",
      "END PGM I INCH"},
     "blocks: 4\n"
     "moves: 2\n"
     "X: 0.0000 .. 2.0000\n"
     "Y: -\n"
     "Z: 0.0000 .. 0.0000\n"
     "feed path: 2.0000 in\n"
     "rapid path: 0.0000 in\n"
     "machining time: 0.2000 min\n"},

    // The same as a file of another editor: a UTF-8 byte order mark before
    // BEGIN PGM (its INCH still counts), CRLF line ends, a Latin-1 comment,
    // a decimal comma. 2.5 in at F100 take 0.25 min.
    {"inches_bom_crlf",
     {"\xEF\xBB\xBF" "0 BEGIN PGM I INCH\r",
      "1 L X+0 Z+0 R0 FMAX ; Bohrung \xD8 6\r",
      "2 L X+2,5 F100\r",
      "3 END PGM I INCH\r"},
     "blocks: 4\n"
     "moves: 2\n"
     "X: 0.0000 .. 2.5000\n"
     "Y: -\n"
     "Z: 0.0000 .. 0.0000\n"
     "feed path: 2.5000 in\n"
     "rapid path: 0.0000 in\n"
     "machining time: 0.2500 min\n"},

    // Two turns of R10 down 4: sqrt((2*pi*10*2)^2 + 4^2) = 125.7274 at F100.
    // The helix fills its whole circle.
    {"helix",
     {"BEGIN PGM HX MM",
      "L X+10 Y+0 Z+0 R0 FMAX",
      "CC X+0 Y+0",
      "CP IPA+720 IZ-4 DR+ F100",
      "END PGM HX MM"},
     "blocks: 5\n"
     "moves: 2\n"
     "X: -10.0000 .. 10.0000\n"
     "Y: -10.0000 .. 10.0000\n"
     "Z: -4.0000 .. 0.0000\n"
     "feed path: 125.7274 mm\n"
     "rapid path: 0.0000 mm\n"
     "machining time: 1.2573 min\n"},

    // Half circles of R10 after a square 0..40: about (20,20) it stays
    // within (its bulge (20,10)); about (40,20) from (40,10) anticlockwise
    // its circle is within on Y but bulges to X 50; about (20,40) from
    // (10,40) clockwise within on X, bulging to Y 50. Feed 160 + sqrt(500)
    // + sqrt(200) + sqrt(1000) + 3 * 10 pi = 322.3734 at F100.
    {"arcs_within_the_extents",
     {"BEGIN PGM E MM",
      "L X+0 Y+0 Z+0 R0 FMAX",
      "L X+40 F100",
      "L Y+40",
      "L X+0",
      "L Y+0",
      "L X+10 Y+20",
      "CC X+20 Y+20",
      "C X+30 Y+20 DR+",
      "L X+40 Y+10",
      "CC X+40 Y+20",
      "C X+40 Y+30 DR+",
      "L X+10 Y+40",
      "CC X+20 Y+40",
      "C X+30 Y+40 DR-",
      "END PGM E MM"},
     "blocks: 16\n"
     "moves: 11\n"
     "X: 0.0000 .. 50.0000\n"
     "Y: 0.0000 .. 50.0000\n"
     "Z: 0.0000 .. 0.0000\n"
     "feed path: 322.3734 mm\n"
     "rapid path: 0.0000 mm\n"
     "machining time: 3.2237 min\n"},

    // Dwells count in the time, where the tool stands: cycle 9's 6 s at
    // once (0.1 min); 200 drills from the set-up clearance Z+2 to Z-10,
    // 12 at F100 (0.12 min), waits Q211 1.5 s at the bottom and Q210 3 s
    // at the top after its first of two pecks of 5 (0.075 min); the old
    // cycle 1 plunges from Z+10 by the depth 5 below the surface 2 under
    // it, 7 at F100 (0.07 min), and waits its 3 s DWELL (0.05 min). Feed
    // 19 mm, 0.415 min; rapid 8 and 20 (200), 7 (cycle 1). All with T1.
    {"dwells",
     {"BEGIN PGM D MM",
      "TOOL CALL 1 Z S1000 F100",
      "L X+0 Y+0 Z+10 R0 FMAX",
      "CYCL DEF 9.0 DWELL TIME",
      "CYCL DEF 9.1 DWELL 6",
      "CYCL DEF 200 DRILLING Q200=2 Q201=-10 Q206=100 Q202=5 Q210=3 Q203=+0 Q204=10 Q211=1.5",
      "CYCL CALL",
      "CYCL DEF 1.0 PECKING",
      "CYCL DEF 1.1 SET UP 2",
      "CYCL DEF 1.2 DEPTH -5",
      "CYCL DEF 1.3 PECKG 5",
      "CYCL DEF 1.4 DWELL 3",
      "CYCL DEF 1.5 F100",
      "CYCL CALL",
      "END PGM D MM"},
     "blocks: 15\n"
     "moves: 6\n"
     "X: 0.0000 .. 0.0000\n"
     "Y: 0.0000 .. 0.0000\n"
     "Z: -10.0000 .. 10.0000\n"
     "feed path: 19.0000 mm\n"
     "rapid path: 35.0000 mm\n"
     "machining time: 0.4150 min\n"
     "tool T1: radius 0.0000, length 0.0000 (no tool data); feed path 19.0000 mm, 0.4150 min\n"},
};
// clang-format on

class GeometryCheckSummary : public ::testing::TestWithParam<checkcase> {};

TEST_P(GeometryCheckSummary, Exactly) {
    const checkcase& c = GetParam();
    scratch s;
    const std::string file = s.path("prog.h");
    spit(file, program(c.text));
    outcome r = spawn({render, "--geometry", "--check", file}, s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.warning) {
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(r.out, c.summary);
}

std::string checkname(const ::testing::TestParamInfo<checkcase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Geometry, GeometryCheckSummary, ::testing::ValuesIn(checks), checkname);

// --check with --moves: the table the drawing run writes, beside the summary
// (the page's table on demand): the line to (10, 0), then a quarter turn
// about the origin to (0, 10).
TEST(GeometryCheck, WritesTheToolPathTable) {
    scratch s;
    const std::string file = s.path("prog.h"), moves = s.path("moves.txt");
    spit(file, program({"L X+10 Y+0 Z+0 R0 F100", "CC X+0 Y+0", "C X+0 Y+10 DR+"}));
    outcome r = spawn({render, "--geometry", "--moves", moves, "--check", file}, s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("blocks: 3\nmoves: 2\n", 0), 0u) << r.out;
    expectmoves(parsemoves(slurp(moves)), {F(1, 10, 0, 0), A(3, 0, 10, 0, 0, 0, 0, 90)});
}

// The statuses of --check: 0 with warnings only, 3 with an error (the
// summary still written), 1 for a file that cannot be read, 2 for a usage error.
TEST(GeometryCheck, Statuses) {
    scratch s;
    const std::string warned = s.path("warned.h"), failed = s.path("failed.h"), folder = s.path("folder.h");
    spit(warned, program({"L X+0 Y+0 Z+0 R0 F100", "CYCL DEF 200 DRILLING", "L X+10"}));
    spit(failed, program({"L X+0 Y+0 Z+0 R0 F100", "CR X+30 Y+0 R+10 DR+"}));
    mkdir(folder.c_str(), 0755);

    outcome r = spawn({render, "--geometry", "--check", warned}, s);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(parsediags(r.err, warned), std::set<diag>{W(2)});
    EXPECT_EQ(r.out.rfind("blocks: 3\nmoves: 2\n", 0), 0u) << r.out;

    r = spawn({render, "--geometry", "--check", failed}, s);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(parsediags(r.err, failed), std::set<diag>{E(2)});
    EXPECT_EQ(lines(r.out).size(), 8u) << r.out;
    EXPECT_EQ(r.out.rfind("blocks: 2\nmoves: 2\n", 0), 0u) << r.out;

    for (const std::string& gone : {s.path("missing.h"), folder}) {
        r = spawn({render, "--geometry", "--check", gone}, s);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1) << gone;
    }

    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {render, "--geometry", "--check", "--no-such-option", warned},
             {render, "--geometry", "--check"},
         }) {
        r = spawn(argv, s);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 2) << argv.back();
    }
}

}  // namespace
