/*
 * Describes the invited-users list: pages of twenty from Invite/user, four centred column titles,
 * and the registration time shown as a date.
 */
#include "code/content/PersonMsg/promotionCernter/ApplyDetailViewController.h"

namespace {
using T = ui::TextAlignment;
// The column "手机" shows the invited user's nickname.
const RecordListLayout kLayout{
    "推广明细",
    "Invite/user",
    20,
    40,
    false,
    T::Center,
    {{"Tobrin号", 5, 75}, {"手机", 85, 40}, {"积分", 130, 80}, {"注册时间", 240, 80}},
    {{"id", {5, 10, 75, 20}},
     {"nickname", {80, 10, 100, 20}},
     {"coin", {152, 10, 80, 20}},
     {"addtime", {205, 10, 120, 20}, T::Left, 1, true}},
    "ApplyDetailViewCellIdentifier",
};
}  // namespace

// The list keeps only a reference to its layout; kLayout lives for the whole program.
ApplyDetailViewController::ApplyDetailViewController() : RecordListViewController(kLayout) {}
