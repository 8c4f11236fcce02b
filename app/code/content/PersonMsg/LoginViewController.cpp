/*
 * Runs the login screen: a bordered panel with the account and password fields, a
 * forgotten-password label, and login and registration buttons. The account is read back from user
 * defaults and the password from the keychain, after storedPassword moves any copy left under the
 * legacy defaults key into it. A login posts the texts with device facts to Public/login. On
 * status 1 it saves both texts, stores the account state and record, leaves the screen and tells
 * the delegate if one is still alive. The recovery alert asks for a phone number and posts it to
 * Public/getpass, with the sms window closed around the request.
 */
#include "code/content/PersonMsg/LoginViewController.h"

#include "code/content/PersonMsg/FormButton.h"

#include "AppDelegate.h"
#include "code/content/PersonMsg/RegisterViewController.h"
#include "code/utility/net/Reply.h"
#include "code/content/PersonMsg/SmsWindow.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/Alert.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "net/form.h"
#include "services/analytics.h"
#include "sys/bundle.h"
#include "sys/keychain.h"
#include "sys/user_defaults.h"
#include "ui/control.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"
#include "ui/text.h"

namespace {

// The keychain item that holds the password of the last successful login.
constexpr const char* kPasswordService = "Tobrin.login";
constexpr const char* kPasswordAccount = "lastLoginPassword";

// Passed to requests as their view; null when the screen is in no navigation controller.
std::shared_ptr<ui::View> overlayView(const ui::ViewController& screen) {
    auto nav = screen.navigationController();
    return nav ? nav->view() : nullptr;
}

}  // namespace

void LoginViewController::viewDidLoad() { runTemplate("用户登录"); }

void LoginViewController::initNavBtns() {
    // The button calls back through a weak pointer, so it does not keep the screen alive and does
    // nothing once the screen is gone.
    auto weak = weakSelf(this);
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        [weak] {
            if (auto self = weak.lock()) self->leftNavBtnClicked();
        },
        std::string("返回")));
}

void LoginViewController::initViews() {
    if (!beginInitViews()) return;
    // The bottom view stays hidden while this screen shows; a successful login shows it again.
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();

    auto weak = weakSelf(this);
    auto root = view();

    // A 310 by 80 white panel with a 1-point border holds both rows: account above, a 1-point line
    // at y 40, password below.
    auto panel = std::make_shared<ui::View>(ui::Rect{5, 10, 310, 80});
    panel->setBackgroundColor(ui::Color::white());
    panel->setBorderColor(ui::Color::lightGray());
    panel->setBorderWidth(1);
    panel->setCornerRadius(3);
    root->addSubview(panel);

    auto accountLabel = std::make_shared<ui::Label>(ui::Rect{10, 0, 40, 35}, "帐号");
    accountLabel->setFont(ui::Font::system(15));
    panel->addSubview(accountLabel);

    _numberField = std::make_shared<ui::TextField>(ui::Rect{60, 7, 260, 20});
    _numberField->setDelegate(weak);
    _numberField->setKeyboardType(ui::KeyboardType::NumberPad);
    _numberField->setFont(ui::Font::system(15));
    _numberField->setPlaceholder("请输入Tobrin号/手机号");
    _numberField->setReturnKeyType(ui::ReturnKeyType::Done);
    // Prefilled with the account that last logged in, stored by loginClicked; with none saved the
    // placeholder shows.
    if (auto account = sys::UserDefaults::standard().stringForKey(kAccountKey)) _numberField->setText(*account);
    panel->addSubview(_numberField);

    auto line = std::make_shared<ui::View>(ui::Rect{0, 40, 310, 1});
    line->setBackgroundColor(ui::Color::lightGray());
    panel->addSubview(line);

    auto passLabel = std::make_shared<ui::Label>(ui::Rect{10, 41, 40, 35}, "密码");
    passLabel->setTextColor(ui::Color::black());
    passLabel->setFont(ui::Font::system(15));
    panel->addSubview(passLabel);

    _passField = std::make_shared<ui::TextField>(ui::Rect{60, 47, 260, 20});
    _passField->setDelegate(weak);
    _passField->setKeyboardType(ui::KeyboardType::Default);
    _passField->setPlaceholder("请输入密码");
    _passField->setFont(ui::Font::system(15));
    _passField->setReturnKeyType(ui::ReturnKeyType::Done);
    _passField->setSecureTextEntry(true);
    // storedPassword may first move the legacy copy into the keychain.
    _passField->setText(storedPassword());
    panel->addSubview(_passField);

    const std::string hintText = "请输入您要登录的帐号密码";
    // The measured width places the red label 5 points after the hint: the hint starts at x 10 and
    // is wt wide, so wt 168 puts it at x 183.
    double wt = ui::measureText(hintText, ui::Font::system(14), 0, 1).width;
    auto hint = std::make_shared<ui::Label>(ui::Rect{10, 100, wt, 20}, hintText);
    hint->setBackgroundColor(ui::Color::clear());
    hint->setFont(ui::Font::system(14));
    root->addSubview(hint);

    auto forget = std::make_shared<ui::Label>(ui::Rect{wt + 15, 100, 70, 20}, "(忘记密码)");
    forget->setBackgroundColor(ui::Color::clear());
    forget->setFont(ui::Font::system(14));
    forget->setTextColor(ui::Color::red());
    forget->setUserInteractionEnabled(true);
    // Tapping the red label opens the recovery alert through fogetTap, via a weak pointer.
    forget->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto s = weak.lock()) s->fogetTap();
    }));
    root->addSubview(forget);

    // Captures root and weak by reference, which holds because it is called only inside initViews;
    // each button targets this screen weakly on touch-up.
    auto makeButton = [&](ui::Rect frame, const std::string& title, ui::Color color,
                          void (LoginViewController::*action)(ui::Button&)) {
        auto button = makeFormButton(frame, title, color);
        button->addTarget(weak, action, ui::TouchUpInside);
        root->addSubview(button);
    };
    makeButton({10, 140, 120, 31}, "登录", ui::Color::white(), &LoginViewController::loginClicked);
    makeButton({170, 140, 120, 31}, "新用户注册", ui::Color::blue(), &LoginViewController::registerClicked);

    // A tap anywhere else on the screen closes the keyboard; gestureRecognizer_shouldReceiveTouch
    // keeps it off buttons and fields so their own taps still work.
    auto background = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto s = weak.lock()) s->tapTouched();
    });
    background->setDelegate(weak);
    root->addGestureRecognizer(background);
}

std::optional<std::string> LoginViewController::lastLoginPassword() {
    return sys::Keychain::shared().get(kPasswordService, kPasswordAccount);
}

bool LoginViewController::setLastLoginPassword(const std::string& password) {
    // Returns whether the keychain took the value; storedPassword relies on it, loginClicked does
    // not check it.
    return sys::Keychain::shared().set(kPasswordService, kPasswordAccount, password);
}

std::string LoginViewController::storedPassword() {
    // A non-empty text under the legacy key is copied into the keychain and then removed; if the
    // copy fails it is returned and kept for the next try; an empty or non-text legacy value is
    // simply removed. The keychain item is read last, and no item gives empty text.
    auto& defaults = sys::UserDefaults::standard();
    if (auto legacy = defaults.objectForKey(kLegacyPasswordKey)) {
        if (legacy->is_string() && !legacy->get<std::string>().empty()) {
            // Only drop the old copy once the keychain holds it.
            if (!setLastLoginPassword(legacy->get<std::string>())) return legacy->get<std::string>();
        }
        defaults.removeObjectForKey(kLegacyPasswordKey);
    }
    auto password = lastLoginPassword();
    return password ? *password : std::string();
}

void LoginViewController::leftNavBtnClicked() {
    // Ends any editing before the screen pops.
    tapTouched();
    if (auto nav = navigationController()) nav->popViewController(true);
}

void LoginViewController::tapTouched() {
    // Each field is checked on its own; null fields, before initViews, are skipped.
    if (_passField && _passField->isFirstResponder()) _passField->resignFirstResponder();
    if (_numberField && _numberField->isFirstResponder()) _numberField->resignFirstResponder();
}

bool LoginViewController::textField_shouldChangeCharactersInRange_replacementString(ui::TextField& field,
                                                                                   ui::TextRange,
                                                                                   const std::string& replacement) {
    // Done arrives as a single newline; refusing it leaves the text unchanged while the keyboard
    // closes.
    if (replacement == "\n") {
        field.resignFirstResponder();
        return false;
    }
    return true;
}

bool LoginViewController::gestureRecognizer_shouldReceiveTouch(ui::GestureRecognizer&, ui::View& touched) {
    // Only the touched view itself is checked, not its parents: a touch on a button or text field
    // is left to that control, and any other view lets the background tap run.
    return dynamic_cast<ui::Button*>(&touched) == nullptr && dynamic_cast<ui::TextField*>(&touched) == nullptr;
}

std::string LoginViewController::loginBody(const std::string& username, const std::string& password) {
    // The version first, then the device facts in the order of the body.
    std::string version = sys::Bundle::main().bundleVersion();
    std::string hardware = NetUtility::gethardware();
    std::string softver = NetUtility::getsoftware();
    // Facts that may be missing are sent as empty text, so the body always has all fifteen keys.
    std::string mac = NetUtility::macAddress().value_or("");
    std::string clientip = NetUtility::localIPAddress();
    std::string imei = NetUtility::getIMEI();
    std::string nettype = NetUtility::getNetType().value_or("");
    std::string uuid = NetUtility::getUUID().value_or("");
    // Sent as 1 or 0.
    std::string jailbroken = NetUtility::isJailBroken() ? "1" : "0";
    std::string telephone = NetUtility::getPhoneNumber();
    std::string screen = NetUtility::getFenBianLv();
    return net::formBody({
        {"username", username},
        {"password", password},
        {"pid", "0"},
        {"os", "ios"},
        {"version", version},
        {"hardware", hardware},
        {"softver", softver},
        {"mac", mac},
        {"clientip", clientip},
        {"imei", imei},
        {"nettype", nettype},
        {"uuid", uuid},
        {"isjarbroken", jailbroken},
        {"telephone", telephone},
        {"screen", screen},
    });
}

void LoginViewController::loginClicked(ui::Button&) {
    // The keyboard closes before the checks; the account is checked before the password, and each
    // empty one stops with its own alert.
    tapTouched();
    const std::string account = _numberField ? _numberField->text() : std::string();
    if (account.empty()) {
        showAlert("帐号不能为空");
        return;
    }
    const std::string password = _passField ? _passField->text() : std::string();
    if (password.empty()) {
        showAlert("密码不能为空");
        return;
    }
    // Keep this screen alive through the wait, whatever the user does meanwhile.
    auto keep = keepAlive();
    // The reply is in hand when this call returns; overlayView may be null.
    auto reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + "Public/login",
                                                                 loginBody(account, password), overlayView(*this));
    // No reply, or not an object: the request layer has said what there was to say.
    if (!reply.is_object()) return;
    if (reply::status(reply) != 1) {
        reply::showInfo(reply);
        return;
    }
    // Stored only after status 1, so a failed attempt never replaces the saved account or
    // password.
    auto& defaults = sys::UserDefaults::standard();
    defaults.setString(kAccountKey, account);
    setLastLoginPassword(password);
    defaults.synchronize();

    // Copied out of the reply so the delegate and the analytics below read the same record; a null
    // data is stored as no record.
    nlohmann::ordered_json data = reply::data(reply);
    AccountController::setAccountState(1);
    AccountController::setAccountInfo(data.is_null() ? std::nullopt : std::optional(data));

    // Popped without animation, with the bottom view shown, before the delegate hears, so the
    // delegate runs after this screen has left the navigation stack.
    if (auto nav = navigationController()) nav->popViewController(false);
    if (auto app = AppDelegate::shared()) app->showBottomView();

    auto delegate = _delegate.lock();
    // With no delegate, either none set or already gone, the login ends here and sends no
    // analytics event.
    if (!delegate) return;
    delegate->didLoginSuccess(data);

    // The login reply's own record: the delegate may have refreshed the stored one meanwhile.
    nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
    // userIp is added only when the reply carries userip.
    if (values::hasField(data, "userip")) attributes["userIp"] = values::textField(data, "userip");
    attributes["userId"] = AccountController::currentUserIdText();
    services::Analytics::shared().event("loginIn", attributes);
}

void LoginViewController::registerClicked(ui::Button&) {
    // Each tap pushes a new registration screen, animated.
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<RegisterViewController>(), true);
}

void LoginViewController::fogetTap() {
    // The single-newline message leaves room for the field placed at y 45 on older systems; the
    // handler below treats index 0 as the go-ahead.
    auto alert = ui::AlertView::make("请输入注册时的手机号", "\n", weakSelf(this),
                                     "确定", {"取消"});
    // On iOS 7 the alert's own text input is used; earlier systems get a subview. Both get
    // kPhoneFieldTag, and alertView_clickedButtonAtIndex picks the field by the same test.
    if (AppUtility::isIOS7()) {
        alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
        if (auto field = alert->textFieldAtIndex(0)) {
            field->setTag(kPhoneFieldTag);
            field->setKeyboardType(ui::KeyboardType::NumberPad);
        }
    } else {
        auto field = std::make_shared<ui::TextField>(ui::Rect{12, 45, 260, 20});
        field->setTag(kPhoneFieldTag);
        field->setBackgroundColor(ui::Color::white());
        field->setKeyboardType(ui::KeyboardType::NumberPad);
        alert->addSubview(field);
    }
    alert->show();
}

void LoginViewController::alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // Only index 0 goes on; any other button just dismisses the alert.
    if (buttonIndex != 0) {
        alert.dismissWithClickedButtonIndex(buttonIndex, true);
        return;
    }
    // While the sms window is closed, a new request is refused with kSmsWindowClosedText.
    if (!sms::windowOpen()) {
        showAlert(sms::kSmsWindowClosedText);
        return;
    }
    // Found the way fogetTap made it: the alert's text input on iOS 7, otherwise the subview
    // tagged kPhoneFieldTag; a missing field counts as an empty number.
    std::shared_ptr<ui::TextField> field =
        AppUtility::isIOS7() ? alert.textFieldAtIndex(0)
                             : std::dynamic_pointer_cast<ui::TextField>(alert.viewWithTag(kPhoneFieldTag));
    const std::string phone = field ? field->text() : std::string();
    if (phone.empty()) {
        showAlert("手机号不能为空");
        return;
    }
    // The window is closed before the request, so another recovery is refused until it reopens;
    // reopenLater is given this screen weakly, and timerFired reopens the window.
    auto keep = keepAlive();
    sms::closeWindow();
    auto reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + "Public/getpass",
                                                                 "mobile=" + net::formEscape(phone), overlayView(*this));
    sms::reopenLater(weakSelf(this));
    // The event is sent whatever the reply was.
    services::Analytics::shared().event("findPass", AccountController::currentUserIdText());
    // Any object reply shows its info, success or not; no reply shows nothing here.
    if (reply.is_object()) reply::showInfo(reply);
}

// Reopens the sms window on every call.
void LoginViewController::timerFired() { sms::reopenWindow(); }
