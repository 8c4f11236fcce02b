#pragma once
#include "code/content/PersonMsg/RecordListViewController.h"

// The points ledger, twenty entries a page.
class ScoreDetailViewController : public RecordListViewController {
public:
    ScoreDetailViewController();
};
