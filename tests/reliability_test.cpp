// reliability_test: the geometry reading under hostile programs, one row a
// reproducer. Every row runs backplot-render as a child in a folder of its
// own and must end by itself (never a signal, never a sanitizer report)
// with the status it names and, where the program is wrong, the diagnostic.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "backends/memory.h"
#include "../app/entry.h"
#include "checkrun.h"
#include "readfault.h"
#include "recorder.h"
#include "screen/input.h"
#include "readings/geometry.h"
#include "support.h"

namespace {

using support::slurp;
using support::spit;

const std::string render = BACKPLOT_RENDER;

std::string repeat(const std::string& s, std::size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (std::size_t k = 0; k < n; ++k) r += s;
    return r;
}

// A program: its blocks between BEGIN PGM and END PGM.
std::string pgm(const std::string& body) { return "BEGIN PGM T MM\n" + body + "END PGM T MM\n"; }

struct result {
    bool exited = false;
    int status = -1;
    int signal = 0;
    bool hung = false;
    std::string out, err;
};

// Runs backplot-render with args in dir, standard input empty; killed after
// a deadline far beyond any run's time, so a hang fails instead of blocking.
result run(const std::string& dir, const std::vector<std::string>& args, int seconds = 120) {
    result r;
    const std::string outp = dir + "/.stdout", errp = dir + "/.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const int n = open("/dev/null", O_RDONLY), o = open(outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                  e = open(errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(n, 0), dup2(o, 1), dup2(e, 2);
        std::vector<char*> argv{const_cast<char*>(render.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int ws = 0;
    const time_t deadline = time(nullptr) + seconds;
    while (waitpid(pid, &ws, WNOHANG) != pid) {
        if (time(nullptr) > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &ws, 0);
            r.hung = true;
            break;
        }
        usleep(2000);
    }
    r.exited = !r.hung && WIFEXITED(ws);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    r.signal = WIFSIGNALED(ws) ? WTERMSIG(ws) : 0;
    r.out = slurp(outp);
    r.err = slurp(errp);
    return r;
}

// One reproducer: the files of its folder, the arguments, what must come out.
struct row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    int status;
    std::string diagnostic;  // a text stderr must hold (empty: stderr need not hold anything)
    std::string stdoutholds = "";
};

void expectrow(const row& c) {
    support::scratch s("reliab");
    for (const auto& [name, text] : c.files) spit(s.path(name), text);
    const result r = run(s.dir(), c.args);
    ASSERT_FALSE(r.hung) << c.name << ": hangs";
    ASSERT_TRUE(r.exited) << c.name << ": ended by signal " << r.signal << "\n" << r.err.substr(0, 2000);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err.substr(0, 2000);
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << c.name << "\n" << r.err.substr(0, 4000);
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << c.name << "\n" << r.err.substr(0, 4000);
    if (!c.diagnostic.empty()) {
        EXPECT_NE(r.err.find(c.diagnostic), std::string::npos) << c.name << ": stderr\n"
                                                               << r.err.substr(0, 2000);
    }
    if (!c.stdoutholds.empty()) {
        EXPECT_NE(r.out.find(c.stdoutholds), std::string::npos) << c.name << ": stdout\n"
                                                                << r.out.substr(0, 2000);
    }
}

// Formulas: a sign or power chain of any length is read without running
// out of stack; a chain of powers is nested as deep as parentheses may be.
TEST(Reliability, FormulaChains) {
    const std::vector<row> rows = {
        {"100 000 signs",
         {{"p.h", pgm("Q1 = " + repeat("-", 100000) + "1\nL X+Q1 Y+0 F100\n")}},
         {"--geometry", "--check", "p.h"},
         0,
         "",
         "X: 1.0000 .. 1.0000"},
        {"100 001 signs",
         {{"p.h", pgm("Q1 = " + repeat("-", 100001) + "1\nL X+Q1 Y+0 F100\n")}},
         {"--geometry", "--check", "p.h"},
         0,
         "",
         "X: -1.0000 .. -1.0000"},
        {"300 000 powers",
         {{"p.h", pgm("Q1 = " + repeat("1^", 300000) + "1\nL X+Q1 F100\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:2: error: formula not computed (formula nested too deep)"},
        {"200 powers",
         {{"p.h", pgm("Q1 = " + repeat("1^", 200) + "2\nL X+Q1 F100\n")}},
         {"--geometry", "--check", "p.h"},
         0,
         "",
         "X: 1.0000 .. 1.0000"},
        {"signs between powers: -(2^-2)",
         {{"p.h", pgm("Q1 = -2^-" + repeat("-", 50000) + "2\nL X+Q1 F100\n")}},
         {"--geometry", "--check", "p.h"},
         0,
         "",
         "X: -0.2500 .. -0.2500"},
    };
    for (const row& c : rows) expectrow(c);
}

// Whole numbers in a block (FN numbers, labels, REP counts, cycle numbers)
// saturate: a number too long is an error at its block, never a wrapped
// value that runs as another one.
TEST(Reliability, WholeNumbersSaturate) {
    const std::vector<row> rows = {
        {"FN 99999999999",
         {{"p.h", pgm("FN 99999999999: Q1 = 1\nL X+Q1 F100\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:2: error: FN number out of range: the block is skipped"},
        // 4294967305 wraps to 9 in 32 bits: a jump.
        {"FN wrapping to 9",
         {{"p.h", pgm("FN 4294967305: IF +0 EQU +0 GOTO LBL 5\nL X+1 F100\nLBL 5\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:2: error: FN number out of range",
         "X: 1.0000 .. 1.0000"},
        {"label 99999999999",
         {{"p.h", pgm("CALL LBL 99999999999\nL X+1 F100\nM30\nLBL 99999999999\nL X+5\nLBL 0\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:2: error: label number out of range: the call is skipped",
         "X: 1.0000 .. 1.0000"},
        {"GOTO label 99999999999",
         {{"p.h", pgm("FN 9: IF +0 EQU +0 GOTO LBL 99999999999\nL X+1 F100\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:2: error: label number out of range: the jump is not made"},
        {"REP 99999999999",
         {{"p.h", pgm("LBL 1\nL IX+1 F100\nCALL LBL 1 REP 99999999999\n")}},
         {"--geometry", "--check", "--block-limit", "1000", "p.h"},
         3,
         "p.h:4: error: REP count over 1000000000: taken as 1000000000"},
        {"cycle 99999999999",
         {{"p.h", pgm("CYCL DEF 99999999999.1 X+1\nL X+1 F100\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:2: error: cycle number out of range: the block is skipped"},
        {"cycle 7.99999999999",
         {{"p.h", pgm("CYCL DEF 7.99999999999 X+1\nL X+1 F100\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:2: error: cycle number out of range: the block is skipped",
         "X: 1.0000 .. 1.0000"},
    };
    for (const row& c : rows) expectrow(c);
}

// One block that expands into many moves is bounded at its block: an
// approach or departure arc turns at most a whole circle, also under an
// axis-specific scaling, which breaks the arc into short lines.
TEST(Reliability, ExpansionsBounded) {
    const std::string scaled = "CYCL DEF 26.0 SCALING\nCYCL DEF 26.1 X2 Y1\nL X+0 Y+0 F100\n";
    const std::vector<row> rows = {
        {"APPR CT CCA 1e15 under cycle 26",
         {{"p.h", pgm(scaled + "APPR CT X+10 Y+10 CCA1000000000000000 R+5 RL F100\nL X+20\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:5: error: APPR/DEP CT with CCA over 360 degrees"},
        {"APPR CT CCA 1e10",
         {{"p.h", pgm("L X+0 Y+0 F100\nAPPR CT X+10 Y+10 CCA10000000000 R+5 RL F100\nL X+20\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:3: error: APPR/DEP CT with CCA over 360 degrees"},
        {"DEP CT CCA 1e10 under cycle 26",
         {{"p.h", pgm(scaled + "L X+10 RL\nL X+20\nDEP CT CCA10000000000 R+5 F100\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:7: error: APPR/DEP CT with CCA over 360 degrees"},
    };
    for (const row& c : rows) expectrow(c);
}

// A malformed number in a motion word or a cycle value, or a value beyond
// the float range the picture projects in, is an error at its block, and
// the block is skipped: nothing of it moves, marks or changes the frame.
TEST(Reliability, BadNumbersSkipTheirBlock) {
    const std::string d40 = "1" + repeat("0", 40);  // 1e40, written out
    const char* const malformed = "error: a malformed number: the block is skipped";
    const char* const beyond = "error: a value beyond 3.4e38: the block is skipped";
    // Each program ends at X+1 Y+2 unless the bad block runs.
    const std::string start = "L X+1 Y+2 F100\n";
    const std::vector<std::pair<std::string, const char*>> blocks = {
        {"L Xnan Y+20", malformed},
        {"L Xabc", malformed},
        {"L X+ Y+40", malformed},
        {"L IX+ Y+40", malformed},
        {"L X+5 Finf", malformed},
        {"L X+5 F+", malformed},
        {"CC X+0 Y+0\nLP PR+5 PAnan", malformed},
        {"CR X+5 Y+7 Rnan DR+", malformed},
        // No formula in a coordinate: the word is malformed, not its leading number.
        {"L X+10.5.3", malformed},
        {"L X+10*2", malformed},
        {"L X+1-2 Y+2", malformed},
        {"Q1 = 4\nL Y+Q1*2", malformed},
        {"Q1 = 4\nL X+Q1+1", malformed},
        {"CC X+1 Y+2\nCP IPA+90,0,0 DR+", malformed},
        {"L X+" + d40 + " Y+1", beyond},
        {"L X+1" + repeat("0", 400) + " Y+1", beyond},
        {"Q1 = 1" + repeat("0", 39) + "\nL X+Q1", beyond},
        {"CYCL DEF 7.0 NULLPUNKT\nCYCL DEF 7.1 Xnan", malformed},
        {"CYCL DEF 7.0 NULLPUNKT\nCYCL DEF 7.1 X+" + d40, beyond},
        {"CYCL DEF 10.0 DREHUNG\nCYCL DEF 10.1 ROT+", malformed},
        {"CYCL DEF 11.0 MASSFAKTOR\nCYCL DEF 11.1 SCL", malformed},
        {"CYCL DEF 26.0 MASSFAKTOR\nCYCL DEF 26.1 Xabc", malformed},
        {"CYCL DEF 200 BOHREN Q200=+2 Q201=-5 Q206=nan Q203=+0", malformed},
    };
    for (const auto& [bad, why] : blocks) {
        // The bad block's own line: the last of its text.
        const long line = 3 + (long)std::count(bad.begin(), bad.end(), '\n');
        row c{bad.c_str(),
              {{"p.h", pgm(start + bad + "\nL X+1 Y+2\n")}},
              {"--geometry", "--check", "p.h"},
              3,
              "p.h:" + std::to_string(line) + ": " + why,
              "X: 1.0000 .. 1.0000\nY: 2.0000 .. 2.0000"};
        expectrow(c);
    }
    // The forms without a number stay what they are.
    expectrow({"F MAX, R0, R+, DR-",
               {{"p.h", pgm("L X+1 Y+2 R0 F MAX\nL X+3 R+ F\nCC X+1 Y+2\nC X+1 Y+4 DR- F AUTO\n")}},
               {"--geometry", "--check", "p.h"},
               0,
               "",
               "X: -1.0000 .. 3.0000"});
    // A cycle call at a point beyond the float range draws no mark across the screen.
    support::scratch s("reliab");
    spit(s.path("p.h"), pgm("CYCL DEF 251 RECHTECKTASCHE Q218=+60 Q219=+20\nL X+0 Y+1" + repeat("0", 40) +
                            " R0 FMAX M99\nL X+0 Y+0 R0 FMAX M99\n"));
    const result r = run(s.dir(), {"--geometry", "--trace", "t.log", "p.h"});
    ASSERT_TRUE(r.exited);
    EXPECT_NE(r.err.find("p.h:3: error: a value beyond 3.4e38"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(s.path("t.log")).find("2147483"), std::string::npos);
}

// A cycle definition skipped for a bad number defines no cycle: a call
// after it marks its point and runs neither the cycle defined before (an
// SL cycle ran again) nor tells of a "cycle 0" (a milling cycle's call did).
TEST(Reliability, SkippedCycleDefinitionDefinesNone) {
    struct kind {
        const char* name;
        std::string before, good, bad, after;
    };
    const std::string sl =
        "CYCL DEF 14.0 CONTOUR\nCYCL DEF 14.1 CONTOUR LABEL1\n"
        "CYCL DEF 20 CONTOUR DATA Q1=-4 Q2=1 Q3=0 Q4=0 Q5=0 Q6=2 Q7=50 Q8=0 Q9=1\n";
    const std::vector<kind> kinds = {
        {"drilling", "", "CYCL DEF 200 DRILLING Q200=2 Q201=-5 Q206=100 Q202=5 Q203=+0 Q204=50",
         "CYCL DEF 200 DRILLING Q200=2 Q201=abc", ""},
        {"milling", "",
         "CYCL DEF 251 RECTANGULAR POCKET Q215=1 Q218=20 Q219=10 Q201=-2 Q202=2 Q203=0 Q204=50 Q200=2",
         "CYCL DEF 251 RECTANGULAR POCKET Q215=1 Q218=abc", ""},
        {"SL", sl, "CYCL DEF 22 ROUGH-OUT Q10=-4 Q11=100 Q12=300 Q18=0 Q19=0",
         "CYCL DEF 22 ROUGH-OUT Q10=abc", "LBL 1\nL X+0 Y+0 RL\nL X+40\nL Y+20\nL X+0\nL Y+0\nLBL 0\n"},
    };
    for (const kind& k : kinds) {
        SCOPED_TRACE(k.name);
        support::scratch s("skipdef");
        const long first = 5 + (long)std::count(k.before.begin(), k.before.end(), '\n');
        spit(s.path("p.h"),
             pgm("TOOL DEF 1 L+50 R+2\nTOOL CALL 1 Z S1000 F200\n" + k.before + k.good +
                 "\nL X+0 Y+0 Z+50 R0 FMAX M99\n" + k.bad + "\nCYCL CALL\nL Z+50 R0 FMAX M30\n" + k.after));
        const result r = run(s.dir(), {"--geometry", "--check", "--moves", "m.txt", "p.h"});
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err,
                  "p.h:" + std::to_string(first + 1) + ": error: a malformed number: the block is skipped\n");
        long atfirst = 0, atcall = 0;
        for (const std::string& l : support::lines(slurp(s.path("m.txt")))) {
            const long line = std::atol(l.c_str());
            atfirst += line == first, atcall += line == first + 2;
        }
        EXPECT_GT(atfirst, 1);  // the good definition's call cuts
        EXPECT_EQ(atcall, 0);
    }
}

// Numbers of any size are read with every digit and printed in full.
TEST(Reliability, NumbersInFull) {
    // 2^120 scaled by 2^20: 2^140, about 1.4e42, exact in a double and printed with all its 43 digits.
    const std::string p120 = "1329227995784915872903807060280344576";
    const std::string p140 = "1393796574908163946345982392040522594123776.0000";
    const std::vector<row> rows = {
        {"a coordinate of 72 characters: its last digit counts",
         {{"p.h", pgm("L X+0 Y+1 F100\nL X+1" + repeat("0", 3) + "," + repeat("0", 66) + "1 Y+1\n")}},
         {"--geometry", "--check", "p.h"},
         0,
         "",
         "X: 0.0000 .. 1000.0000"},
        {"a coordinate of 400 digits read whole: beyond the range",
         {{"p.h", pgm("L X+0 F100\nL X+" + repeat("0", 300) + "1" + repeat("0", 100) + "\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:3: error: a value beyond 3.4e38"},
        {"scaled beyond 1e42, printed whole",
         {{"p.h", pgm("CYCL DEF 11.0 MASSFAKTOR\nCYCL DEF 11.1 SCL 1048576\nL X+" + p120 + " Y+1 F100\n")}},
         {"--geometry", "--check", "p.h"},
         0,
         "",
         "X: " + p140 + " .. " + p140 + "\n"},
        {"a formula number of 80 digits",
         {{"p.h", pgm("Q1 = 1" + repeat("0", 79) + " / 1" + repeat("0", 78) + "\nL X+Q1 F100\n")}},
         {"--geometry", "--check", "p.h"},
         0,
         "",
         "X: 10.0000 .. 10.0000"},
    };
    for (const row& c : rows) expectrow(c);
}

// A line is read up to 1 048 576 characters, then cut with a warning, at
// every thread count alike: over threads such a line goes to the line
// reader too. "L X+1", blanks, then "Y+7": Y counts only while the line
// fits whole.
TEST(Reliability, LongLinesCutAlikeAtEveryThreadCount) {
    support::scratch s("reliab");
    const std::size_t cut = std::size_t(1) << 20;
    const std::string warned = "p.h:3: warning: line longer than 1048576 characters: the rest is not read\n";
    const std::string y7 = "3\tfeed\t1.0000\t7.0000\t0.0000\n", y0 = "3\tfeed\t1.0000\t0.0000\t0.0000\n";
    const struct {
        std::size_t len;
        int status;
        std::string row, err;  // row: the line's move, "" none
    } cases[] = {
        {cut - 1, 0, y7, ""},
        {cut, 0, y7, ""},
        // The cut leaves "Y+": a number with no digits, so the block is skipped.
        {cut + 1, 3, "", warned + "p.h:3: error: a malformed number: the block is skipped\n"},
        {cut + 4, 0, y0, warned},
        {cut + 5000, 0, y0, warned},
        {2 * cut + 3, 0, y0, warned},
    };
    for (const auto& c : cases) {
        const std::string line = "L X+1" + repeat(" ", c.len - 8) + "Y+7";
        ASSERT_EQ(line.size(), c.len);
        spit(s.path("p.h"), pgm("L X+0 Y+0 Z+0 R0 FMAX\n" + line + "\n"));
        for (const char* threads : {"1", "2", "64"}) {
            const result r =
                run(s.dir(), {"--geometry", "--check", "--threads", threads, "--moves", "m.txt", "p.h"});
            ASSERT_TRUE(r.exited) << c.len;
            EXPECT_EQ(r.status, c.status) << c.len << " at " << threads;
            const std::string moves = slurp(s.path("m.txt"));
            if (c.row.empty())
                EXPECT_EQ(moves.find("\n3\t"), std::string::npos) << c.len << " at " << threads;
            else
                EXPECT_NE(moves.find(c.row), std::string::npos) << c.len << " at " << threads << "\n"
                                                                << moves;
            EXPECT_EQ(r.err, c.err) << c.len << " at " << threads;
        }
    }
}

// Files the run reads besides its program: a FIFO or a device is refused at
// every open (it could wait or never end), and no output may be one of them:
// refused with status 2, the file left as it was.
TEST(Reliability, FilesTheRunReads) {
    support::scratch s("reliab");
    ASSERT_EQ(mkfifo(s.path("fifo.pnt").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", s.path("zero.pnt").c_str()), 0);
    ASSERT_EQ(mkfifo(s.path("fifo.h").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", s.path("zero.h").c_str()), 0);
    const std::string drill = "CYCL DEF 200 BOHREN Q200=+2 Q201=-5 Q206=+100 Q203=+0 Q204=+10\n";
    const std::vector<std::pair<std::string, std::string>> progs = {
        {"pat.h",
         pgm(drill + "SEL PATTERN \"fifo.pnt\"\nCYCL CALL PAT\nSEL PATTERN \"zero.pnt\"\nCYCL CALL PAT\n")},
        {"call.h", pgm("CALL PGM fifo.h\nCALL PGM zero.h\nL X+1 F100\n")},
    };
    for (const auto& [name, text] : progs) spit(s.path(name), text);
    result r = run(s.dir(), {"--geometry", "--check", "pat.h"}, 60);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("pat.h:4: error: CYCL CALL PAT: the point table ./fifo.pnt cannot be read (a FIFO"),
              std::string::npos)
        << r.err;
    EXPECT_NE(
        r.err.find("pat.h:6: error: CYCL CALL PAT: the point table ./zero.pnt cannot be read (a device"),
        std::string::npos)
        << r.err;
    r = run(s.dir(), {"--geometry", "--check", "call.h"}, 60);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("call.h:2: error: CALL PGM fifo.h: no such program can be read (a FIFO"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("call.h:3: error: CALL PGM zero.h: no such program can be read (a device"),
              std::string::npos)
        << r.err;

    // Outputs onto a called program or a point table: refused, the files intact.
    const std::string sub = pgm("L X+5 Y+5 F100\n"),
                      table = "NR  X     Y     Z\n0   10    10    0\n1   20    20    0\n[END]\n";
    spit(s.path("sub.h"), sub);
    spit(s.path("pts.pnt"), table);
    spit(s.path("main.h"),
         pgm("L X+0 Y+0 F100\nCALL PGM sub.h\n" + drill + "SEL PATTERN \"pts.pnt\"\nCYCL CALL PAT\n"));
    const std::vector<std::vector<std::string>> refused = {
        {"--geometry", "--moves", "sub.h", "main.h"},
        {"--geometry", "--check", "--moves", "pts.pnt", "main.h"},
        {"--geometry", "--trace", "sub.h", "main.h"},
        {"--geometry", "--trace", "t.log", "--moves", "./pts.pnt", "main.h"},
    };
    for (const auto& args : refused) {
        r = run(s.dir(), args, 60);
        EXPECT_EQ(r.status, 2) << args[2] << " " << args[3];
        EXPECT_NE(r.err.find("it is a file the run reads"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(s.path("sub.h")), sub);
        EXPECT_EQ(slurp(s.path("pts.pnt")), table);
    }
    // Any other output is written whole after the run.
    r = run(s.dir(), {"--geometry", "--check", "--moves", "out.tsv", "main.h"}, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string tsv = slurp(s.path("out.tsv"));
    // Z's first value is the drilling's set-up clearance, Q203 + Q200 = 2.
    EXPECT_EQ(
        tsv.rfind(
            "# backplot moves\n2\tfeed\t0.0000\t0.0000\t2.0000\nsub.h:2\tfeed\t5.0000\t5.0000\t2.0000\n", 0),
        0u)
        << tsv;
    EXPECT_NE(tsv.find("\tfeed\t20.0000\t20.0000\t-5.0000\n"), std::string::npos) << tsv;
    // The same as the table written straight to a pipe while the run goes on.
    r = run(s.dir(), {"--geometry", "--check", "--moves", "/dev/stdout", "main.h"}, 60);
    EXPECT_EQ(r.out.substr(0, tsv.size()), tsv);
}

// The program file itself in the geometry reading: a FIFO or a device is
// refused before any pass, with what it is (every pass reads it anew, and
// a FIFO's open waits for a writer, /dev/zero never ends); --check, the
// interactive reading and the solid's files alike, status 1. The letters
// reading reads them as its reads go, as it always did.
TEST(Reliability, TheProgramFileIsARegularFile) {
    support::scratch s("reliab");
    ASSERT_EQ(mkfifo(s.path("fifo.h").c_str(), 0600), 0);
    const struct {
        const char* file;
        const char* what;
    } files[] = {{"fifo.h", "a FIFO"}, {"/dev/zero", "a device"}, {"/dev/null", "a device"}};
    for (const auto& f : files) {
        const std::string name = f.file;
        result r = run(s.dir(), {"--geometry", "--check", name}, 60);
        ASSERT_FALSE(r.hung) << name;
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find(name + ": error: cannot read the file: it is " + f.what), std::string::npos)
            << r.err;
        r = run(s.dir(), {"--geometry", "--stl", "out.stl", name}, 60);
        ASSERT_FALSE(r.hung) << name;
        EXPECT_EQ(r.status, 1) << name;
        r = run(s.dir(), {"--geometry", name}, 60);
        ASSERT_FALSE(r.hung) << name;
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.out.find("Can't open file " + name + ": " + f.what), std::string::npos) << r.out;
    }
    // The letters reading: /dev/null is an empty program, drawn as one.
    const result r = run(s.dir(), {"/dev/null"}, 60);
    EXPECT_EQ(r.status, 0) << r.out;
}

// Tool tables a run may be handed (--tools): every bad row, column or cell
// is an error at its line of the table, the rest of the table used; none
// stops the run or hangs it. A TOOL CALL whose number is beyond the float
// range is skipped whole: no tool is called by it.
TEST(Reliability, ToolTablesUnderBadInput) {
    const std::string prog = pgm("TOOL CALL 1 Z S1000\nL X+10 Y+10 Z+5 R0 F100\nTOOL CALL 2 Z\nL X+20\n");
    const std::string head = "BEGIN TOOL.T MM\nT   NAME      L         R\n";
    const std::string d39 = "1" + repeat("0", 39);  // 1e39, written out
    static const char nul[] = "1   A\0B      5         3\n\0\0\0\n";
    auto table = [&](const std::string& rows) { return head + rows + "[END]\n"; };
    auto check = [&](const char* name, const std::string& t, const std::string& diag,
                     const std::string& out = "") {
        return row{
            name, {{"p.h", prog}, {"t.t", t}}, {"--geometry", "--check", "--tools", "t.t", "p.h"}, 3, diag,
            out};
    };
    const std::vector<row> rows = {
        check("a cell beyond the float range",
              table("1   A         5         " + d39 + "\n2   B         4         2\n"),
              "t.t:3: error: tool table: R of tool 1 is beyond 3.4e38: taken as 0",
              "tool B: radius 2.0000, length 4.0000"),
        check("not numbers", table("1   A         nan       inf\n2   B         1e300     -\n"),
              "t.t:4: error: tool table: L of tool 2 is no number (`1e300`): taken as 0"),
        check("NUL bytes", table(std::string(nul, sizeof nul - 1) + "2   B         4         2\n"),
              "t.t:4: error: tool table row without a tool number in column T", "tool B: radius 2.0000"),
        check("a line of 2 MiB", table("1   A" + repeat("X", 2 << 20) + "\n2   B         4         2\n"),
              "t.t:3: error: tool table: ", "tool B: radius 2.0000"),
        check("more words than columns", table("1   A         5         3    7  8  9\n"),
              "t.t:3: error: tool table: R of tool 1 is no number (`3 7 8 9`)"),
        check("rows without a tool number",
              table("x   A   1   1\n-1  B   1   1\n99999999999999999999 C 1 1\n"),
              "t.t:5: error: tool table row without a tool number in column T"),
        check("a header without T", "BEGIN TOOL.T MM\nNAME   L   R\nA   5   3\n[END]\n",
              "t.t:2: error: tool table header without a column T"),
        check("an empty file", "", "t.t:1: error: tool table without a header line"),
        check("bytes of every value", repeat(std::string("\x01\x7f\xff\x1a\r\t x", 8), 4096),
              "t.t:1: error: tool table header without a column T"),
        {"TOOL CALL beyond the float range",
         {{"p.h", pgm("TOOL CALL 1" + repeat("0", 45) + " Z\nL X+1 F100\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         "p.h:2: error: a value beyond 3.4e38: the block is skipped"},
    };
    for (const row& c : rows) expectrow(c);
    // The skipped TOOL CALL called no tool: none is named.
    support::scratch s("reliab");
    spit(s.path("p.h"), pgm("TOOL CALL 1" + repeat("0", 45) + " Z\nL X+1 F100\n"));
    EXPECT_EQ(run(s.dir(), {"--geometry", "--check", "p.h"}).out.find("\ntool "), std::string::npos);
}

// The milling cycles' parameters, each in turn made NaN, infinite, beyond
// the float range, an exponent (which the format does not write), zero,
// negative, huge and tiny: no run crashes or hangs; a value that is no
// number or beyond the range is an error at the CYCL DEF (the cycle is not
// defined, its calls warn); any other is drawn within the passes' bound.
// In-process, to keep a thousand runs quick (the sanitizer builds see them).
TEST(Reliability, MillingCycleParametersUnderBadInput) {
    const std::vector<std::pair<std::string, std::string>> cycles = {
        {"251 RECTANGULAR POCKET",
         "Q215=0 Q218=80 Q219=60 Q220=5 Q368=0.2 Q224=0 Q367=0 Q207=500 Q351=1 Q201=-10 "
         "Q202=2 Q369=0.1 Q206=150 Q338=0 Q200=2 Q203=0 Q204=50 Q370=1 Q366=1 Q385=500"},
        {"252 CIRCULAR POCKET",
         "Q215=0 Q223=60 Q368=0.2 Q207=500 Q351=1 Q201=-10 Q202=2 Q369=0.1 Q206=150 Q338=0 "
         "Q200=2 Q203=0 Q204=50 Q370=1 Q366=1 Q385=500"},
        {"253 SLOT MILLING",
         "Q215=0 Q218=80 Q219=12 Q368=0.2 Q374=0 Q367=0 Q207=500 Q351=1 Q201=-10 Q202=2 "
         "Q369=0.1 Q206=150 Q338=0 Q200=2 Q203=0 Q204=50 Q366=1 Q385=500"},
        {"254 CIRCULAR SLOT",
         "Q215=0 Q219=12 Q368=0.2 Q375=60 Q367=0 Q216=50 Q217=50 Q376=0 Q248=90 Q378=2 "
         "Q377=45 Q207=500 Q351=1 Q201=-10 Q202=2 Q369=0.1 Q206=150 Q338=0 Q200=2 Q203=0 "
         "Q204=50 Q366=1 Q385=500"},
        {"256 RECTANGULAR STUD",
         "Q218=60 Q424=80 Q219=40 Q425=60 Q220=5 Q368=0.2 Q224=0 Q367=0 Q207=500 Q351=1 "
         "Q201=-10 Q202=2 Q206=150 Q200=2 Q203=0 Q204=50 Q370=1"},
        {"257 CIRCULAR STUD",
         "Q223=40 Q222=60 Q368=0.2 Q207=500 Q351=1 Q201=-10 Q202=2 Q206=150 Q200=2 Q203=0 "
         "Q204=50 Q370=1"},
        {"233 FACE MILLING",
         "Q215=0 Q389=0 Q350=1 Q218=80 Q219=60 Q227=0 Q386=-2 Q369=0 Q202=1 Q370=1 Q207=500 "
         "Q385=500 Q253=750 Q357=2 Q200=2 Q204=50"},
        {"208 BORE MILLING", "Q200=2 Q201=-10 Q206=150 Q334=0.5 Q203=0 Q204=50 Q335=20 Q342=0 Q351=1"},
        {"262 THREAD MILLING",
         "Q335=10 Q239=1.5 Q201=-10 Q355=0 Q253=750 Q351=1 Q200=2 Q203=0 Q204=50 Q207=500"},
    };
    const std::string big = "1" + repeat("0", 40), tiny = "0." + repeat("0", 30) + "1",
                      huge = "1" + repeat("0", 30);
    const struct {
        std::string v;
        int status;
        const char* diag;
    } values[] = {
        {"nan", 3, "a malformed number"},
        {"inf", 3, "a malformed number"},
        {"1e30", 3, "a malformed number"},
        {big, 3, "a value beyond 3.4e38"},
        {"0", -1, nullptr},
        {"-5", -1, nullptr},
        {huge, -1, nullptr},
        {tiny, -1, nullptr},
    };
    support::scratch s("reliab");
    for (const auto& [name, params] : cycles) {
        std::vector<std::string> words;
        for (std::size_t a = 0, b; a < params.size(); a = b + 1) {
            b = params.find(' ', a);
            if (b == std::string::npos) b = params.size();
            words.push_back(params.substr(a, b - a));
        }
        for (std::size_t k = 0; k < words.size(); ++k)
            for (const auto& v : values) {
                std::string def = "CYCL DEF " + name;
                for (std::size_t j = 0; j < words.size(); ++j)
                    def += " ~\n" + (j == k ? words[j].substr(0, words[j].find('=') + 1) + v.v : words[j]);
                spit(s.path("p.h"),
                     pgm("BLK FORM 0.1 Z X+0 Y+0 Z-20\nBLK FORM 0.2 X+100 Y+100 Z+0\n"
                         "TOOL DEF 1 L+0 R+5\nTOOL CALL 1 Z S1000\nL X+50 Y+50 Z+10 R0 FMAX\n" +
                         def + "\nCYCL CALL\nL X+20 Y+20 FMAX M99\n"));
                const std::string what = name + " " + words[k] + " as " + v.v.substr(0, 12);
                // A budget of 200,000 short blocks: the runs whose passes reach their cap stop there.
                support::checked r;
                testing::internal::CaptureStdout();
                testing::internal::CaptureStderr();
                r.status = geom::check(s.path("p.h").c_str(), 200000, nullptr, 1, nullptr, {});
                r.err = testing::internal::GetCapturedStderr();
                testing::internal::GetCapturedStdout();
                if (v.status >= 0) {
                    EXPECT_EQ(r.status, v.status) << what;
                    EXPECT_NE(r.err.find(std::string(":7: error: ") + v.diag), std::string::npos)
                        << what << "\n"
                        << r.err;
                } else {
                    EXPECT_TRUE(r.status == 0 || r.status == 3) << what << ": status " << r.status;
                }
            }
    }
}

// The solid at the ends of its cell count: a field of one cell and one of
// 2,048 on the long side are cut and written (heights, STL); a count
// outside them is refused before the run, status 2.
TEST(Reliability, SolidAtItsSmallestAndLargest) {
    const std::string prog =
        pgm("BLK FORM 0.1 Z X+0 Y+0 Z-20\nBLK FORM 0.2 X+100 Y+50 Z+0\nTOOL DEF 1 L+0 R+5\n"
            "TOOL CALL 1 Z S1000\nL X-10 Y+25 Z+5 R0 FMAX\nL Z-2 F100\nL X+110\n"
            "CC X+50 Y+25\nC X-10 Y+25 DR+\nL Z+5 FMAX\n");
    const std::vector<row> rows = {
        {"one cell",
         {{"p.h", prog}},
         {"--geometry", "--check", "--solid", "--cells", "1", "--heights", "h.pgm", "--stl", "s.stl", "p.h"},
         0,
         "",
         "removed volume: "},
        {"2048 cells",
         {{"p.h", prog}},
         {"--geometry", "--check", "--solid", "--cells", "2048", "--heights", "h.pgm", "p.h"},
         0,
         "",
         "lowest point: Z-2.0000 mm, first at line 8"},  // the plunge at X-10 is beside the blank
        {"no cells",
         {{"p.h", prog}},
         {"--geometry", "--check", "--solid", "--cells", "0", "p.h"},
         2,
         "bad cell count '0': expected 1 to 2048"},
        {"2049 cells",
         {{"p.h", prog}},
         {"--geometry", "--check", "--solid", "--cells", "2049", "p.h"},
         2,
         "bad cell count '2049': expected 1 to 2048"},
    };
    for (const row& c : rows) expectrow(c);
}

// An output's write error is told with its own errno, not one a formula left.
TEST(Reliability, OutputErrorsTellTheirOwnCause) {
    for (const char* opt : {"--moves", "--trace"}) {
        expectrow({opt,
                   {{"p.h", pgm("Q1 = EXP 1000\nL X+1 F100\n")}},
                   {"--geometry", opt, "/dev/full", "p.h"},
                   2,
                   std::string("cannot write /dev/full: ") + std::strerror(ENOSPC)});
    }
}

// A read error in a called program or a point table is no end of it: an
// error at the calling block, and no cut row used as a point. Every read of
// the run is made to fail in turn; each run must either be whole or say
// what it lost.
TEST(Reliability, ReadErrorsInFilesTheRunReads) {
    support::scratch s("reliab");
    // Long enough that each file is read in more than one read.
    const std::string pad = repeat("; padding\n", 2000);
    spit(s.path("sub.h"), pgm(pad + "L X+999 F100\n"));
    std::string table = "NR    X     Y     Z\n";
    for (int k = 0; k < 600; ++k)
        table += std::string(std::to_string(k) + "      ").substr(0, 6) + "1     1     0\n";
    table += "600   1     777   0\n[END]\n";
    spit(s.path("pts.pnt"), table);
    spit(
        s.path("main.h"),
        pgm("L X+0 Y+0 F100\nCALL PGM sub.h\nCYCL DEF 200 BOHREN Q200=+2 Q201=-5 Q206=+100 Q203=+0 Q204=+10\n"
            "SEL PATTERN \"pts.pnt\"\nCYCL CALL PAT\n"));
    bool subfailed = false, tablefailed = false;
    for (long nth = 1; nth <= 12; ++nth) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        support::failread(nth);
        const int status = geom::check(s.path("main.h").c_str());
        support::failread(0);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        const bool hassub = out.find("X: 0.0000 .. 999.0000") != std::string::npos;
        const bool has777 = out.find("Y: 0.0000 .. 777.0000") != std::string::npos;
        const bool told = err.find("main.h:3: error: CALL PGM: a read error in sub.h") != std::string::npos;
        const bool toldtable =
            err.find("main.h:6: error: CYCL CALL PAT: a read error in the point table") != std::string::npos;
        subfailed = subfailed || told, tablefailed = tablefailed || toldtable;
        if (status == 0) {
            EXPECT_TRUE(hassub && has777) << "read " << nth << " failed in silence:\n" << out << err;
        } else {
            EXPECT_TRUE(status == 1 || told || toldtable) << "read " << nth << ": status " << status << "\n"
                                                          << err;
        }
    }
    EXPECT_TRUE(subfailed) << "no run failed inside the called program";
    EXPECT_TRUE(tablefailed) << "no run failed inside the point table";
}

// The budget counts work: an endless loop of short blocks and a repeat of a
// 10 KB block stop at the default budget, one with a block of 1,000 blanks
// at a tenth of it (--block-limit: at the default its blanks alone took half
// a minute under TSan), each with the error at the block it stopped at
// (their times are in bench/, not here).
TEST(Reliability, BudgetCountsWork) {
    const char* const stop = "error: stopped here: the work of 10000000 short blocks is done";
    const std::vector<row> rows = {
        {"74-byte endless loop",
         {{"p.h", "LBL 5000\nFN 9: IF +0 EQU +0 GOTO LBL 5000\n"}},
         {"--geometry", "--check", "p.h"},
         3,
         stop},
        {"loop over 1,000 blanks",
         {{"p.h", "LBL 5000\n" + repeat(" ", 1000) + "\nFN 9: IF +0 EQU +0 GOTO LBL 5000\n"}},
         {"--geometry", "--check", "--block-limit", "1000000", "p.h"},
         3,
         "error: stopped here: the work of 1000000 short blocks is done"},
        {"REP of a 10 KB block",
         {{"p.h", pgm("LBL 1\nL X+1" + repeat(" Y+1", 2500) + "\nCALL LBL 1 REP 65000\n")}},
         {"--geometry", "--check", "p.h"},
         3,
         stop},
    };
    for (const row& c : rows) expectrow(c);
}

// A screen that presses ESC at the nth long read of the plot pass (after
// the pass's first poll), as a user at a terminal, whose keys a long read
// takes. The first pass draws nothing and the graphics are not up yet: the
// budget alone bounds it.
class escscreen : public bgi::memoryscreen {
public:
    explicit escscreen(int nth) : bgi::memoryscreen(640, 480, {}), nth_(nth) {}
    void pump(bgi::keyqueue& q, bool wait, const bgi::framebuffer& fb) override {
        polled_ = true;
        bgi::memoryscreen::pump(q, wait, fb);
    }
    void longread(bgi::keyqueue& q, const bgi::framebuffer& fb) override {
        (void)fb;
        if (polled_ && ++reads == nth_) q.push(27);
    }
    int reads = 0;  // long reads of the plot pass

private:
    bool polled_ = false;
    int nth_;
};

// One block that expands into a billion moves (a pocket of 10,000 levels of
// 10,000 rings) ends where ESC is pressed: the run ends at the long read that
// took the key, which comes every 1,024 moves of a block, with what was
// drawn till then; nothing more is drawn after it (without the long reads
// the pass would run to its budget, 100 times as many moves).
TEST(Reliability, EscEndsAPassWithinOneBlock) {
    support::scratch s("reliab");
    const std::string path = s.path("p.h");
    spit(path,
         pgm("TOOL DEF 1 L+0 R+5\nTOOL CALL 1 Z S1000\nL X+50 Y+50 Z+10 R0 FMAX\n"
             "CYCL DEF 251 RECTANGULAR POCKET Q215=0 Q218=80 Q219=60 Q220=5 Q368=0 Q224=0 Q367=0 Q207=500 "
             "Q351=+1 Q201=-10 Q202=0.001 Q369=0 Q206=150 Q338=0 Q200=2 Q203=+0 Q204=50 Q370=0.0001 "
             "Q366=0 Q385=500\nCYCL CALL\nL Z+50 FMAX\n"));
    char* text = nullptr;
    std::size_t len = 0;
    std::FILE* log = open_memstream(&text, &len);
    ASSERT_NE(log, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = -1, reads = 0;
    {
        escscreen screen(3);
        bgi::setbackend(&screen);
        bgi::settrace(log);
        runoptions opt;
        opt.name = path.c_str();
        opt.geometry = true;
        opt.blocklimit = 300000;
        status = backplot_main(opt);
        reads = screen.reads;
        bgi::reset();
    }
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    std::fclose(log);
    const std::string calls(text, len);
    std::free(text);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(reads, 3);
    long linetos = 0;
    for (std::size_t at = calls.find("\nlineto "); at != std::string::npos;
         at = calls.find("\nlineto ", at + 1))
        ++linetos;
    // The moves before the third long read, each a line or an arc of a few chords.
    EXPECT_GT(linetos, 2 * 1024);
    EXPECT_LT(linetos, 40 * 1024);
    EXPECT_NE(calls.find("exit 0"), std::string::npos);
}

// A screen that does something to the called program at each End prompt
// (one deed a wait, none once they are done) and keeps every picture.
class swappingscreen : public bgi::memoryscreen {
public:
    swappingscreen(const std::string& keys, std::vector<std::function<void()>> deeds)
        : bgi::memoryscreen(320, 240, support::script(keys)), deeds_(std::move(deeds)) {}
    void pump(bgi::keyqueue& q, bool wait, const bgi::framebuffer& fb) override {
        if (wait) {
            pictures.emplace_back(fb.px, fb.px + (std::size_t)fb.w * fb.h);
            if (next_ < deeds_.size()) deeds_[next_++]();
        }
        bgi::memoryscreen::pump(q, wait, fb);
    }
    std::vector<std::vector<uint8_t>> pictures;

private:
    std::vector<std::function<void()>> deeds_;
    std::size_t next_ = 0;
};

// Stepping goes on from checkpoints, some inside a called program, which a
// step reopens. Between the steps the called program is made a FIFO, a link
// to /dev/zero, deleted, put back, and changed in place (the same size): no
// step hangs, each ends with its picture, and the step after the change
// draws what a run of the changed program from the start draws for that
// step (a checkpoint inside the old file is not gone on from in the new).
// Run in a child with an alarm, so a hang fails the test instead of blocking it.
TEST(Reliability, SteppingSurvivesTheCalledProgramSwapped) {
    support::scratch s("reliab");
    const std::string mainp = s.path("main.h"), sub = s.path("sub.h");
    // The zigzag's two phases: the same extents, the same size, other places.
    auto zigzag = [](int phase) {
        std::string t = "BEGIN PGM SUB MM\n";
        for (int i = 1; i <= 300; ++i)
            t += "L X+" + std::string(i % 2 == phase ? "10" : "00") + " Y+" + std::to_string(1000 + i) +
                 " F100\n";
        return t + "END PGM SUB MM\n";
    };
    const std::string before = zigzag(0), after = zigzag(1);
    ASSERT_EQ(before.size(), after.size());
    spit(mainp, pgm("L X+0 Y+0 Z+0 FMAX\nCALL PGM sub.h\nL X+0 Y+0 F100\n"));
    const std::string keys = "t . , , , , , , , , , ,";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(120);
        auto put = [&](const std::string& t) {
            std::remove(sub.c_str());
            spit(sub, t);
        };
        const std::vector<std::function<void()>> deeds = {
            [] {},
            [] {},
            [] {},
            [&] { std::remove(sub.c_str()), mkfifo(sub.c_str(), 0600); },
            [&] { put(before); },
            [&] { std::remove(sub.c_str()), symlink("/dev/zero", sub.c_str()); },
            [&] { put(before); },
            [&] { std::remove(sub.c_str()); },
            [&] { put(before); },
            [&] {
                // In place: the same size, the same lines, other places.
                std::FILE* f = std::fopen(sub.c_str(), "r+");
                if (f) std::fputs(after.c_str(), f), std::fclose(f);
            },
        };
        runoptions opt;
        opt.name = mainp.c_str();
        opt.geometry = true;
        put(before);
        swappingscreen a(keys, deeds);
        const support::programrun ra = support::runon(a, opt);
        swappingscreen b(keys, {});
        const support::programrun rb = support::runon(b, opt);  // sub.h is the changed one now
        const std::size_t want = 13;                            // the first picture, then one a key
        if (ra.status != 0 || a.pictures.size() != want) {
            std::fprintf(stderr, "swapped: status %d, %zu pictures\n%s", ra.status, a.pictures.size(),
                         ra.err.c_str());
            _exit(1);
        }
        if (rb.status != 0 || b.pictures.size() != want) _exit(2);
        _exit(a.pictures.back() == b.pictures.back() ? 0 : 3);
    }
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(ws)) << "ended by signal " << WTERMSIG(ws) << " (SIGALRM: a step hung)";
    EXPECT_EQ(WEXITSTATUS(ws), 0)
        << "1: a step failed, 3: the step after the change is not the changed program's";
}

// A screen that replaces the program with another at its first End prompt
// and reports the change as --watch's devices do.
class rewritingscreen : public bgi::memoryscreen {
public:
    rewritingscreen(std::string path, std::string text)
        : bgi::memoryscreen(640, 480, keys()), path_(std::move(path)), text_(std::move(text)) {}
    void pump(bgi::keyqueue& q, bool wait, const bgi::framebuffer& fb) override {
        if (wait && !done_) {
            spit(path_, text_);
            bgi::gesture g{};
            g.k = bgi::gesture::changed;
            bgi::pushgesture(g);
            done_ = true;
        }
        bgi::memoryscreen::pump(q, wait, fb);
    }

private:
    static std::vector<bgi::keytoken> keys() {
        std::vector<bgi::keytoken> t;
        std::string err;
        if (!bgi::parsekeys("i i", t, err)) std::abort();
        return t;
    }
    std::string path_, text_;
    bool done_ = false;
};

// --watch: the program read again reports its own diagnostics, in the title
// and in the list at the end; the first program's are gone.
TEST(Reliability, WatchReadsTheDiagnosticsAgain) {
    support::scratch s("reliab");
    const std::string path = s.path("p.h");
    spit(path, pgm("L X+0 Y+0 F100\nL Xnan\n"));
    char* text = nullptr;
    std::size_t len = 0;
    std::FILE* log = open_memstream(&text, &len);
    ASSERT_NE(log, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        rewritingscreen screen(path, pgm("L X+0 Y+0 F100\nL X+10\nFN 99999999999: Q1 = 1\nL X+ Y+4\n"));
        bgi::setbackend(&screen);
        bgi::settrace(log);
        runoptions opt;
        opt.name = path.c_str();
        opt.geometry = true;
        opt.watch = true;
        backplot_main(opt);
        bgi::reset();
    }
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    std::fclose(log);
    const std::string calls(text, len);
    std::free(text);
    EXPECT_EQ(err.find("p.h:3: error: a malformed number"), std::string::npos) << err;
    EXPECT_NE(err.find("p.h:4: error: FN number out of range"), std::string::npos) << err;
    EXPECT_NE(err.find("p.h:5: error: a malformed number"), std::string::npos) << err;
    // The title after the change counts the new program's two errors.
    EXPECT_NE(calls.rfind(", 2 errors"), std::string::npos);
    EXPECT_NE(calls.find(", 1 error"), std::string::npos);
}

}  // namespace
