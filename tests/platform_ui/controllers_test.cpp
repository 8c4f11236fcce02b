/*
 * Tests view controllers, navigation stacks, the window, the screen settings and the application
 * object on the fixture's window and clock. Probe writes each lifecycle callback into a Log owned
 * by the test, so each test checks callback order by comparing whole logs. Opener pushes a new
 * screen from viewDidLoad, Waiter hands itself out through a second base and keeps itself alive
 * across a call, and SystemVersion sets the system version for one scope. Animated steps finish
 * only after the test calls advance, and work posted to the run loop runs only after drain.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "sys/settings.h"
#include "ui/control.h"
#include "ui/input.h"
#include "ui/navigation_controller.h"
#include "ui/view_controller.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using Log = std::vector<std::string>;

// Writes every life event as "<name>.<event>".
class Probe : public ViewController {
public:
    // The title is the name, so the bar's title label shows it. The log is a raw pointer that the
    // probe does not own, so the test's Log must outlive every callback.
    Probe(std::string name, Log* log) : name_(std::move(name)), log_(log) { setTitle(name_); }
    // Logs before calling the base, so "loadView" comes before whatever the base load sets off,
    // such as viewDidLoad.
    void loadView() override {
        log_->push_back(name_ + ".loadView");
        ViewController::loadView();
    }
    // These overrides only record the event and ignore the animated flag, so the logs check order
    // alone.
    void viewDidLoad() override { log_->push_back(name_ + ".viewDidLoad"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }
    void viewDidUnload() override { log_->push_back(name_ + ".viewDidUnload"); }

protected:
    // Protected so that Opener can name the screen it opens name_ + "+".
    std::string name_;
    Log* log_;
};

// Opens another screen on its stack each time its views are built.
class Opener : public Probe {
public:
    using Probe::Probe;
    // Logs first, then pushes, so "root.viewDidLoad" comes before anything the push sends. This
    // runs on every load, so a view unloaded by a memory warning and loaded again pushes a
    // brand-new "root+" each time. The push is animated, so its did-callbacks wait for the
    // transition.
    void viewDidLoad() override {
        Probe::viewDidLoad();
        if (auto nav = navigationController()) nav->pushViewController(std::make_shared<Probe>(name_ + "+", log_), true);
    }
};

// What a delegate slot holds of the screen below; second in its bases, so a pointer to it is not
// the screen's own address.
struct Listener {
    virtual ~Listener() = default;
    // The one method a listener slot can call; Waiter logs it under its title.
    virtual void heard(const std::string& what) = 0;
};

// Hands itself out as a listener, and holds itself through a wait that may pop it.
class Waiter : public ViewController, public Listener {
public:
    // The log entry reads "waiter heard …" because of this title.
    explicit Waiter(Log* log) : log_(log) { setTitle("waiter"); }
    // Locking the result shares ownership of the whole screen, and it expires only once the last
    // owner lets go, as the last test checks.
    std::weak_ptr<Listener> listener() { return weakSelf(this); }
    // Runs the request as a blocking one would, then says whether this screen is still on its stack.
    bool wait(const std::function<void()>& request) {
        // Taken before the request runs, so a request that pops the screen and drops every other
        // owner cannot destroy this object while wait is still running; stillOnStack then reports
        // whether the pop happened.
        auto keep = keepAlive();
        request();
        return keep.stillOnStack();
    }
    void heard(const std::string& what) override { log_->push_back(title() + " heard " + what); }

private:
    Log* log_;
};

// The system version for one test.
struct SystemVersion {
    // Lasts for the scope: the destructor unsets the key, so the next loop pass or test starts
    // without it.
    explicit SystemVersion(const std::string& v) { sys::Settings::shared().set("system_version", v); }
    ~SystemVersion() { sys::Settings::shared().unset("system_version"); }
};

using Controllers = UiTest;

TEST_F(Controllers, ViewIsLoadedOnceOnFirstUse) {
    Log log;
    auto a = std::make_shared<Probe>("a", &log);
    // Nothing is loaded until view() is first called.
    EXPECT_FALSE(a->isViewLoaded());
    auto v = a->view();
    EXPECT_EQ(a->view(), v);
    EXPECT_EQ(log, (Log{"a.loadView", "a.viewDidLoad"}));
    // Without a container the view gets the application frame: the 320x480 screen minus the
    // 20-point status bar.
    EXPECT_EQ(v->frame(), (Rect{0, 20, 320, 460}));  // the application frame
    EXPECT_EQ(a->className(), "Probe");
}

TEST_F(Controllers, PushAndPopSendTheCallbacksInPlatformOrder) {
    Log log;
    auto root = std::make_shared<Probe>("root", &log);
    auto nav = NavigationController::make(root);
    EXPECT_EQ(root->navigationController(), nav);
    window->setRootViewController(nav);
    EXPECT_EQ(log, (Log{"root.loadView", "root.viewDidLoad", "root.willAppear", "root.didAppear"}));
    // 460 minus the 44-point bar leaves 416. In the window it sits at y 64, which is 20 for the
    // status bar plus 44 for the bar.
    EXPECT_EQ(root->view()->frame(), (Rect{0, 0, 320, 416}));  // below the bar, status bar excluded
    EXPECT_EQ(root->view()->frameInWindow(), (Rect{0, 64, 320, 416}));

    log.clear();
    auto next = std::make_shared<Probe>("next", &log);
    nav->pushViewController(next, false);
    // The new screen loads before any appearance callback. Then both will-callbacks run, then both
    // did-callbacks, each pair with the leaving screen first.
    EXPECT_EQ(log, (Log{"next.loadView", "next.viewDidLoad", "root.willDisappear", "next.willAppear",
                        "root.didDisappear", "next.didAppear"}));
    EXPECT_EQ(nav->topViewController(), next);
    EXPECT_EQ(next->navigationController(), nav);
    // The covered screen's view is taken out of the hierarchy but stays loaded.
    EXPECT_FALSE(root->view()->superview());
    EXPECT_EQ(next->view()->superview(), nav->contentView());

    // Animated: the did-callbacks come after the transition.
    log.clear();
    // Animated: the will-callbacks and the clearing of navigationController happen at once, and
    // the did-callbacks wait for kTransitionDuration.
    auto popped = nav->popViewController(true);
    EXPECT_EQ(popped, next);
    EXPECT_EQ(log, (Log{"next.willDisappear", "root.willAppear"}));
    EXPECT_EQ(next->navigationController(), nullptr);
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(log, (Log{"next.willDisappear", "root.willAppear", "next.didDisappear", "root.didAppear"}));
    // A stack holding only its root refuses to pop and returns nullptr.
    EXPECT_EQ(nav->popViewController(false), nullptr);  // the root stays
}

TEST_F(Controllers, PopToRootAndToAScreenSkipTheScreensBetween) {
    Log log;
    auto a = std::make_shared<Probe>("a", &log), b = std::make_shared<Probe>("b", &log),
         c = std::make_shared<Probe>("c", &log), d = std::make_shared<Probe>("d", &log);
    auto nav = NavigationController::make(a);
    window->setRootViewController(nav);
    for (auto& s : {b, c, d}) nav->pushViewController(s, false);
    log.clear();
    // Returns the popped screens bottom to top. Only the old top d and the new top b get
    // callbacks; c, between them, gets none.
    auto popped = nav->popToViewController(b, false);
    EXPECT_EQ(popped, (std::vector<ViewControllerPtr>{c, d}));
    EXPECT_EQ(log, (Log{"d.willDisappear", "b.willAppear", "d.didDisappear", "b.didAppear"}));
    nav->pushViewController(c, false);
    EXPECT_EQ(nav->popToRootViewController(false), (std::vector<ViewControllerPtr>{b, c}));
    EXPECT_EQ(nav->viewControllers(), (std::vector<ViewControllerPtr>{a}));
    EXPECT_TRUE(nav->popToRootViewController(false).empty());
    // A screen already on the stack is not pushed a second time.
    nav->pushViewController(a, false);  // already there: ignored
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(Controllers, PushOnAHiddenTabLoadsNothingUntilItShows) {
    Log log;
    auto a = std::make_shared<Probe>("a", &log), b = std::make_shared<Probe>("b", &log);
    auto shown = NavigationController::make(a);
    auto hiddenRoot = std::make_shared<Probe>("h", &log);
    auto hidden = NavigationController::make(hiddenRoot);
    window->setRootViewController(shown);
    log.clear();
    hidden->pushViewController(b, false);
    // The stack is in no window, so the push loads nothing and sends no callbacks.
    EXPECT_TRUE(log.empty());
    window->setRootViewController(hidden);  // the tab switch
    // Only the top screen b loads and appears. The hidden stack's root h stays unloaded.
    EXPECT_EQ(log, (Log{"a.willDisappear", "b.loadView", "b.viewDidLoad", "b.willAppear", "a.didDisappear",
                        "b.didAppear"}));
    EXPECT_FALSE(shown->view()->superview());
    EXPECT_EQ(hidden->view()->superview(), window);
}

TEST_F(Controllers, BarShowsTheTopScreensItemsAndABackButton) {
    Log log;
    auto a = std::make_shared<Probe>("首页", &log), b = std::make_shared<Probe>("登录", &log);
    auto nav = NavigationController::make(a);
    window->setRootViewController(nav);
    auto bar = nav->navigationBar();
    EXPECT_EQ(bar->frame(), (Rect{0, 0, 320, 44}));
    EXPECT_EQ(bar->titleLabel()->text(), "首页");
    EXPECT_EQ(bar->leftView(), nullptr);

    nav->pushViewController(b, false);
    // Pushing onto a root gives the bar a back button; the root alone had no left view.
    ASSERT_NE(bar->leftView(), nullptr);  // the platform's back button, titled after the screen below
    auto back = std::dynamic_pointer_cast<Button>(bar->leftView());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->currentTitle(), "首页");
    EXPECT_TRUE(Input::tap(bar->leftView()));
    // The back button pops with animation, so the clock must move past the transition before the
    // top changes.
    advance(1);
    EXPECT_EQ(nav->topViewController(), a);

    nav->pushViewController(b, false);
    int clicks = 0;
    auto left = Button::make(Button::Type::Custom, {0, 8, 45, 28});
    left->addTarget(TouchUpInside, [&](Button&) { ++clicks; });
    b->navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(left));
    b->navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("提交", [&] { clicks += 10; }));
    EXPECT_EQ(bar->leftView(), left);
    // The custom view keeps its y and size, but the bar moves it to a 5-point inset from the left;
    // the right item likewise ends 5 points from the right edge (320 - 5 = 315).
    EXPECT_EQ(left->frame(), (Rect{5, 8, 45, 28}));
    EXPECT_TRUE(Input::tap(left));
    ASSERT_NE(bar->rightView(), nullptr);
    EXPECT_EQ(bar->rightView()->frame().maxX(), 315);
    EXPECT_TRUE(Input::tap(bar->rightView()));
    // 1 from the custom left button plus 10 from the titled right item.
    EXPECT_EQ(clicks, 11);
    b->setTitle("注册");
    EXPECT_EQ(bar->titleLabel()->text(), "注册");

    // The shared appearance applies to every bar; a bar's own setting wins.
    TitleTextAttributes attrs;
    attrs.textColor = Color::white();
    attrs.shadowColor = Color::black();
    attrs.shadowOffset = {-1, 0};
    NavigationBar::appearance().titleTextAttributes = attrs;
    b->setTitle("注册2");
    // The appearance is applied on layout, so the test lays the bar out before it reads the
    // colours.
    bar->layoutSubviews();
    EXPECT_EQ(bar->titleLabel()->textColor(), Color::white());
    EXPECT_EQ(bar->titleLabel()->shadowOffset(), (Size{-1, 0}));
    // The appearance is shared by every bar, so it is reset here to keep it from leaking into
    // later tests.
    NavigationBar::appearance() = {};
}

TEST_F(Controllers, WindowRootAppearsWhenTheWindowShowsAndFollowsTheStatusBar) {
    Log log;
    auto w = std::make_shared<Window>(ui::Screen::main().bounds());
    auto a = std::make_shared<Probe>("a", &log);
    w->setRootViewController(a);
    // Setting the root loads its view, but appearance waits until the window becomes key and
    // visible.
    EXPECT_EQ(log, (Log{"a.loadView", "a.viewDidLoad"}));
    w->makeKeyAndVisible();
    EXPECT_TRUE(w->isKeyWindow());
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_EQ(log, (Log{"a.loadView", "a.viewDidLoad", "a.willAppear", "a.didAppear"}));
    // Views added later lie over the root's view; the status bar, the keyboard and the alert layer
    // stay on top.
    auto bar = View::make<View>(Rect{0, 430, 320, 50});
    w->addSubview(bar);
    auto& subs = w->subviews();
    EXPECT_EQ(subs.front(), a->view());
    // From the end the order is the alert layer, the keyboard, the status bar and then the later
    // view, so bar sits fourth from the end.
    EXPECT_EQ(subs[subs.size() - 4], bar);
    EXPECT_EQ(subs[subs.size() - 2], w->keyboard());
    EXPECT_EQ(subs.back(), w->alertLayer());
    w->bringSubviewToFront(bar);
    // Bringing a view to the front still leaves the alert layer last.
    EXPECT_EQ(w->subviews().back(), w->alertLayer());

    Application::shared().setStatusBarHidden(true);
    EXPECT_EQ(a->view()->frame(), (Rect{0, 0, 320, 480}));
    EXPECT_TRUE(w->statusBar()->isHidden());
    Application::shared().setStatusBarHidden(false);
    EXPECT_EQ(a->view()->frame(), (Rect{0, 20, 320, 460}));
    ui::Screen::main().setTall(true);
    // Tall mode at scale 2 gives 320x568 points, or 640x1136 pixels; the application frame is 568
    // - 20 = 548 high.
    EXPECT_EQ(ui::Screen::main().currentModeSize(), (Size{640, 1136}));
    EXPECT_EQ(ui::Screen::main().applicationFrame().height, 548);
}

TEST_F(Controllers, ScreenFollowsTheSettings) {
    auto& s = sys::Settings::shared();
    struct Case {
        const char* screen;
        double scale;
        Size points, pixels;
    } cases[] = {
        {"320x480", 2, {320, 480}, {640, 960}},
        {"320x568", 2, {320, 568}, {640, 1136}},
        {"320x480", 1, {320, 480}, {320, 480}},
        {"320x568", 0.5, {320, 568}, {640, 1136}},
        {"bogus", 2, {320, 480}, {640, 960}},
        {"320x480junk", 2, {320, 480}, {640, 960}},
        {"-320x480", 2, {320, 480}, {640, 960}},
    };
    // The cases show that a scale of 0.5 ends with the same pixels as scale 2, and that a size
    // which does not parse (a bad word, trailing junk, a leading minus) falls back to 320x480.
    for (auto& c : cases) {
        s.set("screen", c.screen);
        s.set("screen_scale", c.scale);
        ui::Screen::main().loadSettings();
        EXPECT_EQ(ui::Screen::main().bounds().size(), c.points) << c.screen << " at " << c.scale;
        EXPECT_EQ(ui::Screen::main().currentModeSize(), c.pixels) << c.screen << " at " << c.scale;
    }
    s.set("screen", "320x568");
    ui::Screen::main().loadSettings();
    // Clearing the settings after loadSettings leaves the loaded size in place; only the next load
    // reads them again.
    s.reset();
    EXPECT_EQ(ui::Screen::main().applicationFrame(), (Rect{0, 20, 320, 548}));
    Application::shared().setStatusBarHidden(true);
    EXPECT_EQ(ui::Screen::main().applicationFrame(), (Rect{0, 0, 320, 568}));
}

TEST_F(Controllers, PresentedScreenCoversTheWindowUntilDismissed) {
    Log log;
    auto a = std::make_shared<Probe>("a", &log);
    auto nav = NavigationController::make(a);
    window->setRootViewController(nav);
    log.clear();
    auto wall = std::make_shared<Probe>("wall", &log);
    bool presented = false;
    a->presentViewController(wall, true, [&] { presented = true; });
    EXPECT_EQ(a->presentedViewController(), wall);
    EXPECT_EQ(wall->presentingViewController(), a);
    // A presented screen's view goes straight into the window, above the stack's view.
    EXPECT_EQ(wall->view()->superview(), window);
    EXPECT_EQ(log, (Log{"wall.loadView", "wall.viewDidLoad", "a.willDisappear", "wall.willAppear"}));
    // The completion runs only after the animated presentation ends.
    advance(1);
    EXPECT_TRUE(presented);
    log.clear();
    wall->dismissViewController(false);  // on the presented screen: reaches the presenter
    // Not animated, so all four callbacks come at once, in the same order a pop uses.
    EXPECT_EQ(log, (Log{"wall.willDisappear", "a.willAppear", "wall.didDisappear", "a.didAppear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_FALSE(wall->view()->superview());
}

struct AppLog : ApplicationDelegate {
    Log log;
    void applicationWillResignActive(Application&) override { log.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { log.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { log.push_back("foreground"); }
    void applicationDidBecomeActive(Application&) override { log.push_back("active"); }
    void application_didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::string&) override {
        log.push_back("token");
    }
    void application_didReceiveRemoteNotification(Application&, const nlohmann::ordered_json& info) override {
        // A notification without an "aps" string logs "push:" with nothing after it.
        log.push_back("push:" + info.value("aps", std::string{}));
    }
};

TEST_F(Controllers, ApplicationRecordsAddressesAndCallsTheDelegateInOrder) {
    auto& app = Application::shared();
    auto d = std::make_shared<AppLog>();
    app.setDelegate(d);
    app.enterBackground();
    // A second call while already in the background sends nothing.
    app.enterBackground();  // already there
    app.enterForeground();
    EXPECT_EQ(d->log, (Log{"resign", "background", "foreground", "active"}));
    d->log.clear();
    app.registerForRemoteNotificationTypes(NotificationBadge | NotificationSound | NotificationAlert);
    // The token arrives through the run loop, so it is logged only after drain.
    EXPECT_TRUE(d->log.empty());  // reported later, on the run loop
    sys::RunLoop::current().drain();
    app.deliverRemoteNotification({{"aps", "hi"}});
    EXPECT_EQ(d->log, (Log{"token", "push:hi"}));
    // The three type flags together read back as 7.
    EXPECT_EQ(app.registeredNotificationTypes(), 7u);

    EXPECT_TRUE(app.openURL("https://example.com/app"));
    EXPECT_FALSE(app.openURL("not an address"));
    // An address that is refused is not recorded.
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"https://example.com/app"}));

    std::thread([&] { app.setNetworkActivityIndicatorVisible(true); }).join();
    // The flag changes on the calling thread at once, but the status bar's indicator waits for the
    // main run loop.
    EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
    sys::RunLoop::current().drain();  // the status bar changes on the main thread
    EXPECT_TRUE(window->statusBar()->networkIndicator()->isAnimating());
}

// A memory warning below system 6 lets go of the views that are in no window, the screens under
// the top of a stack and the root of a tab not on show, and of no other; each loads again, as new,
// when it next shows. From system 6 on nothing is let go.
TEST_F(Controllers, MemoryWarningUnloadsTheViewsOffShowBelowSystem6) {
    struct Case {
        const char* version;
        bool unloads;
    };
    // Each pass builds its own stacks and clears the window's root at the end, so no pass sees the
    // screens of the one before.
    for (const Case c : {Case{"4.3", true}, Case{"5.1.1", true}, Case{"6.0", false}, Case{"7.0", false}}) {
        SCOPED_TRACE(c.version);
        SystemVersion version(c.version);
        Log log;
        auto other = std::make_shared<Probe>("other", &log);  // a tab's root once shown, now off show
        auto otherNav = NavigationController::make(other);
        window->setRootViewController(otherNav);
        auto root = std::make_shared<Probe>("root", &log);
        auto top = std::make_shared<Probe>("top", &log);
        auto nav = NavigationController::make(root);
        window->setRootViewController(nav);
        nav->pushViewController(top, false);
        auto neverShown = std::make_shared<Probe>("never", &log);
        auto bar = nav->navigationBar();
        // Kept so the test can tell whether the pop later brings back this same view or a new one.
        auto oldRootView = root->view();

        log.clear();
        Application::shared().receiveMemoryWarning();
        // other is the root of a stack no longer shown, and root lies under the top of the shown
        // stack. top, the never-shown screen and both containers keep their state.
        EXPECT_EQ(log, c.unloads ? (Log{"other.viewDidUnload", "root.viewDidUnload"}) : Log{});
        EXPECT_EQ(root->isViewLoaded(), !c.unloads);
        EXPECT_EQ(other->isViewLoaded(), !c.unloads);
        EXPECT_TRUE(top->isViewLoaded());
        EXPECT_FALSE(neverShown->isViewLoaded());
        EXPECT_TRUE(nav->isViewLoaded());
        EXPECT_TRUE(otherNav->isViewLoaded());
        EXPECT_EQ(nav->navigationBar(), bar) << "a container keeps its bar";
        if (c.unloads) {
            EXPECT_FALSE(oldRootView->superview());
        }
        EXPECT_TRUE(otherNav->contentView()->subviews().empty() == c.unloads);

        log.clear();
        nav->popViewController(false);
        // The unloaded root loads again as part of the pop, before any appearance callback, and
        // comes back with a new view.
        EXPECT_EQ(log, c.unloads ? (Log{"root.loadView", "root.viewDidLoad", "top.willDisappear", "root.willAppear",
                                        "top.didDisappear", "root.didAppear"})
                                 : (Log{"top.willDisappear", "root.willAppear", "top.didDisappear", "root.didAppear"}));
        EXPECT_EQ(root->view()->superview(), nav->contentView());
        EXPECT_EQ(nav->contentView()->subviews().size(), 1u);
        EXPECT_EQ(root->view() == oldRootView, !c.unloads);
        // Clears the window before the next pass so that its stacks start out off screen.
        window->setRootViewController(nullptr);
    }
}

// A screen that opens another as its views are built, loaded again by a pop: the screen it opens
// ends on top, alone on show, and the screen popped is gone from view.
TEST_F(Controllers, AScreenThatOpensAnotherAsItLoadsAgainLeavesThatOneOnTop) {
    // A version below 6, so the memory warning later on unloads root.
    SystemVersion version("5.1");
    Log log;
    auto root = std::make_shared<Opener>("root", &log);
    auto nav = NavigationController::make(root);
    window->setRootViewController(nav);
    // Opener pushes with animation from viewDidLoad, so the transition must finish before the
    // stack holds two screens.
    advance(NavigationController::kTransitionDuration);
    ASSERT_EQ(nav->viewControllers().size(), 2u);  // root, then root+ it opened
    auto first = nav->topViewController();
    nav->popViewController(false);
    ASSERT_EQ(nav->topViewController(), root);
    // Already loaded, root opens nothing when it shows again.
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "loaded already: it opens nothing more";

    auto next = std::make_shared<Probe>("next", &log);
    nav->pushViewController(next, false);
    Application::shared().receiveMemoryWarning();
    ASSERT_FALSE(root->isViewLoaded());

    log.clear();
    nav->popViewController(true);
    advance(NavigationController::kTransitionDuration);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto opened = nav->topViewController();
    EXPECT_NE(opened, first);
    // The animated pop reloads root. Its viewDidLoad pushes a new "root+", which then appears in
    // place of next; root itself gets no appearance callbacks.
    EXPECT_EQ(log, (Log{"root.loadView", "root.viewDidLoad", "root+.loadView", "root+.viewDidLoad", "root+.willAppear",
                        "next.willDisappear", "root+.didAppear", "next.didDisappear"}));
    EXPECT_EQ(next->view()->superview(), nullptr);
    EXPECT_EQ(nav->contentView()->subviews(), (std::vector<ViewPtr>{opened->view()}));
    EXPECT_FALSE(next->isVisible());
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "root+");
}

// A screen's weak hand-out reaches the screen and lets it go; held through a wait, a screen popped
// and let go by everyone else meanwhile lives until the wait ends, and knows it was popped.
TEST_F(Controllers, AScreenHandsItselfOutWeaklyAndOutlivesAWaitThatPopsIt) {
    Log log;
    auto nav = NavigationController::make(std::make_shared<Probe>("root", &log));
    window->setRootViewController(nav);
    auto waiter = std::make_shared<Waiter>(&log);
    nav->pushViewController(waiter, false);

    std::weak_ptr<Listener> listener = waiter->listener();
    auto heard = listener.lock();
    ASSERT_TRUE(heard) << "the hand-out shares the screen's ownership";
    heard->heard("a tap");
    heard.reset();
    EXPECT_EQ(log.back(), "waiter heard a tap");

    EXPECT_TRUE(waiter->wait([] {})) << "nothing happened while it waited";

    // A raw pointer, because the shared one is dropped inside the wait.
    Waiter* raw = waiter.get();
    bool aliveAfterItsOwnersWent = false;
    const bool onStack = raw->wait([&] {
        nav->popViewController(false);
        waiter.reset();
        // The pop and the reset have removed every other owner, so only the hold taken in wait
        // keeps the listener alive here.
        aliveAfterItsOwnersWent = !listener.expired();
    });
    EXPECT_TRUE(aliveAfterItsOwnersWent);
    EXPECT_FALSE(onStack) << "popped while it waited";
    EXPECT_TRUE(listener.expired()) << "gone once the wait is over";
}

}  // namespace
