// The window's key translation: what each key press and typed text gives
// the program, as a PC keyboard would.

#include "backends/sdlkeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bgi::keyqueue;
namespace keys = bgi::sdlkeys;

std::vector<int> drain(keyqueue& q) {
    std::vector<int> out;
    while (!q.empty()) out.push_back(q.pop());
    return out;
}

struct keyrow {
    const char* what;
    SDL_Keycode sym;
    SDL_Scancode sc;
    uint16_t mod;
    int code;  // -1: the key's text brings it
    bool ext;
    bool textless;
};

TEST(WindowKeys, KeyTable) {
    const keyrow rows[] = {
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13, false, false},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, 13, false, false},
        {"ESC", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27, false, false},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8, false, false},
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, 9, false, false},
        {"Shift-Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, 15, true, false},
        {"Up", SDLK_UP, SDL_SCANCODE_UP, 0, 72, true, false},
        {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 75, true, false},
        {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 77, true, false},
        {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 80, true, false},
        {"Shift-Left is Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_RSHIFT, 75, true, false},
        {"Home", SDLK_HOME, SDL_SCANCODE_HOME, 0, 71, true, false},
        {"End", SDLK_END, SDL_SCANCODE_END, 0, 79, true, false},
        {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, 73, true, false},
        {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, 81, true, false},
        {"Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, 82, true, false},
        {"Del", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 83, true, false},
        {"Ctrl-Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL, 115, true, false},
        {"Ctrl-Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_RCTRL, 116, true, false},
        {"Ctrl-End", SDLK_END, SDL_SCANCODE_END, KMOD_LCTRL, 117, true, false},
        {"Ctrl-PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, 118, true, false},
        {"Ctrl-Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LCTRL, 119, true, false},
        {"Ctrl-PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LCTRL, 132, true, false},
        {"Ctrl-Up is Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_LCTRL, 72, true, false},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, 59, true, false},
        {"F5", SDLK_F5, SDL_SCANCODE_F5, 0, 63, true, false},
        {"F10", SDLK_F10, SDL_SCANCODE_F10, 0, 68, true, false},
        {"Shift-F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT, 84, true, false},
        {"Ctrl-F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_LCTRL, 103, true, false},
        {"Alt-F2", SDLK_F2, SDL_SCANCODE_F2, KMOD_LALT, 105, true, false},
        {"F11 is no key of the PC", SDLK_F11, SDL_SCANCODE_F11, 0, -1, false, false},
        // Keypad without Num Lock: the cursor keys, unless text follows.
        {"keypad 7 Home", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, 71, true, true},
        {"keypad 8 Up", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, 72, true, true},
        {"keypad 9 PgUp", SDLK_KP_9, SDL_SCANCODE_KP_9, 0, 73, true, true},
        {"keypad 4 Left", SDLK_KP_4, SDL_SCANCODE_KP_4, 0, 75, true, true},
        {"keypad 6 Right", SDLK_KP_6, SDL_SCANCODE_KP_6, 0, 77, true, true},
        {"keypad 1 End", SDLK_KP_1, SDL_SCANCODE_KP_1, 0, 79, true, true},
        {"keypad 2 Down", SDLK_KP_2, SDL_SCANCODE_KP_2, 0, 80, true, true},
        {"keypad 3 PgDn", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, 81, true, true},
        {"keypad 0 Ins", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, 82, true, true},
        {"keypad point Del", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, 83, true, true},
        {"keypad 4 named Left by the layout", SDLK_LEFT, SDL_SCANCODE_KP_4, 0, 75, true, true},
        {"keypad 5 gives nothing", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, -1, false, false},
        {"keypad + types", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, -1, false, false},
        // Character keys type text; Ctrl with a letter types none.
        {"a", SDLK_a, SDL_SCANCODE_A, 0, -1, false, false},
        {"Shift-7", SDLK_7, SDL_SCANCODE_7, KMOD_LSHIFT, -1, false, false},
        {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, -1, false, false},
        {"Ctrl-A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, 1, false, true},
        {"Ctrl-Z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, 26, false, true},
        {"Ctrl-Q on a layout with Q where A is", SDLK_q, SDL_SCANCODE_A, KMOD_LCTRL, 17, false, true},
        {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, -1, false, false},
    };
    for (const keyrow& r : rows) {
        SCOPED_TRACE(r.what);
        const keys::press p = keys::translate(r.sym, r.sc, r.mod);
        EXPECT_FALSE(p.interrupt);
        EXPECT_EQ(p.code, r.code);
        if (r.code >= 0) {
            EXPECT_EQ(p.ext, r.ext);
            EXPECT_EQ(p.textless, r.textless);
        }
    }
}

TEST(WindowKeys, CtrlCAndCtrlBreakInterrupt) {
    EXPECT_TRUE(keys::translate(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL).interrupt);
    EXPECT_TRUE(keys::translate(SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_RCTRL).interrupt);
    EXPECT_FALSE(keys::translate(SDLK_c, SDL_SCANCODE_C, 0).interrupt);
    EXPECT_FALSE(keys::translate(SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0).interrupt);
}

TEST(WindowKeys, TypedText) {
    struct row {
        const char* text;
        std::vector<int> codes;
    };
    const row rows[] = {
        {"7", {55}},
        {"+", {43}},
        {"K", {75}},
        {" ", {32}},
        {"<", {60}},
        {"\xC3\xBC", {129}},   // u with diaeresis, code page 437
        {"\xC3\xA9", {130}},   // e acute
        {"\xC2\xA3", {156}},   // pound sign
        {"\xE2\x82\xAC", {}},  // the euro sign has no PC code
        {"ab", {97, 98}},      // an input method may commit several
        {"a\xC3\xBC"
         "b",
         {97, 129, 98}},
        {"\xC3", {}},  // a cut character gives nothing
        {"\xBC"
         "a",
         {97}},  // a stray continuation byte is skipped
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        keyqueue q;
        keys::feed feed;
        feed.text(r.text, q);
        EXPECT_EQ(drain(q), r.codes);
    }
}

// One event of the window, for the feed.
struct event {
    enum { down, text, other } kind;
    SDL_Keycode sym = 0;
    SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
    uint16_t mod = 0;
    const char* typed = "";
};

event down(SDL_Keycode sym, SDL_Scancode sc, uint16_t mod = 0) { return {event::down, sym, sc, mod, ""}; }
event text(const char* s) { return {event::text, 0, SDL_SCANCODE_UNKNOWN, 0, s}; }
event other() { return {event::other}; }

TEST(WindowKeys, EachPressGivesItsCodesOnceInOrder) {
    struct row {
        const char* what;
        std::vector<event> events;
        std::vector<int> codes;
    };
    const row rows[] = {
        {"a letter: key then its text", {down(SDLK_t, SDL_SCANCODE_T), text("t")}, {116}},
        {"shifted letter", {down(SDLK_t, SDL_SCANCODE_T, KMOD_LSHIFT), text("T")}, {84}},
        {"keypad 7 with Num Lock types 7", {down(SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM), text("7")}, {55}},
        {"keypad 7 without Num Lock is Home", {down(SDLK_KP_7, SDL_SCANCODE_KP_7), other()}, {0, 71}},
        {"keypad 9 without Num Lock, last event", {down(SDLK_KP_9, SDL_SCANCODE_KP_9)}, {0, 73}},
        {"keypad 4 then a letter",
         {down(SDLK_KP_4, SDL_SCANCODE_KP_4), down(SDLK_x, SDL_SCANCODE_X), text("x")},
         {0, 75, 120}},
        {"arrow then Enter then ESC",
         {down(SDLK_LEFT, SDL_SCANCODE_LEFT), down(SDLK_RETURN, SDL_SCANCODE_RETURN),
          down(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)},
         {0, 75, 13, 27}},
        {"typed ahead: +, -, 7, 9, space",
         {down(SDLK_PLUS, SDL_SCANCODE_EQUALS, KMOD_LSHIFT), text("+"), other(),
          down(SDLK_MINUS, SDL_SCANCODE_MINUS), text("-"), other(), down(SDLK_7, SDL_SCANCODE_7), text("7"),
          down(SDLK_9, SDL_SCANCODE_9), text("9"), down(SDLK_SPACE, SDL_SCANCODE_SPACE), text(" ")},
         {43, 45, 55, 57, 32}},
        {"Ctrl-A types nothing: its control code", {down(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL), other()}, {1}},
        {"a dead key alone gives nothing", {down(SDLK_UNKNOWN, SDL_SCANCODE_APOSTROPHE), other()}, {}},
        {"F1", {down(SDLK_F1, SDL_SCANCODE_F1)}, {0, 59}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        keyqueue q;
        keys::feed feed;
        for (const event& e : r.events) {
            switch (e.kind) {
            case event::down: EXPECT_FALSE(feed.keydown(e.sym, e.sc, e.mod, q)); break;
            case event::text: feed.text(e.typed, q); break;
            case event::other: feed.flush(q); break;
            }
        }
        feed.flush(q);
        EXPECT_EQ(drain(q), r.codes);
    }
}

TEST(WindowKeys, CtrlCStopsTheFeed) {
    keyqueue q;
    keys::feed feed;
    EXPECT_FALSE(feed.keydown(SDLK_KP_8, SDL_SCANCODE_KP_8, 0, q));
    EXPECT_TRUE(feed.keydown(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, q));
    EXPECT_EQ(drain(q), (std::vector<int>{0, 72}));
}

TEST(WindowKeys, FullQueueDropsWholeKeys) {
    keyqueue q;
    keys::feed feed;
    for (int i = 0; i < keyqueue::cap - 1; ++i) q.push('a');
    feed.keydown(SDLK_LEFT, SDL_SCANCODE_LEFT, 0, q);  // needs two places: dropped
    feed.text("b", q);                                 // one place: taken
    EXPECT_EQ(q.count, keyqueue::cap);
    std::vector<int> codes = drain(q);
    EXPECT_EQ(codes.back(), 'b');
}

}  // namespace
