/*
 * Builds the payout form for one of four kinds and submits it as a single signed form post.
 * initData picks the kind by matching the pushed title against the kind table, and entryRows
 * describes that kind's entry rows. The table callbacks create each row's field once and reuse it,
 * and picker rows are filled through openPicker. Text-field callbacks shrink the table for the
 * keyboard and restore it to the height recorded in initViews. rightNavBtnClicked reads the fields
 * and picker positions, builds the body in a fixed key order, signs it with an MD5 over a separate
 * string and passes the reply to handleReply; when an identical form went unanswered, it reuses
 * the earlier time and signature.
 */
#include "code/content/PersonMsg/wealthCenter/applyMoneyViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "AppDelegate.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/app/MenuRows.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "code/utility/security/MD5Digest.h"
#include "net/form.h"
#include "services/analytics.h"
#include "sys/bundle.h"
#include "sys/clock.h"
#include "sys/settings.h"
#include "ui/label.h"
#include "ui/list_picker.h"
#include "ui/navigation_controller.h"

namespace {

// What each kind is called, the type word it sends and the event a refused request records.
struct KindInfo {
    const char* name;
    const char* typeWord;
    const char* event;
};
// Indexed by Kind value, so the order must stay QQCoins, PhoneCredit, Alipay, Tenpay; initData,
// rightNavBtnClicked and handleReply all index it with _amType, which initData only ever sets to 0
// to 3.
const KindInfo kKinds[] = {
    {"Q币充值", "qq", "getPayQQ"},
    {"话费充值", "mobile", "getPayPhone"},
    {"支付宝充值", "alipay", "getPayAlipay"},
    {"财付通充值", "tenpay", "getPayCaiFuTong"},
};

// The amounts each kind's picker offers, in order; an entry shows the amount it sends.
const std::vector<int> kQQCoins = {1, 2, 3, 4, 5};
const std::vector<int> kPhoneCredit = {10, 20};
// What the server pays out to an Alipay or Tenpay account.
const std::vector<int> kWithdrawals = {10, 30, 50, 100, 200, 300, 500, 1000};

// Maps a kind to the amounts its picker positions index. Alipay and Tenpay both fall to the
// default and share the withdrawal list, just as they share withdrawMoneyArray in entryRows.
const std::vector<int>& amountsOf(int kind) {
    switch (kind) {
    case applyMoneyViewController::QQCoins: return kQQCoins;
    case applyMoneyViewController::PhoneCredit: return kPhoneCredit;
    default: return kWithdrawals;
    }
}

// Turns each amount into the text a picker shows, in the same order, so a picker position later
// picks the matching int at submit; for example 3 with "%d个Q币" becomes "3个Q币". snprintf truncates
// anything longer than the 32-byte buffer rather than overflowing it.
std::vector<std::string> entries(const std::vector<int>& amounts, const char* format) {
    std::vector<std::string> out;
    for (int a : amounts) {
        char text[32];
        std::snprintf(text, sizeof text, format, a);
        out.emplace_back(text);
    }
    return out;
}

// Every amount and account key a request carries, in the order the empty ones follow the kind's own.
const char* const kAllKeys[] = {"qqnum",    "qqamount",    "mobilenum", "mobileamount", "alipaynum",
                                "alipayuser", "alipayamount", "tenpaynum", "tenpayuser",   "tenpayamount",
                                "bankname", "banknum",     "bankaddress", "bankuser",   "bankmount"};

// A field is made only when its row is first displayed, so the other kinds' fields, or a row never
// shown, stay null and read here as empty text.
std::string fieldText(const std::shared_ptr<ui::TextField>& field) { return field ? field->text() : std::string(); }

std::string lowerCase(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127; the digest is lowered
    // so the signature's case does not depend on what MD5Digest returns.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

void applyMoneyViewController::viewDidLoad() {
    runTemplate(_foottitle);
}

// Drops every field, the note and the picker text lists; cellTextField makes a field again the
// next time its row is displayed.
void applyMoneyViewController::viewDidUnload() {
    myTableView.reset();
    for (auto* field : {&_qqText, &_qqNumText, &_phoneNumText, &_moneyText, &_aliAccoutText, &_aliNameText,
                        &_aliAmountText, &_qqAccoutText, &_qqNameText, &_qqAmountText, &_passText})
        field->reset();
    _noteView.reset();
    qqNumArray.clear();
    phoneMoneyArray.clear();
    withdrawMoneyArray.clear();
    currentField.reset();
    ZEZController::viewDidUnload();
}

// A title that matches no kind name, such as that of the wealth centre's untitled form, leaves the
// kind at QQCoins.
void applyMoneyViewController::initData() {
    _amType = QQCoins;
    for (int k = 0; k < 4; ++k)
        if (_foottitle == kKinds[k].name) {
            _amType = k;
            break;
        }
    // The three text lists run parallel to kQQCoins, kPhoneCredit and kWithdrawals: a position
    // chosen in a list's picker is used at submit to index the matching int list.
    qqNumArray = entries(kQQCoins, "%d个Q币");
    phoneMoneyArray = entries(kPhoneCredit, "%d元");
    withdrawMoneyArray = entries(kWithdrawals, "%d元");
}

void applyMoneyViewController::initNavBtns() {
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        navAction(&ZEZController::leftNavBtnClicked), std::string("返回")));
    // The submit button wears the back button's look.
    navigationItem().setRightBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        navAction(&ZEZController::rightNavBtnClicked), std::string("提交")));
}

void applyMoneyViewController::initViews() {
    if (!beginInitViews()) return;
    myTableView = menu::makeTable({0, 0, AppUtility::screenWidth(), AppUtility::screenHeight() - 44},
                                  weakSelf(this), weakSelf(this));
    view()->addSubview(myTableView);
    // The full table height is the baseline: currentTHeight equals it exactly while no room has
    // been made for the keyboard, and both textFieldDidBeginEditing and restoreTableHeight test
    // against it.
    orientTHeight = AppUtility::screenHeight() - 44;
    currentTHeight = orientTHeight;
}

void applyMoneyViewController::leftNavBtnClicked() {
    // Brings back the bottom bar, which RedeemViewController hid when it pushed this form, before
    // popping.
    if (auto app = AppDelegate::shared()) app->showBottomView();
    if (auto nav = navigationController()) nav->popViewController(true);
}

// Each row points at the member slots it fills, so cellTextField and the picker closure write
// straight into this screen's fields and positions; the row counts here must match
// tableView_numberOfRowsInSection.
std::vector<applyMoneyViewController::EntryRow> applyMoneyViewController::entryRows() {
    switch (_amType) {
    case PhoneCredit:
        return {{"手机", "请输入手机号", &_phoneNumText},
                {"话费", "请选择话费金额", &_moneyText, &phoneMoneyArray, &phoneMoneySelected}};
    case Alipay:
        return {{"帐号", "请输入支付宝帐号", &_aliAccoutText},
                {"姓名", "请输入姓名", &_aliNameText},
                {"金额", "请选择提现金额", &_aliAmountText, &withdrawMoneyArray, &aliMoneySelected}};
    case Tenpay:
        return {{"帐号", "请输入财付通帐号", &_qqAccoutText},
                {"姓名", "请输入姓名", &_qqNameText},
                {"金额", "请选择提现金额", &_qqAmountText, &withdrawMoneyArray, &qqMoenySelected}};
    default:
        return {{"QQ", "请输入QQ号", &_qqText},
                {"数量", "请选择Q币个数", &_qqNumText, &qqNumArray, &qqNumSelected}};
    }
}

int applyMoneyViewController::tableView_numberOfRowsInSection(ui::TableView&, int section) {
    if (section != 0) return 1;
    // Must equal entryRows().size() for the kind: three rows for the withdrawal kinds (account,
    // name, amount) and two otherwise; sections 1 and 2 hold one row each, the password and the
    // note.
    return _amType == Alipay || _amType == Tenpay ? 3 : 2;
}

std::shared_ptr<ui::Label> applyMoneyViewController::cellNameLab(const std::string& text) {
    auto label = std::make_shared<ui::Label>(ui::Rect{10, 10, 40, 20}, text);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(ui::Font::system(16));
    return label;
}

// Placeholder and frame apply only at creation. Later calls return the existing field unchanged,
// so its typed text survives a rebuilt cell.
std::shared_ptr<ui::TextField> applyMoneyViewController::cellTextField(std::shared_ptr<ui::TextField>& slot,
                                                                       const std::string& placeholder,
                                                                       ui::Rect frame) {
    if (!slot) {
        slot = std::make_shared<ui::TextField>(frame);
        slot->setDelegate(weakSelf(this));
        slot->setPlaceholder(placeholder);
        slot->setBackgroundColor(ui::Color::clear());
        slot->setFont(ui::Font::system(16));
    }
    return slot;
}

ui::TableViewCellPtr applyMoneyViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                              ui::IndexPath ip) {
    // A visible cell is returned as it is. Otherwise a fresh cell is built every time, with no
    // reuse queue, and the persistent field is moved into it.
    if (auto shown = tableView.cellForRowAtIndexPath(ip)) return shown;
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "applyMoneyViewCellIdentifier");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const auto& content = cell->contentView();
    if (ip.section == 0) {
        auto rows = entryRows();
        // A row outside the kind's row list gets an empty cell instead of an index past the
        // vector.
        if (ip.row < 0 || ip.row >= static_cast<int>(rows.size())) return cell;
        const EntryRow& row = rows[static_cast<size_t>(ip.row)];
        content->addSubview(cellNameLab(row.label));
        auto field = cellTextField(*row.field, row.placeholder, {50, 10, 200, 20});
        if (row.list) {
            // Chosen from the picker: the disabled field takes no typing and the row its touch.
            field->setEnabled(false);
            cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        }
        // The field outlives its cells, so it is detached from any previous cell before it joins
        // this one.
        field->removeFromSuperview();
        content->addSubview(field);
    } else if (ip.section == 1) {
        auto field = cellTextField(_passText, "请输入提现密码", {10, 10, 200, 20});
        field->setSecureTextEntry(true);
        field->removeFromSuperview();
        content->addSubview(field);
    } else {
        // The note view is recreated each time its cell is built, replacing the previous one held
        // in _noteView.
        _noteView = std::make_shared<ui::TextView>(ui::Rect{10, 0, 300, 60});
        _noteView->setTextColor(ui::Color::red());
        _noteView->setFont(ui::Font::system(14));
        _noteView->setBackgroundColor(ui::Color::clear());
        _noteView->setEditable(false);
        _noteView->setScrollEnabled(false);
        _noteView->setUserInteractionEnabled(false);
        _noteView->setText(kNote);
        content->addSubview(_noteView);
    }
    return cell;
}

void applyMoneyViewController::tableView_didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath ip) {
    if (ip.section != 0) return;
    const auto rows = entryRows();
    // Only a picker row answers a touch.
    if (ip.row >= 0 && ip.row < static_cast<int>(rows.size()) && rows[static_cast<size_t>(ip.row)].list)
        openPicker(rows[static_cast<size_t>(ip.row)]);
}

void applyMoneyViewController::openPicker(const EntryRow& row) {
    auto nav = navigationController();
    if (!nav) return;
    auto weak = weakSelf(this);
    // These are raw pointers into this object's members; the closure dereferences them only after
    // the weak lock succeeds.
    std::shared_ptr<ui::TextField>* fieldSlot = row.field;
    int* position = row.position;
    ui::ListPicker::show(
        "", *row.list, *row.position, nav->view(),
        [weak, fieldSlot, position](int chosen, const std::string& text) {
            // The slots are this screen's members: touched only while it lives.
            auto self = weak.lock();
            // A negative choice leaves both the field text and the stored position unchanged.
            if (!self || chosen < 0) return;
            if (*fieldSlot) (*fieldSlot)->setText(text);
            *position = chosen;
        });
}

void applyMoneyViewController::textFieldDidBeginEditing(ui::TextField& field) {
    // Remembered so that textFieldDidEndEditing and the submit can resign whichever field holds
    // the keyboard.
    currentField = std::static_pointer_cast<ui::TextField>(field.shared_from_this());
    if (&field == _aliAccoutText.get())
        field.setKeyboardType(ui::KeyboardType::EmailAddress);
    else if (&field == _aliNameText.get() || &field == _qqNameText.get())
        field.setKeyboardType(ui::KeyboardType::NamePhonePad);
    else
        field.setKeyboardType(ui::KeyboardType::Default);

    if (!myTableView) return;
    // The table shrinks only for the first field of an editing spell; moving to another field
    // keeps the reduced height. The new height is read back from the table rather than computed.
    if (currentTHeight == orientTHeight) {
        myTableView->makeRoomForKeyboard(AppUtility::screenHeight() - 44);
        currentTHeight = myTableView->frame().height;
    }
    // Walks up from the field to its enclosing cell so that cell's row can be scrolled to the
    // middle; the first cell found ends the walk.
    for (auto v = field.superview(); v; v = v->superview())
        if (auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(v)) {
            if (auto ip = myTableView->indexPathForCell(*cell))
                myTableView->scrollToRowAtIndexPath(*ip, ui::TableViewScrollPosition::Middle, true);
            break;
        }
}

bool applyMoneyViewController::textField_shouldChangeCharactersInRange_replacementString(ui::TextField& field,
                                                                                        ui::TextRange,
                                                                                        const std::string& replacement) {
    // Only the return key, arriving as a lone newline, is intercepted: it dismisses the keyboard
    // and restores the height, and the newline itself is not inserted.
    if (replacement != "\n") return true;
    field.resignFirstResponder();
    restoreTableHeight();
    return false;
}

void applyMoneyViewController::textFieldDidEndEditing(ui::TextField&) {
    // Resigns the remembered field, which may not be the one that ended, and then restores the
    // height.
    if (currentField) currentField->resignFirstResponder();
    restoreTableHeight();
}

void applyMoneyViewController::restoreTableHeight() {
    // Returning early when the heights already match keeps repeated end-of-editing calls from
    // resizing the table again.
    if (currentTHeight == orientTHeight || !myTableView) return;
    currentTHeight = orientTHeight;
    myTableView->restoreHeightAfterKeyboard(orientTHeight);
}

void applyMoneyViewController::rightNavBtnClicked() {
    if (currentField && currentField->isEditing()) currentField->resignFirstResponder();

    std::string body;
    // Every pair is appended with a leading "&", so the body begins "&paypass=…". Values are
    // form-escaped; keys are literal.
    auto append = [&body](const std::string& key, const std::string& value) {
        body += "&" + key + "=" + net::formEscape(value);
    };
    const std::string paypass = fieldText(_passText);
    append("paypass", paypass);
    // Cleared on each submit so the three members hold only this request's values.
    Paytype.clear();
    number.clear();
    Amount.clear();

    const KindInfo& kind = kKinds[_amType];
    const std::vector<int>& amounts = amountsOf(_amType);
    // The stored position is clamped into the kind's amount list, so it never indexes past it. For
    // example, Alipay with aliMoneySelected 3 gives kWithdrawals[3] and Amount "100", and
    // PhoneCredit with a position of 5 clamps to 1 and gives "20".
    const int position = std::clamp(_amType == QQCoins      ? qqNumSelected
                                    : _amType == PhoneCredit ? phoneMoneySelected
                                    : _amType == Alipay      ? aliMoneySelected
                                                             : qqMoenySelected,
                                    0, static_cast<int>(amounts.size()) - 1);
    Paytype = kind.typeWord;
    Amount = std::to_string(amounts[static_cast<size_t>(position)]);
    append("paytype", Paytype);
    // The kind's own keys, in the order the server has always had them.
    std::vector<std::pair<std::string, std::string>> own;
    switch (_amType) {
    case QQCoins:
        number = fieldText(_qqText);
        own = {{"qqnum", number}, {"qqamount", Amount}};
        break;
    case PhoneCredit:
        number = fieldText(_phoneNumText);
        own = {{"mobilenum", number}, {"mobileamount", Amount}};
        break;
    case Alipay:
        number = fieldText(_aliAccoutText);
        own = {{"alipayuser", fieldText(_aliNameText)}, {"alipaynum", number}, {"alipayamount", Amount}};
        break;
    default:
        number = fieldText(_qqAccoutText);
        own = {{"tenpayuser", fieldText(_qqNameText)}, {"tenpaynum", number}, {"tenpayamount", Amount}};
        break;
    }
    // The kind's own keys come first, then every other key of kAllKeys with an empty value, so
    // each request carries all fifteen keys. For QQCoins that is qqnum and qqamount, then
    // mobilenum= through bankmount=.
    for (const auto& [key, value] : own) append(key, value);
    for (const char* key : kAllKeys)
        if (std::none_of(own.begin(), own.end(), [key](const auto& kv) { return kv.first == key; })) append(key, "");

    const std::string version = sys::Bundle::main().bundleVersion();
    append("os", "ios");
    append("version", version);
    const std::string signKey = sys::Settings::shared().getString("pay_sign_key");
    // form is the body up to the version plus the signing constant. The time and signature come
    // later, so two submits compare equal only when the fields, the version and the constant are
    // all identical.
    const std::string form = body + "\n" + signKey;

    std::string timetamp, sign;
    if (_unanswered && _unanswered->form == form) {
        // Sent before without a reply: the very same request again, so it cannot pay twice.
        timetamp = _unanswered->timetamp;
        sign = _unanswered->sign;
    } else {
        char now[64];
        // The clock's unix time is printed rounded to a whole number, with no fraction; for
        // example 1700000000.7 becomes "1700000001".
        std::snprintf(now, sizeof now, "%.0f", sys::Clock::current().unixTime());
        timetamp = now;
        // The sign string takes the texts as typed; the constant travels only inside the digest.
        const std::string signText = "Paypass=" + paypass + "&Paytype=" + Paytype + "&os=ios&Version=" + version +
                                     "&timetamp=" + timetamp + "&keypass=" + signKey + "&number=" + number +
                                     "&Amount=" + Amount;
        sign = lowerCase(MD5Digest::md5(signText));
    }
    // The time and signature are appended unescaped, after form was taken, so they never enter the
    // unanswered-request comparison.
    body += "&timetamp=" + timetamp;
    body += "&sign=" + sign;

    // Keep this screen through the wait, whatever the user does meanwhile.
    auto keep = keepAlive();
    auto reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + "Pay/index", body, navigationView());
    // A JSON object counts as an answer and clears the saved request; anything else keeps this
    // form's time and signature for an identical resubmit.
    if (reply.is_object())
        _unanswered.reset();
    else
        _unanswered = Unanswered{form, timetamp, sign};
    handleReply(reply);
}

void applyMoneyViewController::handleReply(const nlohmann::ordered_json& reply) {
    // No reply: the request layer has said what there was to say; anything but a dictionary is no answer.
    if (!reply.is_object()) return;
    reply::showInfo(reply);
    // A non-zero status records the kind's refusal event with the current user's id; status 0
    // records nothing beyond the info shown.
    if (reply::status(reply) != 0)
        services::Analytics::shared().event(kKinds[_amType].event, AccountController::currentUserIdText());
}
