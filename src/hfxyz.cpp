// hfxyz: extents pass.

#include "hfxyz.h"

#include <memory>

#include "display.h"
#include "scan.h"

float xvmin, xvmax, yvmin, yvmax, zvmin, zvmax;
char f[fnamecap + 1];
bool fcut;

void hfxyz() {
    float xx = -999, yy = -999, zz = -999;
    int16_t rcode = 0;
    float xmin = 999, xmax = -999, ymin = 999, ymax = -999, zmin = 999, zmax5 = -999;
    dos::file* fff = fcut ? nullptr : dos::fopen(f, "r");
    if (!fff) {
        dos::printf("Can't open file %s\n", f);
        dos::exit(1);
    }
    dos::printf("Processing.....\n");
    std::unique_ptr<scan::reader> r(new scan::reader);  // buffers left uninitialised: the reader fills them
    scan::begin(*r, fff);
    auto react = [&](scan::motion m) { rcode = m == scan::CC ? 0 : 1; };
    while (scan::nextscan(*r, xx, yy, zz, react)) {
        if (rcode == 1) {
            // -999 marks a coordinate not set yet; it is kept out of the minima.
            if (zz > zmax5) zmax5 = zz;
            if (zz < zmin && (double)zz != -999.0) zmin = zz;
            if (xx > xmax) xmax = xx;
            if (xx < xmin && (double)xx != -999.0) xmin = xx;
            if (yy > ymax) ymax = yy;
            if (yy < ymin && (double)yy != -999.0) ymin = yy;
        }
    }
    scan::endpass(*r, f, false);
    dos::fclose(fff);
    xvmin = xmin, xvmax = xmax, yvmin = ymin, yvmax = ymax, zvmin = zmin, zvmax = zmax5;
}
