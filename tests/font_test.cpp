// font_test: properties of the screen font that a wrong or mistyped glyph
// would break, plus one glyph pinned as a picture so that redrawing it is a
// deliberate, visible change.
#include "font8x8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kPrintable = 95;  // ' ' .. '~'
constexpr int kBox = 95;

bool pixel(int glyph, int x, int y) { return (bgi::font8x8[glyph][y] >> (7 - x)) & 1; }

std::string name(int glyph) {
    return glyph == kBox ? std::string("box") : "'" + std::string(1, char(32 + glyph)) + "'";
}

std::string picture(int glyph) {
    std::string s;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) s += pixel(glyph, x, y) ? 'X' : '.';
        s += '\n';
    }
    return s;
}

TEST(FontTest, SpaceIsBlank) {
    for (int y = 0; y < 8; ++y) EXPECT_EQ(bgi::font8x8[0][y], 0) << "row " << y;
}

TEST(FontTest, EveryPrintableGlyphOtherThanSpaceHasInk) {
    for (int g = 1; g < kPrintable; ++g) {
        int ink = 0;
        for (int y = 0; y < 8; ++y) ink |= bgi::font8x8[g][y];
        EXPECT_NE(ink, 0) << name(g) << " is blank";
    }
}

// The box is included: a printable character drawn as the box would look
// like an unknown byte on the screen.
TEST(FontTest, NoTwoGlyphsAreIdentical) {
    for (int a = 0; a < 96; ++a)
        for (int b = a + 1; b < 96; ++b)
            EXPECT_FALSE(std::equal(bgi::font8x8[a], bgi::font8x8[a] + 8, bgi::font8x8[b]))
                << name(a) << " and " << name(b) << " look the same:\n"
                << picture(a);
}

// Text is drawn in 8-pixel cells with nothing in between, so ink in the last
// column would run into the next character. The low line is meant to join up.
TEST(FontTest, RightmostColumnIsEmptyExceptInTheLowLine) {
    for (int g = 0; g < 96; ++g) {
        if (g == '_' - 32) continue;
        for (int y = 0; y < 8; ++y) EXPECT_FALSE(pixel(g, 7, y)) << name(g) << " row " << y;
    }
}

TEST(FontTest, BoxIsAHollowBox) {
    int left = 8, right = -1, top = 8, bottom = -1;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (pixel(kBox, x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right - left, 2) << "too narrow to have an inside";
    ASSERT_GE(bottom - top, 2) << "too short to have an inside";
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            bool edge = x == left || x == right || y == top || y == bottom;
            EXPECT_EQ(pixel(kBox, x, y), edge) << "x " << x << " y " << y << "\n" << picture(kBox);
        }
}

TEST(FontTest, LetterEIsDrawnAsPictured) {
    EXPECT_EQ(picture('E' - 32),
              "XXXXXX..\n"
              "XX......\n"
              "XX......\n"
              "XXXXX...\n"
              "XX......\n"
              "XX......\n"
              "XXXXXX..\n"
              "........\n");
}

}  // namespace
