#pragma once
#include "code/content/PersonMsg/RecordListViewController.h"

// The payout requests, five a page.
class MoneyRecordViewController : public RecordListViewController {
public:
    MoneyRecordViewController();
};
