#pragma once
#include "code/ZEZController.h"

// The logged-in user's settings menu.
// Filled in by a later change; for now the screen with its title and its back button.
class PersonSettingViewController : public ZEZController {
public:
    PersonSettingViewController() = default;
    void viewDidLoad() override;
    void initNavBtns() override;
    void leftNavBtnClicked() override;
};
