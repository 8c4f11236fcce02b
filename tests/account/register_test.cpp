/*
 * Drives the registration screen reached from the login screen through the test harness. The tests
 * check the order in which the send button's checks refuse a request, what each kind of server
 * reply shows and records, the way back to login, and the terms page in the in-app browser. The
 * fixture helpers open the screen, find the terms checkbox by its frame, and wait on the main run
 * loop for a page load to end. The text-message window is read and set through the shared isTimer
 * value, where 1 means open. The loops advance the clock 60 seconds per case so the next case
 * starts with the window open again.
 */
#include <condition_variable>
#include <mutex>

#include "account_fixture.h"
#include "code/content/PersonMsg/RegisterViewController.h"
#include "code/content/PersonMsg/SmsWindow.h"
#include "code/utility/webview/QVWebViewController.h"
#include "ui/application.h"

namespace {

using accounttest::AccountTest;
using accounttest::Json;
using namespace std::chrono_literals;

class RegisterTest : public AccountTest {
protected:
    // Goes through the login screen's "新用户注册" button, then advances one second for the push. It
    // returns null when the login screen can't be opened, and also when the top screen isn't the
    // registration screen, after recording that failure.
    std::shared_ptr<RegisterViewController> openRegister() {
        auto login = openLoginFromCentre();
        if (!login) return nullptr;
        h->tap("新用户注册");
        h->advance(1);  // the push animation
        auto reg = h->topScreenAs<RegisterViewController>();
        EXPECT_TRUE(reg) << h->screenText();
        return reg;
    }
    // The checkbox has no title to tap by, so it is found as the button whose frame is exactly
    // {10, 90, 20, 20}; null if no button matches.
    std::shared_ptr<ui::Button> checkbox() {
        for (auto& b : h->findType<ui::Button>())
            if (b->frame() == ui::Rect{10, 90, 20, 20}) return b;
        return nullptr;
    }
    // Waits for the web view's load under way to end (the time is only a bound for a broken build).
    bool waitForPage(const std::shared_ptr<QVWebViewController>& web) {
        // Returns whether the condition held before the bound ran out; callers assert on it so a
        // stuck load stops the test.
        return sys::RunLoop::main().runUntil([&] { return !web->webView()->isLoading(); }, 20s);
    }
};

TEST_F(RegisterTest, ChecksInOrderThenSendsTheNumberAsTyped) {
    struct Case {
        const char* name;
        bool windowOpen;
        bool checked;
        const char* number;
        const char* alert;  // nullptr: the request goes out
    };
    // The checks run in order: the window is checked first, then the terms, then the length. Only
    // the length is checked, so "abc中defghij" (eleven characters, with 中 as one) goes out.
    const Case cases[] = {
        {"window closed beats everything", false, false, "", "60秒内只能发送一次短信"},
        {"terms before number", true, false, "1380013800", "请选择同意服务条款"},
        {"ten characters", true, true, "1380013800", "手机号格式不合法"},
        {"twelve characters", true, true, "138001380001", "手机号格式不合法"},
        {"empty", true, true, "", "手机号格式不合法"},
        {"eleven non-digits pass", true, true, "abc中defghij", nullptr},
        // Lengths count UTF-16 units: an emoji is two of them.
        {"ten digits and an emoji: twelve units", true, true, "1380013800\xF0\x9F\x98\x80", "手机号格式不合法"},
        {"nine digits and an emoji: eleven units pass", true, true, "138001380\xF0\x9F\x98\x80", nullptr},
        {"eleven digits", true, true, "13800138000", nullptr},
    };
    auto reg = openRegister();
    ASSERT_TRUE(reg);
    EXPECT_TRUE(checkbox()->isSelected());  // opens checked
    EXPECT_TRUE(reg->termsAccepted());
    // A single scripted reply with status 0 serves every accepted case, so each of them expects
    // this info as its alert.
    h->server().script("Public/reg", test::Reply::envelope(0, "该手机号已注册"));
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the shared value directly puts the window in the case's state without waiting on
        // the clock.
        isTimer = c.windowOpen ? 1 : 0;
        // A tap toggles the box, so it is tapped only when its state differs from the case.
        if (checkbox()->isSelected() != c.checked) h->tap(checkbox());
        EXPECT_EQ(reg->termsAccepted(), c.checked);
        fill(reg->numberField(), c.number);
        // The count taken before the tap lets a refusal be checked as no change.
        auto before = h->server().requestCountTo("Public/reg");
        h->tap("新用户注册");
        if (c.alert) {
            EXPECT_EQ(alertMessage(), c.alert);
            EXPECT_EQ(h->server().requestCountTo("Public/reg"), before);
            EXPECT_EQ(isTimer, c.windowOpen ? 1 : 0);  // a refusal leaves the window as it was
        } else {
            // ASSERT, because lastRequestTo below needs the request to exist.
            ASSERT_EQ(h->server().requestCountTo("Public/reg"), before + 1);
            auto req = h->server().lastRequestTo("Public/reg");
            // The number is sent exactly as typed, followed by ajax=1, in that field order.
            EXPECT_EQ(req.formFields(), (std::vector<std::pair<std::string, std::string>>{{"mobile", c.number}, {"ajax", "1"}}));
            EXPECT_EQ(alertMessage(), "该手机号已注册");
            // Once the request goes out, the window is closed.
            EXPECT_EQ(isTimer, 0);
            EXPECT_FALSE(reg->numberField()->isFirstResponder());
            EXPECT_EQ(reg->numberField()->text(), c.number);  // the field keeps its text
        }
        while (h->topAlert()) h->tapAlertButton(0);
        // Sixty seconds reopens a closed window; after a refusal the window was left as it was, so
        // the advance changes nothing.
        h->advance(60);
    }
    // Status 0: the info only, no event.
    auto ids = h->analyticsIds();
    // Every accepted reply here had status 0, so no "register" event may appear.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "register"), 0);
}

TEST_F(RegisterTest, AcceptedRegistrationRecordsTheEvent) {
    auto reg = openRegister();
    ASSERT_TRUE(reg);
    struct Case {
        test::Reply reply;
        const char* alert;  // nullptr: none
        bool event;
    };
    const Case cases[] = {
        {test::Reply::envelope(1, "注册成功，请查收短信"), "注册成功，请查收短信", true},
        {test::Reply::envelope(700, "未登录"), "未登录", true},  // no session test on this post
        {test::Reply::json({{"status", 1}}), nullptr, true},      // no info: nothing shown
        {test::Reply::text("<html>oops</html>"), nullptr, false},
        {test::Reply::dropped(), nullptr, false},                 // no alert for a failed form post
    };
    for (auto& c : cases) {
        // Clearing first lets the next check expect exactly one id.
        services::Analytics::shared().clear();
        // scriptOnce serves a single request, so each case gets its own reply.
        h->server().scriptOnce("Public/reg", c.reply);
        fill(reg->numberField(), "13800138000");
        h->tap("新用户注册");
        if (c.alert) {
            EXPECT_EQ(alertMessage(), c.alert);
        } else {
            EXPECT_FALSE(h->topAlert()) << h->topAlert()->message;
        }
        auto ids = h->analyticsIds();
        // The event must be exactly ["register"] when expected and absent otherwise.
        EXPECT_EQ(ids == std::vector<std::string>{"register"}, c.event);
        if (c.event) {
            EXPECT_EQ(h->analyticsEvents().back().label, "");  // nobody logged in
        }
        EXPECT_EQ(isTimer, 0);
        while (h->topAlert()) h->tapAlertButton(0);
        h->advance(60);
        // The window reopens after 60 seconds, so the next case's tap goes out.
        EXPECT_EQ(isTimer, 1);
    }
    EXPECT_EQ(h->topScreen(), reg);  // the screen stays open
}

TEST_F(RegisterTest, LoginAndBackButtonsReturnToTheLoginScreen) {
    auto reg = openRegister();
    ASSERT_TRUE(reg);
    // The pop is not animated, so the login screen is checked without advancing the clock.
    h->tap("登录");
    EXPECT_TRUE(h->topScreenAs<LoginViewController>());  // not animated: at once
    h->tap("新用户注册");
    h->advance(1);
    ASSERT_TRUE(h->topScreenAs<RegisterViewController>());
    h->tap("返回");
    h->advance(1);
    EXPECT_TRUE(h->topScreenAs<LoginViewController>());
}

TEST_F(RegisterTest, TermsPageInTheBrowserFollowsALinkAndComesBack) {
    h->server().script("Page/agreement",
                       test::Reply::text("<title>注册协议</title><h3>服务条款</h3><p>遵守规则。</p>"
                                         "<a href='/index.php/Page/about'>关于我们</a>"));
    h->server().script("Page/about", test::Reply::text("<p>Tobrin 团队</p>"));
    auto reg = openRegister();
    ASSERT_TRUE(reg);
    EXPECT_FALSE(h->bottomBarVisible());
    // The server holds the page, so it is still loading when the screen is looked at.
    h->server().hold("Page/agreement");
    h->tap("《服务条款》");
    auto web = h->topScreenAs<QVWebViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "注册协议");
    // The address is the server's base URL followed by the path.
    EXPECT_EQ(web->urlStr(), h->server().baseUrl() + "Page/agreement");
    // The start has been reported: refresh off, indicator on; back and forward off from creation.
    EXPECT_TRUE(web->webView()->isLoading());
    EXPECT_FALSE(web->refreshBtn()->isEnabled());
    EXPECT_FALSE(web->preBtn()->isEnabled());
    EXPECT_FALSE(web->nextBtn()->isEnabled());
    EXPECT_TRUE(ui::Application::shared().isNetworkActivityIndicatorVisible());
    h->server().release("Page/agreement");
    ASSERT_TRUE(waitForPage(web));
    // Lets the finish callbacks update the buttons and the indicator before they are checked.
    h->runUntilIdle();
    EXPECT_TRUE(web->refreshBtn()->isEnabled());
    EXPECT_FALSE(web->preBtn()->isEnabled());  // nothing to go back to
    EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());
    EXPECT_TRUE(h->shows("遵守规则。"));

    h->tap("关于我们");
    ASSERT_TRUE(waitForPage(web));
    h->runUntilIdle();
    EXPECT_TRUE(h->shows("Tobrin 团队"));
    EXPECT_TRUE(web->preBtn()->isEnabled());
    // Going back loads the first page again, and the test waits for it before checking the forward
    // button.
    h->tap(web->preBtn());
    ASSERT_TRUE(waitForPage(web));
    h->runUntilIdle();
    EXPECT_TRUE(h->shows("遵守规则。"));
    EXPECT_FALSE(web->preBtn()->isEnabled());
    EXPECT_TRUE(web->nextBtn()->isEnabled());

    // The bar's "刷新" reloads even while the bottom-bar refresh button is off.
    h->server().script("Page/agreement", test::Reply::text("<p>第二版</p>"));
    h->server().hold("Page/agreement");
    // Calling reload on the web view directly starts a load, which turns the bottom-bar refresh
    // button off.
    web->webView()->reload();
    h->runUntilIdle();
    EXPECT_TRUE(web->webView()->isLoading());
    EXPECT_FALSE(web->refreshBtn()->isEnabled());
    // The bar button is tapped while the load is still in flight.
    h->tap("刷新");
    EXPECT_TRUE(web->webView()->isLoading());
    h->server().release("Page/agreement");
    ASSERT_TRUE(waitForPage(web));
    h->runUntilIdle();
    EXPECT_TRUE(h->shows("第二版"));
    EXPECT_TRUE(web->refreshBtn()->isEnabled());

    // "返回" shows the bottom bar, also over the registration screen.
    h->tap("返回");
    h->advance(1);
    EXPECT_EQ(h->topScreen(), reg);
    EXPECT_TRUE(h->bottomBarVisible());
}

TEST_F(RegisterTest, FailedPageLoadReleasesTheRefreshButton) {
    // A dropped reply makes the load fail; the failure must still turn refresh back on and the
    // indicator off.
    h->server().script("Page/agreement", test::Reply::dropped());
    auto reg = openRegister();
    ASSERT_TRUE(reg);
    h->tap("《服务条款》");
    auto web = h->topScreenAs<QVWebViewController>();
    ASSERT_TRUE(web);
    ASSERT_TRUE(waitForPage(web));
    h->runUntilIdle();
    EXPECT_TRUE(web->refreshBtn()->isEnabled());
    EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());
    EXPECT_FALSE(h->topAlert());  // the screen shows no alert of its own
}

}  // namespace
