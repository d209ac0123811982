// sdl: the screen in a desktop window (SDL2, X11 or Wayland). The display
// layer draws into its framebuffer; this device shows it, scaled by a whole
// factor, and turns the window's keys into PC key codes.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "devices.h"
#include "display.h"
#include "sdlkeys.h"

namespace bgi {

namespace {

using clk = std::chrono::steady_clock;

// Lines of a pass between two looks at the clock: the clock costs more
// than the poll of a plain line, and 256 lines take well under a millisecond.
constexpr unsigned pollstride = 256;
// Window events are taken at most this often during a pass: a key waits
// no longer than this, and taking them costs some 20 microseconds (about
// 0.4 % of the pass at this gap).
constexpr auto eventgap = std::chrono::milliseconds(5);
// Frames during a pass: at most 60 a second, and no more of the time since
// the program last waited for a key spent showing them than one part in
// presentshare (a slow display, such as a virtual one, shows fewer).
constexpr auto framegap = std::chrono::microseconds(16667);
constexpr int presentshare = 50;  // 2 %
// How long a wait for a key sleeps before it looks at the signal flag.
constexpr int waitslice = 50;  // ms

// Set by the signal handler, taken by the next pump: the signal number.
volatile std::sig_atomic_t stopsignal = 0;
extern "C" void onsignal(int s) { stopsignal = s; }

const int caught[] = {SIGINT, SIGTERM, SIGHUP};

class sdlwindow final : public backend {
public:
    ~sdlwindow() override {
        close();
        SDL_Quit();
    }

    int open(int& w, int& h, const char*& msg) override {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: crisp pixels
        const int scale = fitscale(w, h, 0, 0);
        std::string title = "backplot - " + name_;
        win_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * scale,
                                h * scale, SDL_WINDOW_RESIZABLE);
        if (!win_) return fail(msg, "cannot open a window");
        // The frame the desktop puts around the window is known only now.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(win_, &top, &left, &bottom, &right) == 0) {
            const int framed = fitscale(w, h, left + right, top + bottom);
            if (framed < scale) SDL_SetWindowSize(win_, w * framed, h * framed);
        }
        ren_ = SDL_CreateRenderer(win_, -1, 0);
        if (!ren_) ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
        if (!ren_) return fail(msg, "cannot draw in the window");
        // The picture keeps its size in pixels; a resized window shows it
        // at the largest whole factor that fits, with black bars around.
        SDL_RenderSetLogicalSize(ren_, w, h);
        SDL_RenderSetIntegerScale(ren_, SDL_TRUE);
        tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!tex_) return fail(msg, "cannot draw in the window");
        for (int i = 0; i < 16; ++i) argb_[i] = 0xFF000000u | palette[i];
        SDL_StartTextInput();
        const clk::time_point start = clk::now();
        SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
        SDL_RenderClear(ren_);
        SDL_RenderPresent(ren_);
        lastframe_ = clk::now() - start;
        catchsignals();
        calls_ = 0;
        resume();
        return 0;
    }

    void close() override {
        releasesignals();
        if (tex_) SDL_DestroyTexture(tex_);
        if (ren_) SDL_DestroyRenderer(ren_);
        if (win_) {
            SDL_StopTextInput();
            SDL_DestroyWindow(win_);
            // Let the desktop take the window away now, not at the process end.
            SDL_PumpEvents();
        }
        tex_ = nullptr, ren_ = nullptr, win_ = nullptr;
    }

    void pump(keyqueue& q, bool wait, const framebuffer& fb) override {
        if (!win_) return;
        if (!wait) {
            if (++calls_ < pollstride) return;
            calls_ = 0;
            if (stopsignal) interrupted();
            const clk::time_point now = clk::now();
            if (now - lastevents_ >= eventgap) {
                lastevents_ = now;
                events(q);
            }
            if (now >= nextframe_ && now - drawing_ >= (showing_ + lastframe_) * presentshare) present(fb);
            return;
        }
        events(q);
        if (!q.empty()) return;
        present(fb);
        while (q.empty()) {
            if (stopsignal) interrupted();
            SDL_Event e;
            if (!SDL_WaitEventTimeout(&e, waitslice)) continue;
            handle(e, q);
            events(q);
            if (stale_) present(fb);
        }
        resume();
    }

    void titled(const char* name) override { name_ = name; }

    void reading(keyqueue& q, const framebuffer& fb) override {
        if (!win_) return;
        if (stopsignal) interrupted();
        // A wait in the kernel cannot see the window; a line that runs on
        // can, at the pace of a pass's polls.
        const clk::time_point now = clk::now();
        if (now - lastevents_ < eventgap) return;
        lastevents_ = now;
        events(q);
        if (stale_ || now >= nextframe_) present(fb);
    }

private:
    std::string name_;  // the file shown, for the title
    // The program goes on drawing: the frame budget starts again.
    void resume() {
        lastevents_ = drawing_ = clk::now();
        nextframe_ = drawing_ + framegap;
        showing_ = {};
    }

    // The largest whole factor at which a w x h picture with a frame of
    // fw x fh fits the desktop's usable area; at least 1.
    static int fitscale(int w, int h, int fw, int fh) {
        SDL_Rect area;
        if (SDL_GetDisplayUsableBounds(0, &area) != 0 && SDL_GetDisplayBounds(0, &area) != 0) return 1;
        int s = std::min((area.w - fw) / w, (area.h - fh) / h);
        return s < 1 ? 1 : s;
    }

    int fail(const char*& msg, const char* what) {
        err_ = std::string(what) + ": " + SDL_GetError();
        msg = err_.c_str();
        close();
        return -3;
    }

    void catchsignals() {
        stopsignal = 0;
        struct sigaction sa {};
        sa.sa_handler = onsignal;
        sigemptyset(&sa.sa_mask);
        // No SA_RESTART: the signal must end an open or read that waits in
        // the kernel (a FIFO without a writer); the file layer takes it up
        // again after a look at the flag.
        sa.sa_flags = 0;
        for (std::size_t i = 0; i < std::size(caught); ++i) {
            // SIGHUP ignored when the window opens (nohup) stays ignored;
            // SIGINT and SIGTERM, which a shell ignores for a program it
            // starts in the background, are always the ways to stop it.
            const bool ignored = sigaction(caught[i], nullptr, &before_[i]) == 0 && before_[i].sa_handler == SIG_IGN;
            taken_[i] = !(ignored && caught[i] == SIGHUP) && sigaction(caught[i], &sa, nullptr) == 0;
        }
        signals_ = true;
    }

    void releasesignals() {
        if (!signals_) return;
        for (std::size_t i = 0; i < std::size(caught); ++i)
            if (taken_[i]) sigaction(caught[i], &before_[i], nullptr);
        signals_ = false;
    }

    // Every window event that has arrived, in order.
    void events(keyqueue& q) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, q);
        keys_.flush(q);
    }

    void handle(const SDL_Event& e, keyqueue& q) {
        switch (e.type) {
        case SDL_KEYDOWN:
            if (keys_.keydown(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod, q)) {
                stopsignal = SIGINT;
                interrupted();
            }
            return;
        case SDL_TEXTINPUT: keys_.text(e.text.text, q); return;
        case SDL_QUIT: closed();
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                stale_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: stale_ = true; break;
        default: break;
        }
        keys_.flush(q);
    }

    // The window was closed: the program ends at once, as ESC in a pass ends it.
    [[noreturn]] void closed() {
        closegraph();
        dos::fcloseall();
        dos::exit(0);
    }

    // Ctrl-C (in the terminal or the window) or a termination request.
    [[noreturn]] void interrupted() {
        const int s = stopsignal;
        closegraph();
        dos::fcloseall();
        dos::exit(128 + s);
    }

    void present(const framebuffer& fb) {
        const clk::time_point start = clk::now();
        stale_ = false;
        void* pixels = nullptr;
        int pitch = 0;
        if (fb.px && SDL_LockTexture(tex_, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < fb.h; ++y) {
                const uint8_t* src = fb.px + (std::size_t)y * fb.w;
                uint32_t* dst = (uint32_t*)((char*)pixels + (std::size_t)y * pitch);
                for (int x = 0; x < fb.w; ++x) dst[x] = argb_[src[x] & 15];
            }
            SDL_UnlockTexture(tex_);
        }
        SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
        SDL_RenderClear(ren_);
        SDL_RenderCopy(ren_, tex_, nullptr, nullptr);
        SDL_RenderPresent(ren_);
        const clk::time_point end = clk::now();
        lastframe_ = end - start;
        showing_ += lastframe_;
        nextframe_ = end + framegap;
    }

    SDL_Window* win_ = nullptr;
    SDL_Renderer* ren_ = nullptr;
    SDL_Texture* tex_ = nullptr;
    std::string err_;
    uint32_t argb_[16] = {};
    sdlkeys::feed keys_;
    unsigned calls_ = 0;
    bool stale_ = false;  // the window lost its picture: show it again
    clk::time_point lastevents_, nextframe_;
    clk::time_point drawing_;  // the program stopped waiting for a key
    clk::duration showing_{};  // spent presenting since then
    clk::duration lastframe_{};  // what the last frame cost: the next will cost as much
    struct sigaction before_[std::size(caught)] = {};
    bool taken_[std::size(caught)] = {};
    bool signals_ = false;
};

bool blank(const char* s) { return !s || !*s; }

}  // namespace

backend* makewindow(std::string& why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named = !blank(std::getenv("SDL_VIDEODRIVER"));
    // A video driver named by the user is tried as it is; otherwise only the
    // desktop's own drivers, so that a console never grabs the screen device
    // and SDL's stand-ins that draw nowhere are never taken instead.
    if (!named && blank(x11) && blank(wayland)) {
        why = "no graphical display found (DISPLAY and WAYLAND_DISPLAY unset)";
        return nullptr;
    }
    if (!named) {
        std::string drivers = blank(x11) ? "" : "x11";
        if (!blank(wayland)) drivers += drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // The program takes Ctrl-C itself while the window is up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A window that waits for a key at its End prompt for an hour must not
    // keep the screen saver away, nor ask the desktop to stop compositing.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (named) {
            why = std::string("cannot start the video driver ") + std::getenv("SDL_VIDEODRIVER");
        } else {
            why = "cannot reach the graphical display";
            if (!blank(x11)) why += std::string(" ") + x11;
            if (!blank(wayland)) why += std::string(blank(x11) ? " " : " or ") + wayland;
        }
        why += std::string(" (") + SDL_GetError() + ")";
        SDL_Quit();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen") ||
        SDL_GetNumVideoDisplays() < 1) {
        why = std::string("no graphical display found (the video driver \"") + (driver ? driver : "") +
              "\" shows nothing)";
        SDL_Quit();
        return nullptr;
    }
    return new sdlwindow;
}

}  // namespace bgi
