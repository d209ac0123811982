// backplot: the interactive program. Draws in a window when a desktop can
// be reached, else in the terminal, else reports why it cannot.

#include <cstdio>
#include <cstring>
#include <string>

#include "backends/backend.h"
#include "backends/devices.h"
#include "main.h"
#include "stdstreams.h"
#include "threads.h"

namespace {

// A device that cannot start: the graphics start then fails with its reason.
class nodevice : public bgi::backend {
public:
    explicit nodevice(std::string why) : why_(std::move(why)) {}
    int open(int&, int&, const char*& msg) override {
        msg = why_.c_str();
        return -2;
    }
    void close() override {}
    void pump(bgi::keyqueue&, bool, const bgi::framebuffer&) override {}

private:
    std::string why_;
};

const char usage[] =
    "usage: backplot [--geometry] [--threads N] [--] [FILE]\n"
    "       backplot --help | --version\n";

const char help[] =
    "Draws the tool path of a Heidenhain conversational CNC program in a window,\n"
    "or in the terminal when there is no desktop. Without FILE it asks for the\n"
    "file name; with FILE it opens that file (a name with blanks works).\n"
    "\n"
    "  --geometry    the geometry reading: what the machine would cut (real arcs,\n"
    "                helices, polar moves, rounding, rapids apart); without it, the\n"
    "                letters reading: L, C, CC and X, Y, Z wherever they stand\n"
    "  --threads N   threads of the letters reading's passes, 1 to 64 (default:\n"
    "                BACKPLOT_THREADS, else the CPUs the process may use)\n"
    "  --            end of the options, for a FILE that begins with -\n"
    "\n"
    "Keys and the rest: the manual page backplot(1).\n";

#ifndef BACKPLOT_VERSION
#define BACKPLOT_VERSION "0.0"
#endif

}  // namespace

int main(int argc, char** argv) {
    app::guardstdstreams();
    runoptions opt;
    bool options = true;
    const char* threads = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && std::strcmp(a, "--help") == 0) {
            std::fputs(usage, stdout);
            std::fputs(help, stdout);
            return 0;
        } else if (options && std::strcmp(a, "--version") == 0) {
            std::printf("backplot %s\n", BACKPLOT_VERSION);
            return 0;
        } else if (options && std::strcmp(a, "--geometry") == 0) {
            opt.geometry = true;
        } else if (options && (std::strcmp(a, "--threads") == 0 || std::strncmp(a, "--threads=", 10) == 0)) {
            if (a[9] == '=') {
                threads = a + 10;
            } else if (i + 1 < argc) {
                threads = argv[++i];
            } else {
                std::fprintf(stderr, "backplot: option '--threads' needs a value (see backplot --help)\n");
                return 2;
            }
        } else if (options && a[0] == '-' && a[1] != 0) {
            std::fprintf(stderr, "backplot: unknown option '%s' (see backplot --help)\n", a);
            return 2;
        } else if (!opt.name) {
            opt.name = a;
        } else {
            std::fprintf(stderr, "backplot: more than one FILE given (see backplot --help)\n");
            return 2;
        }
    }
    const char* bad = "";
    if (!app::threadcount(threads, opt.threads, bad)) {
        std::fprintf(stderr, "backplot: bad thread count '%s'%s: expected 1 to 64 (see backplot --help)\n", bad,
                     threads ? "" : " in BACKPLOT_THREADS");
        return 2;
    }
    std::string why = "no graphics device is built into this program";
    bgi::backend* dev = nullptr;
#if BACKPLOT_HAVE_WINDOW
    dev = bgi::makewindow(why);
#endif
#if BACKPLOT_HAVE_TERMINAL
    if (!dev) {
        std::string termwhy;
        dev = bgi::maketerminal(termwhy);
        if (!dev) why += "; " + termwhy;
    }
#endif
    nodevice fallback(why);
    bgi::setbackend(dev ? dev : &fallback);
    int status = backplot_main(opt);
    bgi::setbackend(nullptr);
    delete dev;
    return status;
}
