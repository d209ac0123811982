// screen: the classic graphics calls and the call log over one backend.

#include "screen/screen.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>

#include "backends/backend.h"
#include "screen/device.h"
#include "screen/exit.h"
#include "screen/input.h"
#include "textfile.h"

namespace bgi {

namespace {

// The one graphics service: its device, its log and the state the calls keep.
struct graphstate {
    backend* dev = nullptr;
    std::FILE* trace = nullptr;
    bool up = false;  // between a successful initgraph and closegraph
    int16_t result = 0;
    const char* errmsg = "";
    framebuffer fb;
    std::unique_ptr<uint8_t[]> pixels;
    int vl = 0, vt = 0, vr = 0, vb = 0;  // viewport, screen coordinates
    bool clip = true;
    int colour = 15;
    coord cx = 0, cy = 0;  // current position, viewport coordinates
    cliprect c;            // where pixels may be written, kept by setclip
};

graphstate g;

// A value logged the way the call log wants it: whole numbers, never
// wrapped; beyond the 32-bit range the nearest bound; NaN as "nan".
void logcoord(std::FILE* t, coord v) {
    if (std::isnan(v)) {
        std::fputs("nan", t);
        return;
    }
    if (v > 2147483647.0) v = 2147483647.0;
    if (v < -2147483648.0) v = -2147483648.0;
    std::fprintf(t, "%ld", static_cast<long>(v));
}

// "lineto X Y" or "moveto X Y" in the call log.
void logpos(const char* call, coord x, coord y) {
    std::fputs(call, g.trace);
    std::fputc(' ', g.trace);
    logcoord(g.trace, x);
    std::fputc(' ', g.trace);
    logcoord(g.trace, y);
    std::fputc('\n', g.trace);
}

void logline(const char* s) {
    if (g.trace) {
        std::fputs(s, g.trace);
        std::fputc('\n', g.trace);
    }
}

// The clip rectangle: the viewport when clipping is on, always inside the
// screen (initgraph, setviewport, resizescreen).
void setclip() {
    int l = 0, t = 0, r = g.fb.w - 1, b = g.fb.h - 1;
    if (g.clip) {
        if (g.vl > l) l = g.vl;
        if (g.vt > t) t = g.vt;
        if (g.vr < r) r = g.vr;
        if (g.vb < b) b = g.vb;
    }
    g.c = makeclip(l, t, r, b);
}

void fill(int l, int t, int r, int b) {
    if (fillrect(g.fb, l, t, r, b) && g.dev) g.dev->cleared(l, t, r, b);
}

// The device's look at a long read, for the file layer.
bool longread() { return longreadpoll(); }

// A file opened, for the device (the scripted keyboard counts plot lines from there).
void opened() {
    if (g.dev) g.dev->opened();
}

}  // namespace

backend* device() { return g.dev; }
bool graphicsup() { return g.up; }
std::FILE* calllog() { return g.trace; }

void setbackend(backend* b) {
    g.dev = b;
    dos::hooks h;
    h.longread = longread;
    h.opened = opened;
    dos::sethooks(h);
}
void titled(const char* name) {
    if (g.dev) g.dev->titled(name);
}
const framebuffer& screen() { return g.fb; }
void settrace(std::FILE* log) { g.trace = log; }

void initgraph(int16_t* graphdriver, int16_t* graphmode, const char* driverpath) {
    (void)driverpath;
    logline("initgraph");
    int w = 640, h = 480;
    const char* msg = "no graphics device";
    int r = g.dev ? g.dev->open(w, h, msg) : -2;
    if (r == 0 && (w < 3 || h < 3 || w > 32767 || h > 32767)) {
        g.dev->close();
        r = -6, msg = "screen size out of range";
    }
    if (r != 0) {
        g.result = (int16_t)r;
        g.errmsg = msg;
        return;
    }
    g.pixels.reset(new uint8_t[(size_t)w * h]());
    g.fb = framebuffer{w, h, g.pixels.get()};
    g.vl = g.vt = 0, g.vr = w - 1, g.vb = h - 1, g.clip = true;
    setclip();
    g.colour = 15, g.cx = g.cy = 0;
    g.up = true;
    g.result = 0;
    *graphdriver = 9;  // the detected adapter: a VGA-class screen of our own
    *graphmode = 2;
}

int16_t graphresult() {
    int16_t r = g.result;
    g.result = 0;
    return r;
}

const char* grapherrormsg(int16_t code) { return code == 0 ? "No error" : g.errmsg; }

int16_t getmaxx() { return (int16_t)(g.fb.w - 1); }
int16_t getmaxy() { return (int16_t)(g.fb.h - 1); }

void setviewport(int left, int top, int right, int bottom, int clip) {
    if (g.trace) std::fprintf(g.trace, "setviewport %d %d %d %d %d\n", left, top, right, bottom, clip);
    g.vl = left, g.vt = top, g.vr = right, g.vb = bottom, g.clip = clip != 0;
    setclip();
    g.cx = g.cy = 0;
}

void setcolor(int c) {
    if (g.trace) std::fprintf(g.trace, "setcolor %d\n", c);
    g.colour = c & 15;
}

void outtextxy(int x, int y, const char* text) {
    if (g.trace) std::fprintf(g.trace, "outtextxy %d %d %s\n", x, y, text);
    g.cx = x, g.cy = y;
    if (!g.up) return;
    const int sx = g.vl + x, sy = g.vt + y;
    drawtext(g.fb, sx, sy, text, g.c, (uint8_t)g.colour);
    if (g.dev) g.dev->text(sx, sy, text, g.colour, g.c.l, g.c.t, g.c.r, g.c.b);
}

void lineto(coord x, coord y) {
    if (g.trace) logpos("lineto", x, y);
    if (g.up) drawline(g.fb, g.vl + g.cx, g.vt + g.cy, g.vl + x, g.vt + y, g.c, (uint8_t)g.colour);
    g.cx = x, g.cy = y;
}

pen getpen() { return pen{g.cx, g.cy, g.colour}; }

void setpen(const pen& p) { g.cx = p.x, g.cy = p.y, g.colour = p.colour & 15; }

band bandof(int i, int n) {
    band b;
    const int top = (int)((long long)g.fb.h * i / n), bottom = (int)((long long)g.fb.h * (i + 1) / n) - 1;
    b.c = makeclip(g.c.l, g.c.t > top ? g.c.t : top, g.c.r, g.c.b < bottom ? g.c.b : bottom);
    b.lo = (double)top - g.vt - 1, b.hi = (double)bottom - g.vt + 1;
    return b;
}

void bandline(coord x0, coord y0, coord x1, coord y1, int c, const band& b) {
    drawline(g.fb, g.vl + x0, g.vt + y0, g.vl + x1, g.vt + y1, b.c, (uint8_t)(c & 15));
}

bool bandsready() { return g.up && !g.trace; }

void moveto(coord x, coord y) {
    if (g.trace) logpos("moveto", x, y);
    g.cx = x, g.cy = y;
}

coord getx() { return g.cx; }
coord gety() { return g.cy; }
int getcolor() { return g.colour; }

std::size_t imagesize() { return ((std::size_t)g.fb.w * g.fb.h + 1) / 2; }

void getimage(uint8_t* out) {
    logline("getimage");
    if (!g.up) return;
    const std::size_t n = (std::size_t)g.fb.w * g.fb.h;
    const uint8_t* px = g.fb.px;
    std::size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight pixels a word: a checkpoint copies the whole screen, and a
        // step takes one every few blocks.
        for (; k + 8 <= n; k += 8, out += 4) {
            uint64_t v;
            std::memcpy(&v, px + k, 8);
            v = (v & 0x00FF00FF00FF00FFull) | (v >> 4 & 0x00F000F000F000F0ull);
            v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
            const uint32_t four = (uint32_t)(v | v >> 16);
            std::memcpy(out, &four, 4);
        }
    }
    for (; k + 1 < n; k += 2) *out++ = (uint8_t)(px[k] | px[k + 1] << 4);
    if (n & 1) *out = px[n - 1];
}

void putimage(const uint8_t* in) {
    logline("putimage");
    if (!g.up) return;
    const std::size_t n = (std::size_t)g.fb.w * g.fb.h;
    uint8_t* px = g.fb.px;
    std::size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 8 <= n; k += 8, in += 4) {
            uint32_t four;
            std::memcpy(&four, in, 4);
            uint64_t v = four;
            v = (v | v << 16) & 0x0000FFFF0000FFFFull;
            v = (v | v << 8) & 0x00FF00FF00FF00FFull;
            v = (v & 0x000F000F000F000Full) | (v << 4 & 0x0F000F000F000F00ull);
            std::memcpy(px + k, &v, 8);
        }
    }
    for (; k + 1 < n; k += 2, ++in) px[k] = *in & 15, px[k + 1] = *in >> 4;
    if (n & 1) px[n - 1] = *in & 15;
}

void clearviewport() {
    logline("clearviewport");
    if (g.up) fill(g.vl, g.vt, g.vr, g.vb);
    g.cx = g.cy = 0;
}

void cleardevice() {
    logline("cleardevice");
    if (g.up) fill(0, 0, g.fb.w - 1, g.fb.h - 1);
    g.cx = g.cy = 0;
}

void closegraph() {
    logline("closegraph");
    if (g.up && g.dev) g.dev->close();
    g.up = false;
}

void ownsize(bool on) {
    if (on && g.dev) g.dev->ownsize();
}

void watchfile(const char* name) {
    if (g.dev) g.dev->watch(name);
}

void resizescreen(int w, int h) {
    if (!g.up || w < 3 || h < 3 || w > 32767 || h > 32767) return;
    if (g.trace) std::fprintf(g.trace, "resizescreen %d %d\n", w, h);
    g.pixels.reset(new uint8_t[(size_t)w * h]());
    g.fb = framebuffer{w, h, g.pixels.get()};
    if (g.dev) g.dev->cleared(0, 0, w - 1, h - 1);
    setclip();
}

void reset() {
    dos::fcloseall();
    resetinput();
    g.up = false;
    g.result = 0;
    g.trace = nullptr;
    g.dev = nullptr;
    g.fb = framebuffer{};
    setclip();
    g.pixels.reset();
    dos::sethooks(dos::hooks{});
}

}  // namespace bgi

namespace dos {

int shutdown(int status) {
    // Every way out, whatever its cause, shuts the graphics down first when
    // they are up, so the device and the log both end whole.
    if (bgi::g.up) bgi::closegraph();
    if (bgi::g.trace) std::fprintf(bgi::g.trace, "exit %d\n", status);
    std::fflush(stdout);
    fcloseall();
    if (bgi::g.dev) status = bgi::g.dev->finish(status);
    return status;
}

}  // namespace dos
