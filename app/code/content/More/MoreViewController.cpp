#include "code/content/More/MoreViewController.h"

#include "AppDelegate.h"

void MoreViewController::viewDidLoad() { runTemplate("精彩更多"); }

void MoreViewController::viewWillAppear(bool animated) {
    ZEZController::viewWillAppear(animated);
    if (auto app = AppDelegate::shared()) app->showBottomView();
}
