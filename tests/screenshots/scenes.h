#pragma once
// What the screenshot tests show: the application in a known state, with a server that always
// answers the same and a clock that always reads the same.
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "support/app_harness.h"
#include "support/logged_in_app.h"

namespace shots {

// The status bar's clock reads the manual clock in UTC, the same on every machine.
inline void fixTimeZone() {
    setenv("TZ", "UTC", 1);
    tzset();
}

// The channel list the reference server sends: five channels and the entry a first page carries
// for the client to drop.
inline nlohmann::ordered_json channelList() {
    const char* names[] = {"O2Omobi", "YouMi", "DianRu", "Adwo", "Waps", ""};
    const char* sources[] = {"autosign", "offerwall", "offerwall", "offerwall", "offerwall", "none"};
    auto list = nlohmann::ordered_json::array();
    for (int i = 0; i < 6; ++i)
        list.push_back({{"id", std::to_string(i < 5 ? i + 1 : 0)}, {"adname", names[i]}, {"addate", ""},
                        {"adsource", sources[i]}});
    return {{"adlist", list}, {"adtotal", 5}};
}

// How the application is started for a scene.
inline test::HarnessOptions laterLaunch() {
    test::HarnessOptions options;
    options.launchedBefore = true;
    return options;
}
inline test::HarnessOptions firstLaunch() {
    test::HarnessOptions options = laterLaunch();
    options.launchedBefore = false;
    return options;
}
inline test::HarnessOptions onSimulator() {
    test::HarnessOptions options = laterLaunch();
    options.simulator = true;
    return options;
}

// Launches the application with the home tab's list scripted; `script` adds more replies first.
inline std::unique_ptr<test::AppHarness> launch(test::HarnessOptions options,
                                                const std::function<void(test::FakeServer&)>& script = {}) {
    fixTimeZone();
    options.launch = false;
    auto h = std::make_unique<test::AppHarness>(options);
    h->server().script("Public/adlist", test::Reply::envelope(1, "", channelList()));
    if (script) script(h->server());
    h->launch();
    // Animations under way reach their end.
    h->advance(2);
    return h;
}

// A logged-in account's record, as the server sends it.
inline void scriptAccount(test::FakeServer& s) {
    s.script("User/getuserinfo", test::Reply::envelope(1, "", {{"id", "1001"}, {"pid", "5"}, {"coin", "120"},
                                                               {"costcoin", "20"}, {"restcoin", "100"},
                                                               {"coinnum", "7"}, {"banknum", "2"},
                                                               {"tuiguangnum", "3"}}));
}

// Logged in, the mine tab, its settings button: the settings menu.
inline void openSettingsMenu(test::AppHarness& h) {
    test::logIn(nlohmann::ordered_json{{"id", "1001"}, {"pid", "5"}});
    h.tapTab(1);
    h.advance(1);
    h.tap("mine_setinfo_normal");
    h.advance(1);
}

// A profile on the server: every field set, the inviter too.
inline nlohmann::ordered_json profileRecord() {
    return {{"id", "1001"},   {"nickname", "阿明"},      {"fullname", "王小明"}, {"sex", "女"},
            {"birth", "1990-03-01"}, {"pid", "100001"}, {"coin", "120"},        {"costcoin", "20"},
            {"restcoin", "100"},     {"coinnum", "7"},  {"banknum", "2"},       {"tuiguangnum", "3"}};
}

// Logged in with `record` (which the centre's refresh also answers), the settings menu, its first row.
inline void openProfileEditor(test::AppHarness& h, const nlohmann::ordered_json& record) {
    h.server().script("User/getuserinfo", test::Reply::envelope(1, "", record));
    test::logIn(record);
    h.tapTab(1);
    h.advance(1);
    h.tap("mine_setinfo_normal");
    h.advance(1);
    h.tap("个人资料修改");
    h.advance(1);
}

}  // namespace shots
