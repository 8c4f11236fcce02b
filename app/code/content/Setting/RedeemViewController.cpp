#include "code/content/Setting/RedeemViewController.h"

#include "AppDelegate.h"

void RedeemViewController::viewDidLoad() { runTemplate("积分兑换"); }

void RedeemViewController::viewWillAppear(bool animated) {
    ZEZController::viewWillAppear(animated);
    if (auto app = AppDelegate::shared()) app->showBottomView();
}
