// display: the graphics, console, keyboard, text-file and process services
// that the program calls, with the operations and effects of the classic PC
// graphics interface. The core includes only this header; which device shows
// the picture and gives the keys is a backend (backends/backend.h) chosen by
// the executable before the program runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace bgi {

// A pixel position. Positions are whole numbers, but they are carried in a
// double so that a projected point far outside the screen (beyond 16 and 32
// bits, or at infinity) reaches the clipper unwrapped; NaN draws nothing.
using coord = double;

// Palette indices the program uses.
enum colour : int {
    BLACK = 0,
    DARKGRAY = 8,
    LIGHTGREEN = 10,
    LIGHTCYAN = 11,
    LIGHTRED = 12,
    YELLOW = 14,
    WHITE = 15
};

// Graphics start: picks the installed backend's screen, clears it and resets
// every setting. Called once by the entry routine. The driver directory is
// accepted for fidelity and never used: no code is ever loaded from it.
void initgraph(int16_t* graphdriver, int16_t* graphmode, const char* driverpath);
// 0 after a successful start, otherwise a negative error code (entry routine).
int16_t graphresult();
// One-line text for an error code of graphresult (entry routine).
const char* grapherrormsg(int16_t code);
// Largest x and y of the screen (fitview).
int16_t getmaxx();
int16_t getmaxy();
// Sets the viewport and moves the current position to its corner (entry
// routine, readout of the plot pass).
void setviewport(int left, int top, int right, int bottom, int clip);
// Current colour for lines and text (entry routine, plot pass).
void setcolor(int c);
// 8x8 text, top-left corner at (x, y), clipped; leaves the current position
// at (x, y) (title, "End", readout).
void outtextxy(int x, int y, const char* text);
// Solid one-pixel line from the current position to (x, y), both ends drawn,
// clipped; the current position becomes (x, y) (plot pass).
void lineto(coord x, coord y);
// Moves the current position without drawing (readout).
void moveto(coord x, coord y);
// The current position, viewport coordinates, and the current colour (the
// geometry reading's step checkpoints).
coord getx();
coord gety();
int getcolor();
// The bytes of a copy of the whole screen, two pixels a byte (step checkpoints).
std::size_t imagesize();
// Copies the screen into out, imagesize() bytes (step checkpoints).
void getimage(uint8_t* out);
// Puts a copy getimage took back on the screen, of the same size; the
// position, colour and viewport stay (step checkpoints).
void putimage(const uint8_t* in);
// Fills the viewport with the background; current position to (0, 0).
void clearviewport();
// Fills the screen with the background; current position to (0, 0).
void cleardevice();
// The name of the file the run shows, for a device's own title (entry routine).
void titled(const char* name);
// Ends graphics mode; the screen returns to text (dos::exit).
void closegraph();

// Keyboard: nonzero when a key code waits; never waits itself (plot pass).
int kbhit();
// Waits for a key code and takes it; an extended key gives 0 and then its
// scan code (End prompt, readout, viewcmd).
int getch();
// A line has run on for another block of the file, or a file open or read
// was interrupted by a signal: the device acts on a pending ending signal
// and takes the keys typed, for the line's own poll; an ESC among them ends
// the run as ESC while drawing does (line reader, file layer).
void reading();

// A pointer gesture, in screen pixels. The devices deliver them beside the
// keys; the core turns them into view changes (view.h) at the End prompt.
struct gesture {
    enum kind : uint8_t {
        wheel,    // n steps about (x, y): up (n > 0) zooms in as + does
        pan,      // the picture moves by (dx, dy)
        turn,     // the ISO view turns by dx of a screen width
        click,    // a left press and release at (x, y)
        resize,   // a device that follows its window: the screen is now x by y
        changed,  // the program file changed on disk (--watch)
        line,     // the moves of file line n drawn in white, 0 for none (the page's diagnostics list)
    };
    kind k = pan;
    int x = 0, y = 0, dx = 0, dy = 0, n = 0;
};

// True when a gesture waits; never waits itself (plot pass, after kbhit).
bool gesturewaits();
// The End prompt's wait: for a key or a gesture. True with g for a gesture,
// taken from its queue; false when a key waits, left for getch (entry routine).
bool waitgesture(gesture& g);
// A device that follows its window: the screen becomes w x h, cleared, every
// setting kept (entry routine, after a resize gesture).
void resizescreen(int w, int h);

// What the status strip shows: two lines of text, and when the view is a
// plane, the model axes under the pointer: model = o + m * (pixel x, y).
struct stripinfo {
    char keys[160] = "";
    char state[200] = "";
    char axes[2] = {0, 0};  // 0: no coordinates (ISO)
    double o[2] = {0, 0}, m[2][2] = {{0, 0}, {0, 0}};
};
// Hands the strip to the device (entry routine, before each End prompt wait).
void showstrip(const stripinfo& s);
// The device follows its window's pixel size rather than the 640 x 480 screen
// (entry routine, before initgraph: the geometry reading).
void ownsize(bool on);
// The device watches the named file and reports a change (entry routine).
void watchfile(const char* name);

}  // namespace bgi

namespace dos {

// A stream opened for reading in text mode.
struct file;

// Formatted console output on the standard output (banner, prompt, messages).
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reads one white-space separated word into f (capacity cap, terminator
// included). A longer word ends where f is full, the rest left unread;
// returns false then, so the caller can refuse to open a name it does not
// hold whole.
bool scanword(char* f, std::size_t cap);
// Opens a file for reading in text mode; null when it cannot be opened or
// is not readable as a file (a directory); an open that waits (a FIFO
// without a writer) and is interrupted by a signal is tried again after
// bgi::reading (extents pass, every plot pass).
file* fopen(const char* name, const char* mode);
// Reads up to n bytes of text: every CR removed, nothing from the first
// Ctrl-Z on. Returns 0 at the end of the file and after a read error, and
// sets the end-of-file state then, and the error state after an error; a
// read interrupted by a signal is taken up again (line reader).
std::size_t readtext(file* s, char* buf, std::size_t n);
// The next text character, 0 to 255, or -1 at the end (line reader tests).
int getc(file* s);
// True from the first read that found nothing.
bool feof(const file* s);
// Where a stream stands, to come back to after reading ahead.
struct filemark {
    long long raw = 0;
    std::size_t pendpos = 0;
    bool eof = false, ended = false;
};
// Takes the stream's place; false when it cannot go back there (a pipe)
// (the geometry reading's look-ahead).
bool mark(file* s, filemark& m);
// Goes back to a place mark took: the next read continues from there.
void restore(file* s, const filemark& m);
// True from a read that failed: what was read is not the whole file (both passes).
bool ferror(const file* s);
// Tests: the nth read of a file from now on fails as a read error (EIO)
// does; 0 turns the fault off. Reads made by fopen's probe are not counted.
void failread(long nth);
// Closes one stream (extents pass, end of every pass).
void fclose(file* s);
// Closes every stream the program opened (failure paths, ESC).
void fcloseall();
// Ends the program with status: the graphics shut down when they are up,
// pending output written, streams closed. Every way out goes through here.
// Unwinds to the executable's entry point (see backends/backend.h).
[[noreturn]] void exit(int status);

}  // namespace dos
