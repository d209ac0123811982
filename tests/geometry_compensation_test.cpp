// Radius compensation: the exact offset of lines and arcs and the joins at
// corners (offset.h), and the tool-centre path the geometry reading draws
// with --path centre (compensate.h): a square, a contour with an arc and an
// RND, APPR/DEP LT with RL, R+ and R-, and the errors where the tool is too
// large. Every number below is worked out by hand from the corner rules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "readings/geometry.h"
#include "readings/geometry/offset.h"
#include "checkrun.h"
#include "support.h"

namespace {

using geom::offset::elem;
using geom::offset::joint;
using geom::offset::pt;

elem line(double ax, double ay, double bx, double by) { return geom::offset::line({ax, ay}, {bx, by}); }

elem arc(double cx, double cy, double r, double a0, double sweep) {
    return geom::offset::arc({cx, cy}, r, a0, sweep);
}

TEST(GeometryOffset, ShiftKeepsDirectionAndCentre) {
    elem o;
    // A line along +X: RL is +Y, RR is -Y.
    ASSERT_TRUE(geom::offset::shift(line(0, 0, 10, 0), 1, 2, o));
    EXPECT_DOUBLE_EQ(o.a.y, 2);
    EXPECT_DOUBLE_EQ(o.b.x, 10);
    ASSERT_TRUE(geom::offset::shift(line(0, 0, 10, 0), -1, 2, o));
    EXPECT_DOUBLE_EQ(o.b.y, -2);
    // An anticlockwise arc: RL is toward its centre, RR away.
    ASSERT_TRUE(geom::offset::shift(arc(0, 0, 10, 0, 90), 1, 2, o));
    EXPECT_DOUBLE_EQ(o.r, 8);
    // Its ends move along their radii, its directions stay: (8, 0) heading
    // +Y, (0, 8) heading -X.
    EXPECT_NEAR(geom::offset::endpoint(o, false).x, 8, 1e-12);
    EXPECT_NEAR(geom::offset::endpoint(o, false).y, 0, 1e-12);
    EXPECT_NEAR(geom::offset::endpoint(o, true).x, 0, 1e-12);
    EXPECT_NEAR(geom::offset::endpoint(o, true).y, 8, 1e-12);
    EXPECT_NEAR(geom::offset::tangent(o, false).y, 1, 1e-12);
    EXPECT_NEAR(geom::offset::tangent(o, true).x, -1, 1e-12);
    ASSERT_TRUE(geom::offset::shift(arc(0, 0, 10, 0, 90), -1, 2, o));
    EXPECT_DOUBLE_EQ(o.r, 12);
    EXPECT_NEAR(geom::offset::endpoint(o, true).y, 12, 1e-12);
    ASSERT_TRUE(geom::offset::shift(arc(0, 0, 10, 0, -90), -1, 2, o));  // clockwise: RR is inside
    EXPECT_DOUBLE_EQ(o.r, 8);
    // The tool as large as the arc or larger: the arc vanishes or turns over.
    EXPECT_FALSE(geom::offset::shift(arc(0, 0, 2, 0, 90), 1, 2, o));
    EXPECT_FALSE(geom::offset::shift(arc(0, 0, 1, 0, 90), 1, 2, o));
    EXPECT_DOUBLE_EQ(o.r, 0);
}

TEST(GeometryOffset, Joins) {
    struct joincase {
        const char* name;
        elem a, b;  // the programmed elements, a ending where b starts
        int side;
        joint kind;
        double x, y;   // inside: the point both are cut at
        double sweep;  // outside: the arc's turn about the corner
    } cases[] = {
        // Along +X, then up (+Y): a left turn; RR is outside, RL inside.
        {"left turn RR", line(0, 0, 10, 0), line(10, 0, 10, 10), -1, joint::outside, 0, 0, 90},
        {"left turn RL", line(0, 0, 10, 0), line(10, 0, 10, 10), 1, joint::inside, 8, 2, 0},
        // Back the way it came: round the end, half a turn, clockwise for RL.
        {"reversal RL", line(0, 0, 10, 0), line(10, 0, 0, 0), 1, joint::outside, 0, 0, -180},
        {"straight on", line(0, 0, 10, 0), line(10, 0, 20, 0), 1, joint::smooth, 0, 0, 0},
        // A line into a tangent arc: no corner.
        {"tangent arc", line(0, 0, 10, 0), arc(10, 10, 10, -90, 90), 1, joint::smooth, 0, 0, 0},
        // Along +X into an arc about (15, 0) from angle 180, clockwise,
        // heading +Y: a left turn; RL is outside the arc (radius 7), and
        // y = 2 meets it at x = 15 - sqrt(49 - 4).
        {"line into arc RL", line(0, 0, 10, 0), arc(15, 0, 5, 180, -90), 1, joint::inside,
         15 - std::sqrt(45.0), 2, 0},
        // An inside corner of two arcs of radius 3 (about (0, 0) to (0, 3),
        // then about (3, 3) heading -Y): their RL offsets, radius 1 each, are
        // 3 sqrt2 apart and do not meet: the tool is too large.
        {"apart", arc(0, 0, 3, 0, 90), arc(3, 3, 3, 180, 90), 1, joint::apart, 0, 0, 0},
    };
    for (const joincase& c : cases) {
        SCOPED_TRACE(c.name);
        elem o1, o2;
        geom::offset::shift(c.a, c.side, 2, o1);
        geom::offset::shift(c.b, c.side, 2, o2);
        const pt k = geom::offset::endpoint(c.a, true);
        const geom::offset::meeting m = geom::offset::join(
            k, geom::offset::tangent(c.a, true), geom::offset::tangent(c.b, false), o1, o2, c.side, 2);
        EXPECT_EQ((int)m.kind, (int)c.kind);
        if (c.kind == joint::inside) {
            EXPECT_NEAR(m.p.x, c.x, 1e-9);
            EXPECT_NEAR(m.p.y, c.y, 1e-9);
        }
        if (c.kind == joint::outside) {
            EXPECT_NEAR(m.sweep, c.sweep, 1e-9);
        }
    }
}

// The outside corner's arc about the corner: where it starts (a0, the
// angle of the first offset's end about the corner) and its turn, with
// the offsets along each axis direction (their angles 0, 90, 180, -90) and
// one diagonal. RL, value 2, every corner a right turn.
TEST(GeometryOffset, OutsideArcAngles) {
    struct anglecase {
        const char* name;
        elem a, b;
        double a0, sweep;
    } cases[] = {
        // Down -Y, then -X: the tool left of -Y is at +X, angle 0; it turns
        // clockwise to the left of -X, at -Y.
        {"from +X", line(0, 10, 0, 0), line(0, 0, -10, 0), 0, -90},
        {"from +Y", line(-10, 0, 0, 0), line(0, 0, 0, -10), 90, -90},
        {"from -X", line(0, 0, 0, 10), line(0, 10, 10, 10), 180, -90},
        {"from -Y", line(10, 0, 0, 0), line(0, 0, 0, 10), -90, -90},
        // Along +X, then down the diagonal to (10, -10): from +Y a turn of 135 degrees.
        {"diagonal", line(-10, 0, 0, 0), line(0, 0, 10, -10), 90, -45},
    };
    for (const anglecase& c : cases) {
        SCOPED_TRACE(c.name);
        elem o1, o2;
        geom::offset::shift(c.a, 1, 2, o1);
        geom::offset::shift(c.b, 1, 2, o2);
        const geom::offset::meeting m =
            geom::offset::join(geom::offset::endpoint(c.a, true), geom::offset::tangent(c.a, true),
                               geom::offset::tangent(c.b, false), o1, o2, 1, 2);
        ASSERT_EQ((int)m.kind, (int)joint::outside);
        EXPECT_NEAR(m.a0, c.a0, 1e-9);
        EXPECT_NEAR(m.sweep, c.sweep, 1e-9);
    }
}

// offsetline and offsetarc (the compensator's element made and moved at
// once) give what line() or arc() and shift() give, bit for bit, and
// refuse the arcs shift refuses.
TEST(GeometryOffset, OffsetInPlaceAsShift) {
    // The ends and the tangents there, bit for bit.
    const auto sameends = [](const elem& got, const elem& want) {
        for (const auto& [g, w] :
             {std::pair{got.a, want.a}, {got.b, want.b}, {got.ta, want.ta}, {got.tb, want.tb}}) {
            EXPECT_EQ(g.x, w.x);
            EXPECT_EQ(g.y, w.y);
        }
    };
    const pt ends[][2] = {
        {{0, 0}, {10, 0}}, {{1.5, -2.25}, {-7.125, 3.3}}, {{3, 3}, {3, 3}}, {{1e4, 0.1}, {1e4 + 0.3, -7}}};
    for (const auto& e : ends)
        for (const int side : {1, -1}) {
            elem want, got;
            geom::offset::shift(geom::offset::line(e[0], e[1]), side, 2.5, want);
            geom::offset::offsetline(e[0], e[1], side, 2.5, got);
            EXPECT_FALSE(got.arc);
            sameends(got, want);
        }
    struct arccase {
        double cx, cy, r, a0, sweep;
    } arcs[] = {{0, 0, 10, 0, 90}, {2.5, -1, 7.3, 33, -140}, {0, 0, 2.5, 10, 45}, {0, 0, 1, 200, 300}};
    for (const arccase& c : arcs)
        for (const int side : {1, -1}) {
            const elem e = geom::offset::arc({c.cx, c.cy}, c.r, c.a0, c.sweep);
            elem want, got;
            const bool ok = geom::offset::shift(e, side, 2.5, want);
            EXPECT_EQ(geom::offset::offsetarc(e.c, c.r, c.a0, c.sweep, e.a, e.b, side, 2.5, got), ok);
            EXPECT_TRUE(got.arc);
            EXPECT_EQ(got.r, want.r);
            EXPECT_EQ(got.c.x, want.c.x);
            EXPECT_EQ(got.c.y, want.c.y);
            EXPECT_EQ(got.a0, want.a0);
            EXPECT_EQ(got.sweep, want.sweep);
            sameends(got, want);
        }
}

TEST(GeometryOffset, CutsAndTurnsBack) {
    elem l = line(0, 0, 10, 0);
    EXPECT_TRUE(geom::offset::cut(l, {8, 0}, true));
    EXPECT_DOUBLE_EQ(l.b.x, 8);
    EXPECT_FALSE(geom::offset::cut(l, {-1, 0}, true));  // before its start: it would run backwards
    elem a = arc(0, 0, 5, 0, 90);
    ASSERT_TRUE(geom::offset::cut(a, {5 * std::cos(M_PI / 6), 5 * std::sin(M_PI / 6)}, false));
    EXPECT_NEAR(a.a0, 30, 1e-9);
    EXPECT_NEAR(a.sweep, 60, 1e-9);
    // The cut end is the point, heading along the circle there: (-sin 30, cos 30).
    EXPECT_NEAR(geom::offset::endpoint(a, false).x, 5 * std::cos(M_PI / 6), 1e-12);
    EXPECT_NEAR(geom::offset::tangent(a, false).x, -0.5, 1e-12);
    EXPECT_NEAR(geom::offset::tangent(a, false).y, std::sqrt(3.0) / 2, 1e-12);
    EXPECT_NEAR(geom::offset::endpoint(a, true).y, 5, 1e-12) << "the other end stays";
    EXPECT_FALSE(geom::offset::cut(a, {-5, 0}, true));  // past its end
}

using support::checked;

// What --check wrote with --path centre and a table beside the program.
checked centrepath(const std::string& program, double radius, bool centre = true) {
    support::scratch dir("comp");
    const std::string part = dir.path("part.h");
    support::spit(part, program);
    char table[160];
    std::snprintf(table, sizeof table, "BEGIN TOOL.T MM\nT R L\n1 %g 50\n[END]\n", radius);
    support::spit(dir.path("TOOL.T"), table);
    geom::toolopts to;
    to.centre = centre;
    checked c = support::runcheck(part, to);
    while (c.err.find(part) != std::string::npos) c.err.replace(c.err.find(part), part.size(), "part.h");
    return c;
}

// The square 0..10 anticlockwise, RL (inside) with a radius 2 tool, from
// (-20, -20): the approach ends at (0, 0) + 2 (-1, 1)/sqrt2, goes round the
// outside corner at (0, 0) to (0, 2); the inside corners are the offsets'
// intersections, 2 in from each wall; R0 goes from the last offset point.
TEST(GeometryCompensation, Square) {
    const std::string program =
        "BEGIN PGM sq MM\n"
        "TOOL CALL 1 Z S1000\n"
        "L X-20 Y-20 Z-2 R0 F100\n"
        "L X+0 Y+0 RL F200\n"
        "L X+10\n"
        "L Y+10\n"
        "L X+0\n"
        "L Y+0\n"
        "L X-20 Y-20 R0\n"
        "END PGM sq MM\n";
    checked c = centrepath(program, 2);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.moves,
              "# backplot moves\n"
              "3\tfeed\t-20.0000\t-20.0000\t-2.0000\n"
              "4\tfeed\t-1.4142\t1.4142\t-2.0000\n"
              "5\tarc\t0.0000\t2.0000\t-2.0000\t0.0000\t0.0000\t-2.0000\t-45.0000\n"
              "5\tfeed\t8.0000\t2.0000\t-2.0000\n"
              "6\tfeed\t8.0000\t8.0000\t-2.0000\n"
              "7\tfeed\t2.0000\t8.0000\t-2.0000\n"
              "8\tfeed\t2.0000\t0.0000\t-2.0000\n"
              "9\tfeed\t-20.0000\t-20.0000\t-2.0000\n");
    // RR goes round the outside: corners on arcs of radius 2 about the square's.
    std::string rr = program;
    rr.replace(rr.find("RL"), 2, "RR");
    c = centrepath(rr, 2);
    EXPECT_NE(c.moves.find("6\tarc\t12.0000\t0.0000\t-2.0000\t10.0000\t0.0000\t-2.0000\t90.0000\n"),
              std::string::npos)
        << c.moves;
    // --check sums the path drawn: the approach, an eighth of a circle of
    // radius 2, the walls 8 + 6 + 6 + 8 long, the way back.
    c = centrepath(program, 2);
    const double approach = std::hypot(20 - std::sqrt(2.0), 20 + std::sqrt(2.0)), arc45 = 2 * M_PI / 4,
                 back = std::hypot(22, 20);
    char want[64];
    std::snprintf(want, sizeof want, "feed path: %.4f mm\n", approach + arc45 + 8 + 6 + 6 + 8 + back);
    EXPECT_NE(c.out.find(want), std::string::npos) << c.out << want;
    // Without --path centre the table is the programmed contour, as before.
    c = centrepath(program, 2, false);
    EXPECT_NE(c.moves.find("5\tfeed\t10.0000\t0.0000\t-2.0000\n"), std::string::npos) << c.moves;
}

// A line, a tangent arc, a line, an RND and a line, RL with radius 2: the
// arc of radius 10 about (20, 10) runs at 8, the RND of 5 at 3.
TEST(GeometryCompensation, ArcAndRounding) {
    const std::string program =
        "BEGIN PGM c MM\n"
        "TOOL CALL 1 Z S1000\n"
        "L X-10 Y-10 Z-5 R0 F100\n"
        "L X+0 Y+0 RL\n"
        "L X+20\n"
        "CC X+20 Y+10\n"
        "C X+20 Y+20 DR+\n"
        "L X+0\n"
        "RND R5\n"
        "L Y+0\n"
        "L X-10 Y-10 R0\n"
        "END PGM c MM\n";
    checked c = centrepath(program, 2);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.moves,
              "# backplot moves\n"
              "3\tfeed\t-10.0000\t-10.0000\t-5.0000\n"
              "4\tfeed\t-1.4142\t1.4142\t-5.0000\n"
              "5\tarc\t0.0000\t2.0000\t-5.0000\t0.0000\t0.0000\t-5.0000\t-45.0000\n"
              "5\tfeed\t20.0000\t2.0000\t-5.0000\n"
              "7\tarc\t20.0000\t18.0000\t-5.0000\t20.0000\t10.0000\t-5.0000\t180.0000\n"
              "8\tfeed\t5.0000\t18.0000\t-5.0000\n"
              "9\tarc\t2.0000\t15.0000\t-5.0000\t5.0000\t15.0000\t-5.0000\t90.0000\n"
              "10\tfeed\t2.0000\t0.0000\t-5.0000\n"
              "11\tfeed\t-10.0000\t-10.0000\t-5.0000\n");
    // A tool of radius 12 is larger than the arc's inside: an error at its block.
    c = centrepath(program, 12);
    EXPECT_EQ(c.status, 3);
    EXPECT_NE(c.err.find("part.h:7: error: tool radius 12.0000 not smaller than the arc's 10.0000"),
              std::string::npos)
        << c.err;
}

// APPR LT with RL: PH lies LEN before (0, 0) against the first element's
// direction, (-10, 0). From PS (-20, -20) the tool goes to PH's offset,
// (-10, 0) + 2 (-2, 1)/sqrt5, round PH to (-10, 2) (clockwise, from 153.4349
// degrees to 90), along y = 2; DEP LT leaves on y = 2 to x = 30.
TEST(GeometryCompensation, ApproachAndDeparture) {
    checked c = centrepath(
        "BEGIN PGM a MM\n"
        "TOOL CALL 1 Z S1000\n"
        "L X-20 Y-20 Z-5 R0 F100\n"
        "APPR LT X+0 Y+0 LEN10 RL F100\n"
        "L X+20\n"
        "DEP LT LEN10\n"
        "END PGM a MM\n",
        2);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.moves,
              "# backplot moves\n"
              "3\tfeed\t-20.0000\t-20.0000\t-5.0000\n"
              "4\tfeed\t-11.7889\t0.8944\t-5.0000\n"
              "4\tarc\t-10.0000\t2.0000\t-5.0000\t-10.0000\t0.0000\t-5.0000\t-63.4349\n"
              "4\tfeed\t0.0000\t2.0000\t-5.0000\n"
              "5\tfeed\t20.0000\t2.0000\t-5.0000\n"
              "6\tfeed\t30.0000\t2.0000\t-5.0000\n");
}

// Where the path breaks under RL (an FK element, whose end (30,10) its
// block names; an M91 block, after which (30,10) is given again), the
// element before ends at its own offset end (10,2) and the next starts anew
// from its programmed start, as compensation starts: (30,10) to (50,12),
// then R0 up to (50,30). The feed path, sqrt 104 + sqrt 404 + 18, has no
// stroke across the break.
TEST(GeometryCompensation, ThePathBreaks) {
    const struct {
        const char* name;
        const char* breaks;  // lines 5 and 6
        int after;           // the line of L X+50
    } cases[] = {
        {"FK", "FL X+30 Y+10 AN+45\n", 6},
        {"M91", "L X+100 Y+100 M91\nL X+30 Y+10\n", 7},
    };
    for (const auto& k : cases) {
        checked c = centrepath(std::string("BEGIN PGM g MM\n"
                                           "TOOL CALL 1 Z S1000\n"
                                           "L X+0 Y+0 Z-5 R0 F100\n"
                                           "L X+10 RL\n") +
                                   k.breaks +
                                   "L X+50\n"
                                   "L Y+30 R0\n"
                                   "END PGM g MM\n",
                               2);
        EXPECT_EQ(c.status, 0) << k.name << c.err;
        EXPECT_NE(c.out.find("feed path: 48.2978 mm\n"), std::string::npos) << k.name << c.out;
        const std::string a = std::to_string(k.after), b = std::to_string(k.after + 1);
        EXPECT_NE(c.moves.find("4\tfeed\t10.0000\t2.0000\t-5.0000\n"), std::string::npos)
            << k.name << c.moves;
        EXPECT_NE(c.moves.find(a + "\tfeed\t50.0000\t12.0000\t-5.0000\n" + b +
                               "\tfeed\t50.0000\t30.0000\t-5.0000\n"),
                  std::string::npos)
            << k.name << c.moves;
    }
}

// R+ lengthens its move by the radius, R- shortens it; the move after
// starts where the tool stands.
TEST(GeometryCompensation, ParaxialAndTooLarge) {
    checked c = centrepath(
        "BEGIN PGM r MM\n"
        "TOOL CALL 1 Z S1000\n"
        "L X+0 Y+0 Z-5 R0 F100\n"
        "L X+10 R+\n"
        "L Y+10 R-\n"
        "L X+0 R0\n"
        "END PGM r MM\n",
        2);
    EXPECT_EQ(c.moves,
              "# backplot moves\n"
              "3\tfeed\t0.0000\t0.0000\t-5.0000\n"
              "4\tfeed\t12.0000\t0.0000\t-5.0000\n"
              "5\tfeed\t10.0000\t8.0000\t-5.0000\n"
              "6\tfeed\t0.0000\t10.0000\t-5.0000\n");
    // A 3 x 3 square inside with a radius 2 tool: the offsets of two walls
    // meet only behind where the tool would start: an error, not a crash.
    c = centrepath(
        "BEGIN PGM t MM\n"
        "TOOL CALL 1 Z S1000\n"
        "L X+1 Y+1 Z-5 R0 F100\n"
        "L X+0 Y+0 RL\n"
        "L X+3\n"
        "L Y+3\n"
        "L X+0\n"
        "L Y+0\n"
        "L X+1 Y+1 R0\n"
        "END PGM t MM\n",
        2);
    EXPECT_EQ(c.status, 3);
    EXPECT_NE(c.err.find("error: radius compensation: the tool is too large"), std::string::npos) << c.err;
}

}  // namespace
