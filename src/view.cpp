// view: fit, projection and view commands. Every real is stored as a float
// and every formula is worked in double: the picture depends on the exact
// rounding of both.

#include "view.h"

#include <cmath>

#include "keys.h"

void fitview(screengeom& sg, viewstate& vs, int16_t maxh, int16_t maxv, float xvmin, float xvmax,
             float yvmin, float yvmax, float zvmin, float zvmax, fitwork* work) {
    // An axis that never got a value (minimum 999 above maximum -999) is
    // fitted as the point where its coordinate stays while unset, so a 2-D
    // program is centred and scaled like any other instead of shrunk.
    auto unset = [](float& lo, float& hi) {
        if (lo > hi) lo = hi = -999;
    };
    unset(xvmin, xvmax);
    unset(yvmin, yvmax);
    unset(zvmin, zvmax);

    sg.maxh = maxh;
    sg.maxv = maxv;
    sg.resh = (float)(maxh / 2);
    sg.resv = (float)(maxv / 2);
    sg.reshyp = (float)std::hypot((double)sg.resh, (double)sg.resv);
    sg.rescos = (float)((double)sg.resh / sg.reshyp);
    sg.ressin = (float)((double)sg.resv / sg.reshyp);

    vs.xaxisi = sg.resh;
    vs.xaxisj = (float)(-1.0 * sg.resv);
    vs.yaxisi = sg.resh;
    vs.yaxisj = sg.resv;
    vs.xaxishyp = (float)std::hypot((double)vs.xaxisi, (double)vs.xaxisj);
    vs.yaxishyp = (float)std::hypot((double)vs.yaxisi, (double)vs.yaxisj);
    vs.xaxisdh = (float)((double)vs.xaxisi / vs.xaxishyp);
    vs.xaxisdv = (float)((double)vs.xaxisj / vs.xaxishyp);
    vs.yaxisdh = (float)((double)vs.yaxisi / vs.yaxishyp);
    vs.yaxisdv = (float)((double)vs.yaxisj / vs.yaxishyp);
    vs.xaxisdh0 = vs.xaxisdh, vs.xaxisdv0 = vs.xaxisdv;
    vs.yaxisdh0 = vs.yaxisdh, vs.yaxisdv0 = vs.yaxisdv;
    vs.xaxisi0 = vs.xaxisi, vs.xaxisj0 = vs.xaxisj;
    vs.yaxisi0 = vs.yaxisi, vs.yaxisj0 = vs.yaxisj;

    vs.xc = (float)(((double)xvmin + xvmax) / 2.0);
    vs.yc = (float)(((double)yvmin + yvmax) / 2.0);
    vs.zc = (float)(((double)zvmin + zvmax) / 2.0);
    vs.xc0 = vs.xc, vs.yc0 = vs.yc, vs.zc0 = vs.zc;

    const double rc = sg.rescos, rs = sg.ressin;
    float dhm = (float)(((double)xvmax - vs.xc) * rc + ((double)yvmax - vs.yc) * rc);
    float dvm = (float)(((double)xvmax - vs.xc) * rs - ((double)yvmin - vs.yc) * rs -
                        ((double)zvmin - vs.zc));
    float scfx = dhm == 0 ? sg.resh : (float)((double)sg.resh / dhm);
    float scfy = dvm == 0 ? sg.resv : (float)((double)sg.resv / dvm);
    float scf = scfx < scfy ? scfx : scfy;
    scf = (float)(scf * 0.9);
    vs.scf = vs.scf0 = vs.scfzz = scf;
    if (work) *work = fitwork{dhm, dvm, scfx, scfy};
}

void projpoint(float x, float y, float z, const screengeom& sg, const viewstate& vs, float& dh,
               float& dv) {
    const double ex = (double)x - vs.xc, ey = (double)y - vs.yc, ez = (double)z - vs.zc;
    dh = (float)(sg.resh + ex * vs.scf * vs.xaxisdh + ey * vs.scf * vs.yaxisdh);
    dv = (float)(sg.resv - ex * vs.scf * vs.xaxisdv - ey * vs.scf * vs.yaxisdv - ez * vs.scfzz);
}

void turnaxis(float& i, float& j, float h, float& dh, float& dv, float& alpha, int sign) {
    const double di = i, dj = j;
    if (di > 0 && dj >= 0) alpha = (float)std::atan(dj / di);
    else if (di < 0 && dj >= 0) alpha = (float)(std::atan(dj / di) + pi);
    else if (di < 0 && dj < 0) alpha = (float)(std::atan(dj / di) + pi);
    else if (di > 0 && dj < 0) alpha = (float)std::atan(dj / di);
    else if (di == 0 && dj > 0) alpha = (float)((double)pi / 2);
    else if (di == 0 && dj < 0) alpha = (float)((double)pi * 1.5);
    const double a = (double)alpha + sign * (double)thetastp;
    i = (float)(h * std::cos(a));
    j = (float)(h * std::sin(a));
    dh = (float)((double)i / h);
    dv = (float)((double)j / h);
}

void viewcmd(int16_t& keypress, viewstate& vs, int (*getkey)()) {
    auto pan = [](float& c, double by) { c = (float)(c + by); };
    if (keypress == key::extended) {
        keypress = (int16_t)getkey();
        // An arrow pans here and once more below: two steps in all.
        if (keypress == key::ext::left) pan(vs.xc, 10);
        else if (keypress == key::ext::right) pan(vs.xc, -10);
        else if (keypress == key::ext::down) pan(vs.yc, 10);
        else if (keypress == key::ext::up) pan(vs.yc, -10);
    }
    auto preset = [&](float xdh, float xdv, float ydh, float ydv, float zscale) {
        vs.xaxisdh = xdh, vs.xaxisdv = xdv, vs.yaxisdh = ydh, vs.yaxisdv = ydv;
        vs.scf = vs.scf0;
        vs.scfzz = zscale;
        vs.xc = vs.xc0, vs.yc = vs.yc0, vs.zc = vs.zc0;
        vs.planview = 1;
    };
    // The scan codes of the arrows are also the plain keys K, M, P and H.
    switch (keypress) {
    case key::ext::left: pan(vs.xc, 10); break;
    case key::ext::right: pan(vs.xc, -10); break;
    case key::ext::down: pan(vs.yc, 10); break;
    case key::ext::up: pan(vs.yc, -10); break;
    case 'x': pan(vs.xc, 10); break;
    case 'X': pan(vs.xc, -10); break;
    case 'y': pan(vs.yc, 10); break;
    case 'Y': pan(vs.yc, -10); break;
    case 'z': pan(vs.zc, 10); break;
    case 'Z': pan(vs.zc, -10); break;
    case '+':
        vs.scf = (float)(vs.scf * 1.3);
        vs.scfzz = (float)(vs.scfzz * 1.3);
        break;
    case '-':
        vs.scf = (float)(vs.scf / 1.3);
        vs.scfzz = (float)(vs.scfzz / 1.3);
        break;
    case 'i':
    case 'I':
        preset(vs.xaxisdh0, vs.xaxisdv0, vs.yaxisdh0, vs.yaxisdv0, vs.scf0);
        vs.xaxisi = vs.xaxisi0, vs.xaxisj = vs.xaxisj0, vs.yaxisi = vs.yaxisi0, vs.yaxisj = vs.yaxisj0;
        vs.planview = 0;
        break;
    case 't':
    case 'T': preset(1, 0, 0, 1, 0); break;
    case 'f':
    case 'F': preset(1, 0, 0, 0, vs.scf0); break;
    case 's':
    case 'S': preset(0, 0, 1, 0, vs.scf0); break;
    case '7':
    case '9':
        if (vs.planview == 0) {
            const int s = keypress == '7' ? 1 : -1;
            turnaxis(vs.yaxisi, vs.yaxisj, vs.yaxishyp, vs.yaxisdh, vs.yaxisdv, vs.alpha, s);
            turnaxis(vs.xaxisi, vs.xaxisj, vs.xaxishyp, vs.xaxisdh, vs.xaxisdv, vs.alpha, s);
        }
        break;
    default: break;
    }
}
