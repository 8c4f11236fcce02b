// The profile editor as a person meets it: right after a first login without an inviter, or from
// the settings menu; the form filled from the account record, the save and what follows it.
#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/content/PersonMsg/PersonSettingViewController.h"
#include "account_fixture.h"
#include "support/time_zone.h"
#include "sys/settings.h"
#include "ui/date_picker.h"
#include "ui/input.h"

namespace {

using accounttest::AccountTest;
using accounttest::Json;

// Percent-escaped UTF-8 of the texts the bodies below carry.
const std::string kMale = "%E7%94%B7";    // 男
const std::string kFemale = "%E5%A5%B3";  // 女

// The record of the fixture's account with some keys replaced (a null value removes the key).
Json recordWith(const Json& changes) {
    Json r = accounttest::record("0");
    for (auto& [key, value] : changes.items()) {
        if (value.is_null())
            r.erase(key);
        else
            r[key] = value;
    }
    return r;
}

class ProfileEditorTest : public AccountTest {
protected:
    // The users' zone, where the local day differs from the UTC one at the harness's start
    // (2023-11-15 06:13:20 there, still the 14th in UTC). Set before the fixture starts the
    // application, restored after it ends it.
    test::UsersTimeZone zone;

    // A fresh launch, logged in from the mine tab with `rec`; the editor as the user reaches it: at
    // once when the record has no inviter, otherwise by the settings menu's first row.
    std::shared_ptr<BaseSettingViewController> openEditor(const Json& rec) {
        start(options());
        loginFromCentre(rec);
        if (!h->topScreenAs<BaseSettingViewController>()) openFromMenu();
        auto editor = h->topScreenAs<BaseSettingViewController>();
        EXPECT_TRUE(editor) << h->screenText();
        return editor;
    }
    // From the centre or the menu: the settings menu's "个人资料修改".
    void openFromMenu() {
        if (!h->topScreenAs<PersonSettingViewController>()) {
            h->tap("mine_setinfo_normal");
            h->advance(1);
        }
        h->tap("个人资料修改");
        h->advance(1);
    }
    void save(const test::Reply& reply) {
        h->server().scriptOnce("User/setuserinfo", reply);
        h->tap("保存");
    }
    std::string sentBody() {
        return h->server().requestCountTo("User/setuserinfo") ? h->server().lastRequestTo("User/setuserinfo").body
                                                              : "<nothing sent>";
    }
    std::shared_ptr<ui::DatePicker> datePicker() {
        return std::dynamic_pointer_cast<ui::DatePicker>(ui::RisingPanel::topPanel());
    }
    void dismissAll() {
        while (h->topAlert()) h->tapAlertButton(0);
    }
};

TEST_F(ProfileEditorTest, FormFilledFromTheRecordAndSavedAsShown) {
    struct Case {
        const char* name;
        Json changes;
        const char* nick;  // what each row shows: the text, or the placeholder while empty
        const char* fullname;
        const char* sex;
        const char* birth;
        const char* inviter;
        bool inviterFixed;
        std::string body;  // saved without touching anything
    };
    const Case cases[] = {
        {"whole profile",
         {{"nickname", "阿明"}, {"fullname", "王小明"}, {"sex", "女"}, {"birth", "1990-03-01"}, {"pid", "12345"}},
         "阿明", "王小明", "女", "1990-03-01", "12345", true,
         "nickname=%E9%98%BF%E6%98%8E&fullname=%E7%8E%8B%E5%B0%8F%E6%98%8E&sex=" + kFemale +
             "&birth=1990-03-01&pid=12345&ajax=1"},
        {"new account", {{"nickname", ""}, {"fullname", ""}, {"sex", ""}, {"birth", ""}, {"pid", "0"}}, "请输入昵称",
         "请输入姓名", "男", "请输入您的生日", "请输入邀请人Tobrin号", false,
         "nickname=&fullname=&sex=" + kMale + "&birth=&pid=&ajax=1"},
        {"keys missing, pid a number", {{"nickname", nullptr}, {"pid", 0}}, "请输入昵称", "请输入姓名", "男",
         "请输入您的生日", "请输入邀请人Tobrin号", false, "nickname=&fullname=&sex=" + kMale + "&birth=&pid=&ajax=1"},
        {"values of the wrong kind",
         {{"nickname", Json::array({"x"})}, {"fullname", 42}, {"sex", Json::object()}, {"birth", 19900301},
          {"pid", "abc"}},
         "请输入昵称", "请输入姓名", "男", "请输入您的生日", "请输入邀请人Tobrin号", false,
         "nickname=&fullname=&sex=" + kMale + "&birth=&pid=&ajax=1"},
        {"sex other than 女, inviter a number", {{"sex", "男"}, {"pid", 777}}, "阿明", "请输入姓名", "男",
         "请输入您的生日", "777", true,
         "nickname=%E9%98%BF%E6%98%8E&fullname=&sex=" + kMale + "&birth=&pid=777&ajax=1"},
        {"inviter as a numeric text", {{"sex", "f"}, {"pid", " 42x"}}, "阿明", "请输入姓名", "男", "请输入您的生日",
         "42", true, "nickname=%E9%98%BF%E6%98%8E&fullname=&sex=" + kMale + "&birth=&pid=42&ajax=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = openEditor(recordWith(c.changes));
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->title(), "资料设置");
        EXPECT_FALSE(h->bottomBarVisible());
        for (const char* text : {"返回", "保存", "昵称", "姓名", "性别", "生日", "邀请人",
                                 "*填写邀请人奖励10分。如果没有邀请人请留空，邀请人一旦设定不得设置，请您仔细核对以上信息。"})
            EXPECT_TRUE(h->shows(text)) << text;
        EXPECT_EQ(editor->nickText()->shownText(), c.nick);
        EXPECT_EQ(editor->nameText()->shownText(), c.fullname);
        EXPECT_EQ(editor->sexSwitch()->shownText(), c.sex);
        EXPECT_EQ(editor->birthLab()->text(), c.birth);
        EXPECT_EQ(editor->birthLab()->textColor(), ui::Color::lightGray());
        EXPECT_EQ(editor->inviteText()->shownText(), c.inviter);

        // A fixed inviter takes no touch: the keyboard does not come up for it.
        h->tap(editor->inviteText());
        EXPECT_EQ(editor->inviteText()->isFirstResponder(), !c.inviterFixed);
        if (!c.inviterFixed) ui::Input::pressReturn(&h->window());

        save(test::Reply::envelope(0, "没有改动"));
        EXPECT_EQ(sentBody(), c.body);
        EXPECT_EQ(alertMessage(), "没有改动");
        dismissAll();
    }
}

TEST_F(ProfileEditorTest, TypedFormGoesOverTheWire) {
    auto editor = openEditor(recordWith({{"nickname", nullptr}}));
    ASSERT_TRUE(editor);
    fill(editor->nickText(), "小明 & co=1");
    fill(editor->nameText(), "王 小明+");
    // The return key closes the keyboard and types no line break.
    ui::Input::pressReturn(&h->window());
    h->runUntilIdle();
    EXPECT_FALSE(editor->nameText()->isFirstResponder());
    EXPECT_EQ(editor->nameText()->text(), "王 小明+");
    h->tap(editor->sexSwitch());
    h->advance(1);
    EXPECT_EQ(editor->sexSwitch()->shownText(), "女");
    fill(editor->inviteText(), "  42abc");
    EXPECT_EQ(editor->inviteText()->keyboardType(), ui::KeyboardType::Default);
    // Tapping the birth row closes the keyboard before the picker rises.
    h->tap(editor->birthLab());
    EXPECT_FALSE(editor->inviteText()->isFirstResponder());
    EXPECT_EQ(h->command("date 1990-03-01"), "");
    EXPECT_EQ(h->command("done"), "");
    EXPECT_EQ(editor->birthLab()->text(), "1990-03-01");

    save(test::Reply::envelope(0, "生日格式不正确"));
    EXPECT_EQ(sentBody(), "nickname=%E5%B0%8F%E6%98%8E%20%26%20co%3D1&fullname=%E7%8E%8B%20%E5%B0%8F%E6%98%8E%2B&sex=" +
                              kFemale + "&birth=1990-03-01&pid=42&ajax=1");
    dismissAll();

    // The inviter goes as the integer its text starts with, stopped at the 32-bit limits; none as
    // an empty value.
    const struct {
        const char* typed;
        const char* sent;
    } inviters[] = {
        {"  42abc", "42"}, {"abc", ""},           {"0", ""},
        {"", ""},          {"-7", "-7"},          {"+15", "15"},
        {"007", "7"},      {"99999999999", "2147483647"}, {"-99999999999", "-2147483648"},
    };
    for (const auto& inviter : inviters) {
        SCOPED_TRACE(inviter.typed);
        fill(editor->inviteText(), inviter.typed);
        save(test::Reply::envelope(0, "邀请人不存在，请仔细核对"));
        const std::string body = sentBody();
        EXPECT_EQ(body.substr(body.find("&pid=")), std::string("&pid=") + inviter.sent + "&ajax=1");
        dismissAll();
    }
}

TEST_F(ProfileEditorTest, BirthDatePickerStartsTodayAndShowsTheLocalDay) {
    auto editor = openEditor(recordWith({{"birth", "1990-03-01"}}));
    ASSERT_TRUE(editor);
    h->tap(editor->nickText());
    ASSERT_TRUE(editor->nickText()->isFirstResponder());

    h->tap("1990-03-01");
    h->advance(1);
    EXPECT_FALSE(editor->nickText()->isFirstResponder());
    auto picker = datePicker();
    ASSERT_TRUE(picker) << h->screenText();
    EXPECT_TRUE(h->shows("出生日期"));
    // Today in the users' zone, not the date the row shows.
    EXPECT_EQ(picker->day(), (ui::CalendarDay{2023, 11, 15}));
    // Rising over the whole navigation view: the bar's buttons are covered.
    h->tap("保存");
    EXPECT_EQ(h->server().requestCountTo("User/setuserinfo"), 0u);

    // Cancel leaves the row as it was.
    EXPECT_EQ(h->command("date 2001-12-31"), "");
    EXPECT_EQ(h->command("cancel"), "");
    EXPECT_FALSE(datePicker());
    EXPECT_EQ(editor->birthLab()->text(), "1990-03-01");

    // Done at once: today, as the local calendar has it.
    h->tap("1990-03-01");
    h->advance(1);
    ASSERT_TRUE(datePicker());
    EXPECT_EQ(datePicker()->day(), (ui::CalendarDay{2023, 11, 15}));
    EXPECT_EQ(h->command("done"), "");
    EXPECT_EQ(editor->birthLab()->text(), "2023-11-15");

    // A day picked the next time: the picker starts on today again, whatever the row shows.
    h->tap("2023-11-15");
    h->advance(1);
    EXPECT_EQ(h->command("date 1990-03-01"), "");
    EXPECT_EQ(h->command("done"), "");
    EXPECT_EQ(editor->birthLab()->text(), "1990-03-01");
    EXPECT_EQ(editor->birthLab()->textColor(), ui::Color::lightGray());
    save(test::Reply::envelope(0, "x"));
    EXPECT_NE(sentBody().find("&birth=1990-03-01&"), std::string::npos) << sentBody();
}

TEST_F(ProfileEditorTest, Replies) {
    enum class After { Pops, Stays, LoginPushed };
    struct Case {
        const char* name;
        test::Reply reply;
        bool offline;
        std::optional<test::AlertInfo> alert;  // the one alert shown, if any
        After after;
        bool recordReplaced;  // the editor opened again shows the server's record
        bool event;           // "modifyUserInfo" recorded
        const char* userId = "1001";  // the current user id afterwards, the event's label
    };
    const Json saved{{"id", "1001"}, {"nickname", "新名字"}, {"fullname", ""}, {"sex", "女"},
                     {"birth", "1990-03-01"}, {"pid", "100001"}, {"coin", "130"}};
    Json savedOther = saved;
    savedOther["id"] = "2002";
    const test::AlertInfo network{"网络错误", "请检查您的网络或稍后重试", {"确定"}};
    auto shown = [](const char* message) { return test::AlertInfo{"", message, {"确定"}}; };
    const Case cases[] = {
        {"saved", test::Reply::envelope(1, "保存成功", saved), false, shown("保存成功"), After::Pops, true, true},
        // The event's label is the id of the record the server sent back.
        {"saved, the record of another id", test::Reply::envelope(1, "保存成功", savedOther),
         false, shown("保存成功"), After::Pops, true, true, "2002"},
        {"saved, status as text", test::Reply::json({{"status", "1"}, {"info", "保存成功"}, {"data", saved}}), false,
         shown("保存成功"), After::Pops, true, true},
        // The user stays logged in: a reply without a record keeps the one there is.
        {"saved, no record", test::Reply::json({{"status", 1}, {"info", "保存成功"}, {"data", Json::array()}}), false,
         shown("保存成功"), After::Pops, false, true},
        {"saved, no info", test::Reply::json({{"status", 1}, {"data", saved}}), false, shown(""), After::Pops, true,
         true},
        {"refused", test::Reply::envelope(0, "邀请人不存在，请仔细核对", saved), false,
         shown("邀请人不存在，请仔细核对"), After::Stays, false, false},
        {"refused, no info", test::Reply::json({{"status", 2}}), false, std::nullopt, After::Stays, false, false},
        {"ended session", test::Reply::envelope(700, "请重新登录"), false, shown("请重新登录"), After::LoginPushed,
         false, false},
        {"not a dictionary", test::Reply::json(Json::array({1})), false, std::nullopt, After::Stays, false, false},
        {"offline", test::Reply::envelope(1, "保存成功", saved), true, network, After::Stays, false, false},
        {"transfer fails", test::Reply::dropped(), false, network, After::Stays, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened from the menu, where it goes back to.
        auto editor = openEditor(accounttest::record("5"));
        ASSERT_TRUE(editor);
        services::Analytics::shared().clear();
        fill(editor->nickText(), "小明");

        if (!c.offline) h->server().scriptOnce("User/setuserinfo", c.reply);
        sys::Settings::shared().set("network", c.offline ? "off" : "on");
        h->tap("保存");
        sys::Settings::shared().set("network", "on");
        EXPECT_EQ(h->server().requestCountTo("User/setuserinfo"), c.offline ? 0u : 1u);

        expectOnlyAlert(c.alert);
        // Behind the alert the editor is still there; answering it is what closes the editor.
        if (c.after != After::LoginPushed) {
            EXPECT_EQ(h->topScreen(), editor);
        }
        dismissAll();
        h->advance(1);
        switch (c.after) {
        case After::Pops:
            EXPECT_TRUE(h->topScreenAs<PersonSettingViewController>()) << h->screenText();
            break;
        case After::Stays:
            EXPECT_EQ(h->topScreen(), editor);
            EXPECT_EQ(editor->nickText()->text(), "小明");
            h->tap("返回");
            h->advance(1);
            break;
        case After::LoginPushed:
            EXPECT_TRUE(h->topScreenAs<LoginViewController>()) << h->screenText();
            h->tap("返回");
            h->advance(1);
            EXPECT_EQ(h->topScreen(), editor);
            h->tap("返回");
            h->advance(1);
            break;
        }
        EXPECT_TRUE(AccountController::isLogin());

        // What the account record holds now, as the editor opened again shows it.
        openFromMenu();
        auto again = h->topScreenAs<BaseSettingViewController>();
        ASSERT_TRUE(again) << h->screenText();
        EXPECT_NE(again, editor);
        EXPECT_EQ(again->nickText()->shownText(), c.recordReplaced ? "新名字" : "阿明");
        EXPECT_EQ(again->sexSwitch()->shownText(), c.recordReplaced ? "女" : "男");
        EXPECT_EQ(again->inviteText()->shownText(), c.recordReplaced ? "100001" : "5");
        EXPECT_EQ(AccountController::currentUserIdText(), c.userId);

        if (c.event) {
            auto events = h->analyticsEvents();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].id, "modifyUserInfo");
            EXPECT_EQ(events[0].label, c.userId);
        } else {
            EXPECT_TRUE(h->analyticsIds().empty());
        }
    }
}

// A delegate that notes what it is told.
class Listener : public BaseSettingDelegate {
public:
    void modifySuccess() override { ++told; }
    int told = 0;
};

TEST_F(ProfileEditorTest, BackShowsTheBarAndTellsTheDelegateOfASave) {
    // Straight after a login without inviter: the personal centre is the delegate.
    auto editor = openEditor(accounttest::record("0"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->delegate(), std::static_pointer_cast<BaseSettingDelegate>(centre()));
    EXPECT_FALSE(h->bottomBarVisible());
    auto listener = std::make_shared<Listener>();
    editor->setDelegate(listener);

    // Back without a save: the bar shows again, the delegate hears nothing.
    h->tap("返回");
    h->advance(1);
    EXPECT_EQ(h->topScreen(), centre());
    EXPECT_TRUE(h->bottomBarVisible());
    EXPECT_EQ(listener->told, 0);

    // After a save, the confirmation closes the editor without telling the delegate.
    editor = openEditor(accounttest::record("0"));
    ASSERT_TRUE(editor);
    editor->setDelegate(listener);
    save(test::Reply::envelope(1, "保存成功", accounttest::record("0")));
    h->tapAlertButton("确定");
    EXPECT_EQ(listener->told, 0);
    h->advance(1);
    EXPECT_EQ(h->topScreen(), centre());

    // Back after a save (the editor's back button, before the confirmation is answered): the bar
    // and the delegate are told; without a delegate only the bar.
    for (bool withDelegate : {true, false}) {
        SCOPED_TRACE(withDelegate ? "delegate" : "no delegate");
        editor = openEditor(accounttest::record("0"));
        ASSERT_TRUE(editor);
        listener->told = 0;
        editor->setDelegate(withDelegate ? std::weak_ptr<BaseSettingDelegate>(listener)
                                         : std::weak_ptr<BaseSettingDelegate>());
        save(test::Reply::envelope(1, "保存成功", accounttest::record("0")));
        ASSERT_TRUE(h->topAlert());
        editor->leftNavBtnClicked();
        EXPECT_TRUE(h->bottomBarVisible());
        EXPECT_EQ(listener->told, withDelegate ? 1 : 0);
        dismissAll();
        h->advance(1);
        EXPECT_EQ(h->topScreen(), centre()) << h->screenText();
    }
}

}  // namespace
