// budget: the meter of a pass's moves.

#include "readings/geometry/budget.h"

#include <cmath>

#include "textfile.h"

namespace geom {

void meter::start(collisions* next, movesink* consumer) {
    next_ = next, consumer_ = consumer;
    inblock_ = 0;
    spent_ = interrupted_ = stop = polled = false;
}

bool meter::poll() {
    if (apart) {
        polled = interrupted_ = stop = true;
        return false;
    }
    // A long read that ends the run (ESC) ends the pass here too.
    if (!dos::longread() || !consumer_->goon()) {
        interrupted_ = stop = true;
        return false;
    }
    return true;
}

void meter::oncontour(const move& m) {
    if (!stop) next_->oncontour(m);
}

void meter::onmark(const double p[3], long line) {
    if (!stop) next_->onmark(p, line);
}

}  // namespace geom
