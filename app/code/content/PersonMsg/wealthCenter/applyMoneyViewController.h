#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "code/ZEZController.h"
#include "ui/table_view.h"
#include "ui/text_field.h"
#include "ui/text_view.h"

// The payout request form: the kind's entry rows, the withdrawal password and a note, in a grouped
// table. "提交" sends one signed request to Pay/index and shows the server's answer; the form
// judges none of the values itself.
class applyMoneyViewController : public ZEZController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::TextFieldDelegate {
public:
    // The payout kinds, in the order of the redeem tab's rows.
    enum Kind { QQCoins = 0, PhoneCredit = 1, Alipay = 2, Tenpay = 3 };

    static constexpr const char* kNote = "温馨提示：100积分=1元等值货币，10元以上申请提现的粉丝，公司扣除5%手续费 ！";

    // The kind's name from the redeem tab; set before the push. Also the title.
    const std::string& Foottitle() const { return _foottitle; }
    void setFoottitle(std::string title) { _foottitle = std::move(title); }

    void viewDidLoad() override;
    void viewDidUnload() override;
    void initData() override;
    void initNavBtns() override;
    void initViews() override;
    void showIndicator(bool show) override { templateShowIndicator(show); }
    void showNullView(bool show) override { templateShowNullView(show); }
    void haveNoData() override { templateHaveNoData(); }
    void leftNavBtnClicked() override;
    // The submit.
    void rightNavBtnClicked() override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return 3; }
    int tableView_numberOfRowsInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView&, ui::IndexPath ip) override {
        return ip.section == 2 ? 60 : 40;
    }
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView&, int) override { return 10; }
    std::optional<double> tableView_heightForFooterInSection(ui::TableView&, int) override { return 10; }
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) override;

    // ui::TextFieldDelegate: the keyboard's coming and going.
    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textField_shouldChangeCharactersInRange_replacementString(ui::TextField& field, ui::TextRange range,
                                                                   const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

    int amType() const { return _amType; }
    const std::shared_ptr<ui::TableView>& tableView() const { return myTableView; }

private:
    // One entry row of section 0: its label, placeholder and field; a picker row also its list
    // and its chosen position.
    struct EntryRow {
        const char* label;
        const char* placeholder;
        std::shared_ptr<ui::TextField>* field;
        const std::vector<std::string>* list = nullptr;
        int* position = nullptr;
    };
    std::vector<EntryRow> entryRows();
    // The field of a row, made at its first display and kept for the screen's life.
    std::shared_ptr<ui::TextField> cellTextField(std::shared_ptr<ui::TextField>& slot, const std::string& placeholder,
                                                 ui::Rect frame);
    static std::shared_ptr<ui::Label> cellNameLab(const std::string& text);
    void openPicker(const EntryRow& row);
    // The table back at its full height.
    void restoreTableHeight();
    void handleReply(const nlohmann::ordered_json& reply);

    std::string _foottitle;
    int _amType = QQCoins;
    std::vector<std::string> qqNumArray;
    std::vector<std::string> phoneMoneyArray;
    // The Alipay and Tenpay amounts, the ones the server pays out.
    std::vector<std::string> withdrawMoneyArray;

    std::shared_ptr<ui::TextField> _qqText, _qqNumText, _phoneNumText, _moneyText, _aliAccoutText, _aliNameText,
        _aliAmountText, _qqAccoutText, _qqNameText, _qqAmountText, _passText;
    std::shared_ptr<ui::TextView> _noteView;
    int qqNumSelected = 0, phoneMoneySelected = 0, aliMoneySelected = 0, qqMoenySelected = 0;
    std::string Paytype, number, Amount;
    // The last request sent that got no reply (its payout may have been made): the same form
    // submitted again goes with its time and signature, which the server knows.
    struct Unanswered {
        std::string form;  // the fields, the version and the signing constant it was signed with
        std::string timetamp, sign;
    };
    std::optional<Unanswered> _unanswered;
    std::shared_ptr<ui::TextField> currentField;
    double orientTHeight = 0;
    double currentTHeight = 0;
    std::shared_ptr<ui::TableView> myTableView;
};
