/*
 * Sets up the wealth-centre hub as two one-row sections whose rows open a new payout form and a
 * new request list.
 */
#include "code/content/PersonMsg/wealthCenter/wealthCenterViewController.h"

#include "code/content/PersonMsg/wealthCenter/MoneyRecordViewController.h"
#include "code/content/PersonMsg/wealthCenter/applyMoneyViewController.h"

// Each row's factory builds a new screen per tap. The form gets no title here, so its initData
// falls back to QQCoins.
wealthCenterViewController::wealthCenterViewController()
    : HubViewController({.title = "财富中心",
                         .cellIdentifier = "WealthCenterViewCellIdentifier",
                         .sections = 2,
                         .rowsPerSection = 1,
                         .white = false,
                         .rows = {{{0, 0}, "我要申请", [] { return std::make_shared<applyMoneyViewController>(); }},
                                  {{1, 0}, "申请记录", [] { return std::make_shared<MoneyRecordViewController>(); }}}}) {}
