#pragma once
#include <memory>

#include "code/ZEZController.h"
#include "ui/control.h"
#include "ui/text_field.h"

// Registration by mobile phone number: the server creates the account and sends the account
// number and the password to that phone by text message. Reached from the login screen.
class RegisterViewController : public ZEZController {
public:
    RegisterViewController() = default;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void initNavBtns() override;
    void initViews() override;
    void leftNavBtnClicked() override;

    void agreeClicked(ui::Button& sender);
    void detailTap();
    void registerClicked(ui::Button& sender);
    void loginClicked(ui::Button& sender);
    void timerFired();

    const std::shared_ptr<ui::TextField>& numberField() const { return _numberField; }
    bool termsAccepted() const { return isSelected != 0; }

private:
    std::shared_ptr<ui::TextField> _numberField;
    unsigned char isSelected = 0;
};
