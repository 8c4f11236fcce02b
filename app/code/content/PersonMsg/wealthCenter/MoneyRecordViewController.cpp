/*
 * Describes the payout-request list: pages of five from Pay/log.
 */
#include "code/content/PersonMsg/wealthCenter/MoneyRecordViewController.h"

namespace {
using T = ui::TextAlignment;
// The rows are 90 high so the last field's three wrapped lines fit, and the back button takes the
// right-hand look.
const RecordListLayout kMoneyLayout{
    "兑换记录",
    "Pay/log",
    5,
    90,
    true,
    T::Left,
    {{"申请码", 5, 60}, {"金额", 140, 40}, {"申请时间", 220, 80}},
    {{"id", {5, 5, 130, 20}},
     {"amount", {120, 5, 60, 20}, T::Center},
     {"addtime", {200, 5, 120, 20}, T::Left, 1, true},
     {"content22", {5, 25, 300, 55}, T::Left, 3}},
    "MoneyRecordViewCellIdentifier",
};
}  // namespace

MoneyRecordViewController::MoneyRecordViewController() : RecordListViewController(kMoneyLayout) {}
