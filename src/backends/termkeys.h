// termkeys: turns the bytes a text terminal sends for the keys typed into
// the key codes of the PC keyboard (0 and a scan code for an extended key).
// Pure: no terminal, no clock; the terminal backend feeds it and times out a
// lone ESC.
#pragma once

#include <cstddef>

#include "backend.h"

namespace bgi {

// The decoder's state between reads: a sequence or a UTF-8 character cut
// between two reads waits here. Overflow rule: an escape sequence longer
// than seq holds is dropped whole, up to its final byte.
struct keydecoder {
    static constexpr int seqcap = 32;
    // Mouse reports of the xterm SGR mode (ESC [ < b ; col ; row M or m),
    // for the backend to take after each feed. Overflow rule: a report
    // that finds the list full is dropped.
    struct mouse {
        int b = 0;             // the button field: 0 left, 2 right, +4 Shift, +32 motion, 64/65 wheel
        int col = 0, row = 0;  // 1-based cell
        bool release = false;  // final m
    };
    static constexpr int micecap = 32;
    mouse mice[micecap];
    int nmice = 0;
    unsigned char seq[seqcap];
    int n = 0;             // bytes of an unfinished escape sequence, ESC included
    bool toolong = false;  // skipping the rest of an overlong sequence
    bool aftercr = false;  // the last byte was CR: a LF or NUL right after it is part of Enter
    int utfneed = 0;       // continuation bytes still missing
    unsigned utfcp = 0;    // the character being collected
};

// Decodes n bytes into q. Returns true when Ctrl-C (byte 3) was typed; the
// bytes after it are not decoded (terminal backend, every read).
bool feedkeys(keydecoder& d, const unsigned char* s, std::size_t n, keyqueue& q);
// True while an escape sequence or a character is unfinished: the caller
// waits briefly for its rest, then calls keystimeout (terminal backend).
bool keyspending(const keydecoder& d);
// The wait for the rest ran out: a lone ESC becomes 27, anything else
// unfinished is dropped (terminal backend).
void keystimeout(keydecoder& d, keyqueue& q);

}  // namespace bgi
