/*
 * Builds the promotion-centre hub from a fixed description: one white section of two rows, the
 * points ledger and the invited users.
 */
#include "code/content/PersonMsg/promotionCernter/ApplyCenterViewController.h"

#include "code/content/PersonMsg/promotionCernter/ApplyDetailViewController.h"
#include "code/content/PersonMsg/promotionCernter/ScoreDetailViewController.h"

// The factories capture nothing; each call returns a new controller of its own.
ApplyCenterViewController::ApplyCenterViewController()
    : HubViewController({.title = "推广中心",
                         .cellIdentifier = "ApplyCenterViewCellIdentifier",
                         .sections = 1,
                         .rowsPerSection = 2,
                         .white = true,
                         .rows = {{{0, 0}, "积分明细", [] { return std::make_shared<ScoreDetailViewController>(); }},
                                  {{0, 1}, "推广明细", [] { return std::make_shared<ApplyDetailViewController>(); }}}}) {}
