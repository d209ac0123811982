// lookahead: what the geometry reading knows ahead of the block it runs.
// Whether the next block may be an RND or CHF, so the element before it
// waits for its corner: read from the text in hand (the line reader's
// buffer, the parallel pass's windows) and, where that ends first, from
// the file, put back where it stood. And the moves held until an axis
// gets its first value, which comes later in the run (the machine's fill).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "readings/geometry/block.h"
#include "readings/geometry/moves.h"
#include "textfile.h"

namespace geom {

// Whether the block after some text may be an RND or CHF, read from the
// text that follows piece by piece: blanks, line feeds and block numbers
// skipped, a comment or a skippable block answering "may be".
struct cornerscan {
    char w[3];
    int n = 0;
    // 0 no, 1 may be, 2 the text ended before it could tell (block reader, parallel passes).
    int feed(const char* p, const char* e);
};

// The answer once the text in hand could not tell: the file read on from
// where it stands, and put back there; its end answers "may be" (block
// reader, parallel passes).
bool cornerpeek(cornerscan& cs, dos::file* f);

// Whether the block after the text [q, end) may be an RND or CHF: false
// only when the next block is something else; the text ending first, f is
// read on from where it stands (block reader: its reader's buffer and file).
inline bool cornerafter(const char* q, const char* end, dos::file* f);
// cornerafter's answer where the text ends before it can tell.
bool cornerpast(const char* q, const char* end, dos::file* f);
// cornerafter's look past blanks, line feeds and block numbers (cornerafter, when the next line is not the
// usual).
bool cornerlook(const char* q, const char* end, dos::file* f);

// A piece of text in hand, for cornerafter over several.
struct textpiece {
    const char* p;
    const char* e;
};
// The same after pieces of text that follow each other, then f read on
// from `from`; f's place is put back (parallel pass: its window, the
// window read ahead and the unfinished line carried after them).
bool cornerafter(const textpiece* pieces, std::size_t n, dos::file* f, const dos::filemark& from);

inline bool cornerafter(const char* q, const char* end, dos::file* f) {
    // The usual next line, in the caller: its block number at once, a blank
    // and a word: whether the word is RND or CHF, as the look proper (which
    // starts over from the same place) would tell.
    if (q < end && *q >= '0' && *q <= '9') {
        const char* t = skipdigits(q + 1, end);
        if (end - t >= 4 && t[0] == ' ' && t[1] >= 'A' && t[1] <= 'Z')
            return (t[1] == 'R' && t[2] == 'N' && t[3] == 'D') || (t[1] == 'C' && t[2] == 'H' && t[3] == 'F');
    }
    return cornerlook(q, end, f);
}

// The moves made while an axis has no value yet (the program's start,
// after M91/M92) are held until the run gives the axis its first value, in
// the order the blocks run; then they go on with that value on the axes
// they lacked, so the path starts at its first point and no stroke comes
// from nowhere. A pole (CC) gives no value. Bounded: past maxheld moves the
// held ones go on with what is known (the machine warns).
class fill {
public:
    static constexpr std::size_t maxheld = 1024;

    // Nothing held (each pass).
    void clear() { held_.clear(); }
    bool empty() const { return held_.empty(); }
    bool full() const { return held_.size() >= maxheld; }
    // Holds m, whose start lacks the axes ufrom and whose end lacks uto (machine).
    void hold(const move& m, uint8_t ufrom, uint8_t uto);
    // The axes in `axes` have their first values v: added to the coordinates,
    // counted from 0, of every held move that lacks them (machine, when a
    // block gives an axis its value).
    void give(uint8_t axes, const double v[3]);
    // The axes some held move still lacks.
    uint8_t lacking() const;
    // Hands every held move on, in order, and holds none (machine).
    void release(movesink& s);
    // The moves held and the axes each lacks, to carry them into a new frame (cycles).
    struct heldmove {
        move m;
        uint8_t ufrom, uto;
    };
    std::vector<heldmove>& held() { return held_; }

private:
    std::vector<heldmove> held_;
};

}  // namespace geom
