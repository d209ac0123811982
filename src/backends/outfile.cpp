// outfile: output files that are never the input.

#include "outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bgi {

std::FILE* openoutput(const char* input, const char* path, std::string& err) {
    // Opened without O_TRUNC, compared, and only then emptied: a stat of the
    // name first would leave a gap in which the name could change.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = std::strerror(errno);
        return nullptr;
    }
    struct stat out {
    }, in{};
    if (::fstat(fd, &out) != 0) {
        err = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (input && ::stat(input, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        err = std::string("it is the input file ") + input;
        ::close(fd);
        return nullptr;
    }
    // A device or a FIFO (/dev/stdout, a pipe) has nothing to empty.
    if (S_ISREG(out.st_mode) && ::ftruncate(fd, 0) != 0) {
        err = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        err = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

}  // namespace bgi
