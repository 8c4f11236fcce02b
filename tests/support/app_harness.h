#pragma once
// Boots the real application in-process for screen tests: a temporary data folder, a manual clock,
// a fake server on a loopback port, the network forced on. Offers what a person does (find by
// text, tap, type, answer alerts, wait) and what a test reads (alerts, analytics events, opened
// addresses, the bottom bar, each tab's navigation stack).
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppDelegate.h"
#include "render/bitmap.h"
#include "support/fake_server.h"
#include "sys/clock.h"
#include "ui/alert_view.h"
#include "ui/navigation_controller.h"
#include "ui/window.h"

namespace test {

struct HarnessOptions {
    // False: a first launch (the guide shows). True: a later launch (the shell at once).
    bool launchedBefore = true;
    bool tallScreen = false;
    std::string network = "on";
    std::string systemVersion = "7.0";
    bool simulator = false;
    // The server the application talks to (base_url, ending in "/"); default the fake server.
    std::optional<std::string> baseUrl = std::nullopt;
    // Extra settings (key -> value), applied over the harness's own.
    std::map<std::string, nlohmann::json> settings = {};
    // Launch in the constructor.
    bool launch = true;
};

struct AlertInfo {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    int tag = 0;
};

class AppHarness {
public:
    explicit AppHarness(HarnessOptions options = {});
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // Launches the application (didFinishLaunching) and runs until idle.
    void launch();
    // Ends this run and launches again on the same data folder, as a person restarting the app.
    void relaunch();

    FakeServer& server() { return *server_; }
    std::shared_ptr<AppDelegate> app() const { return app_; }
    ui::Window& window() const;
    sys::ManualClock& clock() { return *clock_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // Time and the main loop.
    // Runs posted tasks and due timers, and waits for background loads, until nothing is left.
    void runUntilIdle();
    // Moves the clock forward, firing every timer in order at its own time.
    void advance(double seconds);

    // Finding, the way a person reads the screen (visible views only, front-most first).
    std::shared_ptr<ui::View> find(const std::string& text) const;  // nullptr when none
    std::vector<std::shared_ptr<ui::View>> findAll(const std::string& text) const;
    bool shows(const std::string& text) const { return find(text) != nullptr; }
    template <class T>
    std::vector<std::shared_ptr<T>> findType() const {
        std::vector<std::shared_ptr<T>> out;
        collectType<T>(window().shared_from_this(), out);
        return out;
    }
    std::shared_ptr<ui::View> findTag(int tag) const;
    // The screen as text (what the console prints).
    std::string screenText() const;
    // The screen as it is painted, at `scale` pixels a point (0: the screen's own scale).
    render::Bitmap paint(double scale = 0) const;
    // paint() written as a PNG; false when it cannot be written.
    bool screenshot(const std::string& path, double scale = 0) const;

    // Input through the one input path. tap(text) fails the test when nothing shows the text.
    void tap(const std::string& text);
    void tap(const std::shared_ptr<ui::View>& view);
    void tapAt(ui::Point windowPoint);
    void tapTab(int index);
    // Typed on the keyboard the field asks for (a number pad types digits only).
    void type(const std::string& text);
    // Pasted: goes in whole, whatever the keyboard.
    void paste(const std::string& text);
    void drag(ui::Point from, ui::Point to);
    // The system's memory warning (as the console's "memory-warning"), then until idle.
    void memoryWarning();
    // One console command ("pick 2个Q币", "date 1990-03-01", "done", "switch 女 on"), then until
    // idle. Returns what the console says back: "" when the command went through.
    std::string command(const std::string& line);

    // Alerts, oldest first.
    std::vector<AlertInfo> alerts() const;
    std::optional<AlertInfo> topAlert() const;
    std::shared_ptr<ui::AlertView> topAlertView() const;
    void tapAlertButton(const std::string& title);
    void tapAlertButton(int index);

    // What the application did.
    struct Event {
        std::string kind;  // "event", "begin", "end"
        std::string id;
        std::optional<std::string> label;
        nlohmann::ordered_json attributes;
    };
    std::vector<Event> analyticsEvents() const;
    std::vector<std::string> analyticsIds() const;
    std::vector<std::string> openedURLs() const;
    bool bottomBarVisible() const;
    int selectedTab() const;
    std::shared_ptr<ui::NavigationController> tab(int index) const;
    std::vector<std::shared_ptr<ui::ViewController>> stack(int tabIndex) const;
    // The top screen of the current tab.
    std::shared_ptr<ui::ViewController> topScreen() const;
    template <class T>
    std::shared_ptr<T> topScreenAs() const { return std::dynamic_pointer_cast<T>(topScreen()); }
    // Pushes a screen by its class name on the current tab, as the console's "open" does, and runs
    // until idle. Returns the top screen then, or nullptr (and a test failure) for an unknown name.
    std::shared_ptr<ui::ViewController> open(const std::string& className);

private:
    template <class T>
    static void collectType(const std::shared_ptr<ui::View>& v, std::vector<std::shared_ptr<T>>& out) {
        if (v->isHidden()) return;
        if (auto t = std::dynamic_pointer_cast<T>(v)) out.push_back(t);
        for (auto& c : v->subviews()) collectType<T>(c, out);
    }
    void configure();
    void shutDown();

    HarnessOptions options_;
    std::filesystem::path dataDir_;
    std::shared_ptr<sys::ManualClock> clock_;
    std::unique_ptr<FakeServer> server_;
    std::shared_ptr<AppDelegate> app_;
};

}  // namespace test
