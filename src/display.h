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

// Drawing in bands over threads. A pass that draws behind its polls keeps
// the current position and colour in a pen of its own and hands each band
// of screen rows to a thread, which draws every line of the pass into its
// rows alone, in line order: each pixel is written by one thread in the
// order lineto writes it, so the picture is lineto's to the byte.

// The current position (viewport coordinates) and the colour.
struct pen {
    coord x = 0, y = 0;
    int colour = 15;
};
// The pen as lineto leaves it, and back (the pass over threads, around its bands); nothing logged.
pen getpen();
void setpen(const pen& p);
// The clip rectangle narrowed to some screen rows, and those rows in
// viewport coordinates widened by one, for bandlineto's first test.
struct band {
    int l = 0, t = 0, r = -1, b = -1;
    double ql = 0, qt = 0, qr = -1, qb = -1;
    double lo = 0, hi = -1;
};
// Band i of n: the screen's rows split evenly (the pass over threads, before its band jobs).
band bandof(int i, int n);
// The band's pixels of lineto(x1, y1) from (x0, y0) in colour c: clipped
// where lineto clips, to the band as well. Bands that do not overlap may
// be drawn at once on several threads (band jobs).
void bandline(coord x0, coord y0, coord x1, coord y1, int c, const band& b);
// lineto for one band, on a pen of the pass's own; a line whose ends lie
// both above or both below the band's rows has no pixel in it.
inline void bandlineto(pen& p, const band& b, coord x, coord y) {
    if (!((p.y < b.lo && y < b.lo) || (p.y > b.hi && y > b.hi))) bandline(p.x, p.y, x, y, p.colour, b);
    p.x = x, p.y = y;
}
// True when the graphics are up and no call log is written: a pass may
// draw in bands (a log wants every lineto in line order with the polls).
bool bandsready();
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
// What n kbhit calls in a row find, up to the first after which a key or a
// gesture waits: returns the calls made, and in found 0 (nothing), 1 (a
// key) or 2 (a gesture alone) (a pass that polls a window of lines at once).
long polls(long n, int& found);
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
// readtext with the CRs left in: the caller removes them (dropcr) before
// the lines are read (the passes over threads, which remove them in parallel).
std::size_t readraw(file* s, char* buf, std::size_t n);
// Removes every CR of [b, e) in place, 16 bytes at a time; returns the new end (readtext, chunk jobs).
char* dropcr(char* b, char* e);
// Where reads at offsets go on: the file's raw offset after the text the
// stream delivered, or -1 when the file is read as a stream only (not a
// regular file, ended already, or a read fault armed) (chunks).
long long rawoffset(const file* s);
// The text the open read ahead and has not handed over yet, moved into buf:
// what readraw would give before it reads the file (chunks, at a pass's start).
std::size_t pending(file* s, char* buf, std::size_t n);
// Up to n raw bytes at offset at: fewer only at the file's end; -1 after a
// read error. No text rule applied, no stream state changed: any thread,
// several at once (chunk jobs).
long readat(const file* s, long long at, char* buf, std::size_t n);
// Reads at offsets met the end (failed: a read error): the stream ends as readtext would leave it (chunks).
void endread(file* s, bool failed);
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
