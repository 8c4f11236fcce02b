#pragma once
#include "code/utility/app/HubViewController.h"

// The wealth centre, "财富中心": the payout form (without a kind: QQ coins) and the payout
// requests. No screen opens it.
class wealthCenterViewController : public HubViewController {
public:
    wealthCenterViewController();
};
