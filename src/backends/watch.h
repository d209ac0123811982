// watch: a file watched by its name for --watch. An editor that saves by
// writing a new file and renaming it over the old one gives the name a new
// file: the name is looked up afresh each time, never the file it had.
#pragma once

#include <cstdint>
#include <string>

namespace bgi {

struct filewatch {
    std::string name;   // empty: nothing watched
    bool seen = false;  // the name named a file at the last look
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t mtime = 0;  // nanoseconds
    long last = 0;      // ms of the last look

    // Starts watching name as it is now (devices, at open).
    void start(const std::string& n);
    // True when the name now names a file that differs from the one seen
    // before; a name without a file is waited for (devices, in their waits).
    bool look();
};

}  // namespace bgi
