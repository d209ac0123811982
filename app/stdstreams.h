// stdstreams: makes the standard streams safe to use before either
// executable runs the program (app/backplot.cpp, app/render.cpp).
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

// A closed standard stream is reopened on /dev/null, so that the first file
// the program opens (the NC file, the call log) cannot take its descriptor
// and receive the console text; and a write to a closed pipe fails instead of
// killing the process, so the run still ends with its own status. Called
// first thing in main.
inline void guardstdstreams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1) {
            int n = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (n >= 0 && n != fd) {
                dup2(n, fd);
                close(n);
            }
        }
    std::signal(SIGPIPE, SIG_IGN);
}

// The exit status once the standard output's text is written: 2, with a
// line on the standard error, when a write of it failed (/dev/full), as a
// failure must not end as a success; unchanged when it went well or into a
// pipe whose reader has gone, which stays the quiet end it is. Called by
// backplot-render on every way out that wrote to the standard output.
inline int finishstdout(const char* program, int status) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    const int e = errno;
    struct stat st {};
    if (fstat(1, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        pollfd p = {1, POLLOUT, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP))) return status;
    }
    std::fprintf(stderr, "%s: cannot write the standard output%s%s\n", program, e ? ": " : "",
                 e ? std::strerror(e) : "");
    return 2;
}

}  // namespace app
