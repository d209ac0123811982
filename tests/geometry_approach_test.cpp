// geometry_approach_test: approaches and departures (APPR, DEP).
// The cases and their helpers: geometry_support.h.

#include <gtest/gtest.h>

#include "geometry_support.h"

namespace {

using namespace geomtest;

// clang-format off
const std::vector<geomcase> cases = {
    // APPR LT / DEP LT, the TNC 640 manual's example (Approach/departure
    // functions): P_H = P_A - LEN*d with d = (1,1)/sqrt 2 toward the first
    // contour point (35,35): 20 - 15/sqrt 2 = 9.3934; reached at rapid since
    // the block before was FMAX. DEP LT: P_N = P_E + 12.5/sqrt 2 along the
    // last line. No Z in the APPR block: the manual moves a Z there in a
    // step of its own.
    {"APPR_LT_DEP_LT",
     {"BEGIN PGM AL MM",
      "L X+40 Y+10 Z-10 R0 FMAX M3",
      "APPR LT X+20 Y+20 LEN15 RR F100",
      "L X+35 Y+35",
      "DEP LT LEN12.5 F100",
      "L Z+100 FMAX"},
     {R(2, 40, 10, -10),
      R(3, 20 - 15 / r2, 20 - 15 / r2, -10),
      F(3, 20, 20, -10),
      F(4, 35, 35, -10),
      F(5, 35 + 12.5 / r2, 35 + 12.5 / r2, -10),
      R(6, 35 + 12.5 / r2, 35 + 12.5 / r2, 100)}},

    // APPR LN / DEP LN with RR, the TNC 640 manual's example: the first
    // element (10,20) -> (20,35), d = (10,15)/sqrt 325 = (0.5547, 0.8321);
    // the tool is right of the contour, so P_H = P_A + LEN*(d.y, -d.x) on
    // that side, at the feed since the block before fed. DEP LN leaves on
    // the side of the compensation still in force (RR).
    {"APPR_LN_DEP_LN_right",
     {"BEGIN PGM AN MM",
      "L X+40 Y+10 Z-10 R0 F300 M3",
      "APPR LN X+10 Y+20 LEN+15 RR F100",
      "L X+20 Y+35",
      "DEP LN LEN+20 F100"},
     {F(2, 40, 10, -10),
      F(3, 22.4808, 11.6795, -10),  // (10,20) + 15*(0.8321, -0.5547)
      F(3, 10, 20, -10),
      F(4, 20, 35, -10),
      F(5, 36.6410, 23.9060, -10)}},  // (20,35) + 20*(0.8321, -0.5547)

    // The same contour with RL: both auxiliary points on the left, (-d.y, d.x).
    {"APPR_LN_DEP_LN_left",
     {"BEGIN PGM AN MM",
      "L X+0 Y+40 Z-10 R0 FMAX",
      "APPR LN X+10 Y+20 LEN+15 RL F100",
      "L X+20 Y+35",
      "DEP LN LEN+20 F100"},
     {R(2, 0, 40, -10),
      R(3, -2.4808, 28.3205, -10),  // (10,20) + 15*(-0.8321, 0.5547)
      F(3, 10, 20, -10),
      F(4, 20, 35, -10),
      F(5, 3.3590, 46.0940, -10)}},  // (20,35) + 20*(-0.8321, 0.5547)

    // APPR CT / DEP CT: the arc turns as the manuals' table has it (RL with
    // R+ anticlockwise, RR with R+ clockwise, R- the other way), so with R+
    // it lies on the tool's side of the contour and with R- on the other.
    // The first element runs from P_A (0,0) along +X, so the centre is
    // (0, +-5) and the arc of CCA 90 starts at P_H (-5, +-5); the departure
    // leaves (20,0) about (20, +-5).
    {"APPR_CT_DEP_CT_left_plus",
     {"BEGIN PGM AC MM",
      "L X-20 Y+5 Z-5 R0 F300",
      "APPR CT X+0 Y+0 CCA90 R+5 RL F100",
      "L X+20",
      "DEP CT CCA90 R+5 F100"},
     {F(2, -20, 5, -5),
      F(3, -5, 5, -5),
      A(3, 0, 0, -5, 0, 5, -5, 90),
      F(4, 20, 0, -5),
      A(5, 25, 5, -5, 20, 5, -5, 90)}},
    {"APPR_CT_DEP_CT_right_plus",
     {"BEGIN PGM AC MM",
      "L X-20 Y-5 Z-5 R0 F300",
      "APPR CT X+0 Y+0 CCA90 R+5 RR F100",
      "L X+20",
      "DEP CT CCA180 R+5 F100"},
     {F(2, -20, -5, -5),
      F(3, -5, -5, -5),
      A(3, 0, 0, -5, 0, -5, -5, -90),
      F(4, 20, 0, -5),
      A(5, 20, -10, -5, 20, -5, -5, -180)}},
    {"APPR_CT_DEP_CT_left_minus",
     {"BEGIN PGM AC MM",
      "L X-20 Y-5 Z-5 R0 F300",
      "APPR CT X+0 Y+0 CCA90 R-5 RL F100",
      "L X+20",
      "DEP CT CCA90 R-5 F100"},
     {F(2, -20, -5, -5),
      F(3, -5, -5, -5),
      A(3, 0, 0, -5, 0, -5, -5, -90),
      F(4, 20, 0, -5),
      A(5, 25, -5, -5, 20, -5, -5, -90)}},

    // APPR LCT / DEP LCT with RL R5: the arc about (0,5) anticlockwise, met
    // from P_S (-5,20) by the tangent straight down to (-5,5), a quarter to
    // P_A; the departure a quarter about (20,5) to (25,5), where the tangent
    // runs straight up to P_N (25,20).
    {"APPR_LCT_DEP_LCT_left",
     {"BEGIN PGM AL MM",
      "L X-5 Y+20 Z-5 R0 F300",
      "APPR LCT X+0 Y+0 R5 RL F100",
      "L X+20",
      "DEP LCT X+25 Y+20 R5 F100"},
     {F(2, -5, 20, -5),
      F(3, -5, 5, -5),
      A(3, 0, 0, -5, 0, 5, -5, 90),
      F(4, 20, 0, -5),
      A(5, 25, 5, -5, 20, 5, -5, 90),
      F(5, 25, 20, -5)}},

    // DEP PLCT with IPR/IPA: P_N from the last contour point (20,0)'s
    // polar radius 20 and angle 0 about the pole: (0,40). RL R+5 turns
    // anticlockwise about (20,5) to where the tangent meets P_N: (24,8),
    // since (4,3) is normal to (0,40) - (24,8) = 8 (-3,4); the turn is
    // 90 + atan(3/4) = 126.8699 degrees.
    {"DEP_PLCT_incremental",
     {"BEGIN PGM DP MM",
      "L X+0 Y+0 Z-5 R0 F100",
      "CC X+0 Y+0",
      "L X+10 Y+0 RL",
      "L X+20",
      "DEP PLCT IPR+20 IPA+90 R+5"},
     {F(2, 0, 0, -5),
      F(4, 10, 0, -5),
      F(5, 20, 0, -5),
      A(6, 24, 8, -5, 20, 5, -5, 126.8699),
      F(6, 0, 40, -5)}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Approach, GeometryTable, ::testing::ValuesIn(cases), casename);

}  // namespace
