// The on-screen keyboard: the pad each keyboard type shows, and taps on its keys through the one
// input path (the desktop window's clicks take the same path).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frontend/screen_reader.h"
#include "ui/alert_view.h"
#include "ui/input.h"
#include "ui/list_picker.h"
#include "ui/text_field.h"
#include "ui/text_view.h"
#include "ui_fixture.h"

using namespace ui;

namespace {

using Log = std::vector<std::string>;

class Keyboard : public UiTest {
protected:
    // A field in the upper half of the window, its changes and its return logged.
    TextFieldPtr addField(KeyboardType type, ReturnKeyType ret = ReturnKeyType::Default) {
        auto f = View::make<TextField>(Rect{50, 100, 200, 30});
        f->setKeyboardType(type);
        f->setReturnKeyType(ret);
        f->addAction(EditingDidEndOnExit, [this](Control&) { log.push_back("return"); });
        window->addSubview(f);
        return f;
    }
    KeyboardViewPtr keyboard() { return window->keyboard(); }
    // The keyboard's keys as a person reads them: rows top to bottom, each left to right, "|"
    // between rows (a key that spans rows is in the row of its top).
    std::string pad() {
        std::map<double, std::vector<KeyboardKey>> rows;
        for (auto& k : keyboard()->keys()) rows[k.frame.y].push_back(k);
        std::string out;
        for (auto& [y, keys] : rows) {
            std::sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.frame.x < b.frame.x; });
            if (!out.empty()) out += " | ";
            for (size_t i = 0; i < keys.size(); ++i) out += (i ? " " : "") + keys[i].label;
        }
        return out;
    }
    // The key with that label where it shows in the window (a failure when there is none).
    std::optional<Point> keyPoint(const std::string& label) {
        for (auto& k : keyboard()->keys())
            if (k.label == label) {
                Rect f = keyboard()->frame();
                return Point{f.x + k.frame.x + k.frame.width / 2, f.y + k.frame.y + k.frame.height / 2};
            }
        ADD_FAILURE() << "no key " << label << " on " << pad();
        return std::nullopt;
    }
    // A click on each key in turn, as the window's mouse gives it.
    void tapKeys(const std::vector<std::string>& labels) {
        for (auto& l : labels) {
            if (auto p = keyPoint(l)) {
                EXPECT_TRUE(Input::tapAt(*p)) << l;
            }
        }
    }
    Log log;
};

TEST_F(Keyboard, EachKeyboardTypeShowsItsPadAndItsReturnKey) {
    const std::string letters = "q w e r t y u i o p | a s d f g h j k l | ⇧ z x c v b n m ⌫ | ";
    const std::string numbers = "1 2 3 4 5 6 7 8 9 0 | - / : ; ( ) $ & @ \" | #+= . , ? ! ' ⌫ | ";
    struct Case {
        KeyboardType type;
        ReturnKeyType ret;
        // Keys tapped first (the page keys, shift).
        std::vector<std::string> taps;
        std::string pad;
    };
    const Case cases[] = {
        {KeyboardType::Default, ReturnKeyType::Default, {}, letters + "123 空格 换行"},
        {KeyboardType::Default, ReturnKeyType::Done, {"⇧"},
         "Q W E R T Y U I O P | A S D F G H J K L | ⇧ Z X C V B N M ⌫ | 123 空格 完成"},
        {KeyboardType::Default, ReturnKeyType::Go, {"123"}, numbers + "ABC 空格 前往"},
        {KeyboardType::Default, ReturnKeyType::Search, {"123", "#+="},
         "[ ] { } # % ^ * + = | _ \\ | ~ < > € £ ¥ • | 123 . , ? ! ' ⌫ | ABC 空格 搜索"},
        {KeyboardType::Default, ReturnKeyType::Next, {"123", "ABC"}, letters + "123 空格 下一项"},
        // The ASCII keyboard has no keys for what lies beyond ASCII.
        {KeyboardType::ASCIICapable, ReturnKeyType::Default, {"123", "#+="},
         "[ ] { } # % ^ * + = | _ \\ | ~ < > | 123 . , ? ! ' ⌫ | ABC 空格 换行"},
        {KeyboardType::NumbersAndPunctuation, ReturnKeyType::Default, {}, numbers + "ABC 空格 换行"},
        {KeyboardType::URL, ReturnKeyType::Go, {}, letters + "123 . / .com 前往"},
        {KeyboardType::EmailAddress, ReturnKeyType::Done, {}, letters + "123 空格 @ . 完成"},
        {KeyboardType::NamePhonePad, ReturnKeyType::Default, {}, letters + "123 空格 换行"},
        {KeyboardType::NumberPad, ReturnKeyType::Done, {}, "1 2 3 ⌫ | 4 5 6 | 7 8 9 完成 | 0"},
        {KeyboardType::DecimalPad, ReturnKeyType::Default, {}, "1 2 3 ⌫ | 4 5 6 | 7 8 9 换行 | . 0"},
        {KeyboardType::PhonePad, ReturnKeyType::Send, {}, "1 2 3 ⌫ | 4 5 6 + | 7 8 9 发送 | * 0 #"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(keyboardName(c.type) + " after " + std::to_string(c.taps.size()) + " taps");
        auto field = addField(c.type, c.ret);
        EXPECT_TRUE(keyboard()->isHidden()) << "no keyboard before the field edits";
        Input::tap(field);
        ASSERT_TRUE(field->isFirstResponder());
        EXPECT_FALSE(keyboard()->isHidden());
        tapKeys(c.taps);
        EXPECT_EQ(pad(), c.pad);
        EXPECT_EQ(field->text(), "") << "page keys type nothing";
        // The pads' digits carry their letters.
        if (c.type == KeyboardType::PhonePad) {
            for (auto& k : keyboard()->keys()) {
                if (k.label == "7") {
                    EXPECT_EQ(k.sublabel, "PQRS");
                }
            }
        }
        field->resignFirstResponder();
        EXPECT_TRUE(keyboard()->isHidden());
        field->removeFromSuperview();
    }
}

TEST_F(Keyboard, ItLiesAlongTheBottomOverEverythingAtTheHeightFormsLeaveForIt) {
    auto field = addField(KeyboardType::Default);
    auto cover = View::make<View>(Rect{0, 0, 320, 480});
    Input::tap(field);
    window->addSubview(cover);  // the application lays a view over the window later
    EXPECT_EQ(keyboard()->frame(), (Rect{0, 480 - keyboardAllowance(), 320, keyboardAllowance()}));
    EXPECT_EQ(keyboard()->frame().height, 216);
    // Every key inside the keyboard, none over another.
    auto keys = keyboard()->keys();
    for (size_t i = 0; i < keys.size(); ++i) {
        const Rect k = keys[i].frame;
        EXPECT_TRUE(k.x >= 0 && k.y >= 0 && k.maxX() <= 320 && k.maxY() <= 216) << keys[i].label;
        for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_FALSE(overlaps(k, keys[j].frame)) << keys[i].label << " " << keys[j].label;
    }
    EXPECT_EQ(window->hitTest({160, 470}), keyboard()) << "the cover is under the keyboard";
    EXPECT_EQ(frontend::describeScreen(*window), "<>\nkeyboard: default keyboard (return key 换行)\n");
}

TEST_F(Keyboard, ATapOnAKeyTypesItIntoTheFieldBeingEdited) {
    auto field = addField(KeyboardType::Default, ReturnKeyType::Done);
    Input::tap(field);
    tapKeys({"h", "i", "⇧", "A", "空格", "⌫", "⌫"});
    EXPECT_EQ(field->text(), "hi") << "⇧ makes one capital; ⌫ deletes backwards";
    tapKeys({"⇧", "T", "o"});
    EXPECT_EQ(field->text(), "hiTo");
    tapKeys({"123", "4", "@", "ABC", "x"});
    EXPECT_EQ(field->text(), "hiTo4@x");
    EXPECT_TRUE(log.empty());
    // A press that slides to another key types the key where it comes up.
    auto q = keyPoint("q"), w = keyPoint("w");
    ASSERT_TRUE(q && w);
    Input::drag(*q, *w, 2);
    EXPECT_EQ(field->text(), "hiTo4@xw");
    // Between two keys there is no key.
    Rect qKey = keyboard()->keyAt({q->x - keyboard()->frame().x, q->y - keyboard()->frame().y})->frame;
    EXPECT_TRUE(Input::tapAt({keyboard()->frame().x + qKey.maxX() + 3, q->y}));
    EXPECT_EQ(field->text(), "hiTo4@xw");
    // The return key presses return: the field's return action, and editing goes on.
    tapKeys({"完成"});
    EXPECT_EQ(log, Log{"return"});
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "hiTo4@xw") << "a field keeps no line break";
}

// The screens close the keyboard on the line break the return key offers first.
struct ClosesOnReturn : TextFieldDelegate {
    Log log;
    bool textField_shouldChangeCharactersInRange_replacementString(TextField& f, TextRange, const std::string& s) override {
        log.push_back(s == "\n" ? "\\n" : s);
        if (s != "\n") return true;
        f.resignFirstResponder();
        return false;
    }
};

TEST_F(Keyboard, ThePadsKeysGoThroughTheDelegateAndReturnClosesTheKeyboard) {
    auto field = addField(KeyboardType::NumberPad, ReturnKeyType::Done);
    auto delegate = std::make_shared<ClosesOnReturn>();
    field->setDelegate(delegate);
    auto behind = View::make<Button>(Rect{0, 400, 320, 40});
    int behindTaps = 0;
    behind->addTarget(TouchUpInside, [&](Button&) { ++behindTaps; });
    window->insertSubview(behind, 0);
    Input::tap(field);
    tapKeys({"1", "0", "⌫", "7"});
    EXPECT_EQ(field->text(), "17");
    EXPECT_EQ(behindTaps, 0) << "the keys cover the button";
    tapKeys({"完成"});
    EXPECT_EQ(delegate->log, (Log{"1", "0", "", "7", "\\n"}));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(keyboard()->isHidden());
    // Gone, it takes no taps: the button beneath gets them.
    Input::tapAt({160, 420});
    EXPECT_EQ(behindTaps, 1);
}

TEST_F(Keyboard, ATextViewTypesALineBreakOnItsReturnKey) {
    auto text = View::make<TextView>(Rect{10, 40, 300, 100});
    window->addSubview(text);
    Input::tap(text);
    ASSERT_TRUE(text->isFirstResponder());
    tapKeys({"o", "k", "换行", "⇧", "N"});
    EXPECT_EQ(text->text(), "ok\nN");
}

TEST_F(Keyboard, ItGoesWhenTheFieldLeavesAndMakesWayForAPanel) {
    auto field = addField(KeyboardType::EmailAddress);
    Input::tap(field);
    ASSERT_FALSE(keyboard()->isHidden());
    // A picker rises over it; done, the keyboard is back for the field still editing.
    auto host = View::make<View>(Rect{0, 20, 320, 460});
    window->addSubview(host);
    ListPicker::show("", {"1", "2"}, 0, host, {});
    EXPECT_TRUE(keyboard()->isHidden());
    EXPECT_TRUE(field->isFirstResponder());
    RisingPanel::topPanel()->done();
    EXPECT_FALSE(keyboard()->isHidden());
    EXPECT_EQ(keyboard()->keyboardType(), KeyboardType::EmailAddress);
    // The field taken out of the window takes the keyboard with it.
    field->removeFromSuperview();
    EXPECT_TRUE(keyboard()->isHidden());
}

TEST_F(Keyboard, AnAlertsFieldTypesOnAKeyboardOverTheAlertWithItsButtonsAboveIt) {
    auto page = addField(KeyboardType::Default);
    Input::tap(page);
    auto alert = AlertView::make("找回密码", "请输入手机号", {}, "取消", {"确定"});
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    alert->textFieldAtIndex(0)->setKeyboardType(KeyboardType::NumberPad);
    alert->show();
    ASSERT_TRUE(alert->textFieldAtIndex(0)->isFirstResponder());
    EXPECT_EQ(window->subviews().back(), keyboard()) << "over the alert's dimming";
    EXPECT_EQ(keyboard()->keyboardType(), KeyboardType::NumberPad);
    EXPECT_LE(alert->frameInWindow().maxY(), keyboard()->frame().y) << "the buttons show above the keys";
    tapKeys({"1", "3", "8"});
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "138");
    EXPECT_TRUE(AlertView::tapTopAlertButton("确定"));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(keyboard()->isHidden());
    // The page's field editing under an alert: the alert's dimming covers its keyboard.
    Input::tap(page);
    auto notice = AlertView::make("", "已提交", {}, "确定");
    notice->show();
    EXPECT_FALSE(keyboard()->isHidden());
    EXPECT_EQ(window->subviews().back(), window->alertLayer());
    notice->dismissWithClickedButtonIndex(0, false);
}

}  // namespace
