#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "ui/alert_view.h"
#include "ui/label.h"
#include "ui/switch.h"
#include "ui/table_view.h"
#include "ui/text_field.h"

// Told when the profile editor has saved the profile.
class BaseSettingDelegate {
public:
    virtual ~BaseSettingDelegate() = default;
    virtual void modifySuccess() = 0;
};

// The profile editor: nickname, full name, sex, birth date and the inviter, filled once from the
// account record and saved whole with "保存". The inviter can be set only while the record has
// none; afterwards it shows fixed.
class BaseSettingViewController : public ZEZController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::TextFieldDelegate,
                                  public ui::AlertViewDelegate {
public:
    static constexpr const char* kBirthPrompt = "请输入您的生日";

    BaseSettingViewController() = default;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void initData() override;
    void initNavBtns() override;
    void initViews() override;
    void leftNavBtnClicked() override;
    void rightNavBtnClicked() override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return 5; }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 40; }
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView&, int) override { return 10; }
    std::optional<double> tableView_heightForFooterInSection(ui::TableView&, int) override { return 10; }

    // ui::TextFieldDelegate: the Done key closes the keyboard and types nothing.
    bool textField_shouldChangeCharactersInRange_replacementString(ui::TextField& field, ui::TextRange range,
                                                                  const std::string& replacement) override;

    // The birth row's tap: the date picker, starting today.
    void birthTap();
    // The picker's done: the chosen day in the birth row.
    void dateWasSelected_element(double selectedDate, const std::shared_ptr<ui::View>& element);
    // "yyyy-MM-dd" of a time in the local time zone.
    static std::string dayDayWordToString(double unixSeconds);

    // ui::AlertViewDelegate (the confirmation of a save)
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // Not owned; set only by the personal centre.
    std::shared_ptr<BaseSettingDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<BaseSettingDelegate> d) { _delegate = std::move(d); }

    const std::shared_ptr<ui::TableView>& tableView() const { return myTableView; }
    const std::shared_ptr<ui::TextField>& nickText() const { return _nickText; }
    const std::shared_ptr<ui::TextField>& nameText() const { return _nameText; }
    const std::shared_ptr<ui::TextField>& inviteText() const { return _inviteText; }
    const std::shared_ptr<ui::Switch>& sexSwitch() const { return _sexSwitch; }
    const std::shared_ptr<ui::Label>& birthLab() const { return _birthLab; }

    // The inviter as it is sent: the text's leading integer, clamped to 32 bits; "" for 0.
    static std::string inviterText(const std::string& typed);

private:
    std::shared_ptr<ui::TextField> makeField(const std::string& placeholder, const std::string& text);
    void resignFields();

    std::shared_ptr<ui::TableView> myTableView;
    nlohmann::ordered_json _tableDict = nlohmann::ordered_json::object();
    std::shared_ptr<ui::TextField> _nickText;
    std::shared_ptr<ui::TextField> _nameText;
    std::shared_ptr<ui::TextField> _inviteText;
    std::shared_ptr<ui::Switch> _sexSwitch;
    std::shared_ptr<ui::Label> _birthLab;
    bool needReload = false;
    std::weak_ptr<BaseSettingDelegate> _delegate;
};
