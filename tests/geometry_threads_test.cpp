// geometry_threads_test: the geometry reading with its blocks parsed over
// threads gives what it gives line by line: the same moves table, the same
// diagnostics, the same call log and pictures, wherever the windows and the
// chunks cut the program, through labels, repeats, calls, jumps, Q
// parameters, corners, read-ahead axes and continued blocks, with keys
// timed at the edges.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "../bench/gencam.h"
#include "backends/backend.h"
#include "backends/memory.h"
#include "../app/entry.h"
#include "recorder.h"
#include "support.h"

namespace {

using support::recorder;

struct outcome {
    std::string out, err, moves;
    std::vector<std::string> log;
    int status = -1;
    std::vector<std::vector<uint8_t>> frames;
};

using support::contents;

class GeometryThreads : public ::testing::Test {
protected:
    void SetUp() override {
        bgi::reset();
        dir = ::testing::TempDir() + "gthreads_" + std::to_string(getpid());
        mkdir(dir.c_str(), 0700);
    }
    void TearDown() override {
        bgi::reset();
        for (const std::string& p : made) std::remove(p.c_str());
        rmdir(dir.c_str());
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string p = dir + "/" + name;
        support::spit(p, bytes);
        made.push_back(p);
        return p;
    }
    // trace: with a call log, every move drawn on the main thread; without,
    // the plot pass's moves are projected and drawn in bands over the
    // threads, in batches of `window` steps (0: the usual).
    outcome run(const std::string& name, const char* keys, int threads, std::size_t window,
                bool check = false, bool trace = true) {
        recorder screen(640, 480, support::script(keys));
        std::FILE* moves = std::tmpfile();
        runoptions opt;
        opt.name = name.c_str();
        opt.geometry = true;
        opt.check = check;
        opt.moves = moves;
        opt.threads = threads;
        opt.window = window;
        if (blocklimit) opt.blocklimit = blocklimit;
        const support::programrun r = support::runon(screen, opt, trace);
        outcome o;
        o.status = r.status;
        o.out = r.out;
        o.err = r.err;
        o.log = r.log;
        o.moves = contents(moves);
        std::fclose(moves);
        o.frames = std::move(screen.frames);
        return o;
    }
    // Over threads against line by line, for each thread count and window:
    // with a call log, the log too; without one, drawn in bands.
    void same(const std::string& name, const char* keys, std::vector<std::size_t> windows,
              std::vector<int> threads = {2, 3, 8}) {
        const outcome want = run(name, keys, 1, 0);
        ASSERT_FALSE(want.moves.empty());
        for (int t : threads)
            for (std::size_t w : windows)
                for (bool trace : {true, false}) {
                    SCOPED_TRACE("threads " + std::to_string(t) + ", window " + std::to_string(w) +
                                 ", keys \"" + keys + "\"" + (trace ? ", call log" : ", in bands"));
                    const outcome got = run(name, keys, t, w, false, trace);
                    EXPECT_EQ(got.status, want.status);
                    EXPECT_EQ(got.out, want.out);
                    EXPECT_EQ(got.err, want.err);
                    EXPECT_TRUE(got.moves == want.moves) << "moves differ";
                    if (trace) {
                        EXPECT_TRUE(got.log == want.log) << "call logs differ";
                    }
                    EXPECT_EQ(got.frames.size(), want.frames.size());
                    EXPECT_TRUE(got.frames == want.frames) << "pictures differ";
                }
    }
    std::string dir;
    std::vector<std::string> made;
    long blocklimit = 0;  // the runs' --block-limit; 0: the default
};

// One copy of a body that uses the flow's every way of moving in the file,
// its labels numbered apart from the other copies'.
std::string body(int k) {
    const std::string a = std::to_string(10 * k + 1), b = std::to_string(10 * k + 2),
                      c = std::to_string(10 * k + 3);
    return "L X+" + std::to_string(k % 40) +
           " Y+5 R0 FMAX\n"
           "FN 0: Q1 = +" +
           std::to_string(k % 7) +
           "\n"
           "Q2 = Q1 * 2\n"
           "L X+Q2 Y+Q1 F200\n"
           "LBL " +
           a +
           "\n"
           "L IX+5 RL\n"
           "RND R2\n"
           "\n"
           "L IY+5\n"
           "CHF 1\n"
           "L IX-5\n"
           "L IY-5 R0\n"
           "CALL LBL " +
           a +
           " REP 2\n"
           "LBL " +
           b +
           "\n"
           "L IX+1 ~\n"
           "   IY+3 ~\n"
           "   F300\n"
           "CALL LBL " +
           b +
           " REP 1\n"
           "FN 12: IF +Q1 LT +4 GOTO LBL " +
           c +
           "\n"
           "L IZ-1\n"
           "LBL " +
           c +
           "\n"
           "CC X+50 Y+50\n"
           "C X+60 Y+50 DR+\n"
           "CR X+70 Y+40 R+10 DR-\n"
           "CALL LBL 5\n"
           "CYCL DEF 200 DRILLING ~\n"
           "  Q200=2 ;SET-UP CLEARANCE ~\n"
           "  Q201=-5 ;DEPTH\n"
           "L X+20 Y+20 FMAX M99\n"
           "CALL PGM sub.h\n"
           "* - a comment\n"
           "; a line comment\n"
           "; a comment going on ~\n"
           "  X+99 over its lines\n";
}

std::string fixture(int copies) {
    // The first moves leave axes without values: read ahead.
    std::string p =
        "BEGIN PGM T MM\nBLK FORM 0.1 Z X+0 Y+0 Z-20\nBLK FORM 0.2 X+100 Y+100 Z+0\n"
        "TOOL CALL 1 Z S5000\nL X+10 R0 FMAX\nL Y+5\nL Z-1 F200\n";
    for (int k = 0; k < copies; ++k) p += body(k);
    p += "M30\nLBL 5\nL IZ-1\nL IZ+1\nLBL 0\nEND PGM T MM\n";
    return p;
}

const char* sub = "BEGIN PGM SUB MM\nL IX+2\nL IY+2 ~\n  F100\nEND PGM SUB MM\n";

TEST_F(GeometryThreads, ControlFlowAcrossWindows) {
    write("sub.h", sub);
    const std::string p = write("flow.h", fixture(40));
    same(p, "", {0, 61, 300, 4096});
}

// More blocks than the window holds, a window smaller than a line.
TEST_F(GeometryThreads, BigProgramSmallWindows) {
    write("sub.h", sub);
    const std::string p = write("big.h", fixture(400));
    same(p, "", {0, 7, 1000, 100000}, {2, 8});
}

// Generated CAM programs: straight runs of records, arcs that do not close.
TEST_F(GeometryThreads, GeneratedPrograms) {
    for (unsigned seed : {1u, 2u, 3u}) {
        char path[64];
        std::snprintf(path, sizeof path, "gen%u.h", seed);
        std::FILE* f = std::tmpfile();
        gencam::write(f, 3000, seed);
        const std::string p = write(path, contents(f));
        std::fclose(f);
        same(p, "", {0, 61, 4096});
    }
}

// A block continued past a window's end, a program without a last line
// feed, CR LF lines, an unfinished continuation at the end.
TEST_F(GeometryThreads, TextAtTheEdges) {
    struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"continuations everywhere",
         [] {
             std::string s = "BEGIN PGM C MM\n";
             for (int i = 0; i < 300; ++i)
                 s += "L X+" + std::to_string(i % 30) + " ~\n Y+" + std::to_string(i % 17) + " ~\n\n" +
                      (i % 3 ? "RND R1\n" : "L Z-1\n");
             return s + "END PGM C MM\n";
         }()},
        {"no last line feed", fixture(5) + "L X+1 Y+1"},
        {"CR LF",
         [] {
             std::string s, f = fixture(10);
             for (char c : f) {
                 if (c == '\n') s += '\r';
                 s += c;
             }
             return s;
         }()},
        {"unfinished continuation", fixture(5) + "L X+3 ~\n Y+4 ~\n"},
        // The records end before the program does: the last line is the block reader's.
        {"no END PGM, no last line feed", "BEGIN PGM E MM\nL X+1 Y+1 Z+0 FMAX\nL X+5\n\nRND R1\nL Y+9"},
        // A window of more reads than it logs, and a line cut at the reader's limit.
        {"long lines", "BEGIN PGM L MM\nL X+1 Y+1 Z+0\n; " + std::string(900, 'x') + "\nL X+4\nL Y+" +
                           std::string((1 << 20) + 10, '7') + "\nCHF 1\nL X+0\n"},
    };
    write("sub.h", sub);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = write("edge.h", c.bytes);
        same(p, "", {0, 7, 13, 61, 4096});
    }
}

// A key timed at a block where a window or a chunk ends: the picture and
// the log are those of the run line by line.
TEST_F(GeometryThreads, TimedKeysAtWindowEdges) {
    std::string prog = "BEGIN PGM K MM\n";
    for (int i = 0; i < 40; ++i) {
        prog += "L X+" + std::to_string(i * 7 % 50) + " Y+" + std::to_string(i * 3 % 40) + " Z-" +
                std::to_string(i % 5) + (i % 4 == 1 ? " ~\n  F100" : "") + "\n";
        if (i % 5 == 2) prog += "RND R0.5\n";
    }
    prog += "END PGM K MM\n";
    const std::string p = write("keys.h", prog);
    for (int line = 0; line < 55; line += 1) {
        const std::string readout = "@" + std::to_string(line) + ":<space> x";
        const std::string stop = "@" + std::to_string(line) + ":t @" + std::to_string(line + 2) + ":<space>";
        same(p, readout.c_str(), {20, 64}, {3});
        same(p, stop.c_str(), {20, 64}, {3});
    }
}

// What the bands draw besides moves: the blank, the crosses of cycles not
// drawn (one beyond any screen among them), the programmed contour beside
// the tool-centre path, arcs of many chords, colours by tool and the
// rapids, with keys that answer in the middle of a batch and redraw.
TEST_F(GeometryThreads, DrawnInBands) {
    std::string prog =
        "BEGIN PGM B MM\nBLK FORM 0.1 Z X+0 Y+0 Z-20\nBLK FORM 0.2 X+100 Y+100 Z+0\n"
        "TOOL CALL 1 Z S5000 DR+2\nCYCL DEF 12.0 PGM CALL\nCYCL DEF 12.1 PGM x\n";
    for (int i = 0; i < 30; ++i) {
        const std::string k = std::to_string(i);
        prog += "L X+" + std::to_string(i * 3) +
                " Y+5 R0 FMAX\nCYCL CALL\nL Z-1 F200\nL X+20 Y+20 RL\n"
                "L X+60\nCC X+60 Y+40\nC X+60 Y+60 DR+\nL X+20 R0\nL Z+5 FMAX\n";
        if (i % 10 == 3) prog += "TOOL CALL " + std::to_string(2 + i / 10) + " Z S4000\n";
        if (i == 17) prog += "L X+1E30 FMAX\nCYCL CALL\nL X+0 Y+0\n";
    }
    prog += "END PGM B MM\n";
    const std::string p = write("bands.h", prog);
    for (const char* keys : {"", "c", "@25:<space> x", "@40:t @41:<space> k", "@120:i"})
        same(p, keys, {0, 5, 61}, {2, 8});
}

// The plot pass's windows run apart from the states the extents pass kept
// (plotspans.h): straight stretches of lines, arcs, corners, Q writes and
// the tool-centre path, with calls, jumps, cycles, tool calls and M89
// between them, so that some windows run apart and some on the main
// thread; keys that stop and redraw inside a window, the path kind changed
// between two passes, and the block limit ending inside a window.
TEST_F(GeometryThreads, WindowsRunApart) {
    std::string prog =
        "BEGIN PGM W MM\nBLK FORM 0.1 Z X+0 Y+0 Z-20\nBLK FORM 0.2 X+100 Y+100 Z+0\n"
        "TOOL CALL 1 Z S5000 DR+2\nL X+0 Y+0 Z+5 R0 FMAX\n";
    for (int i = 0; i < 120; ++i) {
        prog += "Q5 = Q5 + 1\nL X+Q5 Y+" + std::to_string(i % 9) +
                " Z-1 F300\n"
                "L X+20 Y+20 RL\nL X+60\nRND R2\nL Y+60\nCHF 1\nCC X+40 Y+60\nC X+20 Y+60 DR+\n"
                "L Y+20 R0\nCC X+50 Y+50\nC X+60.001 Y+50 DR-\n";
        if (i % 10 == 4) prog += "CALL LBL 7\n";
        if (i % 25 == 9) prog += "TOOL CALL " + std::to_string(2 + i / 25) + " Z S4000\n";
        if (i % 30 == 17) prog += "FN 12: IF +Q5 LT +0 GOTO LBL 8\n";  // never taken
        if (i == 60)
            prog += "CYCL DEF 200 DRILLING ~\n  Q200=2 ~\n  Q201=-5\nL X+5 Y+5 FMAX M89\nL X+9\nL X+12 M99\n";
    }
    prog += "M30\nLBL 7\nL IZ-1\nL IZ+1\nLBL 0\nLBL 8\nEND PGM W MM\n";
    const std::string p = write("apart.h", prog);
    for (const char* keys : {"", "k", "@200:<space> x", "@333:t @335:<space>", "@150:i", "i e k i"})
        same(p, keys, {300, 1000, 4096}, {2, 8});
    for (long limit : {700L, 2345L}) {
        SCOPED_TRACE("block limit " + std::to_string(limit));
        blocklimit = limit;
        same(p, "", {300, 4096}, {2, 8});
    }
}

// What the run holds from before a window reaches a window the main thread
// runs from its kept state: the selected program of SEL PGM, called windows
// later among plain stretches.
TEST_F(GeometryThreads, SelectedProgramAcrossWindows) {
    write("sel.h", "BEGIN PGM SEL MM\nL IX+5 IY+5 F500\nL IX-5\nEND PGM SEL MM\n");
    std::string prog = "BEGIN PGM S MM\nTOOL CALL 1 Z S5000\nSEL PGM \"sel.h\"\nL X+0 Y+0 Z-1 F300\n";
    for (int i = 0; i < 200; ++i) {
        prog += "L X+" + std::to_string(i % 40) + " Y+" + std::to_string(i % 7) + "\nL X+50 Y+50\n";
        if (i % 50 == 49) prog += "CALL SELECTED PGM\n";
    }
    prog += "END PGM S MM\n";
    const std::string p = write("selcall.h", prog);
    same(p, "", {300, 1000}, {2, 8});
}

// --check: the summary and the diagnostics.
TEST_F(GeometryThreads, Check) {
    write("sub.h", sub);
    const std::string p = write("check.h", fixture(30));
    const outcome want = run(p, "", 1, 0, true);
    for (std::size_t w : {0, 61}) {
        const outcome got = run(p, "", 4, w, true);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.out, want.out);
        EXPECT_EQ(got.err, want.err);
    }
}

// The corpus of other people's programs, when it is there.
TEST_F(GeometryThreads, Corpus) {
    const std::vector<std::string> files = support::corpus(TESTDATA);
    if (files.empty()) GTEST_SKIP() << "no corpus beside the project";
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        const outcome want = run(f, "t @40:<space> s", 1, 0);
        for (std::size_t w : {0, 4096}) {
            // Drawn in bands (no call log) in batches of 4096 steps.
            const bool trace = w == 0;
            const outcome got = run(f, "t @40:<space> s", 8, w, false, trace);
            EXPECT_EQ(got.status, want.status);
            EXPECT_EQ(got.err, want.err);
            EXPECT_TRUE(got.moves == want.moves) << "moves differ";
            if (trace) {
                EXPECT_TRUE(got.log == want.log) << "call logs differ";
            }
            EXPECT_TRUE(got.frames == want.frames) << "pictures differ";
        }
    }
}

}  // namespace
