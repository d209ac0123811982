// main: entry routine and plot pass.

#include "main.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "backends/backend.h"
#include "display.h"
#include "hfxyz.h"
#include "scan.h"
#include "view.h"

#include <memory>

namespace {

// The program state, owned by the entry routine for the whole run.
struct program {
    int16_t graphdriver = 0, graphmode = 0, errcode = 0;
    float xx = -999, yy = -999, zz = -999;  // current point of the plot passes
    int16_t ptline = 0;                      // drawing flag
    int16_t circode = 0;                     // a single C on this line
    int16_t keypress = 105;                  // 'i': the first pass draws the ISO view
    float dh = 0, dv = 0;
    screengeom sg;
    viewstate vs;
    char buffer[fnamecap + 80];  // title: room for any name f holds
    char buffer2[160];           // readout: room for three floats of any size
    // The plot passes' reader: allocated once per run, emptied by every pass.
    std::unique_ptr<scan::reader> rd;
};

// The pixel position of a projected point: truncated toward zero, never
// wrapped; it stays a double so far points reach the clipper as they are.
bgi::coord pixel(float v) { return std::trunc((double)v); }

void readout(program& p) {
    bgi::setviewport(0, 0, p.sg.maxh, 16, 1);
    bgi::clearviewport();
    bgi::setcolor(bgi::WHITE);
    std::snprintf(p.buffer2, sizeof p.buffer2, "X%.3f Y%.3f Z%.3f*", (double)p.xx, (double)p.yy,
                  (double)p.zz);
    bgi::outtextxy(0, 0, p.buffer2);
    bgi::setviewport(0, 0, p.sg.maxh, p.sg.maxv, 1);
    bgi::getch();
    bgi::setcolor(bgi::LIGHTGREEN);
    bgi::moveto(pixel(p.dh), pixel(p.dv));
}

// One drawing of the file; returns at its end or after a key other than
// space and ESC, which ends the program itself.
void plotpass(program& p, dos::file* ff) {
    if (!p.rd) p.rd.reset(new scan::reader);
    scan::reader* r = p.rd.get();
    scan::begin(*r, ff);
    auto react = [&p](scan::motion m) {
        switch (m) {
        case scan::L:
            // An L after a single C on the same line belongs to a word, not a move.
            if (p.circode == 0) {
                p.ptline = 1;
                bgi::setcolor(bgi::LIGHTGREEN);
            }
            break;
        case scan::C:
            p.ptline = 1;
            bgi::setcolor(bgi::LIGHTCYAN);
            p.circode = 1;
            break;
        case scan::CC: p.ptline = 0; break;
        }
    };
    for (;;) {
        p.circode = 0;  // before the line is read: nextscan scans it too
        if (!scan::nextscan(*r, p.xx, p.yy, p.zz, react)) return scan::endpass(*r, f, true);
        projpoint(p.xx, p.yy, p.zz, p.sg, p.vs, p.dh, p.dv);
        if (p.ptline == 1) bgi::lineto(pixel(p.dh), pixel(p.dv));
        if (bgi::kbhit()) {
            p.keypress = (int16_t)bgi::getch();
            if (p.keypress == 27) {
                bgi::closegraph();
                dos::fcloseall();
                dos::exit(0);
            }
            if (p.keypress != 32) return;
            readout(p);
        }
    }
}

void title(program& p) {
    const char* view = nullptr;
    switch (p.keypress) {
    case 'i':
    case 'I': view = "ISO"; break;
    case 't':
    case 'T': view = "TOP"; break;
    case 'f':
    case 'F': view = "FRONT"; break;
    case 's':
    case 'S': view = "SIDE"; break;
    default: return;  // the previous title stays
    }
    std::snprintf(p.buffer, sizeof p.buffer, "File: %s, %s view (Press space to display coord.)", f, view);
}

int getkey() { return bgi::getch(); }

void run(program& p, const char* name) {
    dos::printf("\n");
    dos::printf("NC backplot program for Heiden dialogue cnc file, ver 3.1\n");
    dos::printf("backplot, free software, (c) 2026 the backplot developers, 22 December 2026\n");
    dos::printf("Input file name: ");
    if (name) {
        std::size_t n = std::strlen(name);
        fcut = n > (std::size_t)fnamecap;
        std::memcpy(f, name, fcut ? (std::size_t)fnamecap : n);
        f[fcut ? fnamecap : n] = 0;
    } else {
        fcut = !dos::scanword(f, sizeof f);
    }
    dos::printf("Automatic fitting view.....\n");
    hfxyz();
    bgi::initgraph(&p.graphdriver, &p.graphmode, "c:\\tcc\\bgi");
    p.errcode = bgi::graphresult();
    if (p.errcode != 0) {
        dos::printf("Graphic error: %s\n", bgi::grapherrormsg(p.errcode));
        dos::fcloseall();
        dos::exit(1);
    }
    fitview(p.sg, p.vs, bgi::getmaxx(), bgi::getmaxy(), xvmin, xvmax, yvmin, yvmax, zvmin, zvmax);
    bgi::setviewport(0, 0, p.sg.maxh, p.sg.maxv, 1);
    while (p.keypress != 27) {
        dos::file* ff = fcut ? nullptr : dos::fopen(f, "r");
        if (!ff) {
            dos::printf("Can't open file %s\n", f);
            bgi::closegraph();
            dos::fcloseall();
            dos::exit(1);
        }
        bgi::setcolor(bgi::YELLOW);
        title(p);
        bgi::outtextxy(10, 10, p.buffer);
        bgi::setcolor(bgi::LIGHTGREEN);
        plotpass(p, ff);
        bgi::outtextxy(500, 0, "End");
        p.keypress = (int16_t)bgi::getch();
        viewcmd(p.keypress, p.vs, getkey);
        dos::fclose(ff);
        bgi::cleardevice();
    }
    bgi::closegraph();
    dos::exit(0);
}

}  // namespace

int backplot_main(const char* name) {
    std::unique_ptr<program> p(new program);
    p->buffer[0] = 0;
    f[0] = 0;
    fcut = false;
    try {
        run(*p, name);
    } catch (const bgi::quit& q) {
        return q.status;
    }
    return 0;
}
