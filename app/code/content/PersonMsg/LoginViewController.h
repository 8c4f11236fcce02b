#pragma once
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "ui/alert_view.h"
#include "ui/gesture.h"
#include "ui/text_field.h"

// Told of a successful login started from its screen.
class LoginDelegate {
public:
    virtual ~LoginDelegate() = default;
    // data: the login reply's `data`, the new account record.
    virtual void didLoginSuccess(const nlohmann::ordered_json& data) = 0;
};

// The login screen: account and password, sent with the device facts to Public/login; password
// recovery by text message (Public/getpass); the way to registration. A screen pushed after a
// logout or on an ended session has no delegate: its login only stores the result and goes back.
class LoginViewController : public ZEZController,
                            public ui::TextFieldDelegate,
                            public ui::AlertViewDelegate,
                            public ui::GestureRecognizerDelegate {
public:
    static constexpr int kPhoneFieldTag = 999;
    // User-defaults key of the last account name; the key under which an earlier installation
    // kept the password (moved into the keychain on sight).
    static constexpr const char* kAccountKey = "UD101";
    static constexpr const char* kLegacyPasswordKey = "UD102";

    LoginViewController() = default;

    // Not owned; nullptr unless the pusher sets it.
    std::shared_ptr<LoginDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<LoginDelegate> d) { _delegate = std::move(d); }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override { ZEZController::didReceiveMemoryWarning(); }
    void initData() override {}
    void cleanData() override {}
    void initNavBtns() override;
    void initViews() override;
    void leftNavBtnClicked() override;

    void loginClicked(ui::Button& sender);
    void registerClicked(ui::Button& sender);
    void fogetTap();
    void timerFired();
    void tapTouched();

    // ui::TextFieldDelegate
    bool textField_shouldChangeCharactersInRange_replacementString(ui::TextField& field, ui::TextRange range,
                                                                  const std::string& replacement) override;
    // ui::AlertViewDelegate (the password-recovery alert)
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    // ui::GestureRecognizerDelegate (the background tap leaves buttons and fields alone)
    bool gestureRecognizer_shouldReceiveTouch(ui::GestureRecognizer& recognizer, ui::View& touched) override;

    // The body of Public/login for these texts, with the application version and the device facts.
    static std::string loginBody(const std::string& username, const std::string& password);

    // The keychain item of the last login password.
    static std::optional<std::string> lastLoginPassword();
    static bool setLastLoginPassword(const std::string& password);

    const std::shared_ptr<ui::TextField>& numberField() const { return _numberField; }
    const std::shared_ptr<ui::TextField>& passField() const { return _passField; }

private:
    // The password field's first text: UD102 moved into the keychain, then the keychain's item.
    static std::string storedPassword();

    std::shared_ptr<ui::TextField> _numberField;
    std::shared_ptr<ui::TextField> _passField;
    std::weak_ptr<LoginDelegate> _delegate;
};
