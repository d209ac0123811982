// pointer: mouse buttons and motion into gestures.

#include "pointer.h"

namespace bgi {

void dragger::press(int b, bool shift, int px, int py) {
    button = b;
    turning = b == 3 || shift;
    moved = false;
    x0 = x = px, y0 = y = py;
}

bool dragger::motion(int px, int py, gesture& g) {
    if (!button) return false;
    const int ex = px - x0, ey = py - y0;
    if (!moved && ex * ex + ey * ey < 9) return false;
    moved = true;
    if (px == x && py == y) return false;
    g = gesture{};
    g.k = turning ? gesture::turn : gesture::pan;
    g.x = px, g.y = py, g.dx = px - x, g.dy = py - y;
    x = px, y = py;
    return true;
}

bool dragger::release(int px, int py, gesture& g) {
    if (!button) return false;
    const bool left = button == 1 && !turning;
    bool any = motion(px, py, g);
    button = 0;
    if (!moved && left) {
        g = gesture{};
        g.k = gesture::click;
        g.x = x0, g.y = y0;
        any = true;
    }
    return any;
}

}  // namespace bgi
