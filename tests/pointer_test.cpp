// pointer_test: buttons and motion into gestures, as both devices feed them.
#include "backends/pointer.h"

#include <gtest/gtest.h>

namespace {

TEST(Pointer, ClicksDragsAndTurns) {
    struct {
        int button;
        bool shift;
        int x1, y1;  // where the button comes up, from (100, 100)
        bgi::gesture::kind k;
        int dx, dy;  // the whole of the drag's gestures
    } cases[] = {
        {1, false, 101, 102, bgi::gesture::click, 0, 0},  // under 3 pixels: a click
        {1, false, 140, 70, bgi::gesture::pan, 40, -30},
        {1, false, 103, 100, bgi::gesture::pan, 3, 0},  // 3 pixels: a drag
        {1, true, 164, 100, bgi::gesture::turn, 64, 0},
        {3, false, 90, 100, bgi::gesture::turn, -10, 0},
        {3, false, 101, 100, bgi::gesture::turn, 0, 0},  // a right click does nothing
    };
    for (const auto& c : cases) {
        bgi::dragger d;
        d.press(c.button, c.shift, 100, 100);
        int dx = 0, dy = 0, n = 0;
        bgi::gesture g;
        bgi::gesture::kind k = bgi::gesture::turn;
        // Halfway, then the end: pieces that add up to the drag.
        if (d.motion((100 + c.x1) / 2, (100 + c.y1) / 2, g)) dx += g.dx, dy += g.dy, k = g.k, ++n;
        if (d.release(c.x1, c.y1, g)) {
            k = g.k, ++n;
            if (g.k != bgi::gesture::click) dx += g.dx, dy += g.dy;
            else EXPECT_EQ(g.x, 100);
        }
        if (c.k == bgi::gesture::turn && c.dx == 0) {
            EXPECT_EQ(n, 0);
            continue;
        }
        EXPECT_EQ(k, c.k) << c.x1 << "," << c.y1;
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
}

}  // namespace
