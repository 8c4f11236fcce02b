#pragma once
#include "code/ZEZController.h"

// The points ledger, one page at a time.
// Filled in by a later change; for now the screen with its title and its back button.
class ScoreDetailViewController : public ZEZController {
public:
    ScoreDetailViewController() = default;
    void viewDidLoad() override;
    void initNavBtns() override;
    void leftNavBtnClicked() override;
};
