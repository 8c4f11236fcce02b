#pragma once
// Payout requests as a person fills the payout form, shared by the form's tests against the fake
// server (the bytes sent) and against the reference server (what it answers).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/app_harness.h"
#include "ui/keyboard.h"
#include "ui/text_field.h"

namespace test {

struct PayoutCase {
    const char* name;
    // The redeem tab's row that opens the form.
    const char* kind;
    // Placeholder of the field, then the text typed into it.
    std::vector<std::pair<std::string, std::string>> typed;
    // The picker entry chosen; "" for none.
    const char* pick;
    // Whether the withdrawal password is typed.
    bool password;
    // The body sent when the password is kPayoutPassword and the build version kPayoutVersion;
    // {t} stands for the time and {sign} for the signature.
    const char* body;
    // The text whose MD5 is the signature; {key} stands for the signing constant.
    const char* signedText;
    // What the reference server answers; kPayoutAccepted for a stored request.
    const char* serverInfo;
    // What it keeps then: the type word, the account, the holder's name and the amount.
    struct Stored {
        const char* paytype;
        const char* account;
        const char* holder;
        long long amount;
    } stored;
};

inline const char* const kPayoutPassword = "p&w= 密";
inline const char* const kPayoutVersion = "1.0 b&3";
inline const char* const kPayoutAccepted = "兑换申请已提交，我们将在1到3个工作日内处理";

inline const std::vector<PayoutCase>& payoutCases() {
    static const std::vector<PayoutCase> cases = {
        {"QQ coins, the third entry", "Q币充值", {{"请输入QQ号", "12345678"}}, "3个Q币", true,
         "&paypass=p%26w%3D%20%E5%AF%86&paytype=qq&qqnum=12345678&qqamount=3&mobilenum=&mobileamount=&alipaynum=&"
         "alipayuser=&alipayamount=&tenpaynum=&tenpayuser=&tenpayamount=&bankname=&banknum=&bankaddress=&bankuser=&"
         "bankmount=&os=ios&version=1.0%20b%263&timetamp={t}&sign={sign}&ajax=1",
         "Paypass=p&w= 密&Paytype=qq&os=ios&Version=1.0 b&3&timetamp={t}&keypass={key}&number=12345678&Amount=3",
         kPayoutAccepted, {"qq", "12345678", "", 3}},
        {"QQ coins before any pick", "Q币充值", {{"请输入QQ号", "12345678"}}, "", true,
         "&paypass=p%26w%3D%20%E5%AF%86&paytype=qq&qqnum=12345678&qqamount=1&mobilenum=&mobileamount=&alipaynum=&"
         "alipayuser=&alipayamount=&tenpaynum=&tenpayuser=&tenpayamount=&bankname=&banknum=&bankaddress=&bankuser=&"
         "bankmount=&os=ios&version=1.0%20b%263&timetamp={t}&sign={sign}&ajax=1",
         "Paypass=p&w= 密&Paytype=qq&os=ios&Version=1.0 b&3&timetamp={t}&keypass={key}&number=12345678&Amount=1",
         kPayoutAccepted, {"qq", "12345678", "", 1}},
        {"phone credit, the second entry", "话费充值", {{"请输入手机号", "13800138000"}}, "20元", true,
         "&paypass=p%26w%3D%20%E5%AF%86&paytype=mobile&mobilenum=13800138000&mobileamount=20&qqnum=&qqamount=&"
         "alipaynum=&alipayuser=&alipayamount=&tenpaynum=&tenpayuser=&tenpayamount=&bankname=&banknum=&bankaddress=&"
         "bankuser=&bankmount=&os=ios&version=1.0%20b%263&timetamp={t}&sign={sign}&ajax=1",
         "Paypass=p&w= 密&Paytype=mobile&os=ios&Version=1.0 b&3&timetamp={t}&keypass={key}&number=13800138000&"
         "Amount=20",
         kPayoutAccepted, {"mobile", "13800138000", "", 20}},
        {"Alipay, values to escape, the second entry sends what it shows", "支付宝充值",
         {{"请输入支付宝帐号", "a&b=c d@例子.cn"}, {"请输入姓名", "张 三"}}, "30元", true,
         "&paypass=p%26w%3D%20%E5%AF%86&paytype=alipay&alipayuser=%E5%BC%A0%20%E4%B8%89&"
         "alipaynum=a%26b%3Dc%20d%40%E4%BE%8B%E5%AD%90.cn&alipayamount=30&qqnum=&qqamount=&mobilenum=&mobileamount=&"
         "tenpaynum=&tenpayuser=&tenpayamount=&bankname=&banknum=&bankaddress=&bankuser=&bankmount=&os=ios&"
         "version=1.0%20b%263&timetamp={t}&sign={sign}&ajax=1",
         "Paypass=p&w= 密&Paytype=alipay&os=ios&Version=1.0 b&3&timetamp={t}&keypass={key}&number=a&b=c d@例子.cn&"
         "Amount=30",
         kPayoutAccepted, {"alipay", "a&b=c d@例子.cn", "张 三", 30}},
        {"Alipay before any pick", "支付宝充值", {{"请输入支付宝帐号", "pay@example.com"}, {"请输入姓名", "李四"}}, "",
         true,
         "&paypass=p%26w%3D%20%E5%AF%86&paytype=alipay&alipayuser=%E6%9D%8E%E5%9B%9B&alipaynum=pay%40example.com&"
         "alipayamount=10&qqnum=&qqamount=&mobilenum=&mobileamount=&tenpaynum=&tenpayuser=&tenpayamount=&bankname=&"
         "banknum=&bankaddress=&bankuser=&bankmount=&os=ios&version=1.0%20b%263&timetamp={t}&sign={sign}&ajax=1",
         "Paypass=p&w= 密&Paytype=alipay&os=ios&Version=1.0 b&3&timetamp={t}&keypass={key}&number=pay@example.com&"
         "Amount=10",
         kPayoutAccepted, {"alipay", "pay@example.com", "李四", 10}},
        {"Tenpay, the last entry", "财付通充值", {{"请输入财付通帐号", "10001"}, {"请输入姓名", "王五"}}, "1000元", true,
         "&paypass=p%26w%3D%20%E5%AF%86&paytype=tenpay&tenpayuser=%E7%8E%8B%E4%BA%94&tenpaynum=10001&"
         "tenpayamount=1000&qqnum=&qqamount=&mobilenum=&mobileamount=&alipaynum=&alipayuser=&alipayamount=&bankname=&"
         "banknum=&bankaddress=&bankuser=&bankmount=&os=ios&version=1.0%20b%263&timetamp={t}&sign={sign}&ajax=1",
         "Paypass=p&w= 密&Paytype=tenpay&os=ios&Version=1.0 b&3&timetamp={t}&keypass={key}&number=10001&Amount=1000",
         kPayoutAccepted, {"tenpay", "10001", "王五", 1000}},
        {"no withdrawal password", "Q币充值", {{"请输入QQ号", "12345678"}}, "2个Q币", false,
         "&paypass=&paytype=qq&qqnum=12345678&qqamount=2&mobilenum=&mobileamount=&alipaynum=&alipayuser=&"
         "alipayamount=&tenpaynum=&tenpayuser=&tenpayamount=&bankname=&banknum=&bankaddress=&bankuser=&bankmount=&"
         "os=ios&version=1.0%20b%263&timetamp={t}&sign={sign}&ajax=1",
         "Paypass=&Paytype=qq&os=ios&Version=1.0 b&3&timetamp={t}&keypass={key}&number=12345678&Amount=2",
         "请输入提现密码", {}},
        {"a QQ number with signs, a space and Chinese", "Q币充值", {{"请输入QQ号", "1&2=3 四"}}, "", true,
         "&paypass=p%26w%3D%20%E5%AF%86&paytype=qq&qqnum=1%262%3D3%20%E5%9B%9B&qqamount=1&mobilenum=&mobileamount=&"
         "alipaynum=&alipayuser=&alipayamount=&tenpaynum=&tenpayuser=&tenpayamount=&bankname=&banknum=&"
         "bankaddress=&bankuser=&bankmount=&os=ios&version=1.0%20b%263&timetamp={t}&sign={sign}&ajax=1",
         "Paypass=p&w= 密&Paytype=qq&os=ios&Version=1.0 b&3&timetamp={t}&keypass={key}&number=1&2=3 四&Amount=1",
         "请输入正确的QQ号", {}},
    };
    return cases;
}

// Every {name} in text replaced by its value.
inline std::string fillIn(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return text;
}

// The payout form's field with that placeholder, on show.
inline std::shared_ptr<ui::TextField> payoutField(const AppHarness& h, const std::string& placeholder) {
    for (auto& f : h.findType<ui::TextField>())
        if (f->placeholder() == placeholder) return f;
    ADD_FAILURE() << "no field " << placeholder << "\n" << h.screenText();
    return nullptr;
}

// A tap on the field, then the text typed (pasted where its keyboard lacks the keys).
inline void fillPayoutField(AppHarness& h, const std::string& placeholder, const std::string& text) {
    auto f = payoutField(h, placeholder);
    if (!f) return;
    f->setText("");
    h.tap(f);
    if (text.empty()) return;
    if (ui::typedOnKeyboard(f->keyboardType(), text) == text)
        h.type(text);
    else
        h.paste(text);
}

// The label of the kind's picker row.
inline std::string payoutPickerLabel(const std::string& kind) {
    return kind == "Q币充值" ? "数量" : kind == "话费充值" ? "话费" : "金额";
}

// A tap on the picker row (by its label), the entry turned to with the console's command, "完成".
inline void pickPayoutEntry(AppHarness& h, const std::string& rowLabel, const std::string& entry) {
    h.tap(rowLabel);
    EXPECT_EQ(h.command("pick " + entry), "");
    EXPECT_EQ(h.command("done"), "");
}

// The form on show filled in as the case says, not yet submitted.
inline void fillPayoutForm(AppHarness& h, const PayoutCase& c, const std::string& password) {
    for (const auto& [placeholder, text] : c.typed) fillPayoutField(h, placeholder, text);
    if (*c.pick) pickPayoutEntry(h, payoutPickerLabel(c.kind), c.pick);
    if (c.password) fillPayoutField(h, "请输入提现密码", password);
}

}  // namespace test
