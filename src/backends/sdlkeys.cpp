// sdlkeys: the PC keyboard's codes for the window's key events.

#include "sdlkeys.h"

#include <iconv.h>

#include <cstring>

namespace bgi::sdlkeys {

namespace {

press ext(int scan, bool textless = false) {
    press p;
    p.code = scan, p.ext = true, p.textless = textless;
    return p;
}

press plain(int code, bool textless = false) {
    press p;
    p.code = code, p.textless = textless;
    return p;
}

// The editing and cursor keys: their scan code alone and with Ctrl, as a
// PC keyboard gives them (0 where Ctrl adds nothing).
struct navkey {
    SDL_Keycode sym;
    SDL_Scancode pad;  // the keypad key that gives it without Num Lock
    int scan, ctrlscan;
};

const navkey navkeys[] = {
    {SDLK_HOME, SDL_SCANCODE_KP_7, 71, 119},   {SDLK_UP, SDL_SCANCODE_KP_8, 72, 0},
    {SDLK_PAGEUP, SDL_SCANCODE_KP_9, 73, 132}, {SDLK_LEFT, SDL_SCANCODE_KP_4, 75, 115},
    {SDLK_RIGHT, SDL_SCANCODE_KP_6, 77, 116},  {SDLK_END, SDL_SCANCODE_KP_1, 79, 117},
    {SDLK_DOWN, SDL_SCANCODE_KP_2, 80, 0},     {SDLK_PAGEDOWN, SDL_SCANCODE_KP_3, 81, 118},
    {SDLK_INSERT, SDL_SCANCODE_KP_0, 82, 0},   {SDLK_DELETE, SDL_SCANCODE_KP_PERIOD, 83, 0},
};

}  // namespace

press translate(SDL_Keycode sym, SDL_Scancode sc, uint16_t mod) {
    const bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
    if (ctrl && (sym == SDLK_c || sc == SDL_SCANCODE_PAUSE)) {
        press p;
        p.interrupt = true;
        return p;
    }
    if (sc == SDL_SCANCODE_KP_ENTER) return plain(13);
    // A keypad key types its digit or point when Num Lock (or Shift) says
    // so, and that text then comes as its own event; the physical key
    // decides, as the layout may name it either way.
    for (const navkey& k : navkeys)
        if (sc == k.pad) return ext(ctrl && k.ctrlscan ? k.ctrlscan : k.scan, true);
    for (const navkey& k : navkeys)
        if (sym == k.sym) return ext(ctrl && k.ctrlscan ? k.ctrlscan : k.scan);
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        const int n = (int)(sym - SDLK_F1);
        return ext((alt ? 104 : ctrl ? 94 : shift ? 84 : 59) + n);
    }
    switch (sym) {
    case SDLK_RETURN: return plain(13);
    case SDLK_ESCAPE: return plain(27);
    case SDLK_BACKSPACE: return plain(8);
    case SDLK_TAB: return shift ? ext(15) : plain(9);
    default: break;
    }
    // Ctrl with a letter types no text: the control code, by the layout's letter.
    if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) return plain((int)(sym - SDLK_a) + 1, true);
    return press{};  // a character key: its text event brings the code
}

int fromtext(const char*& p) {
    const unsigned char c = (unsigned char)*p;
    if (c < 0x80) {
        ++p;
        return c;
    }
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::size_t have = 1;
    while (have < n && ((unsigned char)p[have] & 0xC0) == 0x80) ++have;
    const char* ch = p;
    p += have;
    if (have != n || n == 1) return -1;
    // The PC's code page for the characters beyond ASCII, through the C
    // library's converter; opened once, it lives for the run.
    static iconv_t cp = iconv_open("CP437", "UTF-8");
    if (cp == (iconv_t)-1) return -1;
    char in[4], out[4];
    std::memcpy(in, ch, n);
    char* ip = in;
    char* op = out;
    std::size_t il = n, ol = sizeof out;
    iconv(cp, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cp, &ip, &il, &op, &ol) == (std::size_t)-1 || op - out != 1) return -1;
    return (unsigned char)out[0];
}

bool feed::keydown(SDL_Keycode sym, SDL_Scancode sc, uint16_t mod, keyqueue& q) {
    flush(q);
    const press p = translate(sym, sc, mod);
    if (p.interrupt) return true;
    if (p.code < 0) return false;
    if (p.textless) {
        pending = p;
        waiting = true;
    } else if (p.ext) {
        q.pushext(p.code);
    } else {
        q.push(p.code);
    }
    return false;
}

void feed::text(const char* utf8, keyqueue& q) {
    waiting = false;  // the press that typed this text gives the text only
    for (const char* p = utf8; *p;) {
        const int code = fromtext(p);
        if (code >= 0) q.push(code);
    }
}

void feed::flush(keyqueue& q) {
    if (!waiting) return;
    waiting = false;
    if (pending.ext) q.pushext(pending.code);
    else q.push(pending.code);
}

}  // namespace bgi::sdlkeys
