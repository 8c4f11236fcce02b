#pragma once
// Shared set-up of the earning-hub screen tests: the application booted on the harness with the
// channel list scripted before launch.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "code/content/AppMarket/AppMarketViewController.h"
#include "support/app_harness.h"
#include "ui/label.h"

namespace hubtest {

using Json = nlohmann::ordered_json;

// Row r's credentials in the form its network takes.
inline std::string credentialFor(int row) {
    switch (row) {
        case 1: return "ym-id&&ym-secret";
        case 2: return "dr-key";
        case 3: return "adwo-pid";
        case 4: return "waps-id";
        default: return "o2o-not-read";
    }
}

// A page of n channel entries, entry i configured for row i (rows past 4 get row 0's form).
inline Json entries(int n, const std::string& adsource = "other", int first = 0) {
    Json list = Json::array();
    for (int i = first; i < first + n; ++i)
        list.push_back(Json{{"id", i}, {"addate", credentialFor(i < 5 ? i : 0)}, {"adsource", adsource}});
    return list;
}

inline Json adlistData(const Json& list, const Json& adtotal) { return Json{{"adlist", list}, {"adtotal", adtotal}}; }

struct Hub {
    std::unique_ptr<test::AppHarness> h;

    void start(const std::function<void(test::FakeServer&)>& script, test::HarnessOptions o = {}) {
        o.launch = false;
        o.settings["o2omobi_app_id"] = std::string(32, 'a');
        o.settings["o2omobi_app_secret"] = std::string(32, 'b');
        h = std::make_unique<test::AppHarness>(o);
        if (script) script(h->server());
        h->launch();
    }
    std::shared_ptr<AppMarketViewController> hub() const {
        auto stack = h->stack(0);
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<AppMarketViewController>(stack.front());
    }
    ui::TableViewCellPtr cell(int row) const { return hub()->tableView()->cellForRowAtIndexPath({0, row}); }
    std::string cellText(int row, int tag) const {
        auto l = std::dynamic_pointer_cast<ui::Label>(cell(row)->contentView()->viewWithTag(tag));
        return l ? l->text() : "<no label>";
    }
    // A tap on the row where a person would put a finger: its middle.
    void tapRow(int row) const { h->tap(cell(row)); }
    // The table's frame in the window, for drags.
    ui::Rect tableInWindow() const { return hub()->tableView()->frameInWindow(); }
    void pullDown() const {
        auto f = tableInWindow();
        h->drag({160, f.y + 50}, {160, f.y + 150});
    }
    void pullUp() const {
        auto f = tableInWindow();
        h->drag({160, f.y + 300}, {160, f.y + 200});
    }
};

}  // namespace hubtest
