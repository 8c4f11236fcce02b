#pragma once
// Shared steps of the More tab's tests (the tab and the older settings menu here, the lucky wheel
// in tests/lucky_wheel): the application on a later launch (logged in by the tests that need it),
// rows read and tapped as a person would, the highlight read from the painted screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "code/utility/account/AccountController.h"
#include "render/bitmap.h"
#include "services/analytics.h"
#include "support/logged_in_app.h"
#include "support/table_text.h"
#include "ui/label.h"
#include "ui/table_view.h"

namespace moretest {

using Json = nlohmann::ordered_json;

class MoreTest : public test::AppTest {
protected:
    static test::HarnessOptions options() {
        test::HarnessOptions o;
        o.settings["bundle_version"] = "1.0 beta&3";
        return o;
    }
    void SetUp() override { start(options()); }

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
};

}  // namespace moretest
