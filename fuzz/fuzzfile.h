// fuzzfile: the one program file the fuzz targets hand to the program by
// name, rewritten for every input; and the standard output kept away from
// the fuzzer's own output (reader_fuzz.cpp, run_fuzz.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzzfile {

// Descriptors 0 to 2 stay taken (by /dev/null where the fuzzer closed
// them), so no file the program opens can become its standard output; the
// console text of thousands of runs goes nowhere.
inline void quietstdout() {
    int null = open("/dev/null", O_RDWR);
    if (null < 0) std::abort();
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1) dup2(null, fd);
    std::fflush(stdout);
    dup2(null, 1);
    if (null > 2) close(null);
}

// A file in memory (or in the temporary folder when memfd is missing) with
// a name the program can open like any other.
class file {
public:
    file() {
        fd_ = memfd_create("backplot-fuzz", 0);
        if (fd_ >= 0) {
            path_ = "/proc/self/fd/" + std::to_string(fd_);
        } else {
            const char* dir = std::getenv("TMPDIR");
            path_ = std::string(dir && *dir ? dir : "/tmp") + "/backplot-fuzz-XXXXXX";
            fd_ = mkstemp(path_.data());
            if (fd_ < 0) std::abort();
        }
    }
    ~file() {
        close(fd_);
        if (path_.rfind("/proc/", 0) != 0) unlink(path_.c_str());
    }
    // The file now holds exactly these bytes.
    void write(const void* data, std::size_t n) {
        if (ftruncate(fd_, 0) != 0) std::abort();
        const char* p = static_cast<const char*>(data);
        std::size_t done = 0;
        while (done < n) {
            ssize_t w = pwrite(fd_, p + done, n - done, (off_t)done);
            if (w <= 0) std::abort();
            done += (std::size_t)w;
        }
    }
    const char* path() const { return path_.c_str(); }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace fuzzfile
