// pick_test: the geometry reading's own keys through backplot-render: which
// move --pick names after a key script (click, stepping, line, hidden
// rapids, extents), and the block stepped to drawn in white.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string render = BACKPLOT_RENDER;

// A square of side 100 in TOP on 640 x 480: centre (50, 50), scale
// 0.9 * min(319 / 50, 239 / 50) = 4.302 pixels a unit about pixel (319, 239),
// truncated: X 0 at column 103, X 100 at 534; Y 0 at row 454, Y 100 at 23.
// Executed blocks 0..6: BEGIN, the zero rapid of line 2, the sides of lines
// 3 (bottom), 4 (right), 5 (top), the rapid of line 6 down the left side, END.
const char square[] =
    "BEGIN PGM SQ MM\n"
    "L X+0 Y+0 Z+0 FMAX\n"
    "L X+100 F100\n"
    "L Y+100\n"
    "L X+0\n"
    "L Y+0 FMAX\n"
    "END PGM SQ MM\n";

std::string program() {
    const std::string path = ::testing::TempDir() + "pick_" + std::to_string(getpid()) + ".h";
    std::ofstream(path, std::ios::binary) << square;
    return path;
}

// Runs the script and gives standard error (the pick line) and, with trace, the call log.
std::string run(const std::string& file, const std::string& keys, const std::string& pick,
                const std::string& trace = "") {
    std::string cmd = render + " --geometry --keys '" + keys + "' --pick " + pick;
    if (!trace.empty()) cmd += " --trace '" + trace + "'";
    cmd += " '" + file + "' 2>&1 >/dev/null";
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

struct pickcase {
    const char* keys;
    const char* pixel;
    const char* want;  // the line named, "" for none
};

TEST(Pick, NamesTheNearestMoveOfTheLastPicture) {
    const std::string file = program();
    const pickcase cases[] = {
        {"t", "320,450", "3\tL X+100 F100"},  // 4 pixels above the bottom side
        {"t", "320,24", "5\tL X+0"},          // 1 pixel below the top
        {"t", "534,454", "4\tL Y+100"},       // the corner of 3 and 4: the later move
        {"t", "103,454", "6\tL Y+0 FMAX"},    // 2, the start of 3 and the end of 6: the latest
        {"t", "539,240", "4\tL Y+100"},       // 5 pixels right of the right side: within reach
        {"t", "540,240", ""},                 // 6 pixels: none
        {"t", "103,240", "6\tL Y+0 FMAX"},    // the rapid down the left side
        {"t r", "103,240", ""},               // rapids hidden are not picked
        {"t r r", "103,240", "6\tL Y+0 FMAX"},
        // Stepping: the first , is the last block (END), then back one each.
        {"t . , , ,", "320,24", ""},  // ends with line 4: the top is not drawn
        {"t . , , ,", "534,300", "4\tL Y+100"},
        {"t . , , , .", "320,24", "5\tL X+0"},
        {"t , , , , , , , , , , .", "320,450", ""},  // clamped at block 0, one on: block 1, line 2
        {"t , , , , , , , , , , . .", "320,450", "3\tL X+100 F100"},
        {"t n 4 <enter>", "320,24", ""},
        {"t n 4 <enter>", "534,300", "4\tL Y+100"},
        {"t n 4 <enter> a", "320,24", "5\tL X+0"},
        {"t n 9 <enter>", "320,24", "5\tL X+0"},  // a line that never runs: the whole path
        // Two zooms move the bottom side off the screen; e fits the view again.
        {"t + +", "320,450", ""},
        {"t + + e", "320,450", "3\tL X+100 F100"},
    };
    for (const pickcase& c : cases) {
        const std::string want = *c.want ? "pick: " + file + ":" + c.want + "\n" : "pick: none\n";
        EXPECT_EQ(run(file, c.keys, c.pixel), want) << c.keys << " at " << c.pixel;
    }
    std::remove(file.c_str());
}

// The picture stepped to a block ends with that block's moves, in white.
TEST(Pick, TheBlockSteppedToIsWhite) {
    const std::string file = program();
    const std::string trace = ::testing::TempDir() + "pick_trace_" + std::to_string(getpid());
    // The pass that steps to line 5 (block 4) ends with its move: the last stroke is white.
    auto laststroke = [&](const std::string& keys) {
        run(file, keys, "0,0", trace);
        std::ifstream in(trace);
        std::string l, colour, atstroke;
        while (std::getline(in, l)) {
            if (l.rfind("setcolor ", 0) == 0) colour = l.substr(9);
            if (l.rfind("lineto", 0) == 0) atstroke = colour;
        }
        return atstroke;
    };
    EXPECT_EQ(laststroke("t . , ,"), "15");            // block 4, line 5
    EXPECT_EQ(laststroke("t <click:320,450>"), "12");  // picked, line 3 is white, not the last

    EXPECT_EQ(laststroke("t"), "12");  // the rapid of line 6, as always
    std::remove(trace.c_str());
    std::remove(file.c_str());
}

}  // namespace
