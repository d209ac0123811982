// backplot: the interactive program. Draws in a window when a desktop can
// be reached, else in the terminal, else reports why it cannot.

#include <string>

#include "backends/backend.h"
#include "backends/devices.h"
#include "main.h"
#include "stdstreams.h"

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

}  // namespace

int main() {
    app::guardstdstreams();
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
    int status = backplot_main(nullptr);
    bgi::setbackend(nullptr);
    delete dev;
    return status;
}
