// geometry_flow_test: the order the geometry reading runs blocks in: labels,
// calls and repeats, jumps, called programs and the block budget.
// The cases and their helpers: geometry_support.h.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "geometry_support.h"

namespace {

using namespace geomtest;

// clang-format off
const std::vector<geomcase> cases = {
    // The section from LBL 1 to the CALL runs 1 + 2 times; the Q blocks set
    // values and move nothing.
    {"LBL_CALL_REP_and_Q_blocks_run",
     {"L X+0 Y+0 Z+0 R0 F100",
      "LBL 1",
      "L X+10",
      "CALL LBL 1 REP2",
      "Q1 = 5",
      "FN 0: Q2 = +3",
      "L Y+10"},
     {F(1, 0, 0, 0), F(3, 10, 0, 0), F(3, 10, 0, 0), F(3, 10, 0, 0), F(7, 10, 10, 0)}},

    // ------------------------------------------- program structure
    // (TNC 640 user's manual, "Subprograms and program section repeats":
    // CALL LBL n REP k runs the section k more times; a subprogram runs
    // from its LBL to LBL 0 and returns after the CALL.)

    // Three runs of two incremental lines: X 10, 20, 30 and Y 5, 10, 15.
    {"section_repeat_REP",
     {"L X+0 Y+0 Z+0 R0 F100",
      "LBL 1",
      "L IX+10",
      "L IY+5",
      "CALL LBL 1 REP 2/2",
      "L X+0"},
     {F(1, 0, 0, 0), F(3, 10, 0, 0), F(4, 10, 5, 0), F(3, 20, 5, 0), F(4, 20, 10, 0), F(3, 30, 10, 0),
      F(4, 30, 15, 0), F(6, 0, 15, 0)}},

    // The subprogram after M30 runs only when called, once per call; line 9 never.
    {"subprogram_after_M30_called_twice",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CALL LBL 5",
      "L X+50",
      "CALL LBL 5",
      "L Z+10 FMAX M30",
      "LBL 5",
      "L IX+10 IY+10",
      "LBL 0",
      "L X+999"},
     {F(1, 0, 0, 0), F(7, 10, 10, 0), F(3, 50, 10, 0), F(7, 60, 20, 0), R(5, 60, 20, 10)}},

    // A named subprogram calling a numbered one: back to line 7, then to line 3.
    {"nested_calls",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CALL LBL \"OUTER\"",
      "L X+0 Y+0 M30",
      "LBL \"OUTER\"",
      "L IX+1",
      "CALL LBL 2",
      "L IX+1",
      "LBL 0",
      "LBL 2",
      "L IY+1",
      "LBL 0"},
     {F(1, 0, 0, 0), F(5, 1, 0, 0), F(10, 1, 1, 0), F(7, 2, 1, 0), F(3, 0, 0, 0)}},

    // A subprogram after its call with REP 1: it runs twice.
    {"subprogram_called_with_REP",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CALL LBL 3 REP1",
      "L Z+5 FMAX M30",
      "LBL 3",
      "L IX+2",
      "LBL 0"},
     {F(1, 0, 0, 0), F(5, 2, 0, 0), F(5, 4, 0, 0), R(3, 4, 0, 5)}},

    // FN 12 loops while Q1 < 30: holes at X 10, 20, 30, each drilled by M99
    // with cycle 200: to Q203 + Q200 = 2 at rapid, to Q203 + Q201 = -10 at
    // feed, back to Q203 + Q204 = 20 (higher than 2).
    {"FN12_loop_row_of_holes_by_M99",
     {"BEGIN PGM H MM",
      "TOOL CALL 1 Z S1000",
      "CYCL DEF 200 DRILLING ~",
      "  Q200=+2 ;SET-UP CLEARANCE ~",
      "  Q201=-10 ;DEPTH ~",
      "  Q206=+150 ;FEED RATE ~",
      "  Q203=+0 ;SURFACE ~",
      "  Q204=+20 ;2ND SET-UP CLEARANCE",
      "FN 0: Q1 = +0",
      "L X+0 Y+0 Z+20 R0 FMAX",
      "LBL 1",
      "FN 1: Q1 = +Q1 + +10",
      "L X+Q1 Y+0 R0 FMAX M99",
      "FN 12: IF +Q1 LT +30 GOTO LBL 1",
      "END PGM H MM"},
     {R(10, 0, 0, 20),
      R(13, 10, 0, 20), R(13, 10, 0, 2), F(13, 10, 0, -10), R(13, 10, 0, 20),
      R(13, 20, 0, 20), R(13, 20, 0, 2), F(13, 20, 0, -10), R(13, 20, 0, 20),
      R(13, 30, 0, 20), R(13, 30, 0, 2), F(13, 30, 0, -10), R(13, 30, 0, 20)}},

    // A label set twice: the first is the one called, the second told.
    {"label_set_twice",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CALL LBL 1",
      "M30",
      "LBL 1",
      "L IX+1",
      "LBL 0",
      "LBL 1",
      "L IY+1",
      "LBL 0"},
     {F(1, 0, 0, 0), F(5, 1, 0, 0)},
     {W(7)}},

    {"missing_label",
     {"L X+0 Y+0 Z+0 R0 F100",
      "CALL LBL 9",
      "FN 9: IF +0 EQU +0 GOTO LBL \"NOWHERE\"",
      "L X+5"},
     {F(1, 0, 0, 0), F(4, 5, 0, 0)},
     {E(2), E(3)}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Flow, GeometryTable, ::testing::ValuesIn(cases), casename);

// ---------------------------------------------------- called programs

// CALL PGM TNC:\SUB: the drive dropped, the name found in the calling
// program's folder whatever its case and with its extension; the called
// program's rows carry its file name.
TEST(GeometryCallPgm, SiblingWithDrivePath) {
    scratch s;
    const std::string file = s.path("prog.h"), moves = s.path("moves.txt");
    spit(s.path("sub.H"), program({"BEGIN PGM SUB MM", "L IX+5", "END PGM SUB MM"}));
    spit(file, program({"L X+0 Y+0 Z+0 R0 F100", "CALL PGM TNC:\\SUB", "L IY+5"}));
    outcome r = spawn({render, "--geometry", "--moves", moves, file}, s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(moves),
              "# backplot moves\n"
              "1\tfeed\t0.0000\t0.0000\t0.0000\n"
              "sub.H:2\tfeed\t5.0000\t0.0000\t0.0000\n"
              "3\tfeed\t5.0000\t5.0000\t0.0000\n");
}

// SEL PGM chooses the program CALL SELECTED PGM calls, found as CALL PGM
// finds it, each call running it again; a call before any SEL PGM, and a
// SEL PGM without a name, are errors.
TEST(GeometryCallPgm, SelectedProgram) {
    scratch s;
    const std::string file = s.path("prog.h"), moves = s.path("moves.txt");
    spit(s.path("sub.H"), program({"BEGIN PGM SUB MM", "L IX+5", "END PGM SUB MM"}));
    spit(file, program({"L X+0 Y+0 Z+0 R0 F100", "CALL SELECTED PGM", "SEL PGM \"TNC:\\SUB\"",
                        "CALL SELECTED PGM", "L IY+5", "CALL SELECTED PGM", "SEL PGM"}));
    outcome r = spawn({render, "--geometry", "--moves", moves, file}, s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(parsediags(r.err, file), (std::set<diag>{E(2), E(7)})) << r.err;
    EXPECT_EQ(slurp(moves),
              "# backplot moves\n"
              "1\tfeed\t0.0000\t0.0000\t0.0000\n"
              "sub.H:2\tfeed\t5.0000\t0.0000\t0.0000\n"
              "5\tfeed\t5.0000\t5.0000\t0.0000\n"
              "sub.H:2\tfeed\t10.0000\t5.0000\t0.0000\n");
}

// A missing program, a program that calls itself, and a diagnostic inside a
// called program, reported at the called program's own line.
TEST(GeometryCallPgm, MissingSelfCallAndNamedLines) {
    scratch s;
    const std::string file = s.path("prog.h"), sub = s.path("sub.h");
    spit(sub, program({"L IX+5", "CALL PGM sub.h", "CR X+99 Y+0 R+1 DR+"}));
    spit(file, program({"L X+0 Y+0 Z+0 R0 F100", "CALL PGM TNC:\\gone\\nothere.h", "CALL PGM prog.h",
                        "CALL PGM sub"}));
    outcome r = spawn({render, "--geometry", "--check", file}, s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 3);
    std::vector<std::string> v = lines(r.err);
    ASSERT_EQ(v.size(), 4u) << r.err;
    EXPECT_EQ(v[0].rfind(file + ":2: error: ", 0), 0u) << v[0];
    EXPECT_EQ(v[1].rfind(file + ":3: error: ", 0), 0u) << v[1];
    EXPECT_EQ(v[2].rfind(sub + ":2: error: ", 0), 0u) << v[2];
    EXPECT_EQ(v[3].rfind(sub + ":3: error: ", 0), 0u) << v[3];
}

// ---------------------------------------------------- the block budget

// An endless loop: 1 L, 2 LBL, then L and FN 9 in turn. Each block (under
// 32 characters) costs 1, each move 1 and the jump 2 more: 2 (the L and its
// move), 3, 5 (X 1), 8 (the jump), 10 (X 2); with a budget of 10 the FN 9 of
// line 4 after X 1 and 2 is where the pass stops. The picture so far stays.
TEST(GeometryBudget, EndlessLoopStops) {
    scratch s;
    const std::string file = s.path("prog.h"), moves = s.path("moves.txt");
    spit(file, program({"L X+0 Y+0 Z+0 R0 F100", "LBL 1", "L IX+1", "FN 9: IF +0 EQU +0 GOTO LBL 1"}));
    outcome r = spawn({render, "--geometry", "--block-limit", "10", "--moves", moves, file}, s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(parsediags(r.err, file), std::set<diag>{E(4)}) << r.err;
    expectmoves(parsemoves(slurp(moves)), {F(1, 0, 0, 0), F(3, 1, 0, 0), F(3, 2, 0, 0)});
    r = spawn({render, "--geometry", "--block-limit=10", "--check", file}, s);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.rfind("blocks: 5\nmoves: 3\n", 0), 0u) << r.out;
    for (const char* bad : {"0", "-3", "x", ""}) {
        r = spawn({render, "--geometry", "--block-limit", bad, "--check", file}, s);
        EXPECT_EQ(r.status, 2) << bad;
    }
}

}  // namespace
