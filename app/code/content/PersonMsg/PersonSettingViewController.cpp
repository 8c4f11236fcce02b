#include "code/content/PersonMsg/PersonSettingViewController.h"

#include "AppDelegate.h"
#include "code/utility/app/AppUtility.h"
#include "ui/navigation_controller.h"

void PersonSettingViewController::viewDidLoad() { runTemplate("个人设置"); }

void PersonSettingViewController::initNavBtns() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        [weak] {
            if (auto self = std::static_pointer_cast<PersonSettingViewController>(weak.lock())) self->leftNavBtnClicked();
        },
        std::string("返回")));
}

void PersonSettingViewController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
    if (auto app = AppDelegate::shared()) app->showBottomView();
}
