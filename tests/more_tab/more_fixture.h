#pragma once
// Shared steps of the More tab's tests (the tab, the lucky wheel, the older settings menu): the
// harness on a later launch, rows read and tapped as a person would, the highlight read from the
// painted screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "code/utility/account/AccountController.h"
#include "render/bitmap.h"
#include "services/analytics.h"
#include "support/app_harness.h"
#include "support/table_text.h"
#include "ui/label.h"
#include "ui/table_view.h"

namespace moretest {

using Json = nlohmann::ordered_json;

class MoreTest : public ::testing::Test {
protected:
    static test::HarnessOptions options() {
        test::HarnessOptions o;
        o.settings["bundle_version"] = "1.0 beta&3";
        return o;
    }
    void SetUp() override { start(options()); }
    void TearDown() override { h.reset(); }

    void start(const test::HarnessOptions& o) {
        h.reset();
        h = std::make_unique<test::AppHarness>(o);
        // The home tab's channel list gets the fake server's default refusal, whose alert is not ours.
        while (h->topAlert()) h->tapAlertButton(0);
        h->server().clearRequests();
        services::Analytics::shared().clear();
    }
    // Logged in with the account 1001 (the login itself is another screen's business).
    static void logIn() {
        AccountController::setAccountState(1);
        AccountController::setAccountInfo(Json{{"id", "1001"}, {"coin", "500"}});
    }

    // The names of a menu's rows, section by section, as they show.
    static std::vector<std::string> rowNames(ui::TableView& table) { return test::rowTexts(table); }
    // The colour the painted screen shows in a row, right of its name and left of its arrow.
    ui::Color rowColour(const std::string& name) const {
        auto label = h->find(name);
        if (!label) return ui::Color::clear();
        ui::Rect f = label->frameInWindow();
        render::Bitmap shot = h->paint();
        return shot.colorAt({f.maxX() + 60, f.y + f.height / 2});
    }
    static bool isOrange(ui::Color c) { return c.r > 0.95 && std::abs(c.g - 165 / 255.0) < 0.03 && c.b < 0.05; }
    static bool isWhite(ui::Color c) { return c.r > 0.97 && c.g > 0.97 && c.b > 0.97; }

    std::string alertText() const {
        auto a = h->topAlert();
        if (!a) return "<no alert>";
        std::string buttons;
        for (auto& b : a->buttons) buttons += "[" + b + "]";
        return a->title + "|" + a->message + "|" + buttons;
    }
    void dismissAlerts() {
        while (h->topAlert()) h->tapAlertButton(0);
    }

    std::unique_ptr<test::AppHarness> h;
};

}  // namespace moretest
