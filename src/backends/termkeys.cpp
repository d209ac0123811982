// termkeys: terminal key bytes to PC key codes.

#include "termkeys.h"

namespace bgi {

namespace {

// Scan codes of the PC keyboard.
enum scan : int {
    F1 = 59,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    HOME = 71,
    UP = 72,
    PGUP = 73,
    LEFT = 75,
    RIGHT = 77,
    END = 79,
    DOWN = 80,
    PGDN = 81,
    INS = 82,
    DEL = 83,
    F11 = 133,
    F12 = 134,
    SHIFTTAB = 15,
};

// The scan code of ESC [ p1 ~ (VT220 and xterm editing and function keys),
// 0 for none.
int tildekey(int p1) {
    switch (p1) {
    case 1:
    case 7: return HOME;  // 7 and 8: rxvt
    case 2: return INS;
    case 3: return DEL;
    case 4:
    case 8: return END;
    case 5: return PGUP;
    case 6: return PGDN;
    case 11: return F1;
    case 12: return F2;
    case 13: return F3;
    case 14: return F4;
    case 15: return F5;
    case 17: return F6;
    case 18: return F7;
    case 19: return F8;
    case 20: return F9;
    case 21: return F10;
    case 23: return F11;
    case 24: return F12;
    default: return 0;
    }
}

// The scan code of a final letter shared by ESC [ and ESC O (arrows, Home,
// End, F1 to F4), 0 for none.
int letterkey(unsigned char f) {
    switch (f) {
    case 'A': return UP;
    case 'B': return DOWN;
    case 'C': return RIGHT;
    case 'D': return LEFT;
    case 'H': return HOME;
    case 'F': return END;
    case 'P': return F1;
    case 'Q': return F2;
    case 'R': return F3;
    case 'S': return F4;
    default: return 0;
    }
}

// A whole sequence in d.seq[0..n) (ESC, introducer, parameters, final):
// pushes its key, keeps a mouse report, or nothing for a sequence no key of ours sends.
void decodeseq(keydecoder& d, keyqueue& q) {
    const unsigned char* s = d.seq;
    const int n = d.n;
    const unsigned char fin = s[n - 1];
    if (s[1] == 'O') {
        if (fin == 'M') {
            q.push(13);  // keypad Enter in application mode
            return;
        }
        if (int k = letterkey(fin)) q.pushext(k);
        return;
    }
    // ESC [ [ A..E: the Linux console's F1 to F5.
    if (n == 4 && s[2] == '[') {
        if (fin >= 'A' && fin <= 'E') q.pushext(F1 + (fin - 'A'));
        return;
    }
    // A mouse report of the SGR mode: three numbers after '<'.
    if (s[2] == '<' && (fin == 'M' || fin == 'm')) {
        int v[3] = {0, 0, 0}, k = 0;
        for (int i = 3; i < n - 1; ++i) {
            if (s[i] == ';') {
                if (++k > 2) return;
            } else if (s[i] >= '0' && s[i] <= '9') {
                if (v[k] < 100000) v[k] = v[k] * 10 + (s[i] - '0');
            } else {
                return;
            }
        }
        if (k != 2) return;
        if (d.nmice < keydecoder::micecap)
            d.mice[d.nmice++] = keydecoder::mouse{v[0], v[1], v[2], fin == 'm'};
        return;
    }
    // Parameters: digits and ';' only. A private marker (<, =, >, ?) or an
    // intermediate byte belongs to reports and modes, never to a key.
    int p1 = -1;
    bool first = true;
    for (int i = 2; i < n - 1; ++i) {
        unsigned char c = s[i];
        if (c >= '0' && c <= '9') {
            if (first) {
                if (p1 < 0) p1 = 0;
                if (p1 < 1000) p1 = p1 * 10 + (c - '0');
            }
        } else if (c == ';') {
            first = false;
        } else {
            return;
        }
    }
    if (fin == '~') {
        if (int k = tildekey(p1)) q.pushext(k);
        return;
    }
    if (fin == 'Z') {
        q.pushext(SHIFTTAB);
        return;
    }
    // ESC [ 1 ; 5 A and the like: a modifier on a letter key; the key counts.
    if (p1 > 1) return;
    if (int k = letterkey(fin)) q.pushext(k);
}

// One byte outside any sequence.
void ground(keydecoder& d, unsigned char b, keyqueue& q) {
    const bool cr = d.aftercr;
    d.aftercr = false;
    if (d.utfneed) {
        if ((b & 0xC0) == 0x80) {
            d.utfcp = (d.utfcp << 6) | (b & 0x3F);
            if (--d.utfneed == 0 && d.utfcp >= 0xA0 && d.utfcp <= 0xFF) q.push((int)d.utfcp);
            return;
        }
        d.utfneed = 0;  // a broken character: dropped, the byte counts on its own
    }
    if (b == 27) {
        d.seq[0] = b;
        d.n = 1;
        return;
    }
    if (b == 13) {
        q.push(13);
        d.aftercr = true;
        return;
    }
    if (b == 10 || b == 0) {
        if (cr) return;  // CR LF and CR NUL are one Enter
        if (b == 10) q.push(13);
        else q.pushext(3);  // Ctrl-@, as the PC keyboard gives it
        return;
    }
    if (b == 127 || b == 8) {
        q.push(8);
        return;
    }
    if (b < 0x80) {
        q.push(b);
        return;
    }
    // UTF-8: the Latin-1 characters keep their one-byte codes; the rest has none.
    if (b >= 0xC2 && b <= 0xDF) d.utfneed = 1, d.utfcp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) d.utfneed = 2, d.utfcp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) d.utfneed = 3, d.utfcp = b & 0x07;
}

}  // namespace

bool feedkeys(keydecoder& d, const unsigned char* s, std::size_t n, keyqueue& q) {
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = s[i];
        if (d.n == 0) {
            if (b == 3) {
                d.aftercr = false;
                d.utfneed = 0;
                return true;
            }
            ground(d, b, q);
            continue;
        }
        // Inside a sequence. A control byte cannot belong to one: the
        // sequence is given up (a lone ESC counts as ESC) and the byte
        // counts on its own, so Ctrl-C and a new ESC always work.
        if (b < 0x20 || b == 0x7F) {
            if (d.n == 1) q.push(27);
            d.n = 0;
            d.toolong = false;
            if (b == 3) return true;
            ground(d, b, q);
            continue;
        }
        if (d.n == 1) {
            if (b == '[' || b == 'O') {
                d.seq[d.n++] = b;
            } else {
                d.n = 0;  // ESC and a character: Alt with a key, which the PC keys lack
            }
            continue;
        }
        const bool csi = d.seq[1] == '[';
        const bool linuxfn = csi && d.n == 3 && d.seq[2] == '[';
        const bool ends = b >= 0x40 && b <= 0x7E && !(csi && d.n == 2 && b == '[');
        if (d.toolong) {
            if (ends) d.n = 0, d.toolong = false;
            continue;
        }
        if (ends || linuxfn) {
            d.seq[d.n++] = b;
            decodeseq(d, q);
            d.n = 0;
            continue;
        }
        if (b >= 0x80) {  // not part of any sequence
            d.n = 0;
            ground(d, b, q);
            continue;
        }
        if (d.n == keydecoder::seqcap - 1) {
            d.toolong = true;
            continue;
        }
        d.seq[d.n++] = b;
    }
    return false;
}

bool keyspending(const keydecoder& d) { return d.n > 0 || d.toolong || d.utfneed > 0; }

void keystimeout(keydecoder& d, keyqueue& q) {
    if (d.n == 1 && !d.toolong) q.push(27);
    d.n = 0;
    d.toolong = false;
    d.utfneed = 0;
}

}  // namespace bgi
