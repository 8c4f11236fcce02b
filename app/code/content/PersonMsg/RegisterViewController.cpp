/*
 * Registration screen with a number field, a terms checkbox and link, and two buttons. Tapping
 * "新用户注册" checks three things in order: the shared text-message window, the checkbox, and an
 * eleven-unit number. It then closes the window, posts the number to Public/reg, waits for the
 * reply inside the tap handler, starts the 60-second reopen timer and shows the server's message.
 * "登录" and the back button both just pop the screen.
 */
#include "code/content/PersonMsg/RegisterViewController.h"

#include "code/content/PersonMsg/FormButton.h"

#include "code/utility/net/Reply.h"
#include "code/content/PersonMsg/SmsWindow.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/Alert.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "code/utility/webview/QVWebViewController.h"
#include "services/analytics.h"
#include "ui/gesture.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"

namespace {

// Length of a text as the platform counts it: UTF-16 code units (a character beyond the basic
// plane counts two).
size_t utf16Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        // A lead byte of 0xF0 or above starts a four-byte character outside the basic plane, which
        // takes two UTF-16 units; other lead bytes take one. "13800138000" gives 11, and an emoji
        // gives 2.
        n += (c >= 0xF0) ? 2 : 1;
    }
    return n;
}

}  // namespace

void RegisterViewController::viewDidLoad() { runTemplate("用户注册"); }

void RegisterViewController::viewDidUnload() {
    _numberField.reset();
    ZEZController::viewDidUnload();
}

void RegisterViewController::initNavBtns() {
    auto weak = weakSelf(this);
    // The closure holds the screen weakly, so a tap after the screen is gone does nothing.
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        [weak] {
            if (auto self = weak.lock()) self->leftNavBtnClicked();
        },
        std::string("返回")));
}

void RegisterViewController::initViews() {
    if (!beginInitViews()) return;
    auto weak = weakSelf(this);
    auto root = view();

    _numberField = std::make_shared<ui::TextField>(ui::Rect{6, 10, 300, 28});
    _numberField->setPlaceholder("请输入用于接收登录密码的手机号");
    _numberField->setFont(ui::Font::system(15));
    _numberField->setKeyboardType(ui::KeyboardType::NumberPad);
    _numberField->setBackgroundColor(ui::Color::white());
    _numberField->setBorderColor(ui::Color::gray());
    _numberField->setBorderWidth(1);
    _numberField->setCornerRadius(3);
    _numberField->setLeftView(std::make_shared<ui::View>(ui::Rect{0, 0, 10, 28}));
    _numberField->setLeftViewMode(ui::TextFieldViewMode::Always);
    _numberField->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    root->addSubview(_numberField);

    auto hint = std::make_shared<ui::Label>(
        ui::Rect{10, 45, 300, 40}, "注意查收手机短信接收的Tobrin帐号和密码，登录即可使用Tobrin赚取积分");
    hint->setFont(ui::Font::system(14));
    hint->setBackgroundColor(ui::Color::clear());
    hint->setNumberOfLines(2);
    hint->setLineBreakMode(ui::LineBreakMode::WordWrap);
    root->addSubview(hint);

    auto check = ui::Button::make(ui::Button::Type::Custom, {10, 90, 20, 20});
    check->setImage(AppUtility::getLocalImage("form_chk_unchecked"), ui::Normal);
    check->setImage(AppUtility::getLocalImage("form_chk_checked"), ui::Selected);
    // The box starts ticked and isSelected is set to match. The two must agree: agreeClicked flips
    // both from the button's state, while registerClicked reads only the flag.
    check->setSelected(true);
    isSelected = 1;
    check->addTarget(weak, &RegisterViewController::agreeClicked, ui::TouchUpInside);
    root->addSubview(check);

    auto agree = std::make_shared<ui::Label>(ui::Rect{35, 90, 110, 20}, "我已阅读并同意");
    agree->setFont(ui::Font::system(15));
    agree->setBackgroundColor(ui::Color::clear());
    root->addSubview(agree);

    auto terms = std::make_shared<ui::Label>(ui::Rect{140, 90, 110, 20}, "《服务条款》");
    terms->setFont(ui::Font::system(15));
    terms->setTextColor(ui::Color::blue());
    terms->setBackgroundColor(ui::Color::clear());
    terms->setUserInteractionEnabled(true);
    terms->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto s = weak.lock()) s->detailTap();
    }));
    root->addSubview(terms);

    auto makeButton = [&](ui::Rect frame, const std::string& title, ui::Color color,
                          void (RegisterViewController::*action)(ui::Button&)) {
        auto button = makeFormButton(frame, title, color);
        button->addTarget(weak, action, ui::TouchUpInside);
        root->addSubview(button);
    };
    makeButton({10, 115, 120, 31}, "新用户注册", ui::Color::white(), &RegisterViewController::registerClicked);
    makeButton({170, 115, 120, 31}, "登录", ui::Color::blue(), &RegisterViewController::loginClicked);
}

void RegisterViewController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

// Returns without animation; the back button pops the same way but animated.
void RegisterViewController::loginClicked(ui::Button&) {
    if (auto nav = navigationController()) nav->popViewController(false);
}

void RegisterViewController::agreeClicked(ui::Button& sender) {
    if (sender.isSelected()) {
        isSelected = 0;
        sender.setSelected(false);
    } else {
        isSelected = 1;
        sender.setSelected(true);
    }
}

void RegisterViewController::detailTap() {
    auto web = std::make_shared<QVWebViewController>();
    web->setTitle("注册协议");
    web->setUrlStr(kURLBase() + "Page/agreement");
    if (auto nav = navigationController()) nav->pushViewController(web, true);
}

void RegisterViewController::registerClicked(ui::Button&) {
    // A closed window is reported first, even when the terms are unticked or the number is wrong.
    if (!sms::windowOpen()) {
        showAlert(sms::kSmsWindowClosedText);
        return;
    }
    if (!isSelected) {
        showAlert("请选择同意服务条款");
        return;
    }
    const std::string number = _numberField ? _numberField->text() : std::string();
    // Only the length is checked: any eleven units pass, and an empty or missing field gives 0 and
    // is refused.
    if (utf16Length(number) != 11) {
        showAlert("手机号格式不合法");
        return;
    }
    // Reached only with a non-empty field, so _numberField is set here.
    if (_numberField->isFirstResponder()) _numberField->resignFirstResponder();

    // Holds the screen for the rest of the call, across the waiting request.
    auto keep = keepAlive();
    // Closed before the request, so a second tap here or on the other two screens is refused while
    // it waits.
    sms::closeWindow();
    nlohmann::ordered_json fields = {{"mobile", number}};
    auto nav = navigationController();
    auto reply = NetUtility::getDataWithURLStr_andPostDict_andView(kURLBase() + "Public/reg", fields,
                                                                  nav ? nav->view() : nullptr);
    // Started before the reply is checked, so the window reopens 60 seconds later even when no
    // reply came.
    sms::reopenLater(weakSelf(this));
    if (!reply.is_object()) return;
    reply::showInfo(reply);
    // Any status other than 0 records a register event with the current user id text.
    if (reply::status(reply) != 0)
        services::Analytics::shared().event("register", AccountController::currentUserIdText());
}

// Called by the timer that reopenLater starts; it reopens the window for all three screens, even
// after this screen has been left.
void RegisterViewController::timerFired() { sms::reopenWindow(); }
