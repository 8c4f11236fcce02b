// The desktop window on a virtual X server (Xvfb): it opens, a click the X server delivers switches
// the tab, a held press shows the tab pressed and a release elsewhere taps nothing, a drag pages
// the guide, keys and clicks on the on-screen keyboard type into the field being edited, and the
// window shows exactly what the headless painter paints. Skipped when Xvfb cannot start here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "code/content/PersonMsg/LoginViewController.h"
#include "support/fake_server.h"
#include "sys/runloop.h"
#include "frontend/desktop_window.h"
#include "render/bitmap.h"
#include "render/presentation.h"
#include "scenes.h"
#include "ui/activity_indicator.h"
#include "ui/input.h"
#include "ui/scroll_view.h"

#ifdef TOBRIN_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// A virtual X server of our own, on a display number it picks itself (-displayfd), killed at the end.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "no pipe";
            return;
        }
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1024x24", "-nolisten", "tcp",
                              "-noreset", nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            // The server ends with the test, even when the test is killed.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execvp("Xvfb", const_cast<char* const*>(argv));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            pid_ = 0;
            close(fds[0]);
            error_ = "cannot fork";
            return;
        }
        // It writes the display number when it is ready for clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            error_ = "Xvfb did not start (is it installed?)";
            return;
        }
        display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = 0;
    std::string display_, error_;
};

// Uses the X server for SDL (never a Wayland compositor the test runs under).
void useDisplay(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

// Steps the window until `done` or a few seconds of real time pass.
bool stepUntil(frontend::DesktopWindow& w, const std::function<bool()>& done) {
    // Generous: under the sanitizers and a loaded machine a frame can take long.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        w.step(std::chrono::milliseconds(2));
        if (done()) return true;
    }
    return false;
}

TEST(DesktopWindow, WithoutADisplayItDoesNotOpen) {
    // As a terminal without a desktop: SDL tries its drivers and finds only ones that show nothing.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    std::string error;
    EXPECT_FALSE(frontend::DesktopWindow::open(&error));
    EXPECT_FALSE(error.empty());
}

TEST(MovingContent, IsWhatChangesWithTimeAlone) {
    const double now = 100;
    auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
    auto child = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
    root->addSubview(child);
    EXPECT_FALSE(render::hasMovingContent(*root, now)) << "still views";

    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::White);
    child->addSubview(spinner);
    spinner->startAnimating();
    EXPECT_TRUE(render::hasMovingContent(*root, now)) << "a spinning indicator";
    child->setHidden(true);
    EXPECT_FALSE(render::hasMovingContent(*root, now)) << "a hidden one does not show";
    child->setHidden(false);
    spinner->stopAnimating();

    ui::LayerAnimation turn;
    turn.keyPath = "transform.rotation";
    turn.from = {0};
    turn.to = {3.14};
    turn.duration = 1;
    child->addAnimation(turn, "turn");
    double started = child->animationForKey("turn")->startedAt;
    EXPECT_TRUE(render::hasMovingContent(*root, started + 0.5)) << "on its way";
    EXPECT_FALSE(render::hasMovingContent(*root, started + 2)) << "over";
    turn.repeatCount = 1e30;
    child->addAnimation(turn, "spin");
    EXPECT_TRUE(render::hasMovingContent(*root, started + 1000)) << "endless";
}

#ifdef TOBRIN_HAVE_X11

// Reads what the X server shows in the window.
render::Bitmap grab(Display* d, Window win, double scale) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d, win, &attrs)) return {};
    XImage* image = XGetImage(d, win, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (!image) return {};
    render::Bitmap out(attrs.width, attrs.height, scale);
    for (int y = 0; y < attrs.height; ++y) {
        std::uint32_t* row = out.row(y);
        for (int x = 0; x < attrs.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            auto channel = [&](unsigned long mask) {
                int shift = __builtin_ctzl(mask);
                return std::uint32_t((p & mask) >> shift) & 0xff;
            };
            row[x] = 0xff000000u | channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
                     channel(image->blue_mask);
        }
    }
    out.pixelsChanged();
    XDestroyImage(image);
    return out;
}

// Mouse input as the X server delivers it: the pointer moves (real motion events), the button
// goes down and up (sent to the window).
class Mouse {
public:
    Mouse(Display* d, Window w) : d_(d), w_(w) {}
    void moveTo(int x, int y) {
        XWarpPointer(d_, None, w_, 0, 0, 0, 0, x, y);
        // The motion itself too, so the window knows where the pointer is before a button comes.
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.display = d_;
        e.xmotion.window = w_;
        e.xmotion.root = DefaultRootWindow(d_);
        e.xmotion.time = CurrentTime;
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.same_screen = True;
        XSendEvent(d_, w_, True, PointerMotionMask, &e);
        XSync(d_, False);
        x_ = x;
        y_ = y;
    }
    void button(bool down) {
        XEvent e{};
        e.xbutton.type = down ? ButtonPress : ButtonRelease;
        e.xbutton.display = d_;
        e.xbutton.window = w_;
        e.xbutton.root = DefaultRootWindow(d_);
        e.xbutton.time = CurrentTime;
        e.xbutton.x = x_;
        e.xbutton.y = y_;
        e.xbutton.state = down ? 0 : Button1Mask;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        XSendEvent(d_, w_, True, down ? ButtonPressMask : ButtonReleaseMask, &e);
        XSync(d_, False);
    }

private:
    Display* d_;
    Window w_;
    int x_ = 0, y_ = 0;
};

// Keys as the X server delivers them to the window.
void pressKey(Display* d, Window w, KeySym key) {
    for (int type : {KeyPress, KeyRelease}) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = d;
        e.xkey.window = w;
        e.xkey.root = DefaultRootWindow(d);
        e.xkey.time = CurrentTime;
        e.xkey.keycode = XKeysymToKeycode(d, key);
        e.xkey.same_screen = True;
        XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(d);
}

class OnXvfb : public testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.running()) GTEST_SKIP() << "no virtual X server: " << xvfb_.error();
        useDisplay(xvfb_.display());
        display_ = XOpenDisplay(xvfb_.display().c_str());
        ASSERT_TRUE(display_);
        // A request about a window SDL has not made yet fails; that is no reason to end the program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override {
        window_.reset();
        if (display_) XCloseDisplay(display_);
    }
    // Opens the window over what the harness has launched, once it is shown and painted.
    void open() {
        std::string error;
        window_ = frontend::DesktopWindow::open(&error);
        ASSERT_TRUE(window_) << error;
        x11_ = Window(window_->nativeWindow());
        ASSERT_NE(x11_, 0u);
        ASSERT_TRUE(stepUntil(*window_, [&] {
            XWindowAttributes a;
            return window_->paintedFrames() > 0 && XGetWindowAttributes(display_, x11_, &a) &&
                   a.map_state == IsViewable;
        })) << "the window never showed";
    }
    // Lets the application finish what the input started, then repaints.
    void settle(test::AppHarness& h) {
        h.runUntilIdle();
        h.advance(2);
        window_->step(std::chrono::milliseconds(0));
        XSync(display_, False);
    }
    void expectShowsHeadlessPicture(test::AppHarness& h) {
        render::Bitmap shown = grab(display_, x11_, window_->pixelsPerPoint());
        render::Bitmap headless = h.paint(window_->pixelsPerPoint());
        auto diff = render::compare(shown, headless, 2);
        EXPECT_TRUE(diff.within(0)) << "the window shows something else than the headless picture: "
                                    << diff.differingPixels << " pixels, channel change up to " << diff.maxChannelDelta;
        if (!diff.within(0) && diff.sameSize) {
            std::string base = std::string(TOBRIN_BINARY_DIR) + "/screenshots/window";
            std::filesystem::create_directories(std::string(TOBRIN_BINARY_DIR) + "/screenshots");
            shown.writePng(base + ".png");
            render::writeDifference(shown, headless, 2, base + "-diff.png");
        }
    }
    // The centre of a view, in the window's pixels.
    std::pair<int, int> pixelCentre(const std::shared_ptr<ui::View>& v) const {
        ui::Rect f = v->frameInWindow();
        double s = window_->pixelsPerPoint();
        return {int((f.x + f.width / 2) * s), int((f.y + f.height / 2) * s)};
    }

    Xvfb xvfb_;
    Display* display_ = nullptr;
    std::unique_ptr<frontend::DesktopWindow> window_;
    Window x11_ = 0;
};

TEST_F(OnXvfb, AClickOnATabSwitchesItAndTheWindowShowsTheHeadlessPicture) {
    auto h = shots::launch(shots::laterLaunch());
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(window_->pixelsPerPoint(), 2);
    XWindowAttributes attrs;
    XGetWindowAttributes(display_, x11_, &attrs);
    EXPECT_EQ(attrs.width, 640);
    EXPECT_EQ(attrs.height, 960);
    expectShowsHeadlessPicture(*h);
    // Nothing changes, nothing is painted.
    const auto frames = window_->paintedFrames();
    for (int i = 0; i < 5; ++i) window_->step(std::chrono::milliseconds(1));
    EXPECT_EQ(window_->paintedFrames(), frames);

    auto tab = h->app()->bottomView()->viewWithTag(AppDelegate::kFirstTabTag + 2);
    ASSERT_TRUE(tab);
    Mouse mouse(display_, x11_);
    auto [x, y] = pixelCentre(tab);
    mouse.moveTo(x, y);
    window_->step(std::chrono::milliseconds(5));
    mouse.button(true);
    mouse.button(false);
    EXPECT_TRUE(stepUntil(*window_, [&] { return h->selectedTab() == 2; })) << "the click did not switch the tab";
    settle(*h);
    expectShowsHeadlessPicture(*h);
}

// Pixels that differ between two pictures of one size inside a rectangle (in points).
long differingPixels(const render::Bitmap& a, const render::Bitmap& b, ui::Rect area) {
    long n = 0;
    const double s = a.scale();
    for (int y = int(area.y * s); y < int(area.maxY() * s); ++y)
        for (int x = int(area.x * s); x < int(area.maxX() * s); ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) ++n;
    return n;
}

TEST_F(OnXvfb, AHeldTabShowsPressedAndLettingGoElsewhereTapsNothing) {
    auto h = shots::launch(shots::laterLaunch());
    ASSERT_NO_FATAL_FAILURE(open());
    auto tab = std::dynamic_pointer_cast<ui::Button>(h->app()->bottomView()->viewWithTag(AppDelegate::kFirstTabTag + 2));
    ASSERT_TRUE(tab);
    const ui::Rect tabArea = tab->frameInWindow();
    const render::Bitmap before = grab(display_, x11_, window_->pixelsPerPoint());

    Mouse mouse(display_, x11_);
    auto [x, y] = pixelCentre(tab);
    mouse.moveTo(x, y);
    window_->step(std::chrono::milliseconds(5));
    mouse.button(true);
    ASSERT_TRUE(stepUntil(*window_, [&] { return tab->isHighlighted(); })) << "the press does not hold the tab";
    window_->step(std::chrono::milliseconds(0));
    XSync(display_, False);
    const render::Bitmap held = grab(display_, x11_, window_->pixelsPerPoint());
    EXPECT_GT(differingPixels(before, held, tabArea), 100) << "the held tab looks as it did";
    EXPECT_EQ(differingPixels(before, held, {0, 0, 320, tabArea.y}), 0) << "only the tab changes";
    expectShowsHeadlessPicture(*h);

    // Off the tab the press lets it go; released there, it taps nothing.
    mouse.moveTo(x, y - 300);
    EXPECT_TRUE(stepUntil(*window_, [&] { return !tab->isHighlighted(); })) << "moving off still holds the tab";
    mouse.button(false);
    EXPECT_TRUE(stepUntil(*window_, [&] { return !ui::Input::isPointerDown(); }));
    settle(*h);
    EXPECT_EQ(h->selectedTab(), 0) << "a release off the tab switched to it";
    const render::Bitmap after = grab(display_, x11_, window_->pixelsPerPoint());
    EXPECT_EQ(differingPixels(before, after, {0, 0, 320, 480}), 0) << "the screen is as before the press";
}

TEST_F(OnXvfb, ADragPagesTheGuide) {
    auto h = shots::launch(shots::firstLaunch());
    auto guide = h->app()->guideView();
    ASSERT_TRUE(guide);
    ASSERT_NO_FATAL_FAILURE(open());
    Mouse mouse(display_, x11_);
    mouse.moveTo(500, 480);
    window_->step(std::chrono::milliseconds(5));
    mouse.button(true);
    window_->step(std::chrono::milliseconds(5));
    for (int x = 450; x >= 100; x -= 50) {
        mouse.moveTo(x, 480);
        window_->step(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(stepUntil(*window_, [&] { return guide->isDragging(); })) << "the press-and-move is no drag";
    mouse.button(false);
    EXPECT_TRUE(stepUntil(*window_, [&] { return !guide->isDragging(); }));
    settle(*h);
    EXPECT_EQ(guide->contentOffset().x, 320) << "the guide went to its second page";
    expectShowsHeadlessPicture(*h);
}

TEST_F(OnXvfb, TypingGoesToTheFieldBeingEdited) {
    auto h = shots::launch(shots::laterLaunch());
    h->tapTab(1);  // logged out: the login screen
    auto login = h->topScreenAs<LoginViewController>();
    ASSERT_TRUE(login) << h->screenText();
    auto field = login->numberField();
    field->setText("");
    ASSERT_NO_FATAL_FAILURE(open());
    Mouse mouse(display_, x11_);
    auto [x, y] = pixelCentre(field);
    mouse.moveTo(x, y);
    window_->step(std::chrono::milliseconds(5));
    mouse.button(true);
    mouse.button(false);
    ASSERT_TRUE(stepUntil(*window_, [&] { return field->isFirstResponder(); })) << "the click did not start editing";
    for (KeySym key : {XK_1, XK_3, XK_BackSpace, XK_2, XK_5})
        pressKey(display_, x11_, key);
    EXPECT_TRUE(stepUntil(*window_, [&] { return field->text() == "125"; })) << "typed: " << field->text();
    pressKey(display_, x11_, XK_Return);
    EXPECT_TRUE(stepUntil(*window_, [&] { return !field->isFirstResponder(); })) << "return ends the editing";
    settle(*h);
    expectShowsHeadlessPicture(*h);
}

TEST_F(OnXvfb, ClicksOnTheKeyboardTypeIntoTheFieldBeingEdited) {
    auto h = shots::launch(shots::laterLaunch());
    h->tapTab(1);  // logged out: the login screen, its account field on the number pad
    auto login = h->topScreenAs<LoginViewController>();
    ASSERT_TRUE(login) << h->screenText();
    auto field = login->numberField();
    field->setText("");
    ASSERT_NO_FATAL_FAILURE(open());
    Mouse mouse(display_, x11_);
    auto click = [&](std::pair<int, int> at) {
        mouse.moveTo(at.first, at.second);
        window_->step(std::chrono::milliseconds(2));
        mouse.button(true);
        mouse.button(false);
        window_->step(std::chrono::milliseconds(2));
    };
    auto keyboard = h->window().keyboard();
    auto key = [&](const std::string& label) {
        for (auto& k : keyboard->keys())
            if (k.label == label) {
                ui::Rect f = keyboard->frame();
                double s = window_->pixelsPerPoint();
                return std::pair<int, int>{int((f.x + k.frame.x + k.frame.width / 2) * s),
                                           int((f.y + k.frame.y + k.frame.height / 2) * s)};
            }
        ADD_FAILURE() << "no key " << label;
        return std::pair<int, int>{0, 0};
    };
    click(pixelCentre(field));
    ASSERT_TRUE(stepUntil(*window_, [&] { return field->isFirstResponder(); })) << "the click did not start editing";
    ASSERT_FALSE(keyboard->isHidden());
    ASSERT_EQ(keyboard->keyboardType(), ui::KeyboardType::NumberPad);
    settle(*h);
    // The window shows the keyboard as the headless picture does.
    expectShowsHeadlessPicture(*h);
    for (const char* label : {"1", "3", "⌫", "5"}) click(key(label));
    EXPECT_TRUE(stepUntil(*window_, [&] { return field->text() == "15"; })) << "typed: " << field->text();
    // The screen closes the keyboard on the return key's line break.
    click(key("完成"));
    EXPECT_TRUE(stepUntil(*window_, [&] { return !field->isFirstResponder(); })) << "the return key did not end the editing";
    EXPECT_TRUE(keyboard->isHidden());
    EXPECT_EQ(field->text(), "15");
    settle(*h);
    expectShowsHeadlessPicture(*h);
}

// While a blocking request waits (the login's, held by the server), the main loop keeps turning
// and the window is one of its sources: a press the X server delivers arrives, and as time passes
// the spinner over the screen turns in painted frames. Before the reply, not after it.
TEST_F(OnXvfb, WhileARequestWaitsTheWindowPaintsAndTakesInput) {
    auto h = shots::launch(shots::laterLaunch());
    h->tapTab(1);
    auto login = h->topScreenAs<LoginViewController>();
    ASSERT_TRUE(login) << h->screenText();
    login->numberField()->setText("13800000000");
    login->passField()->setText("123456");
    ASSERT_NO_FATAL_FAILURE(open());
    h->server().hold("Public/login");
    Mouse mouse(display_, x11_);
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    bool requested = false, pressArrived = false;
    std::atomic<bool> answered{false};
    sys::RunLoop::Id watchTimer = 0;
    unsigned long framesAtRequest = 0, framesWhileWaiting = 0;
    double advanced = 0;
    // Runs on the main loop's turns inside the request's wait; lets the reply go once the press
    // has arrived and frames were painted, or when it gives up.
    std::function<void()> watch = [&] {
        if (!requested && h->server().requestCountTo("Public/login") > 0) {
            requested = true;
            framesAtRequest = window_->paintedFrames();
            mouse.moveTo(320, 480);
            mouse.button(true);
        }
        if (requested) {
            pressArrived = pressArrived || ui::Input::isPointerDown();
            framesWhileWaiting = window_->paintedFrames() - framesAtRequest;
            // Time passes for the spinner as it would while a person waits (a little: the
            // request's own time limit is far off).
            if (framesWhileWaiting < 3 && (advanced += 0.05) <= 2) h->clock().advanceSeconds(0.05);
        }
        if ((pressArrived && framesWhileWaiting >= 3) || Clock::now() > giveUp) {
            mouse.button(false);
            h->server().release("Public/login");
            return;
        }
        watchTimer = sys::RunLoop::main().addRealTimer(std::chrono::milliseconds(5), watch);
    };
    watchTimer = sys::RunLoop::main().addRealTimer(std::chrono::milliseconds(5), watch);
    h->server().script("Public/login", [&](const test::RecordedRequest&) {
        answered = true;
        return test::Reply::envelope(0, "帐号或密码错误");
    });
    h->tap("登录");
    sys::RunLoop::main().cancelTimer(watchTimer);
    EXPECT_TRUE(requested) << "the login sent nothing";
    EXPECT_TRUE(pressArrived) << "a press during the wait never reached the application";
    EXPECT_GE(framesWhileWaiting, 3u) << "the window was not painted during the wait";
    EXPECT_TRUE(answered);
    h->runUntilIdle();
    EXPECT_EQ(h->topAlert() ? h->topAlert()->message : "", "帐号或密码错误");
}

// The program's own start: the window shows while the launch still waits for the home tab's list
// (the server holds it), not once the list has come.
TEST_F(OnXvfb, TheProgramsWindowShowsBeforeTheFirstPageComes) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("tobrin-window-" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    const std::string program = std::string(TOBRIN_BINARY_DIR) + "/app/tobrin";
    const std::string common = " --data-dir " + data.string() + " --resources-dir " + TOBRIN_RESOURCES_DIR + " --log-level=off";
    // Past the guide once, in the console, so the next start goes straight to the home tab.
    const std::string swipe = "drag 300 200 20 200\n";
    FILE* console = popen((program + " --console --network=off" + common + " >/dev/null 2>&1").c_str(), "w");
    ASSERT_TRUE(console);
    fputs((swipe + swipe + swipe + "tap yindao_btn_1\nquit\n").c_str(), console);
    ASSERT_EQ(pclose(console), 0);

    test::FakeServer server;
    server.script("Public/adlist", test::Reply::envelope(1, "", shots::channelList()));
    server.hold("Public/adlist");
    const std::string args = program + " --network=on --base_url=" + server.baseUrl() + common;
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execl("/bin/sh", "sh", "-c", ("exec " + args + " >/dev/null 2>&1").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    for (auto until = Clock::now() + std::chrono::seconds(30);
         server.requestCountTo("Public/adlist") == 0 && Clock::now() < until;)
        usleep(20000);
    EXPECT_EQ(server.requestCountTo("Public/adlist"), 1u) << "the launch never asked for its list";
    // A window of the program's on the X server, shown.
    auto shownWindow = [&] {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        bool shown = false;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !shown; ++i) {
                XWindowAttributes a;
                shown = XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable;
            }
            if (children) XFree(children);
        }
        return shown;
    };
    bool shown = false;
    for (auto until = Clock::now() + std::chrono::seconds(20); !shown && Clock::now() < until;) {
        shown = shownWindow();
        if (!shown) usleep(20000);
    }
    EXPECT_EQ(server.requestCountTo("Public/adlist"), 1u);
    EXPECT_TRUE(shown) << "no window while the list was on its way";
    server.release("Public/adlist");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}

#endif


}  // namespace
