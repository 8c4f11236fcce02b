#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "ui/table_view.h"
#include "ui/text_field.h"

// The body the two password screens share: three masked fields (old password, new password, the
// new one again) and "确定", which posts them as they are to the screen's endpoint. The server
// judges them; the screen only shows its answer, which each screen reads in its own way.
class ModifyPassViewController : public ZEZController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::TextFieldDelegate {
public:
    // What tells the twins apart.
    struct Texts {
        const char* title;
        const char* oldPlaceholder;
        const char* newPlaceholder;
        const char* new2Placeholder;
        const char* path;  // the endpoint below the base URL
    };

    void viewDidLoad() override;
    void viewDidUnload() override;
    void initData() override;
    void initNavBtns() override;
    void initViews() override;
    void leftNavBtnClicked() override;
    void rightNavBtnClicked() override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return 3; }
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 40; }
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView&, int) override { return 10; }
    std::optional<double> tableView_heightForFooterInSection(ui::TableView&, int) override { return 10; }

    // ui::TextFieldDelegate
    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textField_shouldChangeCharactersInRange_replacementString(ui::TextField& field, ui::TextRange range,
                                                                  const std::string& replacement) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return myTableView; }
    const std::shared_ptr<ui::TextField>& oldPassText() const { return _oldPassText; }
    const std::shared_ptr<ui::TextField>& newPassText() const { return _newPassText; }
    const std::shared_ptr<ui::TextField>& new2PassText() const { return _new2PassText; }

protected:
    explicit ModifyPassViewController(const Texts& texts) : texts_(texts) {}
    // The server's answer, a dictionary; newPass is the new password that was sent.
    virtual void handleReply(const nlohmann::ordered_json& reply, const std::string& newPass) = 0;

private:
    static std::string textOf(const std::shared_ptr<ui::TextField>& field);

    Texts texts_;
    std::shared_ptr<ui::TableView> myTableView;
    nlohmann::ordered_json _tableDict = nlohmann::ordered_json::object();
    std::shared_ptr<ui::TextField> _oldPassText;
    std::shared_ptr<ui::TextField> _newPassText;
    std::shared_ptr<ui::TextField> _new2PassText;
};
