/*
 * Boots the application in-process for each test and drives it like a person would. configure()
 * resets the process-wide state the application reads (settings, user defaults, keychain, bundle,
 * the shared application, cookies, analytics, offer walls, the logged-in account) and points it at
 * a fresh temporary folder and the fake server. launch() then creates the AppDelegate. Every input
 * method ends in runUntilIdle, so a test always reads a settled screen. Construction runs
 * configure and then an optional launch; relaunch repeats shutDown, configure and launch while
 * keeping the same folder, server and clock.
 */
#include "support/app_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>

#include "AppSettings.h"
#include "code/ScreenCatalog.h"
#include "code/utility/account/AccountController.h"
#include "frontend/front_end.h"
#include "frontend/screen_reader.h"
#include "net/cookie_store.h"
#include "render/painter.h"
#include "services/analytics.h"
#include "services/offer_walls.h"
#include "sys/bundle.h"
#include "sys/keychain.h"
#include "sys/log.h"
#include "sys/notification_center.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "sys/user_defaults.h"
#include "ui/application.h"
#include "ui/image.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace test {

namespace {
// Tries random names under the system temp folder until one can be created; a name that is already
// taken makes create_directory return false, so the loop simply tries another.
fs::path makeTempDir() {
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("tobrin-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
    }
}

// Copies the alert's title, message and tag, then its button titles in index order.
AlertInfo infoOf(const ui::AlertView& alert) {
    AlertInfo info{alert.title(), alert.message(), {}, alert.tag()};
    for (int i = 0; i < alert.numberOfButtons(); ++i) info.buttons.push_back(alert.buttonTitleAtIndex(i));
    return info;
}
}  // namespace

// The server must exist before configure, which reads its base URL, and the clock before configure
// installs it. The "everLaunched" flag is written after configure reloads the user defaults and
// before launch, so it is what the application finds at start.
AppHarness::AppHarness(HarnessOptions options) : options_(std::move(options)) {
    dataDir_ = makeTempDir();
    server_ = std::make_unique<FakeServer>();
    // A quiet server unless a test scripts otherwise: no update, an empty channel list.
    server_->setDefault(Reply::envelope(1));
    server_->script("Public/enterapp", Reply::envelope(0));
    clock_ = std::make_shared<sys::ManualClock>();
    configure();
    if (!options_.launchedBefore) {
        // nothing stored: a first launch
    } else {
        sys::UserDefaults::standard().setBool("everLaunched", true);
    }
    if (options_.launch) launch();
}

// shutDown runs while the server can still answer; only then is the server stopped, the clock
// uninstalled and the folder removed, with any removal error ignored.
AppHarness::~AppHarness() {
    shutDown();
    server_->stop();
    sys::Clock::install(nullptr);
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
}

// The shared settings are reset and the harness's own values set first, and a test's extra
// settings are applied last, so a key set in both places takes the test's value. exitProcess is
// replaced by a test failure, so the application cannot end the test run.
void AppHarness::configure() {
    sys::RunLoop::makeCurrentMain();
    sys::Clock::install(clock_);
    AppSettings::define();  // as the program does at start
    auto& settings = sys::Settings::shared();
    settings.reset();
    settings.set("data_dir", dataDir_.string());
    settings.set("resources_dir", std::string(TOBRIN_RESOURCES_DIR));
    // An explicit baseUrl option takes the place of the fake server's address.
    settings.set("base_url", options_.baseUrl.value_or(server_->baseUrl()));
    settings.set("network", options_.network);
    settings.set("system_version", options_.systemVersion);
    settings.set("simulator", options_.simulator);
    settings.set("screen", options_.tallScreen ? "320x568" : "320x480");
    settings.set("request_timeout", 5);
    settings.set("form_post_timeout", 5);
    settings.set("log_level", "off");
    for (auto& [k, v] : options_.settings) settings.set(k, v);

    sys::UserDefaults::standard().reload();
    sys::Keychain::shared().reload();
    sys::Bundle::main().reload();
    ui::Image::setResourceDirectory(TOBRIN_RESOURCES_DIR);
    ui::Application::shared().reset();  // also puts the screen back to its default
    ui::Application::shared().setStatusBarHidden(true);
    ui::Screen::main().setTall(options_.tallScreen);
    net::CookieStore::shared().clear();
    services::Analytics::shared().clear();
    services::resetOfferWallsForTests();
    AccountController::logout();
    AppDelegate::exitProcess = [] { ADD_FAILURE() << "the application tried to end the process"; };
}

// The delegate is registered with the shared application before didFinishLaunching runs, and the
// launch options passed are an empty JSON object.
void AppHarness::launch() {
    app_ = std::make_shared<AppDelegate>();
    ui::Application::shared().setDelegate(app_);
    app_->application_didFinishLaunchingWithOptions(nlohmann::ordered_json::object());
    runUntilIdle();
}

// Settles pending work, dismisses every alert and resets the application before the delegate is
// released, then logs the account out.
void AppHarness::shutDown() {
    runUntilIdle();
    ui::AlertView::dismissAll();
    ui::Application::shared().reset();
    sys::RunLoop::main().drain();
    app_.reset();
    AccountController::logout();
}

// dataDir_, server_ and clock_ are left as they are, so stored defaults and the server's request
// counts carry over into the new run.
void AppHarness::relaunch() {
    shutDown();
    auto keep = options_;
    configure();
    launch();
}

// Throws instead of returning null when there is no delegate (launch set to false) or the delegate
// has no window.
ui::Window& AppHarness::window() const {
    auto w = app_ ? app_->window() : nullptr;
    if (!w) throw std::runtime_error("the application has no window");
    return *w;
}

// Repeats: drain the posted work; once no spawned thread is running and nothing is ready, take one
// 1 ms turn and stop only if that turn found nothing. Otherwise wait a 2 ms turn. The 20 s
// deadline is on the real steady clock, not the manual one, so it fails the test rather than
// hanging it.
void AppHarness::runUntilIdle() {
    auto& loop = sys::RunLoop::main();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        loop.drain();
        if (sys::runningSpawnedThreads() == 0 && !loop.hasReadyWork()) {
            // One more quiet turn for anything a finishing thread just posted.
            if (!loop.runOnce(std::chrono::milliseconds(1))) break;
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the application did not become idle";
            break;
        }
        loop.runOnce(std::chrono::milliseconds(2));
    }
}

// Jumps the manual clock to each due timer in turn. For example, with timers at 0.5 s and 1.2 s
// and advance(1): the clock moves to 0.5, that timer runs, the next one (1.2) lies past the
// target, so the clock then moves to 1.0. The next timer time is read again on every turn, so
// timers created while running are picked up. The clock only ever moves forward.
void AppHarness::advance(double seconds) {
    auto& loop = sys::RunLoop::main();
    runUntilIdle();
    const auto target = clock_->now() + sys::seconds(seconds);
    for (;;) {
        auto next = loop.nextTimerTime();
        if (!next || *next > target) break;
        if (*next > clock_->now()) clock_->advance(*next - clock_->now());
        runUntilIdle();
    }
    if (target > clock_->now()) clock_->advance(target - clock_->now());
    runUntilIdle();
}

// Takes the first match from findAll, which is the front-most one.
std::shared_ptr<ui::View> AppHarness::find(const std::string& text) const {
    auto all = findAll(text);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<ui::View>> AppHarness::findAll(const std::string& text) const {
    return frontend::findByText(window(), text);
}

std::shared_ptr<ui::View> AppHarness::findTag(int tag) const { return window().viewWithTag(tag); }

std::string AppHarness::screenText() const { return frontend::describeScreen(window()); }

render::Bitmap AppHarness::paint(double scale) const {
    render::Painter painter(scale > 0 ? scale : ui::Screen::main().scale());
    return painter.paint(window());
}

bool AppHarness::screenshot(const std::string& path, double scale) const { return paint(scale).writePng(path); }

// The tap goes to the nearest ancestor that takes taps, so text on a label inside a button taps
// the button.
void AppHarness::tap(const std::string& text) {
    auto view = find(text);
    if (!view) {
        ADD_FAILURE() << "nothing on screen shows \"" << text << "\"\n" << screenText();
        return;
    }
    tap(frontend::tappableAncestor(view));
}

void AppHarness::tap(const std::shared_ptr<ui::View>& view) {
    EXPECT_TRUE(ui::Input::tap(view)) << "the tap reached nothing";
    runUntilIdle();
}

void AppHarness::tapAt(ui::Point p) {
    ui::Input::tapAt(p, &window());
    runUntilIdle();
}

// Tab buttons are found in the bottom bar by the tag kFirstTabTag + index; with no bar the ASSERT
// fails the test and returns at once.
void AppHarness::tapTab(int index) {
    auto bar = app_->bottomView();
    ASSERT_TRUE(bar) << "no bottom bar";
    tap(bar->viewWithTag(AppDelegate::kFirstTabTag + index));
}

void AppHarness::type(const std::string& text) {
    EXPECT_TRUE(ui::Input::typeText(text, &window())) << "no text field is being edited";
    runUntilIdle();
}

// The console's output goes into a string stream instead of being printed, and the command's
// effects are settled before that text is returned.
std::string AppHarness::command(const std::string& line) {
    std::ostringstream out;
    frontend::runCommand(line, {}, out);
    runUntilIdle();
    return out.str();
}

void AppHarness::paste(const std::string& text) {
    EXPECT_TRUE(ui::Input::paste(text, &window())) << "no text field is being edited";
    runUntilIdle();
}

void AppHarness::memoryWarning() {
    ui::Application::shared().receiveMemoryWarning();
    runUntilIdle();
}

void AppHarness::drag(ui::Point from, ui::Point to) {
    ui::Input::drag(from, to, 8, &window());
    runUntilIdle();
}

// An alert that never reached a window is left out.
std::vector<AlertInfo> AppHarness::alerts() const {
    std::vector<AlertInfo> out;
    // Only alerts that are on screen: one that never reached a window is not seen.
    for (auto& a : ui::AlertView::visibleAlerts())
        if (a->window()) out.push_back(infoOf(*a));
    return out;
}

std::optional<AlertInfo> AppHarness::topAlert() const {
    auto a = topAlertView();
    if (!a) return std::nullopt;
    return infoOf(*a);
}

// Only the last visible alert can be the top one, and it counts only while it is in a window;
// otherwise nullptr.
std::shared_ptr<ui::AlertView> AppHarness::topAlertView() const {
    auto all = ui::AlertView::visibleAlerts();
    return all.empty() || !all.back()->window() ? nullptr : all.back();
}

void AppHarness::tapAlertButton(const std::string& title) {
    EXPECT_TRUE(ui::AlertView::tapTopAlertButton(title)) << "no alert button \"" << title << "\"";
    runUntilIdle();
}

void AppHarness::tapAlertButton(int index) {
    EXPECT_TRUE(ui::AlertView::tapTopAlertButton(index)) << "no alert button " << index;
    runUntilIdle();
}

std::vector<AppHarness::Event> AppHarness::analyticsEvents() const {
    std::vector<Event> out;
    for (auto& e : services::Analytics::shared().events())
        out.push_back({services::AnalyticsEvent::kindName(e.kind), e.id, e.label, e.attributes});
    return out;
}

std::vector<std::string> AppHarness::analyticsIds() const {
    std::vector<std::string> out;
    for (auto& e : analyticsEvents()) out.push_back(e.id);
    return out;
}

std::vector<std::string> AppHarness::openedURLs() const { return ui::Application::shared().openedURLs(); }

// Visible means the bar exists, is not hidden and is still in a view hierarchy.
bool AppHarness::bottomBarVisible() const {
    auto bar = app_->bottomView();
    return bar && !bar->isHidden() && bar->superview();
}

int AppHarness::selectedTab() const { return app_->selectedIndex(); }

// An index outside the delegate's controllers gives nullptr, and stack() then gives an empty list.
std::shared_ptr<ui::NavigationController> AppHarness::tab(int index) const {
    auto& tabs = app_->controllers();
    return index >= 0 && index < static_cast<int>(tabs.size()) ? tabs[index] : nullptr;
}

std::vector<std::shared_ptr<ui::ViewController>> AppHarness::stack(int tabIndex) const {
    auto t = tab(tabIndex);
    return t ? t->viewControllers() : std::vector<std::shared_ptr<ui::ViewController>>{};
}

std::shared_ptr<ui::ViewController> AppHarness::topScreen() const {
    auto t = tab(selectedTab());
    return t ? t->topViewController() : nullptr;
}

// A class name that ScreenCatalog cannot open fails the test and returns nullptr without running
// the loop.
std::shared_ptr<ui::ViewController> AppHarness::open(const std::string& className) {
    if (!ScreenCatalog::open(className)) {
        ADD_FAILURE() << "cannot open " << className;
        return nullptr;
    }
    runUntilIdle();
    return topScreen();
}

}  // namespace test
