/*
 * Drives text views, text fields and switches through simulated input, then checks what their
 * delegates hear, what text results and what the screen reader sees. The TextViews fixture puts
 * one text view in the window with a Composer delegate that logs every callback. Tests compare
 * that log against the expected order: should begin, did begin, then a change question before each
 * did change. Keyboard filtering is checked both as a plain function and through a number-pad
 * field. Switches checks taps, slides and the program's own setOn against the ValueChanged log.
 */
#include <gtest/gtest.h>

#include "frontend/screen_reader.h"
#include "ui/control.h"
#include "ui/input.h"
#include "ui/switch.h"
#include "ui/text_field.h"
#include "ui/text_view.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using Log = std::vector<std::string>;

// Refuses every change that starts at or past `limit` characters, as a short-text composer does;
// a line break resigns instead of going in when `returnCloses`.
struct Composer : TextViewDelegate {
    // Compared with the location where a change starts, not with the resulting length, so an
    // insert before the limit may push the text past it.
    size_t limit = 1000;
    // When set, the delegate resigns first responder itself and refuses the break, which is why
    // "did end" follows the change entry in the log.
    bool returnCloses = false;
    Log log;
    bool textViewShouldBeginEditing(TextView&) override {
        log.push_back("should begin");
        return true;
    }
    void textViewDidBeginEditing(TextView&) override { log.push_back("did begin"); }
    void textViewDidEndEditing(TextView&) override { log.push_back("did end"); }
    // The question is logged before any decision, so refused changes still appear as "change L+N"
    // entries; location and length count code points.
    bool textView_shouldChangeTextInRange_replacementText(TextView& tv, TextRange r, const std::string& s) override {
        log.push_back("change " + std::to_string(r.location) + "+" + std::to_string(r.length) + " \"" + s + "\"");
        if (returnCloses && s == "\n") {
            tv.resignFirstResponder();
            return false;
        }
        // With limit 5 and text "12345", typing at 5 is refused, while deleting the last character
        // asks about 4+1 and passes.
        return r.location < limit;
    }
    void textViewDidChange(TextView& tv) override { log.push_back("did change " + tv.text()); }
};

class TextViews : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        view = View::make<TextView>(Rect{5, 25, 310, 100});
        view->setFont(Font::system(16));
        window->addSubview(view);
        composer = std::make_shared<Composer>();
        view->setDelegate(composer);
    }
    // Returns the text of the first Label inside this text view among the views the screen reader
    // finds, so it checks what is drawn rather than the model's text; "" when none shows.
    std::string shown() {
        auto all = frontend::visibleViews(*window);
        for (auto& v : all)
            if (auto l = std::dynamic_pointer_cast<Label>(v); l && l->isDescendantOf(view.get())) return l->text();
        return "";
    }
    TextViewPtr view;
    std::shared_ptr<Composer> composer;
};

TEST_F(TextViews, TypingGoesInAtTheCaretAskingTheDelegateFirst) {
    view->setText("ab");
    EXPECT_TRUE(composer->log.empty());  // the program's text asks nothing
    Input::tap(view);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_EQ(view->selectedRange(), (TextRange{2, 0}));  // a tap past the text: the end
    // Caret moves stop at the ends. From 2, -1 gives 1 and the insert asks about 1+0. From 2, +5
    // stops at the end, 3, so "c" goes in at 3 and deleting it asks about 3+1. Finally -9 stops at
    // 0.
    Input::moveCaret(-1);
    Input::typeText("中");
    Input::moveCaret(5);
    Input::typeText("c");
    Input::deleteBackward();
    Input::moveCaret(-9);
    Input::deleteBackward();  // nothing before the caret
    EXPECT_EQ(shown(), "a中b");
    // The delete at position 0 adds nothing to the log: with nothing to remove, the delegate is
    // not asked.
    EXPECT_EQ(composer->log, (Log{"should begin", "did begin", "change 1+0 \"中\"", "did change a中b",
                                  "change 3+0 \"c\"", "did change a中bc", "change 3+1 \"\"", "did change a中b"}));
}

// The delete key takes what a person sees as one character, however many code points make it.
TEST_F(TextViews, DeleteTakesAWholeFlagOrAccentedLetter) {
    view->setText("a\U0001F1E8\U0001F1F3e\u0301b");  // a, the flag of China, e with a combining accent, b
    Input::tap(view);
    Input::moveCaret(-1);
    // Moving back one from the end crosses only "b". The delete asks about 3+2: the accented e's
    // two code points, after "a" and the flag's two.
    Input::deleteBackward();
    EXPECT_EQ(view->text(), "a\U0001F1E8\U0001F1F3b");
    // The flag then goes as one unit, asked about as 1+2.
    Input::deleteBackward();
    EXPECT_EQ(view->text(), "ab");
    EXPECT_EQ(composer->log, (Log{"should begin", "did begin", "change 3+2 \"\"", "did change a\U0001F1E8\U0001F1F3b",
                                  "change 1+2 \"\"", "did change ab"}));
}

TEST_F(TextViews, ATapPutsTheCaretAtTheNearestCharacter) {
    view->setText("abcdef\nsecond line");
    Input::tap(view);
    Rect f = view->frameInWindow();
    // Just right of the start of the first line, then at the far left of the second.
    Input::tapAt({f.x + TextView::kTextInset.left + 1, f.y + TextView::kTextInset.top + 4});
    EXPECT_EQ(view->selectedRange().location, 0u);
    Input::tapAt({f.x + 2, f.y + TextView::kTextInset.top + lineHeight(view->font()) * 1.5});
    // 7 is just after "abcdef\n", the start of the second line.
    EXPECT_EQ(view->selectedRange().location, 7u);
    Input::typeText(">");
    EXPECT_EQ(view->text(), "abcdef\n>second line");
}

TEST_F(TextViews, TheReturnKeyTypesALineBreakUnlessTheDelegateTakesIt) {
    Input::tap(view);
    Input::typeText("一");
    // With returnCloses false, the line break goes in like any typed text.
    Input::pressReturn();
    Input::typeText("二");
    EXPECT_EQ(view->text(), "一\n二");
    double twoLines = view->contentSize().height;
    composer->returnCloses = true;
    // Now the delegate resigns during the change question, so the text keeps its one break and
    // editing ends.
    Input::pressReturn();
    EXPECT_EQ(view->text(), "一\n二");
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_EQ(composer->log.back(), "did end");
    // Two lines plus insets must exceed one and a half line heights, showing that the break grew
    // the content.
    EXPECT_GT(twoLines, TextView::kTextInset.top + TextView::kTextInset.bottom + 1.5 * lineHeight(view->font()));
}

TEST_F(TextViews, ALimitByPositionStopsTypingAtTheEndButNotEditingBeforeIt) {
    composer->limit = 5;
    view->setText("12345");
    Input::tap(view);
    // The caret sits at 5, and 5 < 5 fails, so the digit is refused.
    Input::typeText("6");
    EXPECT_EQ(view->text(), "12345");
    // Deleting the last character asks about 4+1, which starts inside the limit.
    Input::deleteBackward();
    EXPECT_EQ(view->text(), "1234");
    // A paste inside the limit may carry the text past it.
    Input::moveCaret(-2);
    Input::typeText("abc");
    EXPECT_EQ(view->text(), "12abc34");
    // The delegate judges where a change starts: deleting the end of a text past the limit starts past it.
    Input::moveCaret(9);
    Input::deleteBackward();
    EXPECT_EQ(view->text(), "12abc34");
    // Clearing everything starts at 0, inside the limit, so it goes through.
    Input::deleteAll();
    EXPECT_EQ(view->text(), "");
}

TEST_F(TextViews, ItFollowsTheCaretUnlessScrollingIsOff) {
    Input::tap(view);
    for (int i = 0; i < 12; ++i) {
        Input::typeText("第" + std::to_string(i) + "行");
        Input::pressReturn();
    }
    // Twelve lines exceed the 100-point frame, so the view has to scroll to keep the caret
    // visible.
    EXPECT_GT(view->contentSize().height, view->frame().height);
    // The caret's line shows at the bottom of the view.
    Rect caret = view->caretRect();
    EXPECT_GE(caret.y, view->contentOffset().y);
    EXPECT_LE(caret.maxY(), view->contentOffset().y + view->frame().height);
    EXPECT_GT(view->contentOffset().y, 0);

    auto still = View::make<TextView>(Rect{5, 200, 310, 60});
    window->addSubview(still);
    // Scrolling is turned off before the text arrives, so neither typing at the end nor a drag may
    // move the offset.
    still->setScrollEnabled(false);
    still->setText(view->text());
    Input::tap(still);
    Input::typeText("尾");
    Rect f = still->frameInWindow();
    Input::drag({f.x + 50, f.maxY() - 5}, {f.x + 50, f.y + 5});
    EXPECT_EQ(still->contentOffset().y, 0);
}

TEST_F(TextViews, AReadOnlyNoteTakesNoTouchesAndNoTyping) {
    int under = 0;
    auto button = Button::make(Button::Type::Custom, {0, 300, 320, 60});
    button->addAction(TouchUpInside, [&](Control&) { ++under; });
    window->addSubview(button);
    auto note = View::make<TextView>(Rect{10, 300, 300, 60});
    note->setText("温馨提示：100积分=1元等值货币");
    note->setTextColor(Color::red());
    note->setEditable(false);
    note->setScrollEnabled(false);
    // With interaction off, hit testing passes over the note and the tap lands on the button it
    // covers.
    note->setUserInteractionEnabled(false);
    window->addSubview(note);
    EXPECT_FALSE(frontend::findByText(*window, "温馨提示：100积分=1元等值货币").empty());
    Input::tap(note);
    EXPECT_EQ(under, 1);
    // Taps reaching a view that is only not editable start no editing either.
    note->setUserInteractionEnabled(true);
    Input::tap(note);
    EXPECT_FALSE(note->isFirstResponder());
    // typeText reports false when no view is taking typing.
    EXPECT_FALSE(Input::typeText("x"));
    EXPECT_EQ(note->text(), "温馨提示：100积分=1元等值货币");
}

// What each keyboard types of the same keys.
TEST(Keyboards, APadTypesOnlyTheCharactersItHasKeysFor) {
    // Each row pairs a keyboard with keys typed on it and the text that should result; the phone
    // pad keeps "+" and "#" but drops the space and "-".
    struct Case {
        KeyboardType type;
        const char* typed;
        const char* result;
    } cases[] = {
        {KeyboardType::NumberPad, "12a3 4", "1234"},
        {KeyboardType::NumberPad, "一二", ""},
        {KeyboardType::DecimalPad, "1.5元", "1.5"},
        {KeyboardType::PhonePad, "+86 138-0013#", "+861380013#"},
        {KeyboardType::ASCIICapable, "ab张c", "abc"},
        {KeyboardType::NamePhonePad, "张三 138", "张三 138"},
        {KeyboardType::EmailAddress, "a.b@qq.com", "a.b@qq.com"},
        {KeyboardType::Default, "中文 text", "中文 text"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(keyboardName(c.type) + " " + c.typed);
        EXPECT_EQ(typedOnKeyboard(c.type, c.typed), c.result);
        // A keyboard limits typing exactly when it drops something from its case; NumberPad
        // appears twice and both of its cases drop characters, so the two rows agree.
        EXPECT_EQ(keyboardLimitsTyping(c.type), std::string(c.typed) != c.result);
    }
}

struct TypingLog : TextFieldDelegate {
    Log log;
    // Logs each replacement, naming a line break "return"; on a break it resigns the field and
    // refuses the break, so the text never holds one.
    bool textField_shouldChangeCharactersInRange_replacementString(TextField& f, TextRange, const std::string& s) override {
        log.push_back(s == "\n" ? "return" : s);
        if (s == "\n") f.resignFirstResponder();
        return s != "\n";
    }
};

using Fields = UiTest;

TEST_F(Fields, ANumberPadFieldTypesDigitsTakesPastesAndStillHasItsReturnKey) {
    auto field = View::make<TextField>(Rect{50, 100, 200, 30});
    field->setKeyboardType(KeyboardType::NumberPad);
    auto d = std::make_shared<TypingLog>();
    field->setDelegate(d);
    window->addSubview(field);
    Input::tap(field);
    // On a number pad only "1" and "2" are typed; "a" is dropped before the delegate is asked.
    Input::typeText("1a2");
    Input::typeText("abc");  // nothing typed: nothing asked
    // A paste is not typed: it goes in whole.
    Input::paste("a3");
    Input::pressReturn();
    // The text holds "a" only because of the paste.
    EXPECT_EQ(field->text(), "12a3");
    // One question a key typed; the paste is asked about whole.
    EXPECT_EQ(d->log, (Log{"1", "2", "a3", "return"}));
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(Fields, TheConsoleNamesThePadThatDropsKeysWhileItTypes) {
    struct Case {
        KeyboardType type;
        std::string editing;
    };
    // Only the number and phone pads, the ones that drop keys, get a bracketed tag beside the
    // field; every editing description adds the keyboard line.
    for (const Case& c : {Case{KeyboardType::NumberPad, "<12> [number pad]\nkeyboard: number pad (return key 换行)"},
                          Case{KeyboardType::PhonePad, "<12> [phone pad]\nkeyboard: phone pad (return key 换行)"},
                          Case{KeyboardType::Default, "<12>\nkeyboard: default keyboard (return key 换行)"},
                          Case{KeyboardType::NamePhonePad, "<12>\nkeyboard: name and phone pad (return key 换行)"}}) {
        SCOPED_TRACE(keyboardName(c.type));
        auto field = View::make<TextField>(Rect{50, 100, 200, 30});
        field->setText("12");
        field->setKeyboardType(c.type);
        window->addSubview(field);
        // Before the tap no keyboard is up, so only the field's text is described.
        EXPECT_EQ(frontend::describeScreen(*window), "<12>\n") << "not while another keyboard is up";
        Input::tap(field);
        EXPECT_EQ(frontend::describeScreen(*window), c.editing + "\n");
        // Resigning and removing the field leave the window with no keyboard and no field for the
        // next case.
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
}

class Switches : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        sw = View::make<Switch>(Rect{70, 105, 80, 30});
        sw->setOnText("男");
        sw->setOffText("女");
        // Logs the side the switch is on after each ValueChanged action.
        sw->addAction(ValueChanged, [this](Control& c) { changes.push_back(static_cast<Switch&>(c).isOn() ? "on" : "off"); });
        window->addSubview(sw);
    }
    // True when the screen reader finds any view showing the text.
    bool shows(const std::string& text) { return !frontend::findByText(*window, text).empty(); }
    SwitchPtr sw;
    Log changes;
};

TEST_F(Switches, ATapFlipsItAndItShowsTheTextOfItsSide) {
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(shows("男"));
    EXPECT_FALSE(shows("女"));
    Input::tap(sw);
    EXPECT_FALSE(sw->isOn());
    EXPECT_TRUE(shows("女"));
    EXPECT_FALSE(shows("男"));
    Input::tap(sw);
    EXPECT_EQ(changes, (Log{"off", "on"}));
    // The program's change is not a person's.
    sw->setOn(false, true);
    EXPECT_TRUE(shows("女"));
    EXPECT_EQ(changes.size(), 2u);
    // Disabled, the switch ignores the tap and stays off.
    sw->setEnabled(false);
    Input::tap(sw);
    EXPECT_FALSE(sw->isOn());
}

TEST_F(Switches, ASlideLeavesItOnTheSideTheKnobEndsNearer) {
    // The switch spans x 70 to 150, so its half is at 110. The expected change list is empty where
    // the slide leaves the switch on the side it started.
    struct Case {
        const char* name;
        bool start;
        double from, to;  // x in the window, across the switch's middle
        bool end;
        Log changes;
    } cases[] = {
        {"off, slid all the way", false, 75, 148, true, {"on"}},
        {"on, slid all the way back", true, 148, 72, false, {"off"}},
        {"slid past the half", false, 80, 125, true, {"on"}},
        {"slid short of the half", false, 80, 95, false, {}},
        {"slid on beyond its edge", false, 80, 300, true, {"on"}},
        {"slid towards the side it is on", true, 100, 148, true, {}},
        {"a shaky tap", true, 100, 102, false, {"off"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        sw->setOn(c.start);
        // Cleared after setOn, so only the drag's own changes are compared.
        changes.clear();
        // A two-point drag, as in the shaky tap, is taken as a tap and flips the switch, while
        // longer slides settle on the nearer side.
        Input::drag({c.from, 120}, {c.to, 120});
        EXPECT_EQ(sw->isOn(), c.end);
        EXPECT_EQ(changes, c.changes);
        EXPECT_TRUE(shows(c.end ? "男" : "女"));
    }
}

}  // namespace
