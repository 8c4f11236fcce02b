#pragma once
#include "code/ZEZController.h"

// The invited users, one page at a time.
// Filled in by a later change; for now the screen with its title and its back button.
class ApplyDetailViewController : public ZEZController {
public:
    ApplyDetailViewController() = default;
    void viewDidLoad() override;
    void initNavBtns() override;
    void leftNavBtnClicked() override;
};
