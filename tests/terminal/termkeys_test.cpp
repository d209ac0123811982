// The terminal's key decoder: the bytes of xterm, VT220, rxvt and the Linux
// console for each key, and the PC key codes they must give.

#include "backends/termkeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct decoded {
    std::vector<int> codes;
    bool interrupted = false;
    bool pending = false;
};

std::vector<int> drain(bgi::keyqueue& q) {
    std::vector<int> v;
    while (!q.empty()) v.push_back(q.pop());
    return v;
}

// Feeds the bytes in pieces cut at the given offsets, as reads may deliver them.
decoded feed(const std::string& in, std::vector<std::size_t> cuts = {}) {
    bgi::keydecoder d;
    bgi::keyqueue q;
    decoded r;
    cuts.push_back(in.size());
    std::size_t from = 0;
    for (std::size_t to : cuts) {
        if (bgi::feedkeys(d, (const unsigned char*)in.data() + from, to - from, q)) {
            r.interrupted = true;
            break;
        }
        from = to;
    }
    r.codes = drain(q);
    r.pending = bgi::keyspending(d);
    return r;
}

struct keycase {
    const char* what;
    std::string bytes;
    std::vector<int> codes;
    bool interrupted = false;
};

const std::vector<keycase> keycases = {
    {"printable characters", "aZ7+- ", {'a', 'Z', '7', '+', '-', ' '}},
    {"Enter as CR", "\r", {13}},
    {"Enter as LF", "\n", {13}},
    {"CR LF is one Enter", "\r\n", {13}},
    {"CR NUL is one Enter", std::string("\r\0", 2), {13}},
    {"two Enters", "\r\r\n\n", {13, 13, 13}},
    {"Backspace as DEL", "\x7f", {8}},
    {"Backspace as BS", "\b", {8}},
    {"Tab", "\t", {9}},
    {"other control keys as themselves", "\x01\x1a\x1c", {1, 26, 28}},
    {"Ctrl-@ as the PC gives it", std::string("\0", 1), {0, 3}},
    {"up", "\x1b[A", {0, 72}},
    {"down", "\x1b[B", {0, 80}},
    {"right", "\x1b[C", {0, 77}},
    {"left", "\x1b[D", {0, 75}},
    {"up, application mode", "\x1bOA", {0, 72}},
    {"down, application mode", "\x1bOB", {0, 80}},
    {"right, application mode", "\x1bOC", {0, 77}},
    {"left, application mode", "\x1bOD", {0, 75}},
    {"Home", "\x1b[H", {0, 71}},
    {"End", "\x1b[F", {0, 79}},
    {"Home, VT220", "\x1b[1~", {0, 71}},
    {"End, VT220", "\x1b[4~", {0, 79}},
    {"Home, application mode", "\x1bOH", {0, 71}},
    {"End, application mode", "\x1bOF", {0, 79}},
    {"Home, rxvt", "\x1b[7~", {0, 71}},
    {"End, rxvt", "\x1b[8~", {0, 79}},
    {"Ins", "\x1b[2~", {0, 82}},
    {"Del", "\x1b[3~", {0, 83}},
    {"PgUp", "\x1b[5~", {0, 73}},
    {"PgDn", "\x1b[6~", {0, 81}},
    {"F1 to F4, xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
    {"F1 to F4, VT220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {0, 59, 0, 60, 0, 61, 0, 62}},
    {"F5 to F10",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
    {"F1 to F5, Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
    {"F11 and F12", "\x1b[23~\x1b[24~", {0, 133, 0, 134}},
    {"Shift-Tab", "\x1b[Z", {0, 15}},
    {"keypad Enter, application mode", "\x1bOM", {13}},
    {"Ctrl-Up: the modifier is ignored", "\x1b[1;5A", {0, 72}},
    {"Shift-F1", "\x1b[1;2P", {0, 59}},
    {"Ctrl-Del", "\x1b[3;5~", {0, 83}},
    {"Alt-PgUp", "\x1b[5;3~", {0, 73}},
    {"F1 with a modifier, SS3 form", "\x1bO2P", {0, 59}},
    {"keys around a sequence", "a\x1b[Db", {'a', 0, 75, 'b'}},
    {"an unknown tilde key is dropped whole", "\x1b[99~x", {'x'}},
    {"an unknown final is dropped whole", "\x1b[Ex", {'x'}},
    {"a mouse report is dropped whole", "\x1b[<0;10;5Mq", {'q'}},
    {"a terminal's answer is dropped whole", "\x1b[?1;2cq", {'q'}},
    {"bracketed paste marks are dropped", "\x1b[200~i\x1b[201~", {'i'}},
    {"a cursor move by two is no key", "\x1b[2A", {}},
    {"Alt and a letter: no PC key", "\x1bxy", {'y'}},
    {"ESC before a sequence is a lone ESC", "\x1b\x1b[A", {27, 0, 72}},
    {"ESC before a control key is a lone ESC", "\x1b\t", {27, 9}},
    {"a control byte ends a sequence", "\x1b[1\rz", {13, 'z'}},
    {"an overlong sequence is dropped to its final byte",
     "\x1b[" + std::string(40, '1') + ";" + std::string(20, '2') + "~z",
     {'z'}},
    {"Latin-1 letters keep their codes", "\xc3\xa4\xc3\x9f", {0xE4, 0xDF}},
    {"characters beyond Latin-1 have no code", "\xe2\x82\xac\xf0\x9f\x98\x80z", {'z'}},
    {"a broken character is dropped", "\xc3z", {'z'}},
    {"Ctrl-C", "\x03", {}, true},
    {"keys before Ctrl-C stay, the rest is not read",
     "ab\x03"
     "cd",
     {'a', 'b'},
     true},
    {"Ctrl-C inside a sequence", "\x1b[1\x03", {}, true},
    {"Ctrl-C after a lone ESC", "\x1b\x03", {27}, true},
    {"Ctrl-C inside a character", "\xc3\x03", {}, true},
};

TEST(TermKeys, EachKeyGivesItsCodes) {
    for (const keycase& k : keycases) {
        decoded r = feed(k.bytes);
        EXPECT_EQ(r.codes, k.codes) << k.what;
        EXPECT_EQ(r.interrupted, k.interrupted) << k.what;
        EXPECT_FALSE(r.pending) << k.what;
    }
}

// A read may end anywhere inside a sequence or a character.
TEST(TermKeys, ReadsCutAnywhereGiveTheSameCodes) {
    for (const keycase& k : keycases)
        for (std::size_t cut = 1; cut < k.bytes.size(); ++cut) {
            decoded r = feed(k.bytes, {cut});
            EXPECT_EQ(r.codes, k.codes) << k.what << ", cut at " << cut;
            EXPECT_EQ(r.interrupted, k.interrupted) << k.what << ", cut at " << cut;
        }
}

struct waitcase {
    const char* what;
    std::string bytes;
    std::vector<int> before;  // codes before the wait runs out
    std::vector<int> after;   // codes the time-out adds
};

const std::vector<waitcase> waitcases = {
    {"a lone ESC waits, then is ESC", "\x1b", {}, {27}},
    {"a key, then a lone ESC", "q\x1b", {'q'}, {27}},
    {"a sequence cut short is dropped", "\x1b[", {}, {}},
    {"a sequence cut inside its parameters is dropped", "\x1b[1;5", {}, {}},
    {"an application-mode key cut short is dropped", "\x1bO", {}, {}},
    {"an overlong sequence without its end is dropped", "\x1b[" + std::string(40, '1'), {}, {}},
    {"a character cut short is dropped", "\xe2\x82", {}, {}},
};

TEST(TermKeys, UnfinishedInputWaitsThenTimesOut) {
    for (const waitcase& w : waitcases) {
        bgi::keydecoder d;
        bgi::keyqueue q;
        ASSERT_FALSE(bgi::feedkeys(d, (const unsigned char*)w.bytes.data(), w.bytes.size(), q)) << w.what;
        EXPECT_EQ(drain(q), w.before) << w.what;
        EXPECT_TRUE(bgi::keyspending(d)) << w.what;
        bgi::keystimeout(d, q);
        EXPECT_EQ(drain(q), w.after) << w.what;
        EXPECT_FALSE(bgi::keyspending(d)) << w.what;
        // The decoder starts afresh: the next key is read as itself.
        ASSERT_FALSE(bgi::feedkeys(d, (const unsigned char*)"A", 1, q));
        EXPECT_EQ(drain(q), std::vector<int>{'A'}) << w.what;
    }
}

// The rest of a sequence arriving in a later read, before the time-out,
// completes it: the backend only times out after a quiet wait.
TEST(TermKeys, TheRestOfASequenceInALaterReadCompletesIt) {
    bgi::keydecoder d;
    bgi::keyqueue q;
    bgi::feedkeys(d, (const unsigned char*)"\x1b", 1, q);
    EXPECT_TRUE(bgi::keyspending(d));
    bgi::feedkeys(d, (const unsigned char*)"[6~", 3, q);
    EXPECT_FALSE(bgi::keyspending(d));
    EXPECT_EQ(drain(q), (std::vector<int>{0, 81}));
}

}  // namespace

// SGR mouse reports are kept for the backend, never typed as keys; a
// malformed one is dropped whole, and the keys around it still count.
TEST(TermKeys, MouseReportsAreKeptNotTyped) {
    struct {
        const char* in;
        int b, col, row;
        bool release;
        std::vector<int> keys;
    } cases[] = {
        {"\x1b[<64;37;27M", 64, 37, 27, false, {}},
        {"\x1b[<0;1;1Mt", 0, 1, 1, false, {'t'}},
        {"x\x1b[<32;200;100M", 32, 200, 100, false, {'x'}},
        {"\x1b[<2;5;6m", 2, 5, 6, true, {}},
        {"\x1b[<0;5M+", -1, 0, 0, false, {'+'}},  // two numbers: no report
    };
    for (const auto& c : cases) {
        bgi::keydecoder d;
        bgi::keyqueue q;
        const std::string in = c.in;
        bgi::feedkeys(d, (const unsigned char*)in.data(), in.size(), q);
        EXPECT_EQ(drain(q), c.keys) << c.in;
        if (c.b < 0) {
            EXPECT_EQ(d.nmice, 0) << c.in;
            continue;
        }
        ASSERT_EQ(d.nmice, 1) << c.in;
        EXPECT_EQ(d.mice[0].b, c.b);
        EXPECT_EQ(d.mice[0].col, c.col);
        EXPECT_EQ(d.mice[0].row, c.row);
        EXPECT_EQ(d.mice[0].release, c.release);
    }
}
