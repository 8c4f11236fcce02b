#pragma once
#include "code/ZEZController.h"

// The redeem tab: the four payout kinds.
class RedeemViewController : public ZEZController {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
