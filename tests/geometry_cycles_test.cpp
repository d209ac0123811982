// geometry_cycles_test: the cycles the geometry reading runs: drilling and its
// calls (M89, M99, CYCL CALL POS, PATTERN DEF, SEL PATTERN's point table),
// the transforming cycles, and the marker of a cycle it does not draw.
// The cases and their helpers: geometry_support.h.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry_support.h"

namespace {

using namespace geomtest;

// clang-format off
const std::vector<geomcase> cases = {
    // A cycle over three lines is one block: one warning at its first line;
    // its Q words move nothing.
    // A drilling cycle with only Q200 and Q201: the surface Q203 and the 2nd
    // set-up clearance Q204 are 0, so the tool goes to 0 + 2 at rapid, to
    // 0 - 20 at feed and back to 2, the higher of 0 + 0 and 0 + 2.
    {"drilling_cycle_defaults",
     {"BEGIN PGM W MM",
      "L X+0 Y+0 Z+10 R0 FMAX",
      "CYCL DEF 200 DRILLING ~",
      "  Q200=+2 ;SET-UP CLEARANCE ~",
      "  Q201=-20 ;DEPTH",
      "L X+10 Y+10 R0 FMAX",
      "CYCL CALL"},
     {R(2, 0, 0, 10), R(6, 10, 10, 10), R(7, 10, 10, 2), F(7, 10, 10, -20), R(7, 10, 10, 2)}},

    // Shift (50, 20), rotation 90, mirror X, applied as shift + mirror(rotate(p)):
    // (10, 0) -> (0, 10) -> (0, 10) -> (50, 30); (0, 10) -> (-10, 0) ->
    // (10, 0) -> (60, 20); the centre (0, 0) -> (50, 20); the mirror turns
    // the quarter circle the other way: -90, from 90 degrees about the
    // centre down to 0.
    {"datum_shift_rotation_mirror_on_an_arc",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CYCL DEF 7.0 DATUM SHIFT",
      "CYCL DEF 7.1 X+50",
      "CYCL DEF 7.2 Y+20",
      "CYCL DEF 10.0 ROTATION",
      "CYCL DEF 10.1 ROT+90",
      "CYCL DEF 8.0 MIRROR IMAGE",
      "CYCL DEF 8.1 X",
      "L X+10 Y+0",
      "CC X+0 Y+0",
      "C X+0 Y+10 DR+",
      "CYCL DEF 8.0 MIRROR IMAGE",
      "CYCL DEF 8.1",
      "CYCL DEF 10.0 ROTATION",
      "CYCL DEF 10.1 ROT+0",
      "CYCL DEF 7.0 DATUM SHIFT",
      "CYCL DEF 7.1 IX-50",
      "CYCL DEF 7.2 Y+0",
      "L X+0 Y+0"},
     {F(1, 0, 0, 0), F(9, 50, 30, 0), A(11, 60, 20, 0, 50, 20, 0, -90), F(19, 0, 0, 0)}},

    // IROT adds to the rotation in force, ROT replaces it: 30 + 60 turns
    // (10, 0) to (0, 10); IROT-90 then leaves none, ROT+180 is a half turn.
    {"rotation_incremental",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CYCL DEF 10.0 ROTATION",
      "CYCL DEF 10.1 ROT+30",
      "CYCL DEF 10.0 ROTATION",
      "CYCL DEF 10.1 IROT+60",
      "L X+10 Y+0",
      "CYCL DEF 10.0 ROTATION",
      "CYCL DEF 10.1 IROT-90",
      "L X+20 Y+0",
      "CYCL DEF 10.0 ROTATION",
      "CYCL DEF 10.1 ROT+180",
      "L X+20 Y+0"},
     {F(1, 0, 0, 0), F(6, 0, 10, 0), F(9, 20, 0, 0), F(12, -20, 0, 0)}},

    // Cycle 11 scales about the datum: (10, 0) -> (20, 0), the arc's radius 10 -> 20.
    {"scaling_cycle_11",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CYCL DEF 11.0 SCALING",
      "CYCL DEF 11.1 SCL 2",
      "L X+10 Y+0",
      "CC X+0 Y+0",
      "C X-10 Y+0 DR+"},
     {F(1, 0, 0, 0), F(4, 20, 0, 0), A(6, -20, 0, 0, 0, 0, 0, 180)}},

    // M89 calls the cycle after every positioning block until M99; CYCL CALL
    // POS goes over at rapid and its Z is an offset of the surface: at line
    // 13 the surface is 0 - 1, so 1, -6 and 9 (= -1 + 10).
    {"drilling_by_M89_M99_and_CYCL_CALL_POS",
     {"TOOL CALL 1 Z S1000",
      "L X+0 Y+0 Z+50 R0 FMAX",
      "CYCL DEF 200 DRILLING ~",
      "  Q200=+2 ~",
      "  Q201=-5 ~",
      "  Q206=+100 ~",
      "  Q203=+0 ~",
      "  Q204=+10",
      "L X+10 Y+0 FMAX M89",
      "L X+20",
      "L X+30 M99",
      "CYCL CALL POS X+40 Y+0 Z+0",
      "CYCL CALL POS X+50 Y+5 Z-1",
      "CYCL CALL POS X+60 Y+10 Z+0",
      "L X+70"},
     {R(2, 0, 0, 50),
      R(9, 10, 0, 50), R(9, 10, 0, 2), F(9, 10, 0, -5), R(9, 10, 0, 10),
      F(10, 20, 0, 10), R(10, 20, 0, 2), F(10, 20, 0, -5), R(10, 20, 0, 10),
      F(11, 30, 0, 10), R(11, 30, 0, 2), F(11, 30, 0, -5), R(11, 30, 0, 10),
      R(12, 40, 0, 10), R(12, 40, 0, 2), F(12, 40, 0, -5), R(12, 40, 0, 10),
      R(13, 50, 5, 10), R(13, 50, 5, 1), F(13, 50, 5, -6), R(13, 50, 5, 9),
      R(14, 60, 10, 9), R(14, 60, 10, 2), F(14, 60, 10, -5), R(14, 60, 10, 10),
      F(15, 70, 10, 10)}},

    // PATTERN DEF: a row of two from (10, 0) turned 90 degrees, 10 apart,
    // so (10, 0) and (10, 10); a circle of two about (50, 0), diameter 20,
    // from 0 degrees: (60, 0) and (40, 0), its surface 1 lower. CYCL CALL
    // runs the cycle at each in turn, as CYCL CALL POS would.
    {"drilling_at_the_points_of_a_PATTERN_DEF",
     {"TOOL CALL 1 Z S1000",
      "L X+0 Y+0 Z+50 R0 FMAX",
      "CYCL DEF 200 DRILLING ~",
      "  Q200=+2 ~",
      "  Q201=-5 ~",
      "  Q206=+100 ~",
      "  Q203=+0 ~",
      "  Q204=+10",
      "PATTERN DEF ~",
      "  ROW1 (X+10 Y+0 D+10 NUM2 ROT+90 Z+0) ~",
      "  CIRC1 (X+50 Y+0 D+20 START+0 NUM2 Z-1)",
      "CYCL CALL"},
     {R(2, 0, 0, 50),
      R(12, 10, 0, 50), R(12, 10, 0, 2), F(12, 10, 0, -5), R(12, 10, 0, 10),
      R(12, 10, 10, 10), R(12, 10, 10, 2), F(12, 10, 10, -5), R(12, 10, 10, 10),
      R(12, 60, 0, 10), R(12, 60, 0, 1), F(12, 60, 0, -6), R(12, 60, 0, 9),
      R(12, 40, 0, 9), R(12, 40, 0, 1), F(12, 40, 0, -6), R(12, 40, 0, 9)}},

    // The old pecking cycle from the tool's height: the surface 2 below it,
    // the depth 10 under the surface, back up at rapid.
    {"old_pecking_cycle_1",
     {"L X+5 Y+5 Z+2 R0 FMAX",
      "CYCL DEF 1.0 PECKING",
      "CYCL DEF 1.1 SET UP 2",
      "CYCL DEF 1.2 DEPTH -10",
      "CYCL DEF 1.3 PECKG 5",
      "CYCL DEF 1.4 DWELL 0",
      "CYCL DEF 1.5 F80",
      "CYCL CALL"},
     {R(1, 5, 5, 2), F(8, 5, 5, -10), R(8, 5, 5, 2)}},

    // A cycle not drawn (225, engraving): a marker, no moves, one warning for its number.
    {"other_cycle_marker_and_one_warning",
     {"L X+0 Y+0 Z+10 R0 FMAX",
      "CYCL DEF 225 ENGRAVING ~",
      "  Q215=0 ~",
      "  Q223=60",
      "L X+10 FMAX M99",
      "CYCL DEF 225 ENGRAVING ~",
      "  Q223=40",
      "CYCL CALL"},
     {R(1, 0, 0, 10), R(5, 10, 0, 10)},
     {W(2)}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cycles, GeometryTable, ::testing::ValuesIn(cases), casename);

// SEL PATTERN names a point table beside the program (drive dropped, case
// and extension found); CYCL CALL PAT drills at each point not faded, its Z
// the surface: (10, 0) from Z 50, then (30, 5) with the surface at -1, so
// set-up clearance 1, depth -6, 2nd set-up clearance 9. A table that is not
// there is an error and the cycle runs once where the tool is.
TEST(GeometryCallPgm, PointTableOfSelPattern) {
    scratch s;
    const std::string file = s.path("prog.h"), moves = s.path("moves.txt");
    spit(s.path("holes.pnt"),
         program({"BEGIN holes.pnt MM", "NR   X        Y        Z        FADE", "0    +10      +0       +0",
                  "1    +20      +0       +0       Y", "2    +30      +5       -1", "[END]"}));
    const std::vector<std::string> head = {"TOOL CALL 1 Z S1000",
                                           "L X+0 Y+0 Z+50 R0 FMAX",
                                           "CYCL DEF 200 DRILLING ~",
                                           "  Q200=+2 ~",
                                           "  Q201=-5 ~",
                                           "  Q206=+100 ~",
                                           "  Q203=+0 ~",
                                           "  Q204=+10"};
    std::vector<std::string> prog = head;
    prog.insert(prog.end(), {"SEL PATTERN \"TNC:\\HOLES\"", "CYCL CALL PAT"});
    spit(file, program(prog));
    outcome r = spawn({render, "--geometry", "--moves", moves, file}, s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(moves),
              "# backplot moves\n"
              "2\trapid\t0.0000\t0.0000\t50.0000\n"
              "10\trapid\t10.0000\t0.0000\t50.0000\n"
              "10\trapid\t10.0000\t0.0000\t2.0000\n"
              "10\tfeed\t10.0000\t0.0000\t-5.0000\n"
              "10\trapid\t10.0000\t0.0000\t10.0000\n"
              "10\trapid\t30.0000\t5.0000\t10.0000\n"
              "10\trapid\t30.0000\t5.0000\t1.0000\n"
              "10\tfeed\t30.0000\t5.0000\t-6.0000\n"
              "10\trapid\t30.0000\t5.0000\t9.0000\n");
    prog = head;
    prog.insert(prog.end(), {"SEL PATTERN \"nosuch.pnt\"", "CYCL CALL PAT"});
    spit(file, program(prog));
    r = spawn({render, "--geometry", "--check", file}, s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(":10: error: CYCL CALL PAT: the point table "), std::string::npos) << r.err;
}

}  // namespace
