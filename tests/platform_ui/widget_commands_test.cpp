// The console's commands for the pickers, the switch and the text view, run in-process on a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include "frontend/front_end.h"
#include "frontend/screen_reader.h"
#include "ui/alert_view.h"
#include "ui/console_command.h"
#include "ui/date_picker.h"
#include "ui/list_picker.h"
#include "ui/label.h"
#include "ui/switch.h"
#include "ui/toolbar.h"
#include "ui/text_view.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

// A widget of the tests' own with a console command, `step NAME up|down`: it takes this file alone,
// as a new widget's command takes the widget's own files.
std::pair<std::string, std::string> stepArgs(const std::string& args) {
    // Splits at the last space, so a name with spaces stays whole: "数量 up" gives {"数量", "up"}.
    // With no space, the whole string is the direction and the name is empty.
    auto space = args.find_last_of(' ');
    if (space == std::string::npos) return {"", args};
    return {args.substr(0, space), args.substr(space + 1)};
}

// Registers the step command with its help line, placed after the switch entry in help, and with
// the reply printed when no view on show takes the command.
const ConsoleCommand::Registration kStep{{
    .name = "step",
    .help = "  step NAME up|down  press the stepper that shows NAME\n",
    .after = "switch",
    .unanswered = [](const std::string& args,
                     std::ostream& out) { out << "no stepper shows \"" << stepArgs(args).first << "\"\n"; },
}};

class Stepper : public View {
public:
    Stepper(Rect frame, std::string name) : View(frame), name_(std::move(name)) {}
    int value = 0;
    // The names let the console find the stepper by text, the line is what describeScreen prints
    // (such as "数量 1"), and commands declares that this view takes step.
    Description describe(const ScreenReading&) const override {
        return {.names = {name_}, .line = name_ + " " + std::to_string(value), .commands = {"step"}};
    }
    // Returns false for another command or another name, so the console tries the next view. A bad
    // direction still returns true after printing usage, so the unanswered reply is not added.
    bool runConsoleCommand(const std::string& command, const std::string& args, std::ostream& out) override {
        auto [name, way] = stepArgs(args);
        if (command != "step" || name != name_) return false;
        if (way == "up" || way == "down")
            value += way == "up" ? 1 : -1;
        else
            out << "usage: step NAME up|down\n";
        return true;
    }

private:
    std::string name_;
};

class Commands : public UiTest {
protected:
    void SetUp() override {
        // Saves TZ so TearDown can restore it, or unset it if it was unset.
        savedTz = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
        // A fixed zone makes the date picker's local-time conversions the same on every machine;
        // it is set before the fixture builds anything.
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
        UiTest::SetUp();
        host = View::make<View>(Rect{0, 20, 320, 460});
        window->addSubview(host);
    }
    void TearDown() override {
        // The fixture is torn down before TZ goes back, so nothing still running sees the zone
        // change.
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
        // One simulated second lets animations and queued work finish before the reply is read, so
        // the next command sees the settled screen.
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
    // A pick only turns the wheel; nothing is chosen until done, so the last pick, row 1, wins.
    EXPECT_EQ(run("pick 50元"), "");
    EXPECT_EQ(run("pick 20元"), "");
    EXPECT_EQ(run("pick 25元"), "no picker shows a row \"25元\"\n");
    EXPECT_EQ(run("done"), "");
    EXPECT_EQ(chosen, "1 20元");
    // After done the picker is gone, so both commands find nothing.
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
    // The picker hands back seconds since the epoch, read here as a local date in the fixture's
    // zone.
    std::time_t t = static_cast<std::time_t>(*chosen);
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ((std::vector<int>{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}), (std::vector<int>{1992, 2, 29}));

    chosen.reset();
    show();
    // A one-digit month and day are accepted.
    EXPECT_EQ(run("date 1990-3-1"), "");
    EXPECT_EQ(run("date 1990-13-01"), "the date picker has no 13月\n");
    EXPECT_EQ(run("date 1990/03/01"), "usage: date YYYY-MM-DD\n");
    EXPECT_EQ(run("cancel"), "");
    EXPECT_TRUE(cancelled);
    // Cancel runs its own callback and leaves the choice callback uncalled.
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
    // Each step lists the expected reply, where the switch should end, and how many ValueChanged
    // actions have run so far.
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
    // The switch still shows its on text at the end.
    EXPECT_FALSE(frontend::findByText(*window, "男").empty());
}

TEST_F(Commands, CaretAndPasteEditTheTextViewInPlace) {
    auto tv = View::make<TextView>(Rect{5, 30, 310, 120});
    tv->setKeyboardType(KeyboardType::NumberPad);
    tv->setText("1234");
    window->addSubview(tv);
    EXPECT_EQ(run("caret 1"), "no text view is being edited\n");
    // Editing starts only after a tap on the view's text; before it, the caret command finds no
    // view.
    EXPECT_EQ(run("tap 1234"), "");
    EXPECT_EQ(run("caret 1"), "");
    // From caret 1 the number pad types only "5", giving "15234" with the caret at 2. The paste
    // goes in whole despite the pad, so "中" lands at 2. caret end then puts "9" last.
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
    // Each help line must appear somewhere in the help output.
    for (const char* verb : {"paste TEXT", "caret N|end", "pick TEXT", "date YYYY-MM-DD", "done, cancel", "switch NAME on|off"})
        EXPECT_NE(out.str().find(verb), std::string::npos) << verb;
}

// A tap the console cannot make says what lies over the text, named by the view that covers it.
TEST_F(Commands, TapSaysWhichViewLiesOverTheText) {
    auto under = [&](Rect frame, const std::string& text) {
        auto label = View::make<Label>(frame, text);
        host->addSubview(label);
        return label;
    };
    // The bottom label sits at window y 320 to 340, inside the toolbar's 310 to 354; the "金额"
    // label at 120 to 140 lies clear of it.
    under({10, 100, 100, 20}, "金额");
    under({10, 300, 100, 20}, "底部");
    auto bar = View::make<Toolbar>(Rect{0, 310, 320, 44});
    window->addSubview(bar);
    EXPECT_EQ(run("tap 底部"), "底部 is under the toolbar\n");
    EXPECT_EQ(run("tap 金额"), "");
    // Once the picker is up, views outside its panel no longer take taps.
    ListPicker::show("", {"10元", "20元"}, 0, host, [](int, const std::string&) {});
    EXPECT_EQ(run("tap 金额"), "金额 is under the picker or sheet on show; done or cancel closes it\n");
    EXPECT_EQ(run("tap 20元"), "") << "what lies in the panel takes taps";
}

// The console hands a widget's command to the front-most view on show that declares and takes it,
// says what the command registered when none does, and lists it in help where it asked to be.
TEST_F(Commands, AWidgetsOwnCommandGoesToTheFrontMostViewThatTakesIt) {
    auto back = View::make<Stepper>(Rect{10, 60, 100, 30}, "数量");
    auto other = View::make<Stepper>(Rect{10, 100, 100, 30}, "份数");
    auto front = View::make<Stepper>(Rect{10, 60, 100, 30}, "数量");
    // back and front share a name and frame; front is added last, so it is front-most and takes
    // the first step.
    for (auto& s : {back, other, front}) host->addSubview(s);
    const struct {
        const char* line;
        const char* reply;
        int back, other, front;
    } steps[] = {
        {"step 数量 up", "", 0, 0, 1},
        {"step 份数 down", "", 0, -1, 1},
        {"step 数量 sideways", "usage: step NAME up|down\n", 0, -1, 1},
        {"step 重量 up", "no stepper shows \"重量\"\n", 0, -1, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        EXPECT_EQ(run(s.line), s.reply);
        EXPECT_EQ((std::vector<int>{back->value, other->value, front->value}), (std::vector<int>{s.back, s.other, s.front}));
    }
    // Hiding front takes it off show, so the stepper behind it answers.
    front->setHidden(true);
    EXPECT_EQ(run("step 数量 up"), "");
    EXPECT_EQ(back->value, 1) << "the one behind takes it once the front one has gone";
    EXPECT_NE(frontend::describeScreen(*window).find("数量 1\n份数 -1\n"), std::string::npos) << frontend::describeScreen(*window);
    back->removeFromSuperview();
    other->removeFromSuperview();
    // front is still hidden and the others are gone, so no view takes the command and the
    // registered reply prints.
    EXPECT_EQ(run("step 数量 up"), "no stepper shows \"数量\"\n");

    std::ostringstream help;
    frontend::runCommand("help", {}, help);
    // The step help line must come right after the switch line, as its registration asked, and
    // before the tab line.
    EXPECT_NE(help.str().find("  switch NAME on|off  slide the switch that shows NAME on or off\n"
                              "  step NAME up|down  press the stepper that shows NAME\n"
                              "  tab N "),
              std::string::npos)
        << help.str();
}

// `alert N|TITLE` taps a button of the alert on top, by index or by title.
TEST_F(Commands, AlertTapsAButtonOfTheAlertOnTop) {
    std::vector<int> clicked;
    struct Clicks : AlertViewDelegate {
        // A raw pointer to the test's vector, which outlives every alert here.
        std::vector<int>* clicked;
        void alertView_clickedButtonAtIndex(AlertView&, int i) override { clicked->push_back(i); }
    };
    auto delegate = std::make_shared<Clicks>();
    delegate->clicked = &clicked;
    const struct {
        const char* line;
        const char* reply;
        std::vector<int> clicked;
    } steps[] = {
        {"alert 1", "", {1}},
        {"alert 确定", "", {0}},
        {"alert 2", "no alert button 2\n", {}},
        {"alert 重试", "no alert button 重试\n", {}},
        {"alert 99999999999", "no alert button 99999999999\n", {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        clicked.clear();
        // A fresh alert for each step: "确定" answers as index 0 and "取消" as index 1.
        auto alert = AlertView::make("提示", "网络错误", delegate, "确定", {"取消"});
        alert->show();
        EXPECT_EQ(run(s.line), s.reply);
        EXPECT_EQ(clicked, s.clicked);
        // Dismissing closes it, so the next step's alert is the one on top.
        AlertView::dismissAll();
    }
    // With every alert dismissed, even index 0 finds no button.
    EXPECT_EQ(run("alert 0"), "no alert button 0\n");
}

}  // namespace
