/*
 * Runs the composer screen. viewDidLoad picks a keyboard height from the system version and builds
 * the navigation buttons. It then lays out the editing area, the counter, the emoticon key and the
 * hidden emoticon panel, each frame derived from that height. As the text view's delegate, it
 * decides which edits go in and updates the counter after each change. viewDidUnload releases the
 * views and clears the built flag, so the next load builds everything afresh.
 */
#include "code/utility/UExtend/ZEZInputController.h"

#include <algorithm>

#include "code/ZEZController.h"
#include "code/utility/app/AppUtility.h"
#include "sys/device.h"
#include "sys/log.h"
#include "ui/navigation_controller.h"
#include "ui/text.h"
#include "ui/text_field.h"

namespace {
// The emoticon panel: eight to a row, a row every 50 points.
constexpr int kSmileColumns = 8;
// Both a column's width and a button's side: eight columns of 40 fill the 320-point panel.
constexpr double kSmileCell = 40;
// Row step: a 40-point button plus a 10-point gap.
constexpr double kSmileRowPitch = 50;
}  // namespace

ZEZInputController::~ZEZInputController() = default;

void ZEZInputController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(AppUtility::getViewBGColor());
    // initData must run before initViews, because every frame there is computed from the keyboard
    // height it sets.
    initData();
    initNavBtns();
    // Cleared so that initViews builds again after an unload rather than returning early.
    _viewInitDone = false;
    initViews();
    showIndicator(false);
}

void ZEZInputController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // The keyboard opens with the screen: the editing area could not take it before it was shown.
    if (_openKeyboard && _textView) _textView->becomeFirstResponder();
    // Only the first appearance after building opens the keyboard; later returns to the screen
    // leave focus as it is.
    _openKeyboard = false;
}

void ZEZInputController::viewDidUnload() {
    ui::ViewController::viewDidUnload();
    if (_textView) _textView->removeFromSuperview();
    if (_label) _label->removeFromSuperview();
    if (_vSmile) _vSmile->removeFromSuperview();
    if (_btnSmile) _btnSmile->removeFromSuperview();
    _textView.reset();
    _label.reset();
    _vSmile.reset();
    _btnSmile.reset();
    _nullView.reset();
    _indicatorView.reset();
    _viewInitDone = false;
    // The starting text goes too, so a screen rebuilt after an unload opens empty unless the
    // creator sets it again.
    _textValue.reset();
    _btnTitleLeft.reset();
    _btnTitleRight.reset();
    _imgLeft.reset();
    _imgRight.reset();
    _dataID.reset();
    _dataType.reset();
    _replyID.reset();
}

// 216 or 252 points. With 216, the space above the keyboard is 416 - 216 = 200 points.
void ZEZInputController::initData() { _keyboardHeight = sys::Device::systemVersionNumber() >= 5.0 ? 252 : 216; }

void ZEZInputController::initNavBtns() {
    // Weak captures keep the bar buttons from holding the controller alive; a tap after it is gone
    // does nothing.
    auto weak = weakSelf(this);
    auto call = [weak](void (ZEZInputController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    auto left = call(&ZEZInputController::leftNavBtnClicked);
    // A left title gives a titled button, otherwise the back-style button with no title; both pop
    // the screen.
    navigationItem().setLeftBarButtonItem(
        _btnTitleLeft ? AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(left, _btnTitleLeft)
                      : AppUtility::getNavBackBtnItemWith_andTitle_andTarget(left, std::nullopt));
    navigationItem().setRightBarButtonItem(
        AppUtility::getNavBtnItemRightWith_andTitle_andTarget(call(&ZEZInputController::rightNavBtnClicked), _btnTitleRight));
}

void ZEZInputController::initViews() {
    // Guards against building the views twice while they exist.
    if (_viewInitDone) return;
    _viewInitDone = true;
    const double k = _keyboardHeight;

    // With k = 216, the area runs from y 5 to 195, leaving space for the panel that starts at 200.
    _textView = std::make_shared<ui::TextView>(ui::Rect{5, 5, 310, 416 - k - 10});
    _textView->setCornerRadius(5);
    _textView->setBorderWidth(2);
    _textView->setBorderColor({0.8, 0.8, 0.8, 1});
    _textView->setFont(ui::Font::system(16));
    _textView->setKeyboardType(ui::KeyboardType::Default);
    _textView->setText(_textValue.value_or(""));
    _textView->setDelegate(weakSelf(this));
    view()->addSubview(_textView);
    // Focus can fail while the screen is not yet shown; the flag asks viewDidAppear to try again.
    _openKeyboard = !_textView->becomeFirstResponder();

    // Sits 20 points above the editing area's bottom edge: y 175 when k = 216.
    _label = std::make_shared<ui::Label>(ui::Rect{15, 416 - k - 5 - 20, 95, 16});
    _label->setBackgroundColor(ui::Color::clear());
    _label->setTextColor(ui::Color::lightGray());
    _label->setFont(ui::Font::system(16));
    _label->setTextAlignment(ui::TextAlignment::Left);
    // Counts characters, not bytes, the same way textViewDidChange does.
    _label->setText(counterText(_textValue ? ui::utf8Length(*_textValue) : 0));
    view()->addSubview(_label);

    // The key to the emoticons, in the editing area's lower right corner.
    _btnSmile = ui::Button::make(ui::Button::Type::Custom, {285, 416 - k - 35, 26, 26});
    _btnSmile->setImage(AppUtility::getLocalImageWithCache("btn_smile"));
    _btnSmile->addTarget(weakSelf(this), &ZEZInputController::btnSmileClicked, ui::TouchUpInside);
    view()->addSubview(_btnSmile);

    // The panel starts exactly where the editing area's space ends, at 416 - k.
    buildSmileView(416 - k);
}

// Where the keyboard was, hidden until the key shows it.
void ZEZInputController::buildSmileView(double top) {
    const double k = _keyboardHeight;
    _vSmile = std::make_shared<ui::View>(ui::Rect{0, top, 320, k});
    _vSmile->setBackgroundColor(ui::Color::rgb255(246, 246, 246));
    auto rule = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 1});
    rule->setBackgroundColor({0.8, 0.8, 0.8, 1});
    _vSmile->addSubview(rule);
    // Rows round up: 32 emoticons in rows of eight give 4 rows.
    const int rows = (kSmileCount + kSmileColumns - 1) / kSmileColumns;
    // Centres the rows in the panel: (216 - 200) / 2 = 8 points, or 26 with 252, and never
    // negative if the rows overflow.
    const double margin = std::max(0.0, (k - rows * kSmileRowPitch) / 2);
    for (int n = 1; n <= kSmileCount; ++n) {
        int row = (n - 1) / kSmileColumns, column = (n - 1) % kSmileColumns;
        auto button = ui::Button::make(ui::Button::Type::Custom,
                                       {column * kSmileCell, margin + row * kSmileRowPitch + 5, kSmileCell, kSmileCell});
        // Images are named by the emoticon's number, "1" to "32", the same number its token
        // carries.
        button->setImage(AppUtility::getLocalImageWithCache(std::to_string(n)));
        // The tag, 101 to 132, carries n to btnInSmileViewClicked.
        button->setTag(kSmileTagBase + n);
        button->addTarget(weakSelf(this), &ZEZInputController::btnInSmileViewClicked, ui::TouchUpInside);
        _vSmile->addSubview(button);
    }
    _vSmile->setHidden(true);
    view()->addSubview(_vSmile);
}

// A length of 12 reads "12/140".
std::string ZEZInputController::counterText(size_t length) { return std::to_string(length) + "/140"; }

void ZEZInputController::showIndicator(bool show) { showTemplateIndicator(view(), _indicatorView, show); }

void ZEZInputController::showNullView(bool show) { showTemplateNullView(view(), _nullView, show); }

void ZEZInputController::haveNoData() {
    showNullView(true);
    // The empty-state view takes the place of the loading indicator.
    showIndicator(false);
}

void ZEZInputController::titleNavBtnClicked() { sys::debugLogf("%s titleNavBtnClicked", className().c_str()); }

void ZEZInputController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void ZEZInputController::rightNavBtnClicked() { sys::debugLogf("%s rightNavBtnClicked", className().c_str()); }

void ZEZInputController::btnSmileClicked() {
    // Both views are gone after an unload, when there is nothing to toggle.
    if (!_textView || !_vSmile) return;
    _textView->resignFirstResponder();
    _vSmile->setHidden(false);
    // Brought forward so that it covers views added after it.
    view()->bringSubviewToFront(_vSmile);
}

void ZEZInputController::btnInSmileViewClicked(ui::Control& sender) {
    if (!_textView) return;
    // Tag 107 gives n = 7 and the token "[7]", appended at the end whatever the cursor position.
    int n = sender.tag() - kSmileTagBase;
    _textView->setText(_textView->text() + "[" + std::to_string(n) + "]");
}

bool ZEZInputController::textView_shouldChangeTextInRange_replacementText(ui::TextView&, ui::TextRange range,
                                                                           const std::string& text) {
    // A deletion or a paste (anything but exactly one character) passes here. A single character
    // passes only if it ends by 140: "a" at 139 goes in, but a character of length 2 at 139
    // reaches 141 and is refused.
    if (range.location < kMaxLength) {
        // A character typed across the limit (a flag, two code points, at place 140) cannot be
        // taken whole, and half of it is no character: it is not taken. A paste goes in whole.
        const auto typed = ui::characters(text);
        return typed.size() != 1 || range.location + ui::utf8Length(text) <= kMaxLength;
    }
    // Past the limit a change that makes the text shorter still goes through, so a text that a
    // paste carried past it can be cut back from its end.
    return ui::utf8Length(text) < range.length;
}

void ZEZInputController::textViewDidChange(ui::TextView& textView) {
    // Runs after each accepted edit, so the counter follows typing, deleting and pasting.
    if (_label) _label->setText(counterText(ui::utf8Length(textView.text())));
}

void ZEZInputController::textViewDidBeginEditing(ui::TextView&) {
    // Editing resumes with the keyboard, which takes over the panel's area.
    if (_vSmile) _vSmile->setHidden(true);
}
