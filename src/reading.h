// reading: how a program's blocks become moves. Each reading owns its state
// across the passes of a run; the entry routine calls it once per pass, never
// per line: the per-line work of a pass is compiled into the reading's own
// loop, which feeds the plotter (plot.h) directly.
#pragma once

#include <cstdint>

#include "display.h"
#include "plot.h"
#include "run.h"

class reading {
public:
    virtual ~reading() = default;
    // The extents pass over the named file before the graphics start: the
    // dialogue's "Processing.....", or "Can't open file" and status 1 (entry routine).
    virtual void measure(const runfile& rf) = 0;
    // The first view, fitted to what measure found, on a screen of largest
    // pixel (maxx, maxy) (entry routine, once after the graphics start).
    virtual void fit(plotter& pl, int16_t maxx, int16_t maxy) = 0;
    // One plot pass over the open file, from the file's start; returns at
    // its end or after a key that ends the pass (entry routine).
    virtual void plot(dos::file* ff, plotter& pl) = 0;
    // Acts on the End prompt's key; getkey reads the second code of an
    // extended key (entry routine).
    virtual void command(plotter& pl, int (*getkey)()) = 0;
    // Added to the title line after the view's name: "" or e.g. ", 3 warnings".
    virtual const char* titlenote() { return ""; }
    // Called on the way out, after the graphics closed (the diagnostics list).
    virtual void finish() {}
};
