// watch: a file watched by name.

#include "watch.h"

#include <sys/stat.h>

namespace bgi {

namespace {

bool statname(const std::string& n, filewatch& w) {
    struct stat st;
    if (::stat(n.c_str(), &st) != 0) return false;
    w.dev = (uint64_t)st.st_dev, w.ino = (uint64_t)st.st_ino, w.size = (uint64_t)st.st_size;
    w.mtime = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace

void filewatch::start(const std::string& n) {
    name = n;
    seen = statname(name, *this);
}

bool filewatch::look() {
    if (name.empty()) return false;
    filewatch now = *this;
    if (!statname(name, now)) {
        seen = false;  // away for a moment: its return is the change
        return false;
    }
    const bool differs = !seen || now.dev != dev || now.ino != ino || now.size != size || now.mtime != mtime;
    dev = now.dev, ino = now.ino, size = now.size, mtime = now.mtime;
    seen = true;
    return differs;
}

}  // namespace bgi
