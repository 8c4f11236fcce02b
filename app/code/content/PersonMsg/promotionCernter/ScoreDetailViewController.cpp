/*
 * Describes the points ledger: pages of twenty from Coinlog/index, with rows 50 high.
 */
#include "code/content/PersonMsg/promotionCernter/ScoreDetailViewController.h"

namespace {
using T = ui::TextAlignment;
// Each entry's content takes the second line, at y 25, below its code, points and time.
const RecordListLayout kScoreLayout{
    "积分明细",
    "Coinlog/index",
    20,
    50,
    false,
    T::Left,
    {{"交易码", 5, 100}, {"积分", 140, 80}, {"交易时间", 240, 80}},
    {{"id", {5, 5, 100, 20}},
     {"coin", {140, 5, 80, 20}},
     {"addtime", {200, 5, 120, 20}, T::Left, 1, true},
     {"content", {5, 25, 270, 20}}},
    "ScoreDetailViewCellIdentifier",
};
}  // namespace

ScoreDetailViewController::ScoreDetailViewController() : RecordListViewController(kScoreLayout) {}
