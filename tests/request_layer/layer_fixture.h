#pragma once
// The request layer on its own: the main run loop on the test thread, a manual clock, the fake
// server as base URL, a key window with the view a screen would hand the user-action helper.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "code/utility/net/NetUtility.h"
#include "net/cookie_store.h"
#include "net/reachability.h"
#include "support/fake_server.h"
#include "sys/clock.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "ui/alert_view.h"
#include "ui/application.h"
#include "ui/window.h"

namespace reqtest {

using Json = nlohmann::ordered_json;

struct SeenAlert {
    std::string title, message;
    std::vector<std::string> buttons;
    bool operator==(const SeenAlert&) const = default;
};

inline void PrintTo(const SeenAlert& a, std::ostream* os) {
    *os << "{\"" << a.title << "\", \"" << a.message << "\", " << a.buttons.size() << " buttons}";
}

inline const SeenAlert kNetworkAlert{"网络错误", "请检查您的网络或稍后重试", {"确定"}};

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::RunLoop::makeCurrentMain();
        clock_ = std::make_shared<sys::ManualClock>();
        sys::Clock::install(clock_);
        sys::Settings::shared().reset();
        sys::Settings::shared().set("base_url", server_.baseUrl());
        net::Reachability::force(net::NetworkStatus::ReachableViaWiFi);
        net::CookieStore::shared().clear();
        ui::Application::shared().reset();
        window_ = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        window_->makeKeyAndVisible();
        view_ = std::make_shared<ui::View>(ui::Rect{0, 20, 320, 460});
        window_->addSubview(view_);
    }

    void TearDown() override {
        sys::RunLoop::main().drain();
        ui::AlertView::dismissAll();
        net::Reachability::force(std::nullopt);
        sys::Clock::install(nullptr);
        sys::Settings::shared().reset();
        ui::Application::shared().reset();
    }

    std::string url(const std::string& endpoint) const { return kURLBase() + endpoint; }

    // The alerts up once the main loop has run what was handed to it; they are then closed.
    std::vector<SeenAlert> takeAlerts() {
        sys::RunLoop::main().drain();
        std::vector<SeenAlert> out;
        for (auto& a : ui::AlertView::visibleAlerts()) {
            SeenAlert s{a->title(), a->message(), {}};
            for (int i = 0; i < a->numberOfButtons(); ++i) s.buttons.push_back(a->buttonTitleAtIndex(i));
            out.push_back(s);
        }
        ui::AlertView::dismissAll();
        return out;
    }

    // Overlays on the covered view (after the main loop has run what was handed to it).
    std::vector<std::shared_ptr<ui::ProgressHUD>> overlays() {
        sys::RunLoop::main().drain();
        std::vector<std::shared_ptr<ui::ProgressHUD>> out;
        for (auto& v : view_->subviews())
            if (auto h = std::dynamic_pointer_cast<ui::ProgressHUD>(v)) out.push_back(h);
        return out;
    }

    bool indicatorOn() {
        sys::RunLoop::main().drain();
        return ui::Application::shared().isNetworkActivityIndicatorVisible();
    }

    // A base URL whose port nothing listens on.
    static std::string deadBaseUrl() {
        test::FakeServer gone;
        std::string base = gone.baseUrl();
        gone.stop();
        return base;
    }

    // Advances the manual clock by seconds once the server has seen `requests` requests, from
    // another thread, while the test thread waits in the request; wakes the main loop after.
    std::thread advanceClockAfter(size_t requests, double seconds) {
        return std::thread([this, requests, seconds] {
            if (!server_.waitForRequests(requests, std::chrono::seconds(10))) return;
            clock_->advanceSeconds(seconds);
            sys::RunLoop::main().post([] {});
        });
    }

    test::FakeServer server_;
    std::shared_ptr<sys::ManualClock> clock_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::View> view_;
};

}  // namespace reqtest
