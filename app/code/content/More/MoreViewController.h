#pragma once
#include "code/ZEZController.h"

// The More tab: announcements, the lucky wheel and the version check.
class MoreViewController : public ZEZController {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
