#pragma once
#include "code/content/PersonMsg/RecordListViewController.h"

// The users this account invited, twenty a page.
class ApplyDetailViewController : public RecordListViewController {
public:
    ApplyDetailViewController();
};
