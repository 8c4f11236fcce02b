// The payout form against the fake server: each kind's rows, the request it signs and sends, the
// pickers, the keyboard, and what the server's answer shows.
#include <algorithm>
#include <cctype>
#include <functional>

#include "code/utility/security/MD5Digest.h"
#include "redeem_fixture.h"
#include "support/table_text.h"
#include "ui/list_picker.h"
#include "ui/navigation_controller.h"
#include "ui/text_view.h"

namespace {

using redeemtest::Json;
using redeemtest::RedeemTest;

std::shared_ptr<ui::ListPicker> shownPicker() {
    return std::dynamic_pointer_cast<ui::ListPicker>(ui::RisingPanel::topPanel());
}

class PayoutForm : public RedeemTest {
protected:
    std::string lastBody() { return h->server().lastRequestTo("Pay/index").body; }
    // The placeholders of the fields in a row, left to right.
    static std::string placeholdersIn(const ui::TableViewCellPtr& cell) {
        std::string out;
        for (auto& f : test::findAll<ui::TextField>(cell->contentView())) out += f->placeholder();
        return out;
    }
    // The form's table height while no keyboard shows, and the keyboard's allowance.
    double fullHeight() const { return h->window().frame().height - 20 - 44; }
};

// What each kind's form shows: its title, its rows with their labels and placeholders, the picker
// row's entries, the masked password and the red note. A form without a known kind is the QQ-coin
// form, titled with whatever it was given.
TEST_F(PayoutForm, EachKindShowsItsRows) {
    struct Case {
        const char* kind;  // "" pushes the form with no kind; "银行卡" with one it does not know
        std::string title;
        std::vector<std::pair<std::string, std::string>> rows;  // label, placeholder
        std::vector<std::string> entries;                        // the last row's picker
        std::string paytype;                                     // what "提交" sends
    };
    const std::vector<std::string> qq = {"1个Q币", "2个Q币", "3个Q币", "4个Q币", "5个Q币"};
    const std::vector<std::string> withdrawals = {"10元", "30元", "50元", "100元", "200元", "300元", "500元", "1000元"};
    const std::vector<std::pair<std::string, std::string>> qqRows = {{"QQ", "请输入QQ号"}, {"数量", "请选择Q币个数"}};
    const Case cases[] = {
        {"Q币充值", "Q币充值", qqRows, qq, "qq"},
        {"话费充值", "话费充值", {{"手机", "请输入手机号"}, {"话费", "请选择话费金额"}}, {"10元", "20元"}, "mobile"},
        {"支付宝充值", "支付宝充值", {{"帐号", "请输入支付宝帐号"}, {"姓名", "请输入姓名"}, {"金额", "请选择提现金额"}},
         withdrawals, "alipay"},
        {"财付通充值", "财付通充值", {{"帐号", "请输入财付通帐号"}, {"姓名", "请输入姓名"}, {"金额", "请选择提现金额"}},
         withdrawals, "tenpay"},
        {"", "", qqRows, qq, "qq"},
        {"银行卡", "银行卡", qqRows, qq, "qq"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.kind ? c.kind : "no kind");
        start(options());
        std::shared_ptr<applyMoneyViewController> form;
        if (std::string(c.kind) == "" || std::string(c.kind) == "银行卡") {
            form = std::make_shared<applyMoneyViewController>();
            if (*c.kind) form->setFoottitle(c.kind);
            h->tab(0)->pushViewController(form, true);
            h->advance(1);
        } else {
            form = openForm(c.kind);
            EXPECT_FALSE(h->bottomBarVisible());
        }
        ASSERT_TRUE(form);
        EXPECT_EQ(form->title(), c.title);
        EXPECT_TRUE(h->shows("返回"));
        EXPECT_TRUE(h->shows("提交"));

        auto table = form->tableView();
        const auto texts = test::rowTexts(*table);
        ASSERT_EQ(texts.size(), c.rows.size() + 2) << h->screenText();
        for (size_t r = 0; r < c.rows.size(); ++r) {
            auto cell = table->cellForRowAtIndexPath({0, static_cast<int>(r)});
            EXPECT_EQ(texts[r], c.rows[r].first);
            EXPECT_EQ(placeholdersIn(cell), c.rows[r].second);
            const bool picker = r + 1 == c.rows.size();
            EXPECT_EQ(cell->accessoryType() == ui::TableViewCellAccessoryType::DisclosureIndicator, picker) << r;
        }
        auto password = table->cellForRowAtIndexPath({1, 0});
        EXPECT_EQ(placeholdersIn(password), "请输入提现密码");
        EXPECT_EQ(texts.back(), applyMoneyViewController::kNote);
        auto notes = test::findAll<ui::TextView>(table->cellForRowAtIndexPath({2, 0})->contentView());
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0]->textColor(), ui::Color::red());
        EXPECT_FALSE(notes[0]->isEditable());

        // The picker row, touched: the list over the whole window, at its first entry.
        h->tap(c.rows.back().first);
        auto picker = shownPicker();
        ASSERT_TRUE(picker) << h->screenText();
        EXPECT_EQ(picker->wheel()->rows(), c.entries);
        EXPECT_EQ(picker->wheel()->selectedText(), c.entries.front());
        EXPECT_EQ(picker->title(), "");
        ASSERT_EQ(h->command("cancel"), "");
        EXPECT_FALSE(shownPicker());
        // Any other row does nothing when touched.
        h->tap(c.rows.front().first);
        EXPECT_FALSE(shownPicker());

        // The kind's type word goes out; a form without a known kind asks for QQ coins.
        h->tap("提交");
        ASSERT_EQ(h->server().requestCountTo("Pay/index"), 1u);
        EXPECT_EQ(h->server().lastRequestTo("Pay/index").field("paytype"), c.paytype);
        EXPECT_EQ(lastBody().find("&paytype=" + c.paytype + "&"), lastBody().find("&paytype="));
        dismissAlerts();
    }
}

// Each typed field asks for its keyboard as it begins editing (the e-mail keys for the Alipay
// account, the name-and-phone pad for the names, the default keys elsewhere), and what is typed
// on it is what the request sends.
TEST_F(PayoutForm, EachFieldAsksForItsKeyboard) {
    struct Case {
        const char* kind;
        const char* placeholder;
        ui::KeyboardType keyboard;
        const char* typed;
        const char* key;
    };
    const Case cases[] = {
        {"Q币充值", "请输入QQ号", ui::KeyboardType::Default, "10001", "qqnum"},
        {"话费充值", "请输入手机号", ui::KeyboardType::Default, "13800138000", "mobilenum"},
        {"支付宝充值", "请输入支付宝帐号", ui::KeyboardType::EmailAddress, "wang.wu+pay@example.com", "alipaynum"},
        {"支付宝充值", "请输入姓名", ui::KeyboardType::NamePhonePad, "王五", "alipayuser"},
        {"支付宝充值", "请输入提现密码", ui::KeyboardType::Default, "s3cret", "paypass"},
        {"财付通充值", "请输入财付通帐号", ui::KeyboardType::Default, "10001", "tenpaynum"},
        {"财付通充值", "请输入姓名", ui::KeyboardType::NamePhonePad, "赵六", "tenpayuser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.placeholder);
        start(options());
        ASSERT_TRUE(openForm(c.kind));
        auto f = field(c.placeholder);
        ASSERT_TRUE(f);
        h->tap(f);
        ASSERT_TRUE(f->isFirstResponder());
        EXPECT_EQ(f->keyboardType(), c.keyboard);
        h->type(c.typed);
        EXPECT_EQ(f->text(), c.typed);
        h->tap("提交");
        EXPECT_EQ(h->server().lastRequestTo("Pay/index").field(c.key), c.typed);
        dismissAlerts();
    }
}

// The request, byte for byte, for each case; the signature is the lower-case MD5 of the sign
// string, which holds the values as typed and the signing constant that the body never carries.
TEST_F(PayoutForm, BodyAndSignatureByteForByte) {
    for (const auto& c : test::payoutCases()) {
        SCOPED_TRACE(c.name);
        start(options());
        auto form = fillCase(c, test::kPayoutPassword);
        ASSERT_TRUE(form);
        h->server().scriptOnce("Pay/index", test::Reply::envelope(1, test::kPayoutAccepted));
        const std::string t = std::to_string(static_cast<long long>(h->clock().unixTime() + 0.5));
        h->tap("提交");
        ASSERT_EQ(h->server().requestCountTo("Pay/index"), 1u);
        const std::string body = lastBody();

        const std::string signedText = test::fillIn(c.signedText, {{"{t}", t}, {"{key}", redeemtest::kSignKey}});
        const std::string sign = h->server().lastRequestTo("Pay/index").field("sign");
        EXPECT_EQ(sign.size(), 32u);
        for (char ch : sign) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch)) || (ch >= 'a' && ch <= 'f')) << sign;
        std::string expectedSign = MD5Digest::md5(signedText);
        for (char& ch : expectedSign) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(body, test::fillIn(c.body, {{"{t}", t}, {"{sign}", expectedSign}}));
        EXPECT_EQ(body.find(redeemtest::kSignKey), std::string::npos);
        EXPECT_EQ(alertText(), std::string("|") + test::kPayoutAccepted);
        dismissAlerts();
    }
}

// A signature pinned to its digest: the lower-case MD5 of a known sign string.
TEST_F(PayoutForm, SignatureIsTheLowerCaseDigestOfTheSignString) {
    auto form = openForm("话费充值");
    ASSERT_TRUE(form);
    fill("请输入手机号", "13800138000");
    fill("请输入提现密码", "123456");
    h->tap("提交");
    const auto request = h->server().lastRequestTo("Pay/index");
    // Launched, then two pushes of a second each.
    ASSERT_EQ(request.field("timetamp"), "1700000002");
    // The MD5 of "Paypass=123456&Paytype=mobile&os=ios&Version=1.0 b&3&timetamp=1700000002&keypass=
    // 0123456789abcdef0123456789&number=13800138000&Amount=10".
    EXPECT_EQ(request.field("sign"), "ff7d28f6d16e587eda85a2376fc55994");
}

// Reopening a picker starts at the entry chosen last; cancel keeps the earlier choice. The entry
// chosen is what the field shows and what the request sends.
TEST_F(PayoutForm, PickersStartAtTheLastChoice) {
    auto form = openForm("支付宝充值");
    ASSERT_TRUE(form);
    auto amount = field("请选择提现金额");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), "");

    pick("金额", "50元");
    EXPECT_EQ(amount->text(), "50元");
    EXPECT_TRUE(h->shows("50元"));

    h->tap("金额");
    ASSERT_TRUE(shownPicker());
    EXPECT_EQ(shownPicker()->wheel()->selectedText(), "50元");
    ASSERT_EQ(h->command("pick 200元"), "");
    ASSERT_EQ(h->command("cancel"), "");
    EXPECT_EQ(amount->text(), "50元");

    h->tap("金额");
    ASSERT_TRUE(shownPicker());
    EXPECT_EQ(shownPicker()->wheel()->selectedText(), "50元");
    ASSERT_EQ(h->command("done"), "");

    h->tap("提交");
    EXPECT_EQ(h->server().lastRequestTo("Pay/index").field("alipayamount"), "50");
}

// The keyboard: the first field edited shrinks the table by the keyboard (252 points on the tall
// screen mode, 216 otherwise) and brings its row to the middle; the return key gives the height
// back and types no line break; "提交" while editing closes the keyboard first. What was typed
// stays with its row when the table scrolls.
TEST_F(PayoutForm, KeyboardShrinksAndRestoresTheTable) {
    struct Case {
        bool tall;
        double keyboard;
    };
    for (const Case c : {Case{false, 216}, Case{true, 252}}) {
        SCOPED_TRACE(c.tall ? "tall" : "short");
        auto o = options();
        o.tallScreen = c.tall;
        start(o);
        auto form = openForm("财付通充值");
        ASSERT_TRUE(form);
        auto table = form->tableView();
        const double full = fullHeight();
        EXPECT_EQ(table->frame().height, full - 44) << "from system 7 on the table starts shorter";

        auto account = field("请输入财付通帐号");
        h->tap(account);
        EXPECT_TRUE(account->isFirstResponder());
        EXPECT_EQ(table->frame().height, full - c.keyboard);
        EXPECT_EQ(account->keyboardType(), ui::KeyboardType::Default);
        h->type("10001");
        h->command("return");
        EXPECT_FALSE(account->isFirstResponder());
        EXPECT_EQ(account->text(), "10001");
        EXPECT_EQ(table->frame().height, full);

        // The name's row, then the password's: shrunk once, the row brought up.
        auto name = field("请输入姓名");
        h->tap(name);
        EXPECT_EQ(name->keyboardType(), ui::KeyboardType::NamePhonePad);
        h->type("王五");
        auto pass = field("请输入提现密码");
        h->tap(pass);
        EXPECT_FALSE(name->isFirstResponder());
        EXPECT_TRUE(pass->isFirstResponder());
        EXPECT_EQ(table->frame().height, full - c.keyboard);
        // As far as the content lets it, the password's row stands in the middle of what shows.
        h->advance(1);
        const ui::Rect row = table->rectForRowAtIndexPath({1, 0});
        const double visible = table->frame().height;
        const double wanted = std::clamp(row.y + row.height / 2 - visible / 2, 0.0,
                                         std::max(0.0, table->contentSize().height - visible));
        EXPECT_GT(wanted, 0);
        EXPECT_NEAR(table->bounds().y, wanted, 1);
        h->type("secret");

        h->tap("提交");
        EXPECT_FALSE(pass->isFirstResponder());
        EXPECT_EQ(table->frame().height, full);
        const auto request = h->server().lastRequestTo("Pay/index");
        EXPECT_EQ(request.field("tenpaynum"), "10001");
        EXPECT_EQ(request.field("tenpayuser"), "王五");
        EXPECT_EQ(request.field("paypass"), "secret");
        dismissAlerts();

        // The fields are made once: what was typed stays with its row.
        EXPECT_EQ(field("请输入财付通帐号"), account);
        EXPECT_EQ(account->text(), "10001");
        EXPECT_EQ(pass->shownText(), "●●●●●●");
    }
}

// The server's answer: its info shows; a status other than 0 records the kind's event with the
// user's id. A reply that is no dictionary, or none at all, shows and records nothing of ours.
// The form keeps what was typed.
TEST_F(PayoutForm, RepliesShowTheServersInfo) {
    struct Case {
        const char* name;
        test::Reply reply;
        const char* alert;  // "" for none
        bool event;
    };
    const Case cases[] = {
        {"status 0", test::Reply::envelope(0, "积分不足，无法兑换"), "|积分不足，无法兑换", false},
        {"status 1", test::Reply::envelope(1, "兑换申请已提交"), "|兑换申请已提交", true},
        {"status as text", test::Reply::json(Json{{"status", "2"}, {"info", "稍后再试"}}), "|稍后再试", true},
        {"a list", test::Reply::json(Json::array({1, 2})), "", false},
        {"a text", test::Reply::json("兑换申请已提交"), "", false},
        {"a number", test::Reply::json(1), "", false},
        {"no reply", test::Reply::dropped(), "网络错误|请检查您的网络或稍后重试", false},
    };
    const char* kinds[][2] = {{"Q币充值", "getPayQQ"}, {"话费充值", "getPayPhone"},
                              {"支付宝充值", "getPayAlipay"}, {"财付通充值", "getPayCaiFuTong"}};
    for (const auto& kind : kinds) {
        start(options());
        auto form = openForm(kind[0]);
        ASSERT_TRUE(form);
        fill("请输入提现密码", "123456");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind[0]) + ": " + c.name);
            services::Analytics::shared().clear();
            h->server().scriptOnce("Pay/index", c.reply);
            h->tap("提交");
            EXPECT_EQ(alertText(), *c.alert ? c.alert : "<no alert>");
            dismissAlerts();
            std::vector<std::string> expected;
            if (c.event) expected.push_back(kind[1]);
            EXPECT_EQ(h->analyticsIds(), expected);
            if (c.event) {
                EXPECT_EQ(h->analyticsEvents().back().label, std::optional<std::string>("1001"));
            }
            EXPECT_EQ(h->topScreen(), form);
            EXPECT_EQ(field("请输入提现密码")->text(), "123456");
        }
    }
}

// A request whose reply never came may have been paid: "提交" again with the form unchanged sends
// the very same bytes (its time and signature), so the server can tell it is the same request. An
// answered request, or a changed form, is signed anew with the time of the new submit.
TEST_F(PayoutForm, AnUnansweredRequestIsSentAgainUnchanged) {
    struct Case {
        const char* name;
        test::Reply first;
        std::function<void()> change;  // nullptr: the form as it was
        bool same;
    };
    const Case cases[] = {
        {"no reply, form unchanged", test::Reply::dropped(), nullptr, true},
        {"a page that is no reply, form unchanged", test::Reply::text("<html>502</html>", "text/html", 502), nullptr,
         true},
        {"answered", test::Reply::envelope(0, "积分不足，无法兑换"), nullptr, false},
        {"no reply, another QQ number", test::Reply::dropped(), [this] { fill("请输入QQ号", "7654321"); },
         false},
        {"no reply, another amount", test::Reply::dropped(), [this] { pick("数量", "3个Q币"); }, false},
        {"no reply, another password", test::Reply::dropped(),
         [this] { fill("请输入提现密码", "654321"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(options());
        ASSERT_TRUE(openForm("Q币充值"));
        fill("请输入QQ号", "1234567");
        pick("数量", "2个Q币");
        fill("请输入提现密码", "123456");
        h->server().scriptOnce("Pay/index", c.first);
        h->tap("提交");
        dismissAlerts();
        const auto sent = h->server().lastRequestTo("Pay/index");

        h->advance(5);
        if (c.change) c.change();
        const std::string now = std::to_string(static_cast<long long>(h->clock().unixTime() + 0.5));
        h->server().scriptOnce("Pay/index", test::Reply::envelope(1, test::kPayoutAccepted));
        h->tap("提交");
        ASSERT_EQ(h->server().requestCountTo("Pay/index"), 2u);
        const auto again = h->server().lastRequestTo("Pay/index");
        EXPECT_EQ(alertText(), std::string("|") + test::kPayoutAccepted);
        dismissAlerts();
        if (c.same) {
            EXPECT_EQ(again.body, sent.body);
        } else {
            EXPECT_EQ(again.field("timetamp"), now);
            EXPECT_NE(again.field("sign"), sent.field("sign"));
        }

        // Answered now: the next submit is a new request.
        h->advance(5);
        h->tap("提交");
        EXPECT_NE(h->server().lastRequestTo("Pay/index").field("sign"), again.field("sign"));
        dismissAlerts();
    }
}

}  // namespace
