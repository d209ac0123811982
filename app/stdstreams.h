// stdstreams: makes the standard streams safe to use before either
// executable runs the program (app/backplot.cpp, app/render.cpp).
#pragma once

#include <csignal>

#include <fcntl.h>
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

}  // namespace app
