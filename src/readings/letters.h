// letters: the letters reading. It does not parse blocks: out of every line
// it takes the upper-case letters L (a line), C (an arc, drawn as its chord),
// CC (a circle centre: pen up) and the axis words X, Y, Z with their numbers,
// wherever they stand (scan.h). Its extents pass and its plot pass read the
// same letters by rules of their own: a line can widen the fit and not be drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "reading.h"
#include "run.h"
#include "scan.h"

namespace letters {

// The extents pass: reads the file named by rf once before the graphics
// start and returns the X, Y and Z range of its motion lines; on an open
// failure writes "Can't open file %s" and ends the program with status 1.
extents hfxyz(const runfile& rf);

class lettersreading final : public reading {
public:
    void measure(const runfile& rf) override {
        name_ = rf.name;
        ext_ = hfxyz(rf);
    }
    void fit(plotter& pl, int16_t maxx, int16_t maxy) override;
    void plot(dos::file* ff, plotter& pl) override;
    void command(plotter& pl, int (*getkey)()) override;
    const extents& measured() const { return ext_; }

private:
    extents ext_;
    const char* name_ = "";  // the file's name as typed, for a read error
    // The plot passes' reader: allocated once per run, emptied by every pass.
    std::unique_ptr<scan::reader> rd_;
    // The pen of the plot passes: where the last pass left it, not reset.
    float xx = -999, yy = -999, zz = -999;
    int16_t ptline = 0;   // drawing flag
    int16_t circode = 0;  // a single C on this line
};

}  // namespace letters
