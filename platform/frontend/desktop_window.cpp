#include "frontend/desktop_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cmath>
#include <string>

#include "render/painter.h"
#include "render/presentation.h"
#include "sys/bundle.h"
#include "sys/clock.h"
#include "sys/runloop.h"
#include "ui/application.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace frontend {

namespace {
// Frames a second while something moves on its own.
constexpr double kFrameRate = 30;
// Points a wheel notch scrolls.
constexpr double kWheelStep = 40;
// How often the window looks for input and for a change to paint.
constexpr auto kServeInterval = std::chrono::milliseconds(10);

// SDL2 with its video, audio and input libraries is loaded only when a window opens: the console
// and the screenshot start without it.
#define TOBRIN_SDL_CALLS(X)                                                                                   \
    X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetError) X(SDL_GetCurrentVideoDriver)   \
    X(SDL_getenv) X(SDL_GetDisplayUsableBounds) X(SDL_CreateWindow) X(SDL_DestroyWindow)                    \
    X(SDL_StartTextInput) X(SDL_GetWindowWMInfo) X(SDL_PollEvent) X(SDL_GetWindowSurface)                   \
    X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_SetSurfaceBlendMode) X(SDL_UpperBlit) X(SDL_FreeSurface)    \
    X(SDL_UpdateWindowSurface) X(SDL_GetMouseState)

struct Sdl {
#define TOBRIN_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    TOBRIN_SDL_CALLS(TOBRIN_SDL_MEMBER)
#undef TOBRIN_SDL_MEMBER
};

// The library's calls, or nullptr (and why in `error`) when it cannot be loaded. Loaded once, kept
// for the life of the process.
const Sdl* loadSdl(std::string* error) {
    static std::string failure;
    static const Sdl* loaded = [] () -> const Sdl* {
        void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            failure = dlerror();
            return nullptr;
        }
        static Sdl api;
#define TOBRIN_SDL_LOOKUP(name)                                                  \
        api.name = reinterpret_cast<decltype(api.name)>(dlsym(lib, #name)); \
        if (!api.name) {                                                          \
            failure = "SDL2 has no " #name;                                        \
            return nullptr;                                                       \
        }
        TOBRIN_SDL_CALLS(TOBRIN_SDL_LOOKUP)
#undef TOBRIN_SDL_LOOKUP
        return &api;
    }();
    if (!loaded && error) *error = failure;
    return loaded;
}

// Set once a window has opened; every other call here comes after that.
const Sdl* sdl = nullptr;

long long currentMinute() { return static_cast<long long>(std::floor(sys::Clock::current().unixTime() / 60)); }

std::shared_ptr<ui::Window> keyWindow() { return ui::Application::shared().keyWindow(); }
}  // namespace

struct DesktopWindow::Impl {
    SDL_Window* window = nullptr;
    std::unique_ptr<render::Painter> painter;
    ~Impl() {
        if (window) sdl->SDL_DestroyWindow(window);
        sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<DesktopWindow> DesktopWindow::open(std::string* error) {
    sdl = loadSdl(error);
    if (!sdl) return nullptr;
    // Ctrl-C in the terminal should end the program as it always does.
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The frame is painted in memory and copied to the window as it is: no GL renderer in between
    // (which would also make the native window anew).
    sdl->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = sdl->SDL_GetError();
        return nullptr;
    }
    // SDL falls back to drivers that show nothing; a window there is no window (unless asked for).
    const std::string driver = sdl->SDL_GetCurrentVideoDriver() ? sdl->SDL_GetCurrentVideoDriver() : "";
    const char* asked = sdl->SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error) *error = "no display (SDL found only its " + driver + " driver)";
        return nullptr;
    }
    std::unique_ptr<DesktopWindow> w(new DesktopWindow);
    w->impl_ = std::make_unique<Impl>();
    ui::Rect screen = ui::Screen::main().bounds();
    double scale = ui::Screen::main().scale();
    SDL_Rect usable;
    if (sdl->SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && screen.height * scale > usable.h) scale = 1;
    w->scale_ = scale;
    int pw = int(std::lround(screen.width * scale)), ph = int(std::lround(screen.height * scale));
    w->impl_->window = sdl->SDL_CreateWindow(sys::Bundle::main().displayName().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pw, ph, SDL_WINDOW_SHOWN);
    if (!w->impl_->window) {
        if (error) *error = sdl->SDL_GetError();
        return nullptr;
    }
    w->impl_->painter = std::make_unique<render::Painter>(scale);
    w->frame_ = render::Bitmap(pw, ph, scale);
    sdl->SDL_StartTextInput();
    w->scheduleServe();
    return w;
}

DesktopWindow::~DesktopWindow() {
    if (serveTimer_) sys::RunLoop::main().cancelTimer(serveTimer_);
}

void DesktopWindow::scheduleServe() {
    auto& loop = sys::RunLoop::main();
    if (serveTimer_) loop.cancelTimer(serveTimer_);
    serveTimer_ = closed_ ? 0 : loop.addRealTimer(kServeInterval, [this] { serve(); });
}

void DesktopWindow::serve() {
    if (closed_) return;
    // Armed again first: input handled here can start a blocking request, whose turns of the loop
    // must serve the window too.
    scheduleServe();
    SDL_Event e;
    while (!closed_ && sdl->SDL_PollEvent(&e)) handle(e);
    if (closed_) return;
    double now = render::clockSeconds();
    if (needsPaint(now)) paint(now);
    // A slow frame does not bring the next look due at once: the loop gets its own turn between.
    scheduleServe();
}

std::uint64_t DesktopWindow::nativeWindow() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!impl_ || !sdl->SDL_GetWindowWMInfo(impl_->window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return std::uint64_t(info.info.x11.window);
#endif
    return 0;
}

bool DesktopWindow::step(std::chrono::milliseconds wait) {
    if (closed_) return false;
    serve();
    if (closed_) return false;
    sys::RunLoop::main().runOnce(wait);
    return !closed_;
}

void DesktopWindow::run() {
    auto& loop = sys::RunLoop::main();
    while (!closed_) loop.runOnce(std::chrono::milliseconds(100));
}

bool DesktopWindow::needsPaint(double now) const {
    if (exposed_ || frames_ == 0 || ui::displayGeneration() != paintedGeneration_) return true;
    // The status bar's clock.
    if (currentMinute() != paintedMinute_) return true;
    auto window = keyWindow();
    return window && now - lastPaint_ >= 1 / kFrameRate && render::hasMovingContent(*window, now);
}

void DesktopWindow::paint(double now) {
    paintedGeneration_ = ui::displayGeneration();
    paintedMinute_ = currentMinute();
    lastPaint_ = now;
    exposed_ = false;
    if (auto window = keyWindow()) impl_->painter->paint(frame_, *window, ui::Color::black());
    ++frames_;
    present();
}

void DesktopWindow::present() {
    SDL_Surface* target = sdl->SDL_GetWindowSurface(impl_->window);
    if (!target) return;
    SDL_Surface* source = sdl->SDL_CreateRGBSurfaceWithFormatFrom(frame_.row(0), frame_.width(), frame_.height(), 32,
                                                             frame_.stride(), SDL_PIXELFORMAT_ARGB8888);
    if (!source) return;
    // A copy, not a blend: the frame is opaque and the window's pixels are replaced.
    sdl->SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    sdl->SDL_UpperBlit(source, nullptr, target, nullptr);
    sdl->SDL_FreeSurface(source);
    sdl->SDL_UpdateWindowSurface(impl_->window);
}

void DesktopWindow::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        closed_ = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) exposed_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) ui::Input::pointerDown({e.button.x / scale_, e.button.y / scale_});
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.state & SDL_BUTTON_LMASK) ui::Input::pointerMove({e.motion.x / scale_, e.motion.y / scale_});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) ui::Input::pointerUp({e.button.x / scale_, e.button.y / scale_});
        break;
    case SDL_MOUSEWHEEL: {
        int mx = 0, my = 0;
        sdl->SDL_GetMouseState(&mx, &my);
        ui::Input::scroll({mx / scale_, my / scale_}, 0, e.wheel.y * kWheelStep);
        break;
    }
    case SDL_TEXTINPUT:
        ui::Input::typeText(e.text.text);
        break;
    case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
        case SDLK_BACKSPACE: ui::Input::deleteBackward(); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            ui::Input::pressReturn();
            break;
        default: break;
        }
        break;
    default: break;
    }
}

void runDesktopWindow(std::unique_ptr<DesktopWindow> window) {
    window->run();
    window.reset();
    ui::Application::shared().terminate();
}

}  // namespace frontend
