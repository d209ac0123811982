// display_test: the screen layer driven directly on a small memory screen:
// lines with both ends, clipping of lines toward far and infinite points,
// text placement and clipping, the current position after each operation,
// the keyboard's extended keys. Expected pictures are drawn as text: '.' is
// the background, other pixels show their palette index in hex (a = 10).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/memory.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();

class DisplayTest : public ::testing::Test {
protected:
    void open(int w, int h, const char* keys = "") {
        bgi::reset();
        std::vector<bgi::keytoken> script;
        std::string err;
        ASSERT_TRUE(bgi::parsekeys(keys, script, err)) << err;
        screen.reset(new bgi::memoryscreen(w, h, script));
        bgi::setbackend(screen.get());
        int16_t driver = 0, mode = 0;
        bgi::initgraph(&driver, &mode, "c:\\tcc\\bgi");
        ASSERT_EQ(bgi::graphresult(), 0);
    }
    void SetUp() override { open(24, 12); }
    void TearDown() override { bgi::reset(); }

    static std::string picture() {
        const bgi::framebuffer& fb = bgi::screen();
        std::string s;
        for (int y = 0; y < fb.h; ++y) {
            for (int x = 0; x < fb.w; ++x) {
                int c = fb.px[y * fb.w + x];
                s += c ? "0123456789abcdef"[c] : '.';
            }
            s += '\n';
        }
        return s;
    }
    // Rows given one string each, for readable expectations.
    static std::string rows(std::initializer_list<const char*> r) {
        std::string s;
        for (const char* row : r) s += std::string(row) + "\n";
        return s;
    }
    static void line(double x0, double y0, double x1, double y1, int colour = 10) {
        bgi::setcolor(colour);
        bgi::moveto(x0, y0);
        bgi::lineto(x1, y1);
    }
    std::unique_ptr<bgi::memoryscreen> screen;
};

// A picture of the slope-1/3 line from the top-left corner: the row of each
// column is the nearest to x / 3 (no column falls on a tie).
const std::string third =
    "aa......................\n"
    "..aaa...................\n"
    ".....aaa................\n"
    "........aaa.............\n"
    "...........aaa..........\n"
    "..............aaa.......\n"
    ".................aaa....\n"
    "....................aaa.\n"
    ".......................a\n"
    "........................\n"
    "........................\n"
    "........................\n";

TEST_F(DisplayTest, ALineIncludesBothEndPoints) {
    line(2, 2, 11, 5);
    line(20, 1, 23, 10, 11);
    line(1, 10, 8, 10, 14);
    line(0, 0, 0, 3, 15);
    EXPECT_EQ(picture(), rows({
                             "f.......................",
                             "f...................b...",
                             "f.aa................b...",
                             "f...aaa..............b..",
                             ".......aaa...........b..",
                             "..........aa.........b..",
                             "......................b.",
                             "......................b.",
                             "......................b.",
                             ".......................b",
                             ".eeeeeeee..............b",
                             "........................",
                         }));
}

// Without ties, a line drawn the other way round sets the same pixels.
TEST_F(DisplayTest, ALineDrawnBackwardsSetsTheSamePixels) {
    line(2, 2, 11, 5);
    line(20, 1, 23, 10, 11);
    std::string forward = picture();
    bgi::cleardevice();
    line(11, 5, 2, 2);
    line(23, 10, 20, 1, 11);
    EXPECT_EQ(picture(), forward);
}

TEST_F(DisplayTest, AZeroLengthLineMarksOnePixel) {
    line(5, 3, 5, 3, 12);
    bgi::lineto(5, 3);
    EXPECT_EQ(picture(), rows({
                             "........................",
                             "........................",
                             "........................",
                             ".....c..................",
                             "........................",
                             "........................",
                             "........................",
                             "........................",
                             "........................",
                             "........................",
                             "........................",
                             "........................",
                         }));
}

// The part of a line inside the screen is the same however far away its
// other end lies: beyond 16 bits, beyond 32 bits, beyond 2^53, near the
// largest float, or at infinity along the same direction.
TEST_F(DisplayTest, ALineTowardAFarPointShowsExactlyThePartInside) {
    const double ends[][2] = {
        {72, 24},
        {3.0 * 65536, 65536},
        {3.0 * 4294967296.0, 4294967296.0},
        {3e15, 1e15},
        {3.0 * (1LL << 56), (double)(1LL << 56)},
        {3e38, 1e38},
    };
    for (auto& e : ends) {
        bgi::cleardevice();
        line(0, 0, e[0], e[1]);
        EXPECT_EQ(picture(), third) << "toward " << e[0] << ", " << e[1];
        // And from the far point toward the corner.
        bgi::cleardevice();
        line(e[0], e[1], 0, 0);
        EXPECT_EQ(picture(), third) << "from " << e[0] << ", " << e[1];
    }
}

TEST_F(DisplayTest, ALineTowardInfinityIsARayInItsDirection) {
    struct {
        double x0, y0, x1, y1;
        std::string want;
    } table[] = {
        {3, 5, inf, 5, rows({"", "", "", "", "", "...aaaaaaaaaaaaaaaaaaaaa"})},
        {20, 5, -inf, 5, rows({"", "", "", "", "", "aaaaaaaaaaaaaaaaaaaaa..."})},
        {4, 7, 4, -inf, rows({"....a", "....a", "....a", "....a", "....a", "....a", "....a", "....a"})},
        {0, 0, inf, inf,
         rows({"a", ".a", "..a", "...a", "....a", ".....a", "......a", ".......a", "........a", ".........a",
               "..........a", "...........a"})},
        {23, 0, -inf, inf,
         rows({".......................a", "......................a", ".....................a",
               "....................a", "...................a", "..................a", ".................a",
               "................a", "...............a", "..............a", ".............a",
               "............a"})},
    };
    for (auto& t : table) {
        bgi::cleardevice();
        line(t.x0, t.y0, t.x1, t.y1);
        // Pad the expected rows to the screen.
        std::string want;
        std::size_t p = 0;
        int n = 0;
        while (p < t.want.size()) {
            std::size_t e = t.want.find('\n', p);
            std::string r = t.want.substr(p, e - p);
            r.resize(24, '.');
            want += r + "\n";
            p = e + 1;
            ++n;
        }
        for (; n < 12; ++n) want += std::string(24, '.') + "\n";
        EXPECT_EQ(picture(), want) << "from " << t.x0 << ", " << t.y0 << " toward " << t.x1 << ", " << t.y1;
    }
}

// Both ends far outside, on opposite sides: the part in between shows.
TEST_F(DisplayTest, ALineBetweenTwoFarPointsShowsThePartInside) {
    const double far[] = {1e6, 4294967296.0 * 3, 1e15, 1e20, 1e30, 3e38, 1e300, inf};
    for (double d : far) {
        bgi::cleardevice();
        line(-d, 6, d, 6);
        EXPECT_EQ(picture(),
                  rows({"........................", "........................", "........................",
                        "........................", "........................", "........................",
                        "aaaaaaaaaaaaaaaaaaaaaaaa", "........................", "........................",
                        "........................", "........................", "........................"}))
            << "from " << -d << " to " << d;
    }
    // The slope-1/3 line through the corner, from far before it to far beyond it.
    for (double d : {3.0 * 65536, 3.0 * 4294967296.0, 3e15, 3e20, 3e30, 3e38, 3e300}) {
        bgi::cleardevice();
        line(-d, -d / 3, d, d / 3);
        EXPECT_EQ(picture(), third) << "from " << -d << " to " << d;
    }
}

TEST_F(DisplayTest, ALineOutsideTheScreenDrawsNothing) {
    const double segs[][4] = {
        {-5, -5, -1, 30},
        {24, 0, 1e9, 5},
        {-1e20, -1, 1e20, -1},
        {-inf, 12, inf, 12},
        {30, -1e20, 30, 1e20},
        // y = -x - 2, two pixels short of the corner, from 2^53 before it to 2^53 beyond.
        {-9007199254740992.0, 9007199254740990.0, 9007199254740992.0, -9007199254740994.0},
    };
    for (auto& s : segs) {
        bgi::cleardevice();
        line(s[0], s[1], s[2], s[3]);
        EXPECT_EQ(picture(),
                  rows({"........................", "........................", "........................",
                        "........................", "........................", "........................",
                        "........................", "........................", "........................",
                        "........................", "........................", "........................"}))
            << s[0] << "," << s[1] << " to " << s[2] << "," << s[3];
    }
}

TEST_F(DisplayTest, ALineTowardNotANumberDrawsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    line(5, 5, nan, 3);
    line(5, 5, 3, nan);
    line(5, 5, nan, nan);
    line(nan, 5, 6, 6);
    std::string blank;
    for (int y = 0; y < 12; ++y) blank += std::string(24, '.') + "\n";
    EXPECT_EQ(picture(), blank);
}

// Text is cut at the viewport, not only at the screen, and a character
// that starts beyond the viewport's right edge is not drawn at all.
TEST_F(DisplayTest, TextIsClippedAtTheViewport) {
    bgi::setviewport(4, 2, 20, 9, 1);
    bgi::setcolor(14);
    bgi::outtextxy(10, 3, "EE");
    bgi::outtextxy(-8, 5, "||");
    EXPECT_EQ(picture(), rows({
                             "........................",
                             "........................",
                             "........................",
                             "........................",
                             "........................",
                             "..............eeeeee....",
                             "..............ee........",
                             "......ee......ee........",
                             "......ee......eeeee.....",
                             "......ee......ee........",
                             "........................",
                             "........................",
                         }));
}

// The position after each operation: text leaves it at the text's corner;
// setviewport, clearviewport and cleardevice at (0, 0); setcolor keeps it.
TEST_F(DisplayTest, TheCurrentPositionAfterEachOperation) {
    bgi::setcolor(14);
    bgi::outtextxy(14, 3, "_");
    bgi::setcolor(10);
    bgi::lineto(14, 9);
    bgi::moveto(8, 8);
    bgi::setcolor(11);
    bgi::lineto(10, 8);
    EXPECT_EQ(picture(), rows({
                             "........................",
                             "........................",
                             "........................",
                             "..............a.........",
                             "..............a.........",
                             "..............a.........",
                             "..............a.........",
                             "..............a.........",
                             "........bbb...a.........",
                             "..............a.........",
                             "..............eeeeeeee..",
                             "........................",
                         }));
    struct {
        const char* what;
        void (*op)();
    } resets[] = {
        {"setviewport", [] { bgi::setviewport(0, 0, 23, 11, 1); }},
        {"clearviewport", [] { bgi::clearviewport(); }},
        {"cleardevice", [] { bgi::cleardevice(); }},
    };
    for (auto& r : resets) {
        bgi::cleardevice();
        bgi::moveto(9, 9);
        r.op();
        bgi::setcolor(10);
        bgi::lineto(3, 0);
        EXPECT_EQ(picture(),
                  rows({"aaaa....................", "........................", "........................",
                        "........................", "........................", "........................",
                        "........................", "........................", "........................",
                        "........................", "........................", "........................"}))
            << r.what;
    }
}

// The readout's top strip: drawing is cut at its bottom row, and clearing it
// leaves the rows below as they were.
TEST_F(DisplayTest, TheTopStripViewportClips) {
    open(32, 17);
    line(0, 16, 31, 16, 11);
    bgi::setviewport(0, 0, 31, 4, 1);
    line(0, 0, 31, 16);
    std::string drawn = picture();
    EXPECT_EQ(drawn.substr(0, 33 * 6), rows({
                                           "a...............................",
                                           ".aa.............................",
                                           "...aa...........................",
                                           ".....aa.........................",
                                           ".......aa.......................",
                                           "................................",
                                       }));
    bgi::clearviewport();
    std::string cleared = picture();
    EXPECT_EQ(cleared.substr(0, 33 * 5), rows({
                                             "................................",
                                             "................................",
                                             "................................",
                                             "................................",
                                             "................................",
                                         }));
    EXPECT_EQ(cleared.substr(33 * 16), "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n");
}

TEST_F(DisplayTest, TheFramebufferKeepsPaletteIndices) {
    for (int c = 0; c < 16; ++c) line(c, 0, c, 0, c);
    const bgi::framebuffer& fb = bgi::screen();
    ASSERT_EQ(fb.w, 24);
    ASSERT_EQ(fb.h, 12);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(fb.px[c], c);
    EXPECT_EQ(bgi::getmaxx(), 23);
    EXPECT_EQ(bgi::getmaxy(), 11);
}

TEST_F(DisplayTest, AnExtendedKeyLeavesItsScanCodeWaiting) {
    open(24, 12, "<left> a");
    EXPECT_EQ(bgi::kbhit(), 0) << "a plain key is typed only when the program waits";
    EXPECT_EQ(bgi::getch(), 0);
    EXPECT_EQ(screen->pictures(), 1);
    EXPECT_NE(bgi::kbhit(), 0);
    EXPECT_EQ(bgi::getch(), 75);
    EXPECT_EQ(screen->pictures(), 1) << "the scan code came without a wait";
    EXPECT_EQ(bgi::kbhit(), 0);
    EXPECT_EQ(bgi::getch(), 'a');
    EXPECT_EQ(bgi::getch(), 27) << "an exhausted script answers ESC";
}

TEST_F(DisplayTest, KbhitLeavesTheKeyForGetch) {
    open(24, 12, "@0:q @0:w");
    EXPECT_NE(bgi::kbhit(), 0);
    EXPECT_NE(bgi::kbhit(), 0);
    EXPECT_EQ(bgi::getch(), 'q');
    EXPECT_EQ(bgi::getch(), 'w');
    EXPECT_EQ(screen->pictures(), 0) << "typed-ahead keys are taken without a wait";
}

// A device that looks at its events at every stride-th poll, as the window,
// the terminal and the page do, and finds a key at the looks listed; its
// pumps are the base's call by call, or the counted ones.
class looker : public bgi::backend {
public:
    looker(unsigned stride, std::vector<int> keyat, bool counted)
        : stride_(stride), keyat_(std::move(keyat)), counted_(counted) {}
    int open(int&, int&, const char*&) override { return 0; }
    void close() override {}
    void pump(bgi::keyqueue& q, bool wait, const bgi::framebuffer&) override {
        if (wait || ++calls_ < stride_) return;
        calls_ = 0;
        ++looks_;
        for (int k : keyat_)
            if (k == looks_) q.push('a' + looks_ % 26);
    }
    long pumps(bgi::keyqueue& q, long n, const bgi::framebuffer& fb) override {
        return counted_ ? strided(q, n, fb, calls_, stride_) : backend::pumps(q, n, fb);
    }
    unsigned calls_ = 0;
    int looks_ = 0;

private:
    unsigned stride_;
    std::vector<int> keyat_;
    bool counted_;
};

TEST(Pumps, CountedPollsStopWhereTheCallByCallPollsStop) {
    // Batches of polls of every size around the stride, with keys found at
    // some looks and taken (or left waiting) between the batches.
    const long batches[] = {1, 2, 3, 254, 255, 256, 257, 511, 512, 513, 1000, 7, 100000, 1, 256, 3};
    for (unsigned stride : {1u, 2u, 256u}) {
        for (bool take : {true, false}) {
            looker plain(stride, {1, 3, 4, 40, 41, 300}, false),
                counted(stride, {1, 3, 4, 40, 41, 300}, true);
            bgi::keyqueue qp, qc;
            const bgi::framebuffer fb;
            int step = 0;
            for (int round = 0; round < 3; ++round) {
                for (long n : batches) {
                    SCOPED_TRACE(testing::Message()
                                 << "stride " << stride << ", batch " << step++ << " of " << n);
                    bgi::reset();
                    ASSERT_EQ(counted.pumps(qc, n, fb), plain.pumps(qp, n, fb));
                    ASSERT_EQ(counted.calls_, plain.calls_);
                    ASSERT_EQ(counted.looks_, plain.looks_);
                    ASSERT_EQ(qc.count, qp.count);
                    if (take && !qp.empty()) qp.pop(), qc.pop();
                }
            }
            if (take) {
                EXPECT_GT(plain.looks_, 300) << "every listed key was met";
            }
        }
    }
}

// A copy of the screen holds two pixels a byte, the first in the low half;
// put back after the screen was cleared it gives the same picture. 13 x 3
// is an odd count of pixels, and not a whole number of eight-pixel words.
TEST_F(DisplayTest, AnImageCopiesTheScreenTwoPixelsAByte) {
    open(13, 3);
    for (int c = 1; c < 16; ++c) line(c - 1, 0, c - 3, 2, c);
    const std::string drawn = picture();
    const bgi::framebuffer& fb = bgi::screen();
    const std::size_t n = 13 * 3;
    ASSERT_EQ(bgi::imagesize(), (n + 1) / 2);
    std::vector<uint8_t> image(bgi::imagesize() + 1, 0xEE);
    bgi::getimage(image.data());
    for (std::size_t j = 0; j < n / 2; ++j)
        EXPECT_EQ(image[j], fb.px[2 * j] | fb.px[2 * j + 1] << 4) << "byte " << j;
    EXPECT_EQ(image[n / 2], fb.px[n - 1]);
    EXPECT_EQ(image[n / 2 + 1], 0xEE);  // nothing past the copy
    bgi::cleardevice();
    ASSERT_NE(picture(), drawn);
    bgi::putimage(image.data());
    EXPECT_EQ(picture(), drawn);
}

}  // namespace
