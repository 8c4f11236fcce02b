/*
 * Tests the panels that rise from the bottom of a host view: the list picker, the date picker and
 * the action sheet. The Panels fixture puts a host under the status bar with a button near its
 * bottom that logs "behind", so an empty log shows a panel kept a tap from it. Helpers read the
 * row resting in a wheel's middle band, turn a wheel by dragging it and tap on-screen text. Each
 * test shows a panel, drives it with Input taps and drags and the fixture's advance clock, then
 * checks logged callbacks, frames and whether the panel has left its host. DatePanels pins TZ for
 * each test and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "frontend/screen_reader.h"
#include "ui/action_sheet.h"
#include "ui/control.h"
#include "ui/date_picker.h"
#include "ui/input.h"
#include "ui/list_picker.h"
#include "ui/rising_panel.h"
#include "ui/table_view.h"
#include "ui/toolbar.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using Log = std::vector<std::string>;

// A screen's area under the status bar, with a button the panels must keep from being tapped.
class Panels : public UiTest {
protected:
    // The base setup runs first, before anything is added to the window.
    void SetUp() override {
        UiTest::SetUp();
        // The host spans window y 20 to 480, so a panel laid along its bottom ends at 480.
        host = View::make<View>(Rect{0, 20, 320, 460});
        host->setBackgroundColor(Color::white());
        window->addSubview(host);
        // In host coordinates y 300 to 400, so in the window it spans 320 to 420, where the panels
        // rise.
        behind = Button::make(Button::Type::Custom, {0, 300, 320, 100});
        behind->setTitle("后面的按钮");
        behind->addAction(TouchUpInside, [this](Control&) { log.push_back("behind"); });
        host->addSubview(behind);
    }
    bool shows(const std::string& text) { return !frontend::findByText(*window, text).empty(); }
    Point centreOf(const ViewPtr& v) {
        Rect f = v->frameInWindow();
        return {f.x + f.width / 2, f.y + f.height / 2};
    }
    // The text a person reads in the band across the middle of a wheel; a wheel that has not come
    // to rest on a row shows none there.
    std::string inBand(const PickerViewPtr& wheel) {
        // The band's top is the wheel's top plus half of what is left after one row, so the band
        // is centred on the wheel.
        Rect f = wheel->frameInWindow();
        double bandTop = f.y + (f.height - PickerView::kRowHeight) / 2;
        for (auto& v : frontend::visibleViews(*window))
            if (auto l = std::dynamic_pointer_cast<Label>(v); l && l->isDescendantOf(wheel.get())) {
                Rect r = l->frameInWindow();
                // A label counts only when its top is within half a point of the band's top and it
                // is exactly one row tall, so a label caught mid-scroll matches nothing.
                if (std::abs(r.y - bandTop) < 0.5 && r.height == PickerView::kRowHeight) return l->text();
            }
        return "(between rows)";
    }
    // A drag on the wheel that moves its rows up by `rows` rows (down when negative).
    void turn(const PickerViewPtr& wheel, double rows) {
        Point c = centreOf(wheel);
        // Dragging from the centre up by rows times the row height; a negative count drags down,
        // back toward earlier rows.
        Input::drag(c, {c.x, c.y - rows * PickerView::kRowHeight});
    }
    void tapText(const std::string& text) {
        auto found = frontend::findByText(*window, text);
        // As an ASSERT inside a void helper, a failure returns from this helper only and the test
        // goes on.
        ASSERT_FALSE(found.empty()) << "nothing shows " << text;
        // Taps the first match's nearest tappable ancestor, such as the button that holds a title
        // label.
        Input::tap(frontend::tappableAncestor(found.front()));
    }
    ViewPtr host;
    ButtonPtr behind;
    Log log;
};

const std::vector<std::string> kCoins{"1个Q币", "2个Q币", "3个Q币", "4个Q币", "5个Q币"};

// The log is captured by reference, so it has to outlive the picker's callbacks; done logs the
// position and the text, cancel logs "cancel".
ListPickerPtr showCoins(const ViewPtr& host, Log& log, int start, std::vector<std::string> rows = kCoins) {
    return ListPicker::show("", std::move(rows), start, host,
                            [&log](int position, const std::string& text) {
                                log.push_back("done " + std::to_string(position) + " " + text);
                            },
                            [&log] { log.push_back("cancel"); });
}

TEST_F(Panels, ListPickerRisesOverTheHostAndKeepsItsTaps) {
    auto picker = showCoins(host, log, 1);
    // The panel lies along the bottom of the host, its bar and wheel one above the other.
    EXPECT_EQ(picker->frameInWindow(), (Rect{0, 480 - 44 - PickerView::kHeight, 320, 44 + PickerView::kHeight}));
    EXPECT_EQ(RisingPanel::topPanel(), picker);
    EXPECT_TRUE(shows("取消"));
    EXPECT_TRUE(shows("完成"));
    EXPECT_EQ(inBand(picker->wheel()), "2个Q币");
    // The host is covered: a tap on its button does nothing.
    Input::tapAt({160, 100});
    Input::tap(behind);
    EXPECT_TRUE(log.empty());

    tapText("完成");
    EXPECT_EQ(log, (Log{"done 1 2个Q币"}));
    EXPECT_EQ(RisingPanel::topPanel(), nullptr);
    // It sinks out of sight at once and leaves the host once it is down.
    EXPECT_FALSE(shows("2个Q币"));
    // The picker stays in the host, hidden, until the sink animation has run its full duration.
    advance(RisingPanel::kAnimationDuration);
    EXPECT_EQ(picker->superview(), nullptr);
    // Only the behind button is left in the host.
    EXPECT_EQ(host->subviews().size(), 1u);
    Input::tap(behind);
    EXPECT_EQ(log, (Log{"done 1 2个Q币", "behind"}));
}

TEST_F(Panels, ListPickerReportsTheRowItsWheelStopsOn) {
    struct Case {
        const char* name;
        int start;
        double rows;  // how far the drag turns the wheel
        std::optional<std::string> tapRow;
        std::string done;
    } cases[] = {
        {"start", 0, 0, {}, "done 0 1个Q币"},
        {"start clamped below", -3, 0, {}, "done 0 1个Q币"},
        {"start clamped above", 9, 0, {}, "done 4 5个Q币"},
        {"two rows on", 0, 2, {}, "done 2 3个Q币"},
        {"back up", 3, -2, {}, "done 1 2个Q币"},
        {"snaps to the nearer row", 0, 1.4, {}, "done 1 2个Q币"},
        {"snaps on past the middle", 0, 1.6, {}, "done 2 3个Q币"},
        {"stops at the last row", 1, 9, {}, "done 4 5个Q币"},
        {"stops at the first row", 3, -9, {}, "done 0 1个Q币"},
        {"a tap on a row below the band", 0, 0, "3个Q币", "done 2 3个Q币"},
        {"a tap on a row above the band", 4, 0, "3个Q币", "done 2 3个Q币"},
    };
    // Each case clears the log and shows a fresh picker in the same host.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto picker = showCoins(host, log, c.start);
        if (c.rows != 0) turn(picker->wheel(), c.rows);
        if (c.tapRow) tapText(*c.tapRow);
        // Lets the wheel come to rest after a drag or a row tap.
        advance(1);
        // The band should show the done string's last word, e.g. "done 2 3个Q币" gives "3个Q币".
        EXPECT_EQ(inBand(picker->wheel()), c.done.substr(c.done.rfind(' ') + 1));
        tapText("完成");
        EXPECT_EQ(log, (Log{c.done}));
        // Lets this case's picker finish sinking before the next case shows another.
        advance(1);
    }
}

TEST_F(Panels, ListPickerCancelReportsNothingChosen) {
    auto picker = showCoins(host, log, 0);
    turn(picker->wheel(), 3);
    tapText("取消");
    // Done while it sinks is too late.
    picker->done();
    EXPECT_EQ(log, (Log{"cancel"}));
    advance(1);
    EXPECT_EQ(picker->superview(), nullptr);
}

TEST_F(Panels, ListPickerWithoutRowsChoosesNothing) {
    showCoins(host, log, 0, {});
    tapText("完成");
    // With no rows the position is -1 and the text empty, hence the trailing space.
    EXPECT_EQ(log, (Log{"done -1 "}));
}

TEST_F(Panels, ListPickerShowsItsTitleBetweenItsButtons) {
    auto picker = ListPicker::show("选择金额", {"10元", "20元"}, 0, host, {});
    ASSERT_TRUE(shows("选择金额"));
    double cancel = picker->cancelButton()->frameInWindow().x;
    double title = frontend::findByText(*window, "选择金额").front()->frameInWindow().x;
    double done = picker->doneButton()->frameInWindow().maxX();
    EXPECT_LT(cancel, title);
    EXPECT_LT(title, done);
    // The done button's right edge sits kEdgeMargin in from the window's right edge.
    EXPECT_NEAR(done, 320 - Toolbar::kEdgeMargin, 0.5);
    // No done handler: done only closes.
    tapText("完成");
    EXPECT_EQ(RisingPanel::topPanel(), nullptr);
}

// Dates in a fixed zone, so the local calendar of the tests is the same everywhere.
class DatePanels : public Panels {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Kept so TearDown can put the caller's zone back, or unset TZ if there was none.
        if (tz) savedTz = tz;
        setenv("TZ", "Asia/Shanghai", 1);
        // tzset makes localtime_r and the pickers' calendar use the new TZ; it is set before the
        // base setup so everything made there sees Shanghai time.
        tzset();
        Panels::SetUp();
    }
    void TearDown() override {
        // Base teardown runs while the test zone is still in effect; the zone is restored
        // afterwards.
        Panels::TearDown();
        if (savedTz)
            setenv("TZ", savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static std::string localText(double t) {
        // Seconds since the epoch, with any fraction cut off, read as local wall time.
        std::time_t s = static_cast<std::time_t>(t);
        std::tm tm{};
        localtime_r(&s, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
        return buf;
    }
    std::string wheels(const DatePickerPtr& p) {
        return inBand(p->yearWheel()) + inBand(p->monthWheel()) + inBand(p->dayWheel());
    }
    std::optional<std::string> savedTz;
};

TEST_F(DatePanels, StartsTodayAndReportsTheChosenDayAtTheSameTimeOfDay) {
    // The manual clock's wall time: 2023-11-14 22:13:20 UTC, the 15th in Shanghai.
    ViewPtr origin;
    std::optional<double> chosen;
    auto picker = DatePicker::show("出生日期", DatePicker::Mode::Date, std::nullopt, host,
                                   [&](double date, const ViewPtr& from) {
                                       chosen = date;
                                       origin = from;
                                   });
    EXPECT_TRUE(shows("出生日期"));
    EXPECT_EQ(wheels(picker), "2023年11月15日");
    // From 2023-11-15, 33 years, 8 months and 14 days back give 1990-03-01.
    turn(picker->yearWheel(), -33);
    turn(picker->monthWheel(), -8);
    turn(picker->dayWheel(), -14);
    advance(1);
    EXPECT_EQ(wheels(picker), "1990年3月1日");
    tapText("完成");
    ASSERT_TRUE(chosen);
    // The date changes while 06:13:20, the clock's time of day in Shanghai, is kept.
    EXPECT_EQ(localText(*chosen), "1990-03-01 06:13:20");
    EXPECT_EQ(origin, host);
}

TEST_F(DatePanels, TheDayWheelOffersTheDaysOfTheChosenMonth) {
    // 31 January 2024, noon in Shanghai.
    auto picker = DatePicker::show("", DatePicker::Mode::Date, 1706673600.0, host, {});
    EXPECT_EQ(wheels(picker), "2024年1月31日");
    // From January 31, one row on is February, and day 31 is clamped to 29 in leap 2024.
    turn(picker->monthWheel(), 1);
    advance(1);
    EXPECT_EQ(wheels(picker), "2024年2月29日");
    EXPECT_EQ(picker->dayWheel()->numberOfRows(), 29);
    // Back a year, February 2023 has 28 days, so the day clamps again.
    turn(picker->yearWheel(), -1);
    advance(1);
    EXPECT_EQ(wheels(picker), "2023年2月28日");
    EXPECT_EQ(localText(picker->date()), "2023-02-28 12:00:00");
    // Back to a long month, the day stays where it was.
    turn(picker->monthWheel(), 1);
    advance(1);
    EXPECT_EQ(wheels(picker), "2023年3月28日");
    EXPECT_EQ(picker->dayWheel()->numberOfRows(), 31);
}

TEST_F(DatePanels, CancelChoosesNothing) {
    bool done = false, cancelled = false;
    auto picker = DatePicker::show("出生日期", DatePicker::Mode::Date, std::nullopt, host,
                                   [&](double, const ViewPtr&) { done = true; }, [&] { cancelled = true; });
    turn(picker->yearWheel(), -3);
    tapText("取消");
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(done);
    EXPECT_FALSE(shows("出生日期"));
}

// Records each delegate callback with its button index, in the order they arrive.
struct SheetLog : ActionSheetDelegate {
    Log log;
    void actionSheet_clickedButtonAtIndex(ActionSheet&, int i) override { log.push_back("click " + std::to_string(i)); }
    void willPresentActionSheet(ActionSheet&) override { log.push_back("will present"); }
    void didPresentActionSheet(ActionSheet&) override { log.push_back("did present"); }
    void actionSheet_willDismissWithButtonIndex(ActionSheet&, int i) override {
        log.push_back("will dismiss " + std::to_string(i));
    }
    void actionSheet_didDismissWithButtonIndex(ActionSheet&, int i) override {
        log.push_back("did dismiss " + std::to_string(i));
    }
};

TEST_F(Panels, ActionSheetIsAsTallAsItsButtons) {
    struct Case {
        int buttons;
        double height;
    } cases[] = {{0, 40}, {1, 90}, {2, 140}, {5, 290}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        auto sheet = std::make_shared<ActionSheet>();
        for (int i = 0; i < c.buttons; ++i) sheet->addButtonWithTitle(" ");
        sheet->showInView(host);
        EXPECT_EQ(sheet->frameInWindow(), (Rect{0, 480 - c.height, 320, c.height}));
        // Dismissed without animation, the sheet leaves its host at once.
        sheet->dismissWithClickedButtonIndex(0, false);
        EXPECT_EQ(sheet->superview(), nullptr);
    }
}

TEST_F(Panels, ActionSheetButtonTellsTheDelegateThenCloses) {
    auto d = std::make_shared<SheetLog>();
    // Indices run destructive first (0), then the others (1 and 2), with cancel last (3), so "微信"
    // is index 2.
    auto sheet = std::make_shared<ActionSheet>("分享到", d, "取消", "删除", std::vector<std::string>{"微博", "微信"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(host);
    EXPECT_EQ(d->log, (Log{"will present", "did present"}));
    // Top to bottom: the title, the destructive button, the others, cancel.
    std::vector<double> ys;
    for (auto t : {"分享到", "删除", "微博", "微信", "取消"}) ys.push_back(frontend::findByText(*window, t).front()->frameInWindow().y);
    EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
    d->log.clear();
    tapText("微信");
    // The click and will-dismiss come at once; the sheet is hidden but still in its host.
    EXPECT_EQ(d->log, (Log{"click 2", "will dismiss 2"}));
    EXPECT_FALSE(sheet->isVisible());
    advance(RisingPanel::kAnimationDuration);
    // Did-dismiss comes only after the sink animation has run.
    EXPECT_EQ(d->log, (Log{"click 2", "will dismiss 2", "did dismiss 2"}));
    EXPECT_EQ(sheet->superview(), nullptr);
}

TEST_F(Panels, ActionSheetClosedByItsOwnerOrWithoutADelegate) {
    auto d = std::make_shared<SheetLog>();
    auto sheet = std::make_shared<ActionSheet>("", d);
    sheet->addButtonWithTitle(" ");
    sheet->showInView(host);
    d->log.clear();
    // Closed by the program: no click.
    sheet->dismissWithClickedButtonIndex(0, true);
    // A second dismiss while the sheet sinks adds no callbacks.
    sheet->dismissWithClickedButtonIndex(0, true);
    advance(1);
    EXPECT_EQ(d->log, (Log{"will dismiss 0", "did dismiss 0"}));

    // The delegate is held weakly: once it has gone the sheet just closes.
    auto gone = std::make_shared<ActionSheet>("", std::make_shared<SheetLog>());
    gone->addButtonWithTitle("好");
    gone->showInView(host);
    tapText("好");
    advance(1);
    EXPECT_EQ(gone->superview(), nullptr);
}

TEST_F(Panels, ViewsLaidOverAnActionSheetTakeTheirOwnTaps) {
    // A bar over the sheet's filler buttons, as a sheet made into a panel has.
    auto sheet = std::make_shared<ActionSheet>();
    sheet->addButtonWithTitle(" ");
    sheet->addButtonWithTitle(" ");
    auto bar = View::make<Toolbar>(Rect{0, 0, 320, 44});
    bar->setItems({BarButtonItem::withTitle("取消", [&] { log.push_back("取消"); }, BarButtonItemStyle::Plain),
                   BarButtonItem::flexibleSpace(),
                   BarButtonItem::withTitle("确认", [&] { log.push_back("确认"); }, BarButtonItemStyle::Done)});
    auto content = View::make<View>(Rect{0, 44, 320, 96});
    content->setBackgroundColor(TableView::groupedBackgroundColor());
    // Added after the filler buttons, so the bar and content lie above them and take taps first.
    sheet->addSubview(bar);
    sheet->addSubview(content);
    sheet->showInView(host);
    tapText("确认");
    EXPECT_EQ(log, (Log{"确认"}));
    // The content view covers the filler buttons: a tap there reaches none of them.
    Input::tapAt(centreOf(content));
    // A tap on the content reaches no filler button, so the sheet stays up.
    EXPECT_TRUE(sheet->isVisible());
}

}  // namespace
