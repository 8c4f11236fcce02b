#pragma once
#include "code/ZEZController.h"

// The payout requests, one page at a time.
// Filled in by a later change; for now the screen with its title and its back button.
class MoneyRecordViewController : public ZEZController {
public:
    MoneyRecordViewController() = default;
    void viewDidLoad() override;
    void initNavBtns() override;
    void leftNavBtnClicked() override;
};
