/*
 * Edits the account profile in a fixed table of five rows. Each row has a title from _tableDict
 * and one control, filled from the stored account record when its cell is first made. Tapping the
 * birth row opens a date picker, and the chosen day is written into the birth label. The save
 * button reads every control and posts them as one form to User/setuserinfo. On status 1 it stores
 * the returned record, sets needReload and shows an alert whose button leaves the screen. Going
 * back shows the bottom view again and tells the delegate only after a successful save.
 */
#include "code/content/PersonMsg/BaseSettingViewController.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "AppDelegate.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/app/MenuRows.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "net/form.h"
#include "services/analytics.h"
#include "ui/date_picker.h"
#include "ui/gesture.h"
#include "ui/navigation_controller.h"

namespace {

using Json = nlohmann::ordered_json;

// A record text: only a text counts; anything else (null, a number) is missing.
std::string recordText(const Json* record, const char* key) {
    // A null record gives empty text, which each row shows as its placeholder or, for the birth
    // row, as kBirthPrompt.
    if (!record) return {};
    const Json& v = values::field(*record, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// An integer the way a 32-bit field holds it: past the limits it stops at them.
int clamp32(long long n) {
    // For example 3000000000 becomes 2147483647 and -5000000000 becomes INT32_MIN, so the value
    // always fits before the cast.
    return static_cast<int>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

// The record's inviter: a number or a numeric text, else none (0).
int recordInviter(const Json* record) {
    if (!record) return 0;
    const Json& v = values::field(*record, "pid");
    // A boolean, array or object pid counts as no inviter, like a null record does; a number such
    // as 42 gives 42.
    return v.is_number() || v.is_string() ? clamp32(values::asInt(v)) : 0;
}

// A field not made yet, or dropped by viewDidUnload, reads as empty text, so the save body still
// has every key.
std::string textOf(const std::shared_ptr<ui::TextField>& field) { return field ? field->text() : std::string(); }

}  // namespace

void BaseSettingViewController::viewDidLoad() { runTemplate("资料设置"); }

void BaseSettingViewController::viewDidUnload() {
    // Drops every view the cells made, so the next cellForRow pass builds new fields from the
    // record; _tableDict is emptied too, so titles need initData to run again.
    myTableView.reset();
    _nickText.reset();
    _nameText.reset();
    _inviteText.reset();
    _sexSwitch.reset();
    _birthLab.reset();
    _tableDict = Json::object();
    ZEZController::viewDidUnload();
}

void BaseSettingViewController::initData() {
    // Reset first so a second call keeps no stale keys; each key must match what menu::rowKey
    // returns for its row, since cellForRow looks titles up that way.
    _tableDict = Json::object();
    _tableDict["00"] = {{"name", "昵称"}};
    _tableDict["01"] = {{"name", "姓名"}};
    _tableDict["02"] = {{"name", "性别"}};
    _tableDict["03"] = {{"name", "生日"}};
    _tableDict["04"] = {{"name", "邀请人"}};
}

void BaseSettingViewController::initNavBtns() {
    // Both buttons go through navAction to the hooks this class overrides: back runs
    // leftNavBtnClicked, save runs rightNavBtnClicked.
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        navAction(&ZEZController::leftNavBtnClicked), std::string("返回")));
    navigationItem().setRightBarButtonItem(AppUtility::getNavBtnItemRightWith_andTitle_andTarget(
        navAction(&ZEZController::rightNavBtnClicked), std::string("保存")));
}

void BaseSettingViewController::initViews() {
    if (!beginInitViews()) return;
    // One header, five rows and one footer: the table never needs to scroll.
    myTableView = menu::makeTable({0, 0, AppUtility::screenWidth(), 220}, weakSelf(this), weakSelf(this));
    myTableView->setScrollEnabled(false);
    view()->addSubview(myTableView);

    // The note is added after the table, so where their frames meet the note is drawn on top.
    auto note = std::make_shared<ui::Label>(
        ui::Rect{10, 215, 300, 60},
        "*填写邀请人奖励10分。如果没有邀请人请留空，邀请人一旦设定不得设置，请您仔细核对以上信息。");
    note->setTextColor(ui::Color::red());
    note->setFont(ui::Font::system(14));
    note->setBackgroundColor(ui::Color::clear());
    note->setNumberOfLines(3);
    view()->addSubview(note);
}

std::shared_ptr<ui::TextField> BaseSettingViewController::makeField(const std::string& placeholder,
                                                                     const std::string& text) {
    // The frame puts the field to the right of the 50-wide title label at x 10; this screen is its
    // delegate, so the Done key reaches textField_shouldChangeCharactersInRange_replacementString.
    auto field = std::make_shared<ui::TextField>(ui::Rect{70, 10, 200, 20});
    field->setPlaceholder(placeholder);
    // Empty text is not set, leaving the placeholder visible.
    if (!text.empty()) field->setText(text);
    field->setFont(ui::Font::system(16));
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    field->setDelegate(weakSelf(this));
    return field;
}

ui::TableViewCellPtr BaseSettingViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                               ui::IndexPath ip) {
    // A cell is only built when the table has none to give back, so each control and its member
    // pointer is made once per cell, from the record as it is at that moment.
    auto cell = tableView.cellForRowAtIndexPath(ip);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "BaseSettingViewCellIdentifier");
        cell->setBackgroundColor(ui::Color::white());
        auto content = cell->contentView();
        auto title = std::make_shared<ui::Label>(ui::Rect{10, 10, 50, 20},
                                                 values::textField(values::field(_tableDict, menu::rowKey(ip)), "name"));
        title->setFont(ui::Font::system(16));
        title->setBackgroundColor(ui::Color::clear());
        content->addSubview(title);

        // Filled once, from the record held now.
        const Json* record = AccountController::getAccountInfo();
        // Each control is kept in a member so rightNavBtnClicked can read it; rows past 4 get only
        // the title.
        switch (ip.row) {
        case 0:
            _nickText = makeField("请输入昵称", recordText(record, "nickname"));
            content->addSubview(_nickText);
            break;
        case 1:
            _nameText = makeField("请输入姓名", recordText(record, "fullname"));
            content->addSubview(_nameText);
            break;
        case 2:
            _sexSwitch = std::make_shared<ui::Switch>(ui::Rect{70, 5, 80, 30});
            _sexSwitch->setOnText("男");
            _sexSwitch->setOffText("女");
            // Any value but 女, a missing sex included, turns the switch on, which reads 男 and is
            // sent as 男.
            _sexSwitch->setOn(recordText(record, "sex") != "女");
            content->addSubview(_sexSwitch);
            break;
        case 3: {
            const std::string birth = recordText(record, "birth");
            // A missing birth shows kBirthPrompt, which rightNavBtnClicked recognises and sends as
            // an empty birth.
            _birthLab = std::make_shared<ui::Label>(ui::Rect{70, 10, 200, 20}, birth.empty() ? kBirthPrompt : birth);
            _birthLab->setTextColor(ui::Color::lightGray());
            _birthLab->setFont(ui::Font::system(16));
            _birthLab->setBackgroundColor(ui::Color::clear());
            // Enabled so the tap recognizer below can receive touches on the label.
            _birthLab->setUserInteractionEnabled(true);
            // The recognizer holds only a weak pointer, so it does not keep the screen alive; once
            // the screen is gone a tap does nothing.
            auto weak = weakSelf(this);
            _birthLab->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
                if (auto self = weak.lock()) self->birthTap();
            }));
            content->addSubview(_birthLab);
            break;
        }
        case 4: {
            const int inviter = recordInviter(record);
            // An inviter of 0 leaves the field empty with its placeholder; pid 42 shows 42.
            _inviteText = makeField("请输入邀请人Tobrin号", inviter != 0 ? std::to_string(inviter) : std::string());
            // Set once: an account that has its inviter shows it and cannot change it.
            if (inviter != 0) _inviteText->setUserInteractionEnabled(false);
            content->addSubview(_inviteText);
            break;
        }
        default:
            break;
        }
    }
    // Set on every call, reused cells included, so tapping a row never highlights it.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

bool BaseSettingViewController::textField_shouldChangeCharactersInRange_replacementString(
    ui::TextField& field, ui::TextRange, const std::string& replacement) {
    // Done arrives as a single newline replacement; refusing it keeps the newline out of the text
    // while the keyboard closes.
    if (replacement == "\n") {
        field.resignFirstResponder();
        return false;
    }
    return true;
}

void BaseSettingViewController::resignFields() {
    // The loop goes over the member pointers themselves, so fields never made are skipped; only
    // the field being edited is asked to resign.
    for (auto* field : {&_nickText, &_nameText, &_inviteText})
        if (*field && (*field)->isFirstResponder()) (*field)->resignFirstResponder();
}

void BaseSettingViewController::birthTap() {
    // Closes any open keyboard before the picker appears.
    resignFields();
    auto weak = weakSelf(this);
    // Starts on today, not on the date shown.
    ui::DatePicker::show("出生日期", ui::DatePicker::Mode::Date, std::nullopt, navigationView(),
                         [weak](double date, const std::shared_ptr<ui::View>& origin) {
                             if (auto self = weak.lock()) self->dateWasSelected_element(date, origin);
                         });
}

void BaseSettingViewController::dateWasSelected_element(double selectedDate, const std::shared_ptr<ui::View>&) {
    // A birth label dropped by viewDidUnload ignores the choice.
    if (_birthLab) _birthLab->setText(dayDayWordToString(selectedDate));
}

std::string BaseSettingViewController::dayDayWordToString(double unixSeconds) {
    // The day is taken in the local time zone; snprintf pads the year to four digits and the month
    // and day to two, well inside the 32-byte buffer.
    const ui::CalendarDay day = ui::localDay(unixSeconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

std::string BaseSettingViewController::inviterText(const std::string& typed) {
    // The text is wrapped in a JSON string so asInt reads it the way it reads a record's pid;
    // 9999999999 clamps to 2147483647, and 0 gives empty text, so no inviter goes out as an empty
    // pid.
    const int inviter = clamp32(values::asInt(Json(typed)));
    return inviter == 0 ? std::string() : std::to_string(inviter);
}

void BaseSettingViewController::rightNavBtnClicked() {
    const std::string birth = _birthLab ? _birthLab->text() : std::string();
    // Each key takes the control's present value; a switch not made yet counts as on (男), so a
    // save still sends every key.
    const std::string body = net::formBody({
        {"nickname", textOf(_nickText)},
        {"fullname", textOf(_nameText)},
        {"sex", !_sexSwitch || _sexSwitch->isOn() ? "男" : "女"},
        {"birth", birth == kBirthPrompt ? std::string() : birth},
        {"pid", inviterText(textOf(_inviteText))},
    });
    // Keep this screen through the wait, whatever the user does meanwhile.
    auto keep = keepAlive();
    // The reply is used only after this call returns, and keep holds the screen until then.
    auto reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + "User/setuserinfo", body, navigationView());
    // No reply: the request layer has said what there was to say.
    if (!reply.is_object()) return;
    // Any status other than 1 shows the server's info and leaves the screen and its fields as they
    // are.
    if (reply::status(reply) != 1) {
        reply::showInfo(reply);
        return;
    }
    // This screen is the alert's delegate, so its button runs alertView_clickedButtonAtIndex.
    ui::AlertView::make("", reply::info(reply), weakSelf(this), "确定")->show();
    // A reply without a record would leave the user logged in with none.
    if (const Json& data = reply::data(reply); data.is_object()) AccountController::setAccountInfo(data);
    // Tells leftNavBtnClicked that the delegate must hear of this save; it is set even when the
    // reply had no record.
    needReload = true;
    services::Analytics::shared().event("modifyUserInfo", AccountController::currentUserIdText());
}

void BaseSettingViewController::alertView_clickedButtonAtIndex(ui::AlertView&, int) {
    // Whatever the button, the screen pops, animated.
    if (auto nav = navigationController()) nav->popViewController(true);
}

void BaseSettingViewController::leftNavBtnClicked() {
    // The bottom view comes back on every exit by this button; the delegate, held weakly, hears
    // modifySuccess only after a save succeeded here.
    if (auto app = AppDelegate::shared()) app->showBottomView();
    if (needReload)
        if (auto d = delegate()) d->modifySuccess();
    if (auto nav = navigationController()) nav->popViewController(true);
}
