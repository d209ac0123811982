// sdlkeys: window key events to PC key codes. A pure unit without a window,
// so the whole key table can be tested; sdl.cpp feeds it the events.
#pragma once

#include <SDL_keyboard.h>

#include "backend.h"

namespace bgi::sdlkeys {

// What one key press gives by itself.
struct press {
    int code = -1;           // the code, or the scan code when ext; -1 for none
    bool ext = false;        // an extended key: 0, then code
    bool textless = false;   // only when no text event follows this press
    bool interrupt = false;  // Ctrl-C or Ctrl-Break: ends the program
};

// The code of a key press from its key, its physical key and the modifiers
// held (sdl.cpp through feed, the key table test).
press translate(SDL_Keycode sym, SDL_Scancode sc, uint16_t mod);

// The next key code of typed text (UTF-8) at p, advancing p past one
// character; -1 for a character the PC code page lacks (sdl.cpp, tests).
int fromtext(const char*& p);

// Turns the window's key events, in arrival order, into codes in q. The
// window reports a key that types a character twice (as a key and as its
// text); the text wins, so a key press waits until the next event shows
// whether its text follows. Overflow: what the queue cannot take is dropped.
struct feed {
    // A key went down (sdl.cpp on SDL_KEYDOWN). Returns true for an interrupt key.
    bool keydown(SDL_Keycode sym, SDL_Scancode sc, uint16_t mod, keyqueue& q);
    // Text was typed (sdl.cpp on SDL_TEXTINPUT).
    void text(const char* utf8, keyqueue& q);
    // Any other event, or no event left: a waiting press gives its own code.
    void flush(keyqueue& q);

    press pending;
    bool waiting = false;
};

}  // namespace bgi::sdlkeys
