// geometry_arcs_test: circles and arcs of the geometry reading: C about CC, CR,
// CT, LP and CP about a pole, helices, the planes, and their errors.
// The cases and their helpers: geometry_support.h.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "geometry_support.h"

namespace {

using namespace geomtest;

// clang-format off
const std::vector<geomcase> cases = {
    {"arcs_DR_plus_and_minus",
     {"BEGIN PGM DR MM",
      "L X+10 Y+0 Z+0 R0 F100",
      "CC X+0 Y+0",
      "C X+0 Y+10 DR+",
      "C X+10 Y+0 DR+",
      "C X+0 Y+10 DR-",
      "C X+10 Y+0 DR-",
      "END PGM DR MM"},
     {F(2, 10, 0, 0),
      A(4, 0, 10, 0, 0, 0, 0, 90),     // 0 -> 90 anticlockwise
      A(5, 10, 0, 0, 0, 0, 0, 270),    // 90 -> 360 anticlockwise
      A(6, 0, 10, 0, 0, 0, 0, -270),   // 0 -> 90 clockwise: the long way
      A(7, 10, 0, 0, 0, 0, 0, -90)}},

    // Chord (0,0)-(16,0), R 10: half chord 8, centre 6 off the chord, so the
    // centres are (8,+6) and (8,-6); the short arc turns 2*asin(8/10) =
    // 106.2602, the long one 360 - 106.2602 = 253.7398. Going anticlockwise
    // the short way from (0,0) to (16,0) passes below the chord: centre (8,6).
    {"CR_four_arcs_of_one_radius",
     {"BEGIN PGM CR MM",
      "L X+0 Y+0 Z+0 R0 F100",
      "CR X+16 Y+0 R+10 DR+",
      "L X+0 Y+0",
      "CR X+16 Y+0 R-10 DR+",
      "L X+0 Y+0",
      "CR X+16 Y+0 R+10 DR-",
      "L X+0 Y+0",
      "CR X+16 Y+0 R-10 DR-"},
     {F(2, 0, 0, 0),
      A(3, 16, 0, 0, 8, 6, 0, 106.2602),
      F(4, 0, 0, 0),
      A(5, 16, 0, 0, 8, -6, 0, 253.7398),  // from 143.1301 up over 180 to 36.8699 + 360
      F(6, 0, 0, 0),
      A(7, 16, 0, 0, 8, -6, 0, -106.2602),
      F(8, 0, 0, 0),
      A(9, 16, 0, 0, 8, 6, 0, -253.7398)}},

    // A chord of 20.01 for R 10 is within 2|R| + 0.016: a half circle about
    // the chord's middle (10.005, 0), no diagnostic.
    {"CR_chord_a_little_over_the_diameter_is_a_half_circle",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CR X+20,01 Y+0 R+10 DR+"},
     {F(1, 0, 0, 0),
      A(2, 20.01, 0, 0, 10.005, 0, 0, 180)}},

    {"full_circles",
     {"L X+10 Y+0 Z+0 R0 F100",
      "CC X+0 Y+0",
      "C DR+",             // no end point
      "C X+10 Y+0 DR-",    // end = start
      "C X+10 DR+"},       // Y not written: still the start
     {F(1, 10, 0, 0),
      A(3, 10, 0, 0, 0, 0, 0, 360),
      A(4, 10, 0, 0, 0, 0, 0, -360),
      A(5, 10, 0, 0, 0, 0, 0, 360)}},

    {"CC_alone_and_incremental",
     {"BEGIN PGM CC MM",
      "L X+10 Y+5 Z+0 R0 F100",
      "CC",                      // the position reached: (10,5)
      "L X+20",
      "C X+10 Y+15 DR+",         // about (10,5): 0 -> 90
      "CC IX-10 IY+0",           // from the last programmed point (10,15), not the old CC: (0,15)
      "C X+0 Y+25 DR-"},         // about (0,15): 0 -> 90 clockwise
     {F(2, 10, 5, 0),
      F(4, 20, 5, 0),
      A(5, 10, 15, 0, 10, 5, 0, 90),
      A(7, 0, 25, 0, 0, 15, 0, -270)}},

    {"LP_and_CP_about_a_pole",
     {"BEGIN PGM LP MM",
      "L X+0 Y+0 Z+0 R0 F100",
      "CC X+10 Y+10",
      "LP PR+10 PA+0",
      "LP PA+90",           // PR kept: 10
      "LP IPA+45 IPR+10",   // PA 135, PR 20
      "L X+10 Y+5",
      "LP IPA+90",          // bases from (10,5) about the pole: PR 5, PA -90
      "LP IPR+5",           // PR 10, PA 0
      "CP PA+180 DR+",
      "CP IPA-90 DR-"},
     {F(2, 0, 0, 0),
      F(4, 20, 10, 0),
      F(5, 10, 20, 0),
      F(6, 10 - 20 / r2, 10 + 20 / r2, 0),  // (10,10) + 20*(cos 135, sin 135)
      F(7, 10, 5, 0),
      F(8, 15, 10, 0),
      F(9, 20, 10, 0),
      A(10, 0, 10, 0, 10, 10, 0, 180),
      A(11, 10, 20, 0, 10, 10, 0, -90)}},

    // CT: tangent to the end direction of the element before. After the
    // line along +X, the centre lies on x = 10: (20-10)^2 + (10-c)^2 = c^2
    // gives c = 10. That arc ends going +Y at (20,10); the next CT's centre
    // lies on y = 10 and is 10 from (30,20): (30,10), turned clockwise. The
    // last CT leaves (40,30) going +Y (end of the C, not its chord (1,1)):
    // centre (40+c, 30), (10+c)^2 + 20^2 = c^2, c = -25: (15,30), R 25, end
    // at atan2(20,15) = 53.1301.
    {"CT_after_a_line_and_after_arcs",
     {"BEGIN PGM CT MM",
      "L X+0 Y+0 Z+0 R0 F100",
      "L X+10",
      "CT X+20 Y+10",
      "CT X+30 Y+20",
      "CC X+30 Y+30",
      "C X+40 Y+30 DR+",
      "CT X+30 Y+50"},
     {F(2, 0, 0, 0),
      F(3, 10, 0, 0),
      A(4, 20, 10, 0, 10, 10, 0, 90),
      A(5, 30, 20, 0, 30, 10, 0, -90),
      A(7, 40, 30, 0, 30, 30, 0, 90),
      A(8, 30, 50, 0, 15, 30, 0, 53.1301)}},

    // Three turns down 6, then back 450 degrees clockwise up to Z-1: the
    // centre's Z is the arc's start Z.
    {"helix_many_turns_IZ_and_absolute_Z",
     {"BEGIN PGM H MM",
      "L X+10 Y+0 Z+0 R0 F100",
      "CC X+0 Y+0",
      "CP IPA+1080 IZ-6 DR+",
      "CP IPA-450 Z-1 DR-",
      "END PGM H MM"},
     {F(2, 10, 0, 0),
      A(4, 10, 0, -6, 0, 0, 0, 1080),
      A(5, 0, -10, -1, 0, 0, -6, -450)}},  // 0 - 450 = -90: (0,-10)

    // Plane YZ: angles from +Y toward +Z. The CR from (Y0,Z10) to (Y-10,Z0)
    // turning +Y->+Z the short way has its centre at (Y0,Z0); PA+90 lies on +Z.
    {"plane_YZ",
     {"BEGIN PGM YZ MM",
      "TOOL CALL 1 X S1000",
      "L X+5 Y+10 Z+0 R0 F100",
      "CC Y+0 Z+0",
      "C Y+0 Z+10 DR+",
      "CR Y-10 Z+0 R+10 DR+",
      "LP PR+10 PA+90"},
     {F(3, 5, 10, 0),
      A(5, 5, 0, 10, 5, 0, 0, 90),
      A(6, 5, -10, 0, 5, 0, 0, 90),
      F(7, 5, 0, 10)}},

    // Plane ZX: angles from +Z toward +X, so (X10,Z0) lies at 90 and
    // (X0,Z10) at 0: DR+ from the first to the second turns 270, and
    // (X-10,Z0) lies at -90. The CR from (X-10,Z0) to (X0,Z-10), short way
    // +Z->+X, has its centre at (X-10,Z-10): start at 0, end at 90.
    {"plane_ZX",
     {"BEGIN PGM ZX MM",
      "TOOL CALL 1 Y S1000",
      "L X+10 Y+3 Z+0 R0 F100",
      "CC X+0 Z+0",
      "C X+0 Z+10 DR+",
      "C X-10 Z+0 DR-",
      "CR X+0 Z-10 R+10 DR+",
      "LP PR+10 PA+90"},
     {F(3, 10, 3, 0),
      A(5, 0, 3, 10, 0, 3, 0, 270),
      A(6, -10, 3, 0, 0, 3, 0, -90),
      A(7, 0, 3, -10, -10, 3, -10, 90),
      F(8, 10, 3, 0)}},  // PA 90 about (X0,Z0) lies on +X

    // TOOL CALL X makes the plane YZ, so CC alone takes (Y,Z) of the
    // position and PA+90 points along +Z; TOOL CALL Z brings plane XY back.
    // The X of TOOL CALL 1 X names the axis and moves nothing.
    {"TOOL_CALL_sets_the_plane_of_CC_alone",
     {"TOOL CALL 1 X S1000",
      "L X+7 Y+10 Z+0 R0 F100",
      "CC",
      "LP PR+5 PA+90",
      "TOOL CALL 2 Z S1000",
      "L X+10 Y+0 Z+0",
      "CC",
      "LP PR+5 PA+90"},
     {F(2, 7, 10, 0),
      F(4, 7, 10, 5),
      F(6, 10, 0, 0),
      F(8, 10, 5, 0)}},

    // ------------------------------------------------ diagnostics

    // Chord 20.02 > 2*10 + 0.016: a straight feed line instead.
    {"error_CR_chord_too_long",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CR X+20,02 Y+0 R+10 DR+",
      "L X+0"},
     {F(1, 0, 0, 0), F(2, 20.02, 0, 0), F(3, 0, 0, 0)},
     {E(2)}},

    // A centre takes Cartesian words only: CC PR.. PA.. is an error and the
    // centre stays (10,0), so the half circle from (20,0) ends at (0,0).
    {"error_CC_polar",
     {"L X+20 Y+0 Z+0 R0 F100",
      "CC X+10 Y+0",
      "CC PR+10 PA+90",
      "CP IPA+180 DR+"},
     {F(1, 20, 0, 0), A(4, 0, 0, 0, 10, 0, 0, 180)},
     {E(3)}},

    // 0.02 off the circle is an error; 0.01 is not. The arc ends at the
    // programmed point anyway.
    {"error_C_end_off_its_circle",
     {"L X+10 Y+0 Z+0 R0 F100",
      "CC X+0 Y+0",
      "C X+0 Y+10,02 DR+",
      "L X+10 Y+0",
      "C X+0 Y+10,01 DR+"},
     {F(1, 10, 0, 0), A(3, 0, 10.02, 0, 0, 0, 0, 90), F(4, 10, 0, 0), A(5, 0, 10.01, 0, 0, 0, 0, 90)},
     {E(3)}},

    // In inches the circle's tolerance is 0.0006: 0.001 off is an error.
    {"error_C_end_off_its_circle_INCH",
     {"BEGIN PGM I INCH",
      "L X+1 Y+0 Z+0 R0 F10",
      "CC X+0 Y+0",
      "C X+0 Y+1,001 DR+"},
     {F(2, 1, 0, 0), A(4, 0, 1.001, 0, 0, 0, 0, 90)},
     {E(4)}},

    // The same 0.001 in millimetres is within 0.016.
    {"C_end_a_little_off_MM",
     {"BEGIN PGM M MM",
      "L X+1 Y+0 Z+0 R0 F10",
      "CC X+0 Y+0",
      "C X+0 Y+1,001 DR+"},
     {F(2, 1, 0, 0), A(4, 0, 1.001, 0, 0, 0, 0, 90)}},

    // No direction before the CT: at the start of the path (the first move
    // has no length), and after a move along the tool axis alone.
    {"error_CT_without_direction",
     {"L X+0 Y+0 Z+5 R0 F100",
      "CT X+10 Y+10",
      "L X+20",
      "L Z-5",
      "CT X+30 Y+20"},
     {F(1, 0, 0, 5), F(2, 10, 10, 5), F(3, 20, 10, 5), F(4, 20, 10, -5), F(5, 30, 20, -5)},
     {E(2), E(5)}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Arcs, GeometryTable, ::testing::ValuesIn(cases), casename);

// A CP turns the way its IPA says; a DR against it is reported at its line
// (the kind is not pinned down: it is neither of the listed errors).
TEST(GeometryDiagnostics, CPTurnsWithIPAWhenDRDisagrees) {
    scratch s;
    const std::string file = s.path("prog.h"), moves = s.path("moves.txt");
    spit(file, program({"L X+10 Y+0 Z+0 R0 F100", "CC X+0 Y+0", "CP IPA+90 DR-"}));
    outcome r = spawn({render, "--geometry", "--moves", moves, file}, s);
    ASSERT_TRUE(r.exited);
    std::set<int> at;
    for (const diag& d : parsediags(r.err, file)) at.insert(d.line);
    EXPECT_EQ(at, std::set<int>{3}) << r.err;
    expectmoves(parsemoves(slurp(moves)), {F(1, 10, 0, 0), A(3, 0, 10, 0, 0, 0, 0, 90)});
}

}  // namespace
