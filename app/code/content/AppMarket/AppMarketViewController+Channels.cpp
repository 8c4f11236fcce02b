// What a tap on a row of the hub does: the five offer-wall channels and the daily sign-in.
#include <any>

#include "AppDelegate.h"
#include "code/content/AppMarket/AppMarketViewController.h"
#include "code/content/AppMarket/OfferWallScreen.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/Alert.h"
#include "code/utility/app/MenuRows.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "services/analytics.h"
#include "sys/log.h"
#include "sys/notification_center.h"
#include "ui/application.h"
#include "ui/navigation_controller.h"
#include "ui/window.h"

namespace {
// Every channel begins and ends its task under this event name, each with its own label.
const char* const kTaskEvent = "doTask";

// false hides the bottom tab bar before a wall, true gives it back; with no app delegate nothing
// happens.
void showBar(bool show) {
    if (auto app = AppDelegate::shared()) show ? app->showBottomView() : app->hiddenBottomView();
}

// Absent when there is no entry or the key is missing, otherwise the field as text.
std::optional<std::string> textField(const nlohmann::ordered_json* entry, const char* key) {
    if (!entry || !values::hasField(*entry, key)) return std::nullopt;
    return values::textField(*entry, key);
}
}  // namespace

void AppMarketViewController::tableView_didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    auto keep = keepAlive();
    // Installs the shared wall presenter on the first tap only; later calls keep the existing one.
    OfferWallScreen::installPresenterIfNeeded();
    int row = indexPath.row;
    // Without a list, or with one too short for this row, there is no entry and every value is absent.
    const Json* entry = entryAt(row);
    Credential addate = textField(entry, "addate");
    std::optional<std::string> adsource = textField(entry, "adsource");

    // Each row is a fixed channel: 0 O2Omobi, 1 YouMi, 2 DianRu, 3 Adwo, 4 Waps; any other row
    // opens no wall.
    if (row == 4) {
        wanpuInit(addate);
        wanpuClicked();
    } else if (row == 1) {
        // The YouMi wall is shown only when youmiInit accepted the credential.
        if (youmiInit(addate)) youmiClicked();
    } else if (row == 2) {
        dianruInit(addate);
        dianRuClicked();
    } else if (row == 3) {
        anwoInit();
        // Adwo gets its credential at tap time, not at init.
        anWoClicked(addate);
    } else if (row == 0) {
        initBaiLing();
    }
    // Checked after the row's wall, for every row; an absent adsource matches neither value.
    if (adsource == "autosign") autoSign();
    if (adsource == "prize") showAlert("正在支持中，请稍候");

    // The row is deselected later rather than at once.
    menu::deselectLater(myTableView);
}

void AppMarketViewController::deselect() {
    if (myTableView) menu::deselect(*myTableView);
}

// ---- channel 0: O2Omobi ----

void AppMarketViewController::initBaiLing() {
    auto& client = services::O2OmobiClient::shared();
    client.setLogging(true);
    // Read without asking the login state: with no record there is no user_id.
    Json extra = Json::object();
    // The id is copied as it stands, whatever its JSON type.
    if (const auto* record = AccountController::getAccountInfo(); record && values::hasField(*record, "id"))
        extra["user_id"] = values::field(*record, "id");
    client.setExtraData(extra);
    client.showPointsWall(view());
}

// ---- channel 1: YouMi ----

bool AppMarketViewController::youmiInit(const Credential& addate) {
    // With no credential both stay empty and the client is still started with empty strings.
    std::string appId, appSecret;
    if (addate) {
        auto cut = addate->find("&&");
        if (cut == std::string::npos) {
            // Without the separator there is no secret; the wall is not opened.
            sys::warningLog("AppMarketViewController: channel 1 credentials lack \"&&\"; wall not opened");
            return false;
        }
        // Worked example: "abc&&xyz&&tail" gives id "abc" and secret "xyz"; "abc&&xyz" gives the
        // same, because find returns npos and substr then keeps all of "xyz".
        appId = addate->substr(0, cut);
        std::string rest = addate->substr(cut + 2);
        appSecret = rest.substr(0, rest.find("&&"));
    }
    auto& client = services::YouMiClient::shared();
    client.setUseInAppStore(false);
    client.start(appId, appSecret);
    // The wall is enabled only after start.
    client.enableWall();
    // The client keeps the window for as long as it lives (the whole process): a weak reference,
    // so it does not keep the screens alive past the application.
    auto app = AppDelegate::shared();
    // With no app delegate the client gets an empty weak pointer.
    client.setFullScreenWindow(std::weak_ptr<ui::Window>(app ? app->window() : nullptr));
    return true;
}

void AppMarketViewController::youmiClicked() {
    auto& client = services::YouMiClient::shared();
    // Set on every tap, so a login that changed since the last tap is picked up.
    client.setUserId(AccountController::currentUserIdText());
    // The two callbacks begin and end the task event under "youmi_iOS".
    client.showWall(
        true, [] { services::Analytics::shared().beginEvent(kTaskEvent, "youmi_iOS"); },
        [] { services::Analytics::shared().endEvent(kTaskEvent, "youmi_iOS"); });
}

// ---- channel 2: DianRu ----

void AppMarketViewController::dianruInit(const Credential& addate) {
    // Empty text when there is no credential; dianruApplicationKey hands this value to the client.
    str_dianru = addate.value_or("");
    std::weak_ptr<services::DianRuDelegate> delegate = weakSelf(this);
    services::DianRuClient::shared().initAdWall(delegate);
}

void AppMarketViewController::dianRuClicked() {
    // Hidden before the wall opens; it comes back either on failure below or in dianruWallClosed.
    showBar(false);
    if (!services::DianRuClient::shared().showAdWall(view())) {
        // No wall came up, so no close will ever give the bar back.
        sys::warningLog("AppMarketViewController: the DianRu wall did not open");
        showBar(true);
        return;
    }
    // Begun only once the wall is up; dianruWallClosed ends it.
    services::Analytics::shared().beginEvent(kTaskEvent, "dianru_iOS");
}

std::string AppMarketViewController::dianruUserId() { return AccountController::currentUserIdText(); }

void AppMarketViewController::dianruWallClosed() {
    showBar(true);
    services::Analytics::shared().endEvent(kTaskEvent, "dianru_iOS");
}

// ---- channel 3: Adwo ----

void AppMarketViewController::anwoInit() {
    // Runs on every viewWillAppear; the handlers capture the hub weakly, so stored handlers do not
    // keep it alive.
    std::weak_ptr<AppMarketViewController> weak = weakSelf(this);
    auto& client = services::AdwoClient::shared();
    client.registerResponseEvent(services::AdwoClient::kEventPresent, [weak] {
        if (auto s = weak.lock()) s->loginSelector();
    });
    client.registerResponseEvent(services::AdwoClient::kEventDismiss, [weak] {
        if (auto s = weak.lock()) s->dismissSelector();
    });
}

void AppMarketViewController::anWoClicked(const Credential& addate) {
    auto& client = services::AdwoClient::shared();
    // Logged in, the keyword is "userId=" plus the id; otherwise it is "userId=" alone.
    client.setKeywords({"userId=" + (AccountController::isLogin() ? AccountController::currentUserIdText() : "")});
    std::shared_ptr<ui::ViewController> root;
    // The wall is laid on the key window's root view; with no key window or no root it gets null.
    if (auto window = ui::Application::shared().keyWindow()) root = window->rootViewController();
    if (!client.presentWall(addate.value_or(""), root ? root->view() : nullptr)) sys::warningLog("AppMarketViewController: the Adwo wall was refused");
}

void AppMarketViewController::loginSelector() {
    // A nonzero code means the wall did not present, so the bar and the event are left as they
    // are.
    int code = services::AdwoClient::shared().latestErrorCode();
    if (code != 0) {
        sys::warningLogf("AppMarketViewController: the Adwo wall did not present (error %d)", code);
        return;
    }
    showBar(false);
    services::Analytics::shared().beginEvent(kTaskEvent, "anwo_iOS");
}

void AppMarketViewController::dismissSelector() {
    services::Analytics::shared().endEvent(kTaskEvent, "anwo_iOS");
    showBar(true);
}

// ---- channel 4: Waps ----

void AppMarketViewController::wanpuInit(const Credential& addate) {
    auto& client = services::WapsClient::shared();
    // The id is cleared at connect; wanpuClicked sets the real one on each tap.
    client.setUserId("");
    client.connect(addate.value_or(""), "appstore");
}

void AppMarketViewController::wanpuClicked() {
    // One registration for the hub's life: each close ends the task once.
    if (!_wapsObserverRegistered) {
        _wapsObserverRegistered = true;
        std::weak_ptr<AppMarketViewController> weak = weakSelf(this);
        sys::NotificationCenter::defaultCenter().addObserver(
            services::WapsClient::kOfferClosedNotification, this, [weak](const sys::Notification&) {
                if (auto s = weak.lock()) s->onOfferClosed();
            });
    }
    auto& client = services::WapsClient::shared();
    client.setUserId(AccountController::currentUserIdText());
    // If the wall does not open, the bar stays and no event begins.
    if (!client.showOffers(navigationView(), true, true)) {
        sys::warningLog("AppMarketViewController: the Waps wall did not open");
        return;
    }
    showBar(false);
    // The status bar is shown while the Waps wall is up.
    ui::Application::shared().setStatusBarHidden(false);
    services::Analytics::shared().beginEvent(kTaskEvent, "waps_iOS");
}

void AppMarketViewController::onOfferClosed() {
    showBar(true);
    services::Analytics::shared().endEvent(kTaskEvent, "waps_iOS");
}

// ---- the daily sign-in ----

void AppMarketViewController::autoSign() {
    // The alert's delegate is this hub held weakly, and its answer arrives in
    // alertView_clickedButtonAtIndex.
    auto alert = ui::AlertView::make("签到提示", "签到一次可获得1积分，连续7天额外赠送10分，连续30天额外赠送60分 ！",
                                     weakSelf(this), "立即签到");
    alert->show();
}

void AppMarketViewController::alertView_clickedButtonAtIndex(ui::AlertView&, int buttonIndex) {
    // Only index 0 acts; any other index is ignored.
    if (buttonIndex != 0) return;
    auto keep = keepAlive();
    auto nav = navigationController();
    // A blocking request to User/sign, tied to the navigation controller's view when there is one,
    // else to the hub's own view.
    Json reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + "User/sign", std::string("username=1"),
                                                                  nav ? nav->view() : view());
    // A reply that is not an object brings no alert.
    if (!reply.is_object()) return;
    // Status 1 counts as signed in and is logged as "signUp"; any other status is shown as already
    // signed today.
    if (reply::status(reply) == 1) {
        services::Analytics::shared().event("signUp", AccountController::currentUserIdText());
        showAlert("获得一个积分", "签到提示");
    } else {
        showAlert("您今天已签到，不要太贪心哦 ！", "签到提示");
    }
}
