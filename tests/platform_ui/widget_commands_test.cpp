// The console's commands for the pickers, the switch and the text view, run in-process on a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include "frontend/front_end.h"
#include "frontend/screen_reader.h"
#include "ui/date_picker.h"
#include "ui/list_picker.h"
#include "ui/switch.h"
#include "ui/text_view.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

class Commands : public UiTest {
protected:
    void SetUp() override {
        savedTz = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
        UiTest::SetUp();
        host = View::make<View>(Rect{0, 20, 320, 460});
        window->addSubview(host);
    }
    void TearDown() override {
        UiTest::TearDown();
        if (savedTz)
            setenv("TZ", savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // What the console says back ("" when the command went through), once things have settled.
    std::string run(const std::string& line) {
        std::ostringstream out;
        frontend::runCommand(line, {}, out);
        advance(1);
        return out.str();
    }
    ViewPtr host;
    std::optional<std::string> savedTz;
};

TEST_F(Commands, PickAndDoneChooseARowOfTheListPicker) {
    std::string chosen;
    ListPicker::show("", {"10元", "20元", "30元", "50元"}, 0, host,
                     [&](int position, const std::string& text) { chosen = std::to_string(position) + " " + text; });
    EXPECT_EQ(run("pick 50元"), "");
    EXPECT_EQ(run("pick 20元"), "");
    EXPECT_EQ(run("pick 25元"), "no picker shows a row \"25元\"\n");
    EXPECT_EQ(run("done"), "");
    EXPECT_EQ(chosen, "1 20元");
    EXPECT_EQ(run("done"), "no picker or sheet shows\n");
    EXPECT_EQ(run("pick 20元"), "no picker shows a row \"20元\"\n");
}

TEST_F(Commands, DateTurnsTheThreeWheelsAndCancelKeepsNothing) {
    std::optional<double> chosen;
    bool cancelled = false;
    auto show = [&] {
        DatePicker::show("出生日期", DatePicker::Mode::Date, std::nullopt, host, [&](double d, const ViewPtr&) { chosen = d; },
                         [&] { cancelled = true; });
    };
    show();
    // From 15 November 2023: the day wheel offers February's days once the month is turned.
    EXPECT_EQ(run("date 1992-02-29"), "");
    EXPECT_EQ(run("done"), "");
    ASSERT_TRUE(chosen);
    std::time_t t = static_cast<std::time_t>(*chosen);
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ((std::vector<int>{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}), (std::vector<int>{1992, 2, 29}));

    chosen.reset();
    show();
    EXPECT_EQ(run("date 1990-3-1"), "");
    EXPECT_EQ(run("date 1990-13-01"), "the date picker has no 13月\n");
    EXPECT_EQ(run("date 1990/03/01"), "usage: date YYYY-MM-DD\n");
    EXPECT_EQ(run("cancel"), "");
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(run("date 1990-03-01"), "no date picker shows\n");
}

TEST_F(Commands, SwitchSlidesTheSwitchByTheTextsItShows) {
    auto sw = View::make<Switch>(Rect{70, 105, 80, 30});
    sw->setOnText("男");
    sw->setOffText("女");
    int changes = 0;
    sw->addAction(ValueChanged, [&](Control&) { ++changes; });
    window->addSubview(sw);
    struct Step {
        const char* line;
        const char* reply;
        bool on;
        int changes;
    } steps[] = {
        {"switch 男 off", "", false, 1},
        {"switch 女 off", "", false, 1},  // already off: nothing moves
        {"switch on", "", true, 2},       // the only switch on show needs no name
        {"switch 性别 on", "no switch shows \"性别\"\n", true, 2},
        {"switch 男 maybe", "usage: switch NAME on|off\n", true, 2},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.line);
        EXPECT_EQ(run(s.line), s.reply);
        EXPECT_EQ(sw->isOn(), s.on);
        EXPECT_EQ(changes, s.changes);
    }
    EXPECT_FALSE(frontend::findByText(*window, "男").empty());
}

TEST_F(Commands, CaretAndPasteEditTheTextViewInPlace) {
    auto tv = View::make<TextView>(Rect{5, 30, 310, 120});
    tv->setKeyboardType(KeyboardType::NumberPad);
    tv->setText("1234");
    window->addSubview(tv);
    EXPECT_EQ(run("caret 1"), "no text view is being edited\n");
    EXPECT_EQ(run("tap 1234"), "");
    EXPECT_EQ(run("caret 1"), "");
    EXPECT_EQ(run("type 5a"), "");
    EXPECT_EQ(run("paste 中"), "");
    EXPECT_EQ(run("caret end"), "");
    EXPECT_EQ(run("type 9"), "");
    EXPECT_EQ(run("caret x"), "usage: caret N|end\n");
    EXPECT_EQ(tv->text(), "15中2349");
}

TEST_F(Commands, HelpListsTheWidgetCommands) {
    std::ostringstream out;
    frontend::runCommand("help", {}, out);
    for (const char* verb : {"paste TEXT", "caret N|end", "pick TEXT", "date YYYY-MM-DD", "done, cancel", "switch NAME on|off"})
        EXPECT_NE(out.str().find(verb), std::string::npos) << verb;
}

}  // namespace
