#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "frontend/screen_reader.h"
#include "ui/alert_view.h"
#include "ui/control.h"
#include "support/view_search.h"
#include "ui/gesture.h"
#include "ui/input.h"
#include "ui/scroll_view.h"
#include "ui/switch.h"
#include "ui/text_field.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using Log = std::vector<std::string>;

struct AlertLog : AlertViewDelegate {
    Log log;
    bool dismissOnClick = false;
    void alertView_clickedButtonAtIndex(AlertView& a, int i) override {
        log.push_back("click" + std::to_string(i) + ":" + (a.textFieldAtIndex(0) ? a.textFieldAtIndex(0)->text() : ""));
        if (dismissOnClick) a.dismissWithClickedButtonIndex(i, true);
    }
    void alertView_didDismissWithButtonIndex(AlertView&, int i) override { log.push_back("dismiss" + std::to_string(i)); }
};

using Alerts = UiTest;

TEST_F(Alerts, ButtonTapReachesTheDelegateThenCloses) {
    auto d = std::make_shared<AlertLog>();
    auto a = AlertView::make("请输入注册时的手机号", "\n", d, "确定", {"取消"});
    EXPECT_EQ(a->cancelButtonIndex(), 0);
    EXPECT_EQ(a->firstOtherButtonIndex(), 1);
    a->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    a->textFieldAtIndex(0)->setKeyboardType(KeyboardType::NumberPad);
    EXPECT_EQ(a->textFieldAtIndex(1), nullptr);
    a->show();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(a->superview(), window->alertLayer());
    EXPECT_FALSE(window->alertLayer()->isHidden());
    // The field takes the typing at once.
    EXPECT_TRUE(Input::typeText("13800000000"));
    d->dismissOnClick = true;  // closing inside the click callback closes once
    EXPECT_TRUE(AlertView::tapTopAlertButton("确定"));
    EXPECT_EQ(d->log, (Log{"click0:13800000000", "dismiss0"}));
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_TRUE(window->alertLayer()->isHidden());
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(AlertView::tapTopAlertButton(0));
}

TEST_F(Alerts, AlertsStackAboveLaterViewsAndTakeEveryTap) {
    auto d = std::make_shared<AlertLog>();
    auto first = AlertView::make("", "网络错误", d, "确定");
    auto second = AlertView::make("通知", "我的信息", d, "取消");
    first->show();
    second->show();
    int taps = 0;
    auto bar = Button::make(Button::Type::Custom, {0, 430, 320, 50});
    bar->addTarget(TouchUpInside, [&](Button&) { ++taps; });
    window->addSubview(bar);  // laid over the window after the alerts
    EXPECT_EQ(window->subviews().back(), window->alertLayer());
    EXPECT_TRUE(Input::tapAt({160, 450}));
    EXPECT_EQ(taps, 0);  // the alert is modal
    EXPECT_TRUE(first->isHidden());
    // A tap on the top alert's button through the hit path.
    auto buttons = test::findAll<Button>(second);
    ASSERT_EQ(buttons.size(), 1u);
    auto button = buttons[0];
    EXPECT_EQ(button->currentTitle(), "取消");
    EXPECT_TRUE(Input::tap(button));
    EXPECT_EQ(d->log, (Log{"click0:", "dismiss0"}));
    ASSERT_EQ(AlertView::visibleAlerts(), (std::vector<AlertViewPtr>{first}));
    EXPECT_FALSE(first->isHidden());
    EXPECT_FALSE(AlertView::tapTopAlertButton(3));
    EXPECT_TRUE(AlertView::tapTopAlertButton(0));
    Input::tapAt({160, 450});
    EXPECT_EQ(taps, 1);
}

TEST_F(Alerts, ShownFromAnotherThreadAppearsOnTheMainThread) {
    auto a = AlertView::make("", "请检查您的网络或稍后重试", {}, "确定");
    std::thread([a] { a->show(); }).join();
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    sys::RunLoop::current().drain();
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1u);
}

TEST_F(Alerts, ShownBeforeAnyWindowIsKeyAppearsOnceOneIs) {
    ui::Application::shared().reset();  // launching: no key window yet
    auto d = std::make_shared<AlertLog>();
    auto a = AlertView::make("", "本应用不支持模拟器运行", d, "确定");
    a->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    a->show();
    EXPECT_FALSE(AlertView::tapTopAlertButton("确定")) << "nothing on screen to tap yet";

    auto later = std::make_shared<Window>(Screen::main().bounds());
    auto content = std::make_shared<View>(Screen::main().bounds());
    later->addSubview(content);
    later->makeKeyAndVisible();
    EXPECT_EQ(a->superview(), later->alertLayer());
    EXPECT_FALSE(later->alertLayer()->isHidden());
    EXPECT_NEAR(a->frameInWindow().x + a->frameInWindow().width / 2, Screen::main().bounds().width / 2, 1);
    EXPECT_TRUE(Input::typeText("x")) << "its field takes the typing";
    EXPECT_TRUE(AlertView::tapTopAlertButton("确定"));
    EXPECT_EQ(d->log, (Log{"click0:x", "dismiss0"}));
    EXPECT_TRUE(later->alertLayer()->isHidden());
}

TEST_F(Alerts, DelegateIsHeldWeakly) {
    auto d = std::make_shared<AlertLog>();
    auto a = AlertView::make("", "x", d, "确定");
    a->show();
    d.reset();
    EXPECT_TRUE(AlertView::tapTopAlertButton(0));  // no delegate any more: just closes
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

using Overlay = UiTest;

TEST_F(Overlay, CoversTheViewAndGoesAwayAfterFading) {
    auto host = View::make<View>(Rect{0, 20, 320, 460});
    window->addSubview(host);
    auto hud = ProgressHUD::make(host);
    EXPECT_EQ(hud->frame(), (Rect{0, 0, 320, 460}));
    hud->setLabelText("  请稍候...  ");
    hud->setBackgroundColor(Color{233 / 255.0, 233 / 255.0, 233 / 255.0, 0.3});
    host->addSubview(hud);
    hud->show(true);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_TRUE(hud->indicator()->isAnimating());
    EXPECT_EQ(hud->label()->text(), "  请稍候...  ");
    EXPECT_FALSE(hud->isHidden());
    // It covers the view: taps under it reach nothing else.
    int taps = 0;
    auto b = Button::make(Button::Type::Custom, {10, 10, 100, 40});
    b->addTarget(TouchUpInside, [&](Button&) { ++taps; });
    host->insertSubview(b, 0);
    Input::tap(b);
    EXPECT_EQ(taps, 0);

    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true);
    EXPECT_EQ(hud->superview(), host);  // still fading
    advance(0.3);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_TRUE(ProgressHUD::showHUDAddedTo(host, "x", false));
    EXPECT_TRUE(ProgressHUD::hideHUDForView(host, false));
    EXPECT_FALSE(ProgressHUD::hideHUDForView(host, false));
}

// The login screen's recognizer delegate: no touches on buttons or text fields.
struct SkipControls : GestureRecognizerDelegate {
    bool gestureRecognizer_shouldReceiveTouch(GestureRecognizer&, View& touched) override {
        return !dynamic_cast<Button*>(&touched) && !dynamic_cast<TextField*>(&touched);
    }
};

struct FieldLog : TextFieldDelegate {
    Log log;
    bool textField_shouldChangeCharactersInRange_replacementString(TextField& f, TextRange r,
                                                                   const std::string& s) override {
        log.push_back(std::to_string(r.location) + "+" + std::to_string(r.length) + ":" + s);
        if (s == "\n") {
            f.resignFirstResponder();
            return false;
        }
        return true;
    }
    void textFieldDidBeginEditing(TextField&) override { log.push_back("begin"); }
    void textFieldDidEndEditing(TextField&) override { log.push_back("end"); }
};

using InputPath = UiTest;

TEST_F(InputPath, TapsTypingAndRecognizersFollowThePlatform) {
    auto screen = View::make<View>(Rect{0, 20, 320, 460});
    window->addSubview(screen);
    auto field = View::make<TextField>(Rect{60, 7, 260, 20});
    auto button = Button::make(Button::Type::Custom, {10, 140, 120, 31});
    auto label = View::make<Label>(Rect{10, 100, 70, 20}, "(忘记密码)");
    screen->addSubview(field);
    screen->addSubview(button);
    screen->addSubview(label);
    auto fields = std::make_shared<FieldLog>();
    field->setDelegate(fields);
    field->setSecureTextEntry(true);

    int backgroundTaps = 0, buttonTaps = 0, forgetTaps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) {
        ++backgroundTaps;
        screen->endEditing();
    });
    auto skip = std::make_shared<SkipControls>();
    tap->setDelegate(skip);
    screen->addGestureRecognizer(tap);
    button->addTarget(TouchUpInside, [&](Button&) { ++buttonTaps; });
    label->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++forgetTaps; }));

    EXPECT_TRUE(Input::tap(field));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(backgroundTaps, 0);
    EXPECT_TRUE(Input::typeText("ab"));
    EXPECT_TRUE(Input::typeText("密"));
    EXPECT_TRUE(Input::deleteBackward());
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(field->shownText(), "\u25CF\u25CF");
    EXPECT_TRUE(Input::deleteAll());  // select all, delete: one change of the whole text
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(Input::typeText("cd"));
    EXPECT_TRUE(Input::typeText("\n"));  // the delegate closes the keyboard and refuses the change
    EXPECT_EQ(field->text(), "cd");
    EXPECT_FALSE(field->isFirstResponder());
    // Typing asks once a key.
    EXPECT_EQ(fields->log,
              (Log{"begin", "0+0:a", "1+0:b", "2+0:密", "2+1:", "0+2:", "0+0:c", "1+0:d", "2+0:\n", "end"}));
    EXPECT_FALSE(Input::typeText("x"));  // no first responder

    // The label does not take touches until told to.
    Input::tap(label);
    EXPECT_EQ(forgetTaps, 0);
    EXPECT_EQ(backgroundTaps, 1);
    label->setUserInteractionEnabled(true);
    Input::tap(label);
    EXPECT_EQ(forgetTaps, 1);
    EXPECT_EQ(backgroundTaps, 2);  // the screen's recognizer sees the label's touch too

    Input::tap(button);
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(backgroundTaps, 2);

    // A background tap closes the keyboard; a tap on the keyboard is no background tap.
    Input::tap(field);
    EXPECT_TRUE(field->isFirstResponder());
    Input::tapAt({200, 400});
    EXPECT_EQ(backgroundTaps, 2);
    EXPECT_TRUE(field->isFirstResponder());
    Input::tapAt({200, 230});
    EXPECT_EQ(backgroundTaps, 3);
    EXPECT_FALSE(field->isFirstResponder());
    // A disabled field cannot take the keyboard.
    field->setEnabled(false);
    Input::tap(field);
    EXPECT_FALSE(field->isFirstResponder());
}

// What holds the controls: logs the touches that come up to it.
struct TouchLog : View {
    using View::View;
    Log log;
    void touchesBegan(Point) override { log.push_back("began"); }
    void touchesEnded(Point) override { log.push_back("ended"); }
    void touchesCancelled() override { log.push_back("cancelled"); }
};

// A disabled control does nothing with a touch and passes it on to what holds it, whose tap
// recognizers then fire too; an enabled one keeps it.
TEST_F(InputPath, ADisabledControlPassesItsTouchToWhatHoldsIt) {
    auto holder = View::make<TouchLog>(Rect{0, 20, 320, 460});
    window->addSubview(holder);
    int holderTaps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++holderTaps; });
    tap->setCancelsTouchesInView(false);
    holder->addGestureRecognizer(tap);

    int buttonTaps = 0;
    auto button = Button::make(Button::Type::Custom, {10, 10, 120, 31});
    button->addTarget(TouchUpInside, [&](Button&) { ++buttonTaps; });
    auto field = View::make<TextField>(Rect{10, 60, 200, 20});
    auto toggle = View::make<Switch>(Rect{10, 100, 79, 27});
    toggle->setOn(false);
    struct Case {
        const char* name;
        std::shared_ptr<Control> control;
        std::function<bool()> acted;  // what the control does with a tap of its own
    };
    const Case cases[] = {
        {"button", button, [&] { return buttonTaps > 0; }},
        {"field", field, [&] { return field->isFirstResponder(); }},
        {"switch", toggle, [&] { return toggle->isOn(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        holder->addSubview(c.control);
        c.control->setEnabled(false);
        holder->log.clear();
        holderTaps = 0;
        EXPECT_TRUE(Input::tap(c.control));
        EXPECT_FALSE(c.acted());
        EXPECT_EQ(holder->log, (Log{"began", "ended"}));
        EXPECT_EQ(holderTaps, 1);

        c.control->setEnabled(true);
        holder->log.clear();
        holderTaps = 0;
        EXPECT_TRUE(Input::tap(c.control));
        EXPECT_TRUE(c.acted());
        EXPECT_TRUE(holder->log.empty());
        EXPECT_EQ(holderTaps, c.control == field ? 1 : 0) << "only a text field lets recognizers see its tap";
        field->resignFirstResponder();
    }
}

// One press as the window sends it: down, moves, up. A held button shows its highlight; inside a
// scroll view only after a moment, so a drag that scrolls presses nothing.
TEST_F(InputPath, APressHoldsAndItsMovesDecideBetweenTapAndDrag) {
    Log events;
    auto logged = [&](const std::string& name, const ButtonPtr& b) {
        b->addAction(TouchDown, [&events, name](Control&) { events.push_back(name + " down"); });
        b->addAction(TouchUpInside, [&events, name](Control&) { events.push_back(name + " up"); });
        b->addAction(TouchUpOutside, [&events, name](Control&) { events.push_back(name + " outside"); });
        b->addAction(TouchCancel, [&events, name](Control&) { events.push_back(name + " cancel"); });
    };
    auto bar = Button::make(Button::Type::Custom, {0, 430, 80, 50});
    logged("bar", bar);
    window->addSubview(bar);
    auto list = View::make<ScrollView>(Rect{0, 20, 320, 400});
    list->setContentSize({320, 1200});
    auto row = Button::make(Button::Type::Custom, {0, 100, 320, 44});
    logged("row", row);
    list->addSubview(row);
    window->addSubview(list);

    // Held: highlighted at once; a jitter keeps it; off the button it lets go, and a release
    // there taps nothing.
    EXPECT_TRUE(Input::pointerDown({40, 450}));
    EXPECT_TRUE(bar->isHighlighted());
    Input::pointerMove({42, 452});
    EXPECT_TRUE(bar->isHighlighted());
    Input::pointerMove({40, 300});
    EXPECT_FALSE(bar->isHighlighted());
    Input::pointerUp({40, 300});
    EXPECT_FALSE(Input::isPointerDown());
    EXPECT_EQ(events, (Log{"bar down", "bar outside"}));
    events.clear();
    // Back on the button before the release, it is a tap after all.
    Input::pointerDown({40, 450});
    Input::pointerMove({40, 300});
    Input::pointerMove({45, 455});
    EXPECT_TRUE(bar->isHighlighted());
    Input::pointerUp({45, 455});
    EXPECT_EQ(events, (Log{"bar down", "bar up"}));
    events.clear();

    // In the scroll view the row is pressed only after a moment.
    Input::pointerDown({100, 140});
    EXPECT_FALSE(row->isHighlighted());
    advance(0.2);
    EXPECT_TRUE(row->isHighlighted());
    Input::pointerUp({100, 140});
    EXPECT_EQ(events, (Log{"row down", "row up"}));
    events.clear();
    // A quick tap there presses it at the release.
    EXPECT_TRUE(Input::tapAt({100, 140}));
    EXPECT_EQ(events, (Log{"row down", "row up"}));
    events.clear();
    // A drag from it scrolls and presses nothing.
    Input::drag({100, 140}, {100, 60});
    EXPECT_EQ(list->contentOffset().y, 80);
    EXPECT_TRUE(events.empty()) << events.front();
    // Held long enough to be pressed, then dragged: the scroll view takes over and lets it go.
    list->setContentOffset({0, 0});
    Input::pointerDown({100, 140});
    advance(0.2);
    Input::pointerMove({100, 100});
    EXPECT_FALSE(row->isHighlighted());
    EXPECT_EQ(list->contentOffset().y, 40);
    Input::pointerUp({100, 100});
    EXPECT_EQ(events, (Log{"row down", "row cancel"}));
    events.clear();

    // The wheel scrolls what is under the pointer, not while a press is held.
    list->setContentOffset({0, 0});
    EXPECT_TRUE(Input::scroll({100, 300}, 0, -40));
    EXPECT_EQ(list->contentOffset().y, 40);
    EXPECT_FALSE(Input::scroll({40, 450}, 0, -40)) << "no scroll view under the bar";
    Input::pointerDown({40, 450});
    EXPECT_FALSE(Input::scroll({100, 300}, 0, -40));
    EXPECT_EQ(list->contentOffset().y, 40);
    Input::cancelPointer();
    EXPECT_FALSE(bar->isHighlighted());
    EXPECT_EQ(events, (Log{"bar down", "bar cancel"}));
}

// One distance tells a tap from a drag: in a list, where the input path decides, and on the switch,
// which follows the finger across itself.
TEST_F(InputPath, OneDistanceTellsATapFromADragEverywhere) {
    auto list = View::make<ScrollView>(Rect{0, 20, 320, 200});
    list->setContentSize({320, 1200});
    int rowTaps = 0;
    auto row = Button::make(Button::Type::Custom, {0, 0, 320, 44});
    row->addTarget(TouchUpInside, [&](Button&) { ++rowTaps; });
    list->addSubview(row);
    window->addSubview(list);
    auto toggle = View::make<Switch>(Rect{10, 300, 79, 27});
    window->addSubview(toggle);
    const struct {
        double by;
        bool tap;
    } cases[] = {{kTapSlop - 0.5, true}, {kTapSlop + 0.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.by);
        rowTaps = 0;
        Input::drag({100, 40}, {100, 40 + c.by}, 1);
        advance(1);
        EXPECT_EQ(rowTaps, c.tap ? 1 : 0);
        EXPECT_EQ(list->contentOffset().y, 0) << "a list comes back from a pull past its top";
        toggle->setOn(false);
        Input::drag({30, 313}, {30 + c.by, 313}, 1);
        EXPECT_EQ(toggle->isOn(), c.tap) << "a tap flips the switch; a short slide leaves it where it was";
    }
}

// The input path knows no kind of view: whatever takes drags follows the finger from a press on
// anything inside it, and lets go of what the press touched.
TEST_F(InputPath, AnyViewThatTakesDragsFollowsTheFinger) {
    struct Pad : View {
        using View::View;
        Log log;
        bool acceptsDrag() const override { return true; }
        void dragBegin() override { log.push_back("begin"); }
        void dragMove(double dx, double dy) override {
            log.push_back("move " + std::to_string(std::lround(dx)) + " " + std::to_string(std::lround(dy)));
        }
        void dragEnd() override { log.push_back("end"); }
    };
    auto pad = View::make<Pad>(Rect{0, 100, 320, 200});
    Log events;
    auto knob = Button::make(Button::Type::Custom, {100, 50, 120, 44});
    knob->addAction(TouchDown, [&](Control&) { events.push_back("down"); });
    knob->addAction(TouchUpInside, [&](Control&) { events.push_back("up"); });
    knob->addAction(TouchCancel, [&](Control&) { events.push_back("cancel"); });
    pad->addSubview(knob);
    window->addSubview(pad);

    Input::drag({160, 170}, {160, 210}, 2);
    EXPECT_EQ(pad->log, (Log{"begin", "move 0 20", "move 0 40", "end"}));
    EXPECT_TRUE(events.empty()) << events.front();

    pad->log.clear();
    Input::pointerDown({160, 170});
    advance(0.2);
    Input::pointerMove({130, 170});
    Input::pointerUp({130, 170});
    EXPECT_EQ(pad->log, (Log{"begin", "move -30 0", "end"}));
    EXPECT_EQ(events, (Log{"down", "cancel"}));

    pad->log.clear();
    events.clear();
    EXPECT_TRUE(Input::tapAt({160, 170}));
    EXPECT_TRUE(pad->log.empty());
    EXPECT_EQ(events, (Log{"down", "up"}));
}

// The delete key takes what a person sees as one character: the delegate is asked for its whole
// range, and the field keeps no half of it.
TEST(TextField, DeleteTakesAWholeFlagOrAccentedLetter) {
    auto f = View::make<TextField>(Rect{6, 10, 300, 28});
    auto fields = std::make_shared<FieldLog>();
    f->setDelegate(fields);
    f->setText("a\U0001F1E8\U0001F1F3e\u0301");  // a, the flag of China, e with a combining accent
    f->deleteBackward();
    EXPECT_EQ(f->text(), "a\U0001F1E8\U0001F1F3");
    f->deleteBackward();
    EXPECT_EQ(f->text(), "a");
    EXPECT_EQ(fields->log, (Log{"3+2:", "1+2:"}));
}

TEST(TextField, LeftPaddingViewMovesTheText) {
    auto f = View::make<TextField>(Rect{6, 10, 300, 28});
    f->setPlaceholder("请输入用于接收登录密码的手机号");
    EXPECT_EQ(f->shownText(), "请输入用于接收登录密码的手机号");
    f->setLeftView(View::make<View>(Rect{0, 0, 10, 28}));
    EXPECT_EQ(f->textRect().x, 0);  // mode Never
    f->setLeftViewMode(TextFieldViewMode::Always);
    EXPECT_EQ(f->textRect(), (Rect{10, 0, 290, 28}));
    f->setText("a\nb");
    EXPECT_EQ(f->text(), "ab");
}

}  // namespace

namespace {

TEST(ScreenReading, FindsByTextTypeAndTag) {
    using namespace ui;
    auto root = View::make<View>(Rect{0, 0, 320, 100});
    auto title = View::make<Label>(Rect{50, 5, 250, 20}, "zaz－渠道0");
    title->setTag(1002);
    auto b = Button::make(Button::Type::Custom, {10, 40, 120, 31});
    b->setTitle("登录");
    b->setSelected(true);
    auto hidden = View::make<Label>(Rect{0, 0, 10, 10}, "zaz－渠道1");
    hidden->setHidden(true);
    root->addSubview(title);
    root->addSubview(b);
    root->addSubview(hidden);
    // Text is found the way a person reads the screen: visible views only, a tap going to the button.
    auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window->addSubview(root);
    EXPECT_EQ(frontend::findByText(*window, "zaz－渠道0"), (std::vector<ViewPtr>{title}));
    EXPECT_TRUE(frontend::findByText(*window, "zaz－渠道1").empty());  // hidden
    auto found = frontend::findByText(*window, "登录");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(frontend::tappableAncestor(found.front()), b);
    EXPECT_EQ(frontend::findContaining(*window, "渠道").size(), 1u);
    EXPECT_EQ(root->viewWithTag(1002), title);
    EXPECT_EQ(test::findAll<Label>(root).size(), 3u);
    EXPECT_EQ(test::findAll<Label>(root, true).size(), 2u);
    EXPECT_EQ(test::findAll<Button>(root).size(), 1u);
}

}  // namespace
