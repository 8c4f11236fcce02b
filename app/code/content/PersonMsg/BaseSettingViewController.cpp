#include "code/content/PersonMsg/BaseSettingViewController.h"

#include "code/utility/app/AppUtility.h"
#include "ui/navigation_controller.h"

void BaseSettingViewController::viewDidLoad() { runTemplate("资料设置"); }

void BaseSettingViewController::initNavBtns() {
    auto weak = weakAs<BaseSettingViewController>();
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        [weak] {
            if (auto self = weak.lock()) self->leftNavBtnClicked();
        },
        std::string("返回")));
}

void BaseSettingViewController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
