// diag: the diagnostics of the geometry reading: errors (a block not drawn
// as programmed) and warnings (read but not drawn, or approximated), each at
// the file line of its block. Kept bounded: the same text at the same line
// once per run, at most 100 listed, the rest counted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

namespace geom {

class diagnostics {
public:
    static constexpr std::size_t listed = 100;   // lines kept for the list
    static constexpr std::size_t remembered = 1 << 16;  // distinct ones told apart; beyond, all count

    // A block not drawn as programmed (machine).
    void error(long line, const char* text) { add(line, true, text); }
    // Read but not drawn, or approximated (machine).
    void warning(long line, const char* text) { add(line, false, text); }
    // Off while a pass repeats what the first pass already reported (geometry reading).
    bool on = true;
    std::size_t errors() const { return errors_; }
    std::size_t warnings() const { return warnings_; }
    // Writes the list, `FILE:LINE: error: TEXT`, and the count of the rest (geometry reading, --check).
    void print(std::FILE* out, const char* file) const;

private:
    void add(long line, bool error, const char* text);
    struct entry {
        long line;
        bool error;
        std::string text;
    };
    std::vector<entry> list_;
    std::unordered_set<uint64_t> seen_;
    std::size_t errors_ = 0, warnings_ = 0, rest_ = 0;
};

}  // namespace geom
