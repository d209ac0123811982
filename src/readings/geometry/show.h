// show: what the geometry reading's plot pass shows beyond the path itself:
// rapids and the blank on or off, colour by tool, the block the picture
// stops at (stepping) and the move picked by a click, drawn in white.
#pragma once

#include <cstddef>

#include "readings/geometry/moves.h"

namespace geom {

struct showopts {
    bool rapids = true;   // r
    bool box = true;      // b
    bool bytool = false;  // c: each TOOL CALL's moves in its own colour
    long upto = -1;       // the executed block the picture ends with (0-based); -1: all
    long picked = -1;     // the move drawn in white (its ordinal in the pass); -1: none
    long hiline = -1;     // the lineref whose moves are drawn in white; -1: none
};

// The palette colour of the moves after the k-th TOOL CALL (k = 0 before
// the first) (plot pass, the strip).
int toolcolour(int k);
// The palette name of a colour toolcolour gives (the strip).
const char* colourname(int c);
// The chords an arc is drawn with at `scale` pixels a unit: within half a
// pixel of the arc, at most 1,000 a turn, at most 15,000 (plot and pick passes).
long arcchords(const move& m, double scale);
// Line `line` (1-based) of the file at path into out (capacity cap), its
// end of line and leading blanks taken off; a longer line is cut to what
// out holds. False when the file or the line is not there (the strip, --pick).
bool linetext(const char* path, long line, char* out, std::size_t cap);

}  // namespace geom
