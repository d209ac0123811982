// display: the graphics, console, keyboard and file services over one
// backend. All pixels are written here, through one clip rectangle, so every
// device shows exactly the same picture.

#include "display.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "backends/backend.h"
#include "font8x8.h"

namespace bgi {

const uint32_t palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

bool keyqueue::push(int code) {
    if (count == cap) return false;
    q[(head + count) % cap] = static_cast<uint8_t>(code);
    ++count;
    return true;
}

bool keyqueue::pushext(int scan) {
    if (count > cap - 2) return false;
    push(0);
    push(scan);
    return true;
}

int keyqueue::pop() {
    int c = q[head];
    head = (head + 1) % cap;
    --count;
    return c;
}

bool gesturequeue::push(const gesture& g) {
    if (count > 0) {
        gesture& last = q[(head + count - 1) % cap];
        if (last.k == g.k) {
            switch (g.k) {
            case gesture::pan:
            case gesture::turn: last.dx += g.dx, last.dy += g.dy; return true;
            case gesture::wheel:
                if (last.x == g.x && last.y == g.y) {
                    last.n += g.n;
                    return true;
                }
                break;
            case gesture::resize: last = g; return true;
            default: break;
            }
        }
    }
    if (count == cap) return false;
    q[(head + count) % cap] = g;
    ++count;
    return true;
}

gesture gesturequeue::pop() {
    gesture g = q[head];
    head = (head + 1) % cap;
    --count;
    return g;
}

namespace {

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
    coord cx = 0, cy = 0;                     // current position, viewport coordinates
    int cl = 0, ct = 0, cr = -1, cb = -1;     // the clip rectangle (cliprect), kept by setquick
    double ql = 0, qt = 0, qr = -1, qb = -1;  // the same as doubles, for drawline's first test
    keyqueue keys;
    gesturequeue gestures;
    bool either = false;  // the End prompt waits: a gesture ends the wait too
    stripinfo strip;
    int px = 0, py = 0;        // the pointer
    bool pin = false;          // the pointer is over the picture
    bool filechanged = false;  // the watched file changed: taken at the End prompt, never ends a pass
};

}  // namespace
graphstate g;  // the one graphics service; dos:: reads its device
namespace {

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

// The rectangle where pixels may be written, in screen coordinates: the
// viewport when clipping is on, always inside the screen. Empty when r < l.
struct rect {
    int l, t, r, b;
};

rect cliprect() {
    rect c{0, 0, g.fb.w - 1, g.fb.h - 1};
    if (g.clip) {
        if (g.vl > c.l) c.l = g.vl;
        if (g.vt > c.t) c.t = g.vt;
        if (g.vr < c.r) c.r = g.vr;
        if (g.vb < c.b) c.b = g.vb;
    }
    return c;
}

// Keeps the doubles of the clip rectangle up to date (initgraph, setviewport).
void setquick() {
    const rect c = cliprect();
    g.cl = c.l, g.ct = c.t, g.cr = c.r, g.cb = c.b;
    g.ql = c.l, g.qt = c.t, g.qr = c.r, g.qb = c.b;
}

// A line wholly inside the clip rectangle, as nearly every line of a
// drawing is: the steps of rasterline from k = 0, in plain integers and
// with nothing to clip.
inline void insideline(int x0, int y0, int x1, int y1, uint8_t col) {
    const int dx = x1 - x0, dy = y1 - y0;
    const bool xm = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int da = xm ? dx : dy, db = xm ? dy : dx;
    const int na = da < 0 ? -da : da, nb = db < 0 ? -db : db;
    const std::ptrdiff_t w = g.fb.w;
    const std::ptrdiff_t astep = (da < 0 ? -1 : 1) * (xm ? 1 : w);
    const std::ptrdiff_t bstep = (db < 0 ? -1 : 1) * (xm ? w : 1);
    std::ptrdiff_t at = (std::ptrdiff_t)y0 * w + x0;
    int rem = na;
    for (int k = 0;; ++k) {
        g.fb.px[at] = col;
        if (k == na) return;
        at += astep;
        rem += 2 * nb;
        if (rem >= 2 * na) {
            rem -= 2 * na;
            at += bstep;
        }
    }
}

// Pixels of the line from (x0, y0) to (x1, y1), integers, both ends
// included, limited to the clip rectangle. The pixel of step k along the
// major axis is offset on the minor axis by floor((2 k minor + major) /
// (2 major)); the visible steps are found by solving that for the rectangle,
// so a far end point costs nothing and the visible part is exactly the part
// of the whole line that lies inside.
void rasterline(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const rect& c, uint8_t col) {
    if (c.r < c.l || c.b < c.t) return;
    int64_t dx = x1 - x0, dy = y1 - y0;
    bool xmajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // Work in (major, minor) terms.
    int64_t a0 = xmajor ? x0 : y0, b0 = xmajor ? y0 : x0;
    int64_t da = xmajor ? dx : dy, db = xmajor ? dy : dx;
    int64_t alo = xmajor ? c.l : c.t, ahi = xmajor ? c.r : c.b;
    int64_t blo = xmajor ? c.t : c.l, bhi = xmajor ? c.b : c.r;
    int sa = da < 0 ? -1 : 1, sb = db < 0 ? -1 : 1;
    using i128 = __int128;
    i128 na = da < 0 ? -(i128)da : da, nb = db < 0 ? -(i128)db : db;
    // Steps k in [0, na] with a = a0 + sa k inside [alo, ahi].
    i128 klo = 0, khi = na;
    auto clampk = [&](i128 lo, i128 hi) {
        if (lo > klo) klo = lo;
        if (hi < khi) khi = hi;
    };
    if (sa > 0) clampk((i128)alo - a0, (i128)ahi - a0);
    else clampk((i128)a0 - ahi, (i128)a0 - alo);
    if (klo > khi) return;
    // Minor offset m(k) = floor((2 k nb + na) / (2 na)), nondecreasing in k.
    i128 mlo = sb > 0 ? (i128)blo - b0 : (i128)b0 - bhi;
    i128 mhi = sb > 0 ? (i128)bhi - b0 : (i128)b0 - blo;
    if (na == 0) {
        // A single point.
        if (0 < mlo || 0 > mhi) return;
    } else if (nb == 0) {
        if (0 < mlo || 0 > mhi) return;
    } else {
        auto ceildiv = [](i128 p, i128 q) {  // q > 0
            return p >= 0 ? (p + q - 1) / q : -((-p) / q);
        };
        // m(k) >= mlo  <=>  2 k nb >= 2 na mlo - na
        clampk(ceildiv(2 * na * mlo - na, 2 * nb), khi);
        // m(k) <= mhi  <=>  2 k nb < 2 na (mhi + 1) - na
        clampk(klo, ceildiv(2 * na * (mhi + 1) - na, 2 * nb) - 1);
        if (klo > khi) return;
    }
    i128 twona = 2 * na, num = 2 * klo * nb + na;
    int64_t m = na == 0 ? 0 : (int64_t)(num / twona);
    i128 rem = na == 0 ? 0 : num % twona;
    int64_t a = a0 + sa * (int64_t)klo;
    int64_t b = b0 + sb * m;
    uint8_t* px = g.fb.px;
    const int w = g.fb.w;
    for (i128 k = klo; k <= khi; ++k) {
        if (xmajor) px[b * w + a] = col;
        else px[a * w + b] = col;
        a += sa;
        rem += 2 * nb;
        if (rem >= twona) {
            rem -= twona;
            b += sb;
        }
    }
}

// A piece of a line with a far end: halved until the ends of every piece
// that can reach the clip rectangle are near. A midpoint is rounded once,
// relative to its own size, so the pieces near the screen keep the line's
// position to far better than a pixel wherever its ends lie; a cut computed
// from a far end point would lose it all to cancellation.
void farline(double x0, double y0, double x1, double y1, const rect& c, uint8_t col) {
    constexpr double near = 1048576.0;  // 2^20: below it a piece is drawn as it is
    for (;;) {
        // A piece whose bounding box misses the rectangle has no pixel in it.
        if (std::fmax(x0, x1) < c.l - 0.5 || std::fmin(x0, x1) > c.r + 0.5 || std::fmax(y0, y1) < c.t - 0.5 ||
            std::fmin(y0, y1) > c.b + 0.5)
            return;
        if (std::fabs(x0) <= near && std::fabs(y0) <= near && std::fabs(x1) <= near &&
            std::fabs(y1) <= near) {
            rasterline(std::llround(x0), std::llround(y0), std::llround(x1), std::llround(y1), c, col);
            return;
        }
        const double mx = x0 * 0.5 + x1 * 0.5, my = y0 * 0.5 + y1 * 0.5;
        farline(x0, y0, mx, my, c, col);
        x0 = mx, y0 = my;
    }
}

// The line between two pixel positions in screen coordinates, any values,
// limited to c; (ql, qt, qr, qb) is c as doubles. Every pixel of every
// line is written here: lineto passes the clip rectangle, a band job the
// clip rectangle narrowed to its rows. Each way gives a rectangle exactly
// the pixels of the whole line that lie inside it.
void drawline(coord x0, coord y0, coord x1, coord y1, const rect& c, double ql, double qt, double qr,
              double qb, uint8_t col) {
    if (x0 >= ql && x0 <= qr && x1 >= ql && x1 <= qr && y0 >= qt && y0 <= qb && y1 >= qt && y1 <= qb) {
        // Both ends inside (never NaN): truncated, they stay inside.
        const int ix0 = (int)x0, iy0 = (int)y0, ix1 = (int)x1, iy1 = (int)y1;
        if (ix0 == ix1 && iy0 == iy1) {
            // A line of one pixel, the most common of all in a dense program.
            g.fb.px[(std::ptrdiff_t)iy0 * g.fb.w + ix0] = col;
            return;
        }
        insideline(ix0, iy0, ix1, iy1, col);
        return;
    }
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return;
    if (c.r < c.l || c.b < c.t) return;
    constexpr double exact = 1099511627776.0;  // 2^40: the integer path cannot overflow below
    if (std::fabs(x0) <= exact && std::fabs(y0) <= exact && std::fabs(x1) <= exact &&
        std::fabs(y1) <= exact) {
        rasterline((int64_t)x0, (int64_t)y0, (int64_t)x1, (int64_t)y1, c, col);
        return;
    }
    // An infinite end stands for a point so far away that only its direction
    // matters: 2^160 lies beyond every float the projection can give, and
    // keeps the halving short.
    auto finite = [](double v) { return std::isinf(v) ? std::copysign(0x1p160, v) : v; };
    farline(finite(x0), finite(y0), finite(x1), finite(y1), c, col);
}

void fill(int l, int t, int r, int b) {
    if (l < 0) l = 0;
    if (t < 0) t = 0;
    if (r > g.fb.w - 1) r = g.fb.w - 1;
    if (b > g.fb.h - 1) b = g.fb.h - 1;
    if (r < l || b < t) return;
    for (int y = t; y <= b; ++y) std::memset(g.fb.px + (size_t)y * g.fb.w + l, 0, (size_t)(r - l + 1));
    if (g.dev) g.dev->cleared(l, t, r, b);
}

void logline(const char* s) {
    if (g.trace) {
        std::fputs(s, g.trace);
        std::fputc('\n', g.trace);
    }
}

}  // namespace

void setbackend(backend* b) { g.dev = b; }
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
    setquick();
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
    setquick();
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
    const rect c = cliprect();
    const int sx = g.vl + x, sy = g.vt + y;
    uint8_t* px = g.fb.px;
    const uint8_t col = (uint8_t)g.colour;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        const long gx = sx + 8L * (p - (const unsigned char*)text);
        if (gx > c.r) break;  // the rest of a long title lies beyond the edge
        if (gx + 7 < c.l) continue;
        const uint8_t* glyph = font8x8[(*p >= 32 && *p < 127) ? *p - 32 : 95];
        for (int row = 0; row < 8; ++row) {
            long yy = sy + row;
            if (yy < c.t || yy > c.b || !glyph[row]) continue;
            for (int col8 = 0; col8 < 8; ++col8) {
                long xx = gx + col8;
                if (xx < c.l || xx > c.r || !(glyph[row] & (0x80 >> col8))) continue;
                px[yy * g.fb.w + xx] = col;
            }
        }
    }
    if (g.dev) g.dev->text(sx, sy, text, g.colour, c.l, c.t, c.r, c.b);
}

void lineto(coord x, coord y) {
    if (g.trace) logpos("lineto", x, y);
    if (g.up)
        drawline(g.vl + g.cx, g.vt + g.cy, g.vl + x, g.vt + y, rect{g.cl, g.ct, g.cr, g.cb}, g.ql, g.qt, g.qr,
                 g.qb, (uint8_t)g.colour);
    g.cx = x, g.cy = y;
}

pen getpen() { return pen{g.cx, g.cy, g.colour}; }

void setpen(const pen& p) { g.cx = p.x, g.cy = p.y, g.colour = p.colour & 15; }

band bandof(int i, int n) {
    band b;
    const int top = (int)((long long)g.fb.h * i / n), bottom = (int)((long long)g.fb.h * (i + 1) / n) - 1;
    b.l = g.cl, b.r = g.cr;
    b.t = g.ct > top ? g.ct : top;
    b.b = g.cb < bottom ? g.cb : bottom;
    b.ql = b.l, b.qt = b.t, b.qr = b.r, b.qb = b.b;
    b.lo = (double)top - g.vt - 1, b.hi = (double)bottom - g.vt + 1;
    return b;
}

void bandline(coord x0, coord y0, coord x1, coord y1, int c, const band& b) {
    drawline(g.vl + x0, g.vt + y0, g.vl + x1, g.vt + y1, rect{b.l, b.t, b.r, b.b}, b.ql, b.qt, b.qr, b.qb,
             (uint8_t)(c & 15));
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
    for (std::size_t k = 0; k + 1 < n; k += 2) *out++ = (uint8_t)(px[k] | px[k + 1] << 4);
    if (n & 1) *out = px[n - 1];
}

void putimage(const uint8_t* in) {
    logline("putimage");
    if (!g.up) return;
    const std::size_t n = (std::size_t)g.fb.w * g.fb.h;
    uint8_t* px = g.fb.px;
    for (std::size_t k = 0; k + 1 < n; k += 2, ++in) px[k] = *in & 15, px[k + 1] = *in >> 4;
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

int kbhit() {
    // Pumped on every poll, queue empty or not: the poll is the device's
    // once-per-line moment (present a frame, count lines of a key script).
    if (g.dev) g.dev->pump(g.keys, false, g.fb);
    return !g.keys.empty();
}

void reading() {
    if (!g.dev || !g.up) return;
    const int before = g.keys.count;
    g.dev->reading(g.keys, g.fb);
    // Only the keys taken now: those already queued belong to a wait that
    // takes them itself. A 0 is followed by its scan code, never an ESC.
    for (int k = 0; k < g.keys.count; ++k) {
        const int c = g.keys.q[(g.keys.head + k) % keyqueue::cap];
        if (c == 0) ++k;
        else if (c == 27 && k >= before) {
            closegraph();
            dos::fcloseall();
            dos::exit(0);
        }
    }
}

int getch() {
    while (g.keys.empty()) {
        if (!g.dev) dos::exit(1);
        g.dev->pump(g.keys, true, g.fb);
    }
    int c = g.keys.pop();
    if (g.trace) std::fprintf(g.trace, "getch %d\n", c);
    return c;
}

bool gesturewaits() { return !g.gestures.empty(); }

bool polled(const keyqueue& q) { return !q.empty() || !g.gestures.empty(); }

long polls(long n, int& found) {
    found = 0;
    if (n <= 0) return 0;
    long made = 1;
    if (g.dev) made = g.dev->pumps(g.keys, n, g.fb);
    else if (!polled(g.keys)) made = n;
    if (!g.keys.empty()) found = 1;
    else if (!g.gestures.empty()) found = 2;
    return made;
}

bool pushgesture(const gesture& e) {
    if (e.k != gesture::changed) return g.gestures.push(e);
    g.filechanged = true;
    return true;
}

bool inputready(const keyqueue& q) {
    return !q.empty() || (g.either && (!g.gestures.empty() || g.filechanged));
}

void pointerat(int x, int y, bool inside) { g.px = x, g.py = y, g.pin = inside; }

const stripinfo& strip() { return g.strip; }

void striptext(char* out, std::size_t cap) {
    const stripinfo& s = g.strip;
    if (!s.axes[0] || !g.pin) {
        std::snprintf(out, cap, "%s", s.state);
        return;
    }
    const double a = s.o[0] + s.m[0][0] * g.px + s.m[0][1] * g.py;
    const double b = s.o[1] + s.m[1][0] * g.px + s.m[1][1] * g.py;
    std::snprintf(out, cap, "%s  %c%.3f %c%.3f", s.state, s.axes[0], a, s.axes[1], b);
}

void showstrip(const stripinfo& s) {
    g.strip = s;
    if (g.dev) g.dev->stripped();
}

void ownsize(bool on) {
    if (on && g.dev) g.dev->ownsize();
}

void watchfile(const char* name) {
    if (g.dev) g.dev->watch(name);
}

bool waitgesture(gesture& out) {
    for (;;) {
        if (!g.keys.empty()) return false;
        if (!g.gestures.empty() || g.filechanged) {
            if (!g.gestures.empty()) {
                out = g.gestures.pop();
            } else {
                out = gesture{};
                out.k = gesture::changed;
                g.filechanged = false;
            }
            if (g.trace)
                std::fprintf(g.trace, "gesture %d %d %d %d %d %d\n", (int)out.k, out.x, out.y, out.dx, out.dy,
                             out.n);
            return true;
        }
        if (!g.dev) dos::exit(1);
        g.either = true;
        g.dev->pump(g.keys, true, g.fb);
        g.either = false;
    }
}

void resizescreen(int w, int h) {
    if (!g.up || w < 3 || h < 3 || w > 32767 || h > 32767) return;
    if (g.trace) std::fprintf(g.trace, "resizescreen %d %d\n", w, h);
    g.pixels.reset(new uint8_t[(size_t)w * h]());
    g.fb = framebuffer{w, h, g.pixels.get()};
    if (g.dev) g.dev->cleared(0, 0, w - 1, h - 1);
    setquick();
}

void reset() {
    dos::fcloseall();
    g.gestures = gesturequeue{};
    g.either = false;
    g.filechanged = false;
    g.strip = stripinfo{};
    g.pin = false;
    g.up = false;
    g.result = 0;
    g.keys = keyqueue{};
    g.trace = nullptr;
    g.dev = nullptr;
    g.fb = framebuffer{};
    setquick();
    g.pixels.reset();
}

}  // namespace bgi

namespace dos {

struct file {
    std::FILE* fp = nullptr;
    bool eof = false;     // the end-of-file state
    bool ended = false;   // a Ctrl-Z or an error was met: nothing more is delivered
    bool failed = false;  // a read failed: the error state
    char pend[4096];      // what the open-time probe and getc read ahead
    std::size_t pendpos = 0, pendlen = 0;
};

namespace {

constexpr int maxfiles = 16;  // the main program, programs it calls (8 deep) and spare
file files[maxfiles];
bool inuse[maxfiles];
long failat = 0;  // failread: reads to go before the injected error, 0 for none

// One raw read of the file; an interrupted read is taken up again once the
// device has looked at the signal. 0 at the end and after an error, which
// sets the error state.
std::size_t rawread(file* s, char* buf, std::size_t n) {
    for (;;) {
        if (failat > 0 && --failat == 0) {
            s->failed = true;
            errno = EIO;
            return 0;
        }
        std::size_t got = std::fread(buf, 1, n, s->fp);
        if (!std::ferror(s->fp)) return got;
        const bool interrupted = errno == EINTR;
        if (interrupted) std::clearerr(s->fp);
        else s->failed = true;
        if (got) return got;  // the error, or the next try, waits for the next read
        if (!interrupted) return 0;
        bgi::reading();
    }
}

// The CR bytes of an 8-byte word: 0x80 in each byte that holds one, exact
// in every byte (no borrow runs from one byte into the next).
inline uint64_t crbytes(uint64_t w) {
    constexpr uint64_t ones = 0x0101010101010101u, low7 = 0x7f7f7f7f7f7f7f7fu;
    const uint64_t x = w ^ (ones * '\r');
    return ~(((x & low7) + low7) | x) & ~low7;
}

// One 8-byte word at out with its CRs (m: crbytes of w) taken out, the
// bytes above each moving down one; returns the bytes kept.
inline int squeeze(uint64_t w, uint64_t m, char* out) {
    int keep = 8;
    while (m) {
        // Byte k goes, the bytes above it move down one.
        const int bit = __builtin_ctzll(m) - 7;
        const uint64_t below = (uint64_t(1) << bit) - 1;
        w = (w & below) | ((w >> 8) & ~below);
        --keep;
        m = crbytes(w);  // the zeros shifted in at the top are no CR
    }
    std::memcpy(out, &w, 8);
    return keep;
}

}  // namespace

// 16 bytes at a time: a CR LF file has a CR in one block of two or three,
// so most blocks are moved whole; one with CRs loses them by shifts, word
// by word. Each store lands below the next read (out <= in), so only bytes
// already read are overwritten.
char* dropcr(char* in, char* end) {
    in = (char*)std::memchr(in, '\r', (std::size_t)(end - in));
    if (!in) return end;
    char* out = in;
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - in >= 16; in += 16) {
            uint64_t w0, w1;
            std::memcpy(&w0, in, 8);
            std::memcpy(&w1, in + 8, 8);
            const uint64_t m0 = crbytes(w0), m1 = crbytes(w1);
            if (!(m0 | m1)) {
                std::memcpy(out, &w0, 8);
                std::memcpy(out + 8, &w1, 8);
                out += 16;
                continue;
            }
            out += m0 ? squeeze(w0, m0, out) : (std::memcpy(out, &w0, 8), 8);
            out += m1 ? squeeze(w1, m1, out) : (std::memcpy(out, &w1, 8), 8);
        }
    }
    for (; in < end; ++in)
        if (*in != '\r') *out++ = *in;
    return out;
}

namespace {

// Applies the text-mode rules to n raw bytes in place, the CRs left in
// when keepcr; returns the new length and marks the stream ended at a Ctrl-Z.
std::size_t textmode(file* s, char* buf, std::size_t n, bool keepcr = false) {
    if (void* z = std::memchr(buf, 26, n)) {
        n = (std::size_t)((char*)z - buf);
        s->ended = true;
    }
    if (keepcr) return n;
    return (std::size_t)(dos::dropcr(buf, buf + n) - buf);
}

// Raw read of up to n bytes after the text-mode rules; 0 at the end.
std::size_t rawtext(file* s, char* buf, std::size_t n, bool keepcr = false) {
    while (!s->ended && !s->failed) {
        std::size_t got = rawread(s, buf, n);
        if (got == 0) {
            s->ended = true;  // physical end, or a read error: the pass ends here
            break;
        }
        got = textmode(s, buf, got, keepcr);
        if (got) return got;
    }
    return 0;
}

}  // namespace

void printf(const char* format, ...) {
    char small[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return;
    if ((std::size_t)n < sizeof small) {
        if (bgi::g.dev && bgi::g.up) bgi::g.dev->console(small, (std::size_t)n);
        else std::fwrite(small, 1, (std::size_t)n, stdout);
        return;
    }
    // A long file name in a message: format it whole.
    std::unique_ptr<char[]> big(new char[(std::size_t)n + 1]);
    va_start(ap, format);
    std::vsnprintf(big.get(), (std::size_t)n + 1, format, ap);
    va_end(ap);
    if (bgi::g.dev && bgi::g.up) bgi::g.dev->console(big.get(), (std::size_t)n);
    else std::fwrite(big.get(), 1, (std::size_t)n, stdout);
}

bool scanword(char* f, std::size_t cap) {
    std::fflush(stdout);
    int ch;
    do ch = std::getchar();
    while (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f');
    std::size_t n = 0;
    bool whole = true;
    while (ch != EOF && !(ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f')) {
        if (n + 1 >= cap) {
            // The word ends at the buffer's end: a stream that never gives a
            // blank (/dev/zero) must not keep the prompt reading forever.
            whole = false;
            break;
        }
        f[n++] = (char)ch;
        ch = std::getchar();
    }
    if (cap) f[n] = 0;
    return whole;
}

file* fopen(const char* name, const char* mode) {
    (void)mode;  // the program only ever reads
    int slot = 0;
    while (slot < maxfiles && inuse[slot]) ++slot;
    if (slot == maxfiles) return nullptr;
    std::FILE* fp;
    while (!(fp = std::fopen(name, "rb")) && errno == EINTR) bgi::reading();
    if (!fp) return nullptr;
    file* s = &files[slot];
    s->fp = fp;
    s->eof = s->ended = s->failed = false;
    s->pendpos = 0;
    // A name that opens but cannot be read (a directory) is no file to us:
    // probe the first bytes now, so the caller gets its open failure.
    const long armed = failat;
    failat = 0;
    s->pendlen = rawread(s, s->pend, sizeof s->pend);
    failat = armed;
    if (s->pendlen == 0 && s->failed) {
        std::fclose(fp);
        s->fp = nullptr;
        return nullptr;
    }
    if (s->pendlen == 0) s->ended = true;
    else s->pendlen = textmode(s, s->pend, s->pendlen);
    inuse[slot] = true;
    if (bgi::g.dev) bgi::g.dev->opened();
    return s;
}

std::size_t pending(file* s, char* buf, std::size_t n) {
    std::size_t k = s->pendlen - s->pendpos;
    if (k > n) k = n;
    std::memcpy(buf, s->pend + s->pendpos, k);
    s->pendpos += k;
    return k;
}

std::size_t readtext(file* s, char* buf, std::size_t n) {
    if (s->pendpos < s->pendlen) return pending(s, buf, n);
    std::size_t got = rawtext(s, buf, n);
    if (got == 0) s->eof = true;
    return got;
}

std::size_t readraw(file* s, char* buf, std::size_t n) {
    if (s->pendpos < s->pendlen) return pending(s, buf, n);
    std::size_t got = rawtext(s, buf, n, true);
    if (got == 0) s->eof = true;
    return got;
}

long long rawoffset(const file* s) {
    if (s->ended || s->failed || failat > 0 || !bgi::regularfile(s->fp)) return -1;
    const long long at = ftello(s->fp);
    return at < 0 ? -1 : at;
}

long readat(const file* s, long long at, char* buf, std::size_t n) {
    return bgi::readfileat(s->fp, at, buf, n);
}

void endread(file* s, bool failed) {
    s->ended = s->eof = true;
    if (failed) s->failed = true;
}

int getc(file* s) {
    if (s->pendpos == s->pendlen) {
        s->pendpos = 0;
        s->pendlen = rawtext(s, s->pend, sizeof s->pend);
        if (s->pendlen == 0) {
            s->eof = true;
            return -1;
        }
    }
    return (unsigned char)s->pend[s->pendpos++];
}

bool feof(const file* s) { return s->eof; }

bool mark(file* s, filemark& m) {
    const long long at = ftello(s->fp);
    if (at < 0) return false;
    m = filemark{at, s->pendpos, s->eof, s->ended};
    return true;
}

void restore(file* s, const filemark& m) {
    std::clearerr(s->fp);
    fseeko(s->fp, (off_t)m.raw, SEEK_SET);
    s->pendpos = m.pendpos;
    s->eof = m.eof;
    s->ended = m.ended;
}

bool ferror(const file* s) { return s->failed; }

void failread(long nth) { failat = nth; }

void fclose(file* s) {
    if (!s) return;
    int slot = (int)(s - files);
    if (slot < 0 || slot >= maxfiles || !inuse[slot]) return;
    std::fclose(s->fp);
    s->fp = nullptr;
    inuse[slot] = false;
}

void fcloseall() {
    for (int i = 0; i < maxfiles; ++i)
        if (inuse[i]) fclose(&files[i]);
}

void exit(int status) {
    // The one way out: every exit, whatever its cause, shuts the graphics
    // down first when they are up, so the device and the log both end whole.
    if (bgi::g.up) bgi::closegraph();
    if (bgi::g.trace) std::fprintf(bgi::g.trace, "exit %d\n", status);
    std::fflush(stdout);
    fcloseall();
    if (bgi::g.dev) status = bgi::g.dev->finish(status);
    throw bgi::quit{status};
}

}  // namespace dos
