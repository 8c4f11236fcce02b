/*
 * Builds the shared change-password screen. initData fills three row descriptions under keys "00"
 * to "02", and initViews shows them in a fixed table. Each cell built for rows 0 to 2 stores its
 * masked text field in the matching member. The confirm button reads those members, posts them as
 * a form to the endpoint in texts_, and hands a dictionary reply to the subclass's handleReply. If
 * a row's cell was never built, textOf sends an empty string for it.
 */
#include "code/content/PersonMsg/ModifyPassViewController.h"

#include "code/utility/JSON/Values.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/app/MenuRows.h"
#include "code/utility/net/NetUtility.h"
#include "net/form.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"

void ModifyPassViewController::viewDidLoad() { runTemplate(texts_.title); }

// Releases the table and the three fields with the view. cellForRow fills the members again when
// it builds new cells.
void ModifyPassViewController::viewDidUnload() {
    myTableView.reset();
    _oldPassText.reset();
    _newPassText.reset();
    _new2PassText.reset();
    _tableDict = nlohmann::ordered_json::object();
    ZEZController::viewDidUnload();
}

void ModifyPassViewController::initData() {
    auto row = [](const char* name, const char* placeText) {
        return nlohmann::ordered_json{{"name", name}, {"placeText", placeText}};
    };
    _tableDict = nlohmann::ordered_json::object();
    _tableDict["00"] = row("旧密码", texts_.oldPlaceholder);
    _tableDict["01"] = row("新密码", texts_.newPlaceholder);
    _tableDict["02"] = row("重复密码", texts_.new2Placeholder);
}

void ModifyPassViewController::initNavBtns() {
    auto weak = weakSelf(this);
    // Wraps a member action in a callback that holds only a weak reference, so the bar button
    // neither keeps the screen alive nor acts after it is gone.
    auto call = [weak](void (ModifyPassViewController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        call(&ModifyPassViewController::leftNavBtnClicked), std::string("返回")));
    navigationItem().setRightBarButtonItem(AppUtility::getNavBtnItemRightWith_andTitle_andTarget(
        call(&ModifyPassViewController::rightNavBtnClicked), std::string("确定")));
}

void ModifyPassViewController::initViews() {
    if (!beginInitViews()) return;
    auto self = weakSelf(this);
    // A height of 140 is exactly three 40-point rows plus the 10-point header and footer (3×40 +
    // 10 + 10), so scrolling is turned off.
    myTableView = menu::makeTable({0, 0, AppUtility::screenWidth(), 140},
                                self,
                                self);
    myTableView->setScrollEnabled(false);
    view()->addSubview(myTableView);
}

ui::TableViewCellPtr ModifyPassViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                              ui::IndexPath ip) {
    // A cell handed back by the table already has its label and field, so views are added and
    // member slots filled only when a cell is new.
    auto cell = tableView.cellForRowAtIndexPath(ip);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "BaseSettingViewCellIdentifier");
        const auto& desc = values::field(_tableDict, menu::rowKey(ip));
        auto label = std::make_shared<ui::Label>(ui::Rect{10, 10, 70, 20}, values::textField(desc, "name"));
        label->setFont(ui::Font::system(16));
        label->setBackgroundColor(ui::Color::clear());
        cell->contentView()->addSubview(label);

        // The row index picks the member to fill. A row past 2 would get a label but no field,
        // though the table reports only three rows.
        std::shared_ptr<ui::TextField>* slot = ip.row == 0 ? &_oldPassText
                                               : ip.row == 1 ? &_newPassText
                                               : ip.row == 2 ? &_new2PassText
                                                             : nullptr;
        if (slot) {
            auto field = std::make_shared<ui::TextField>(ui::Rect{80, 10, 200, 20});
            field->setDelegate(weakSelf(this));
            field->setPlaceholder(values::textField(desc, "placeText"));
            field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
            field->setFont(ui::Font::system(16));
            field->setReturnKeyType(ui::ReturnKeyType::Done);
            field->setSecureTextEntry(true);
            cell->contentView()->addSubview(field);
            *slot = field;
        }
    }
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

void ModifyPassViewController::textFieldDidBeginEditing(ui::TextField& field) {
    field.setKeyboardType(ui::KeyboardType::Default);
}

bool ModifyPassViewController::textField_shouldChangeCharactersInRange_replacementString(
    ui::TextField& field, ui::TextRange, const std::string& replacement) {
    // The return key arrives as a newline replacement. It closes the keyboard and is never
    // inserted into the password.
    if (replacement == "\n") {
        field.resignFirstResponder();
        return false;
    }
    return true;
}

void ModifyPassViewController::leftNavBtnClicked() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

// Gives an empty string when the field does not exist, either because its cell was never built or
// because the view was unloaded.
std::string ModifyPassViewController::textOf(const std::shared_ptr<ui::TextField>& field) {
    return field ? field->text() : std::string();
}

// Resigns every field first so the keyboard is down before the request runs.
void ModifyPassViewController::rightNavBtnClicked() {
    for (auto* field : {&_oldPassText, &_newPassText, &_new2PassText})
        if (*field && (*field)->isFirstResponder()) (*field)->resignFirstResponder();

    // The server judges the texts: empty ones and a repetition that differs go as they are.
    const std::string newPass = textOf(_newPassText);
    const std::string body = net::formBody({
        {"oldpass", textOf(_oldPassText)},
        {"newpass", newPass},
        {"newpass2", textOf(_new2PassText)},
    });
    // Keep this screen through the wait, whatever the user does meanwhile.
    auto keep = keepAlive();
    // The reply comes back from this call with the progress overlay over the navigation view.
    // newPass goes along so the subclass sees exactly what was sent.
    auto reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + texts_.path, body, navigationView());
    // No reply: the request layer has said what there was to say.
    if (reply.is_object()) handleReply(reply, newPass);
}
