#pragma once
#include <memory>

#include "code/ZEZController.h"

// Told when the profile editor has saved the profile.
class BaseSettingDelegate {
public:
    virtual ~BaseSettingDelegate() = default;
    virtual void modifySuccess() = 0;
};

// The profile editor.
// Filled in by a later change; for now the screen with its title and its back button.
class BaseSettingViewController : public ZEZController {
public:
    BaseSettingViewController() = default;
    void viewDidLoad() override;
    void initNavBtns() override;
    void leftNavBtnClicked() override;

    // Not owned; set only by the personal centre.
    std::shared_ptr<BaseSettingDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<BaseSettingDelegate> d) { _delegate = std::move(d); }

private:
    std::weak_ptr<BaseSettingDelegate> _delegate;
};
