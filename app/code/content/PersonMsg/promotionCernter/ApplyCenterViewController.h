#pragma once
#include "code/utility/app/HubViewController.h"

// The promotion centre, "推广中心": the points ledger and the invited users. No screen opens it.
class ApplyCenterViewController : public HubViewController {
public:
    ApplyCenterViewController();
};
