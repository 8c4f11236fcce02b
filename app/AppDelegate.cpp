/*
 * Brings the application up and owns its shell. Launch sets up the offer-wall client and the
 * window, then shows either the once-per-installation guide or the home page. enterHomePage is
 * reached from launch or from the guide's button and builds the shell at most once: it starts the
 * update check on a spawned thread, makes one navigation controller per tab and lays the bottom
 * bar over the window. The bar's buttons carry the tags kFirstTabTag + index and switch the
 * window's root among the four controllers, with _selectedIndex tracking the one shown. The
 * delegate also answers its own alerts, telling them apart by tag.
 */
#include "AppDelegate.h"

#include "code/content/AppMarket/AppMarketViewController.h"
#include "code/content/More/MoreViewController.h"
#include "code/content/More/VersionCheck.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/PersonMsgViewController.h"
#include "code/content/PersonMsg/SmsWindow.h"
#include "code/content/Setting/RedeemViewController.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/Alert.h"
#include "code/utility/app/AppUtility.h"
#include "services/analytics.h"
#include "services/offer_walls.h"
#include "sys/device.h"
#include "sys/log.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "sys/user_defaults.h"
#include "ui/image_view.h"
#include "ui/screen.h"

// A std::function rather than a direct call so it can be swapped; by default it ends the process
// with status 0.
std::function<void()> AppDelegate::exitProcess = [] { std::exit(0); };

namespace {
struct TabSpec {
    const char* normal;
    const char* selected;
};
// Image names for each tab's normal and selected state, in the same order as the controllers built
// in initViewControllers, so entry i and controller i are the same tab.
constexpr TabSpec kTabs[4] = {
    {"tab_bg_home_normal", "tab_bg_home_pressed"},
    {"tab_bg_mine_normal", "tab_bg_mine_pressed"},
    {"tab_bg_more_normal", "tab_bg_more_pressed"},
    {"tab_bg_setting_normal", "tab_bg_setting_pressed"},
};
}  // namespace

// Empty when the application has no delegate or its delegate is not an AppDelegate, because
// dynamic_pointer_cast yields an empty pointer then.
std::shared_ptr<AppDelegate> AppDelegate::shared() {
    return std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared().delegate());
}

bool AppDelegate::application_didFinishLaunchingWithOptions(const nlohmann::ordered_json&) {
    auto& settings = sys::Settings::shared();
    auto& o2o = services::O2OmobiClient::shared();
    // The credentials come from the settings keys that AppSettings::define declares, so define and
    // the settings load must have run before launch.
    o2o.setup(settings.getString("o2omobi_app_id"), settings.getString("o2omobi_app_secret"));
    o2o.setPointsCallback([](unsigned long points) { sys::debugLogf("points = %lu", points); });

    isTimer = 1;

    // On a simulator the alert is tagged so that any of its buttons ends the process; launch still
    // goes on to build the window meanwhile.
    if (sys::Device::isSimulator()) {
        auto alert = ui::AlertView::make("", "本应用不支持模拟器运行", weak_from_this(), "确定");
        alert->setTag(kSimulatorAlertTag);
        alert->show();
    }

    initializePlat();

    _window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    _window->setBackgroundColor(ui::Color::black());

    services::Analytics::shared().event("startApp", AccountController::currentUserIdText());

    auto& defaults = sys::UserDefaults::standard();
    // everLaunched is set once and never cleared here, so the guide shows on the first launch
    // only; firstLaunch is rewritten on every launch and is true only on that first one.
    if (!defaults.boolForKey("everLaunched")) {
        defaults.setBool("everLaunched", true);
        defaults.setBool("firstLaunch", true);
        sys::debugLog("first launch: showing the guide");
        initQiDongZhiShi();
    } else {
        defaults.setBool("firstLaunch", false);
        enterHomePage();
    }

    ui::Application::shared().registerForRemoteNotificationTypes(ui::NotificationBadge | ui::NotificationSound |
                                                                  ui::NotificationAlert);
    return true;
}

void AppDelegate::initializePlat() {}

void AppDelegate::initQiDongZhiShi() {
    const double W = AppUtility::screenWidth();
    const double H = AppUtility::screenHeight();
    // The guide's scroll view is 20 taller than the screen height and pages horizontally; with W =
    // 320 the content is 1280 wide, four pages side by side.
    myscrollview = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, W, H + 20});
    myscrollview->setPagingEnabled(true);
    myscrollview->setDirectionalLockEnabled(true);
    myscrollview->setBackgroundColor(ui::Color::black());
    myscrollview->setShowsVerticalScrollIndicator(false);
    myscrollview->setShowsHorizontalScrollIndicator(true);
    myscrollview->setIndicatorStyle(ui::ScrollIndicatorStyle::White);
    myscrollview->setContentSize({4 * W, H + 20});

    const auto mode = ui::Screen::main().currentModeSize();
    // Only an exact 640 by 1136 screen mode picks the "_ip5" images and places the button 80 above
    // the bottom instead of 50; with H = 568 that puts it at y = 488.
    const bool tall = mode.width == 640 && mode.height == 1136;
    const char* kPages[4] = {"image_yindao_1", "image_yindao_2", "image_yindao_3", "image_yindao_4"};
    std::shared_ptr<ui::ImageView> pages[4];
    for (int i = 0; i < 4; ++i) {
        std::string name = std::string(kPages[i]) + (tall ? "_ip5" : "");
        pages[i] = std::make_shared<ui::ImageView>(AppUtility::getLocalImageWithCache(name));
        pages[i]->setFrame({i * W, 0, W, H + 20});
    }
    pages[0]->setBackgroundColor(ui::Color::blue());
    pages[1]->setBackgroundColor(ui::Color::orange());
    pages[1]->setUserInteractionEnabled(false);
    for (int i : {0, 2, 3}) pages[i]->setUserInteractionEnabled(true);

    auto button = ui::Button::make();
    button->setImage(AppUtility::getLocalImageWithCache("yindao_btn_1"), ui::Normal);
    button->setImage(AppUtility::getLocalImageWithCache("yindao_btn_2"), ui::Highlighted);
    button->setFrame({88, H - (tall ? 80 : 50), 143, 39});
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Weak capture, so the button does not keep the delegate alive; only the last page carries
    // this button.
    button->addAction(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->CanselZhiYin();
    });
    pages[3]->addSubview(button);

    for (auto& page : pages) myscrollview->addSubview(page);
    _window->addSubview(myscrollview);
    _window->makeKeyAndVisible();
}

void AppDelegate::CanselZhiYin() {
    if (myscrollview) myscrollview->removeFromSuperview();
    // A second tap on the button (it can arrive before the guide is gone) must not build a second shell.
    if (homePageEntered_) return;
    enterHomePage();
}

void AppDelegate::enterHomePage() {
    // Both launch and the guide's button reach this method; the flag makes any later call return
    // at once.
    if (homePageEntered_) return;
    homePageEntered_ = true;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // startUpdate blocks on its request, so it runs on a spawned thread; it hands the reply to the
    // main thread itself.
    sys::spawnThread([weak] {
        if (auto self = weak.lock()) self->startUpdate();
    });
    ui::Application::shared().setStatusBarHidden(false);
    initViewControllers();
    initBottomView();
}

void AppDelegate::initViewControllers() {
    // This order must match kTabs and the tags: controller i is opened by the button tagged
    // kFirstTabTag + i.
    std::shared_ptr<ui::ViewController> roots[4] = {
        std::make_shared<AppMarketViewController>(),
        std::make_shared<PersonMsgViewController>(),
        std::make_shared<MoreViewController>(),
        std::make_shared<RedeemViewController>(),
    };
    _controllersArray.clear();
    for (auto& root : roots) {
        auto nav = std::make_shared<ui::NavigationController>(root);
        // From system version 5.0 on, the bar takes its background image directly; below that,
        // applyNavigationBarBackground sets it.
        if (sys::Device::systemVersionNumber() >= 5.0)
            nav->navigationBar()->setBackgroundImage(AppUtility::getLocalImageWithCache("nav_bg"));
        else
            applyNavigationBarBackground(*nav->navigationBar());
        _controllersArray.push_back(nav);
    }
    _selectedIndex = 0;
    // Tab 0 starts as the root, matching the button that initBottomView marks selected;
    // initBottomView runs after this so the bar lies above the root view.
    _window->setRootViewController(_controllersArray[0]);
    _window->makeKeyAndVisible();
}

void AppDelegate::initBottomView() {
    const double W = AppUtility::screenWidth();
    const double H = AppUtility::screenHeight();
    // The bar sits 50 above the bottom, shifted down by 20; with H = 460 it starts at y = 430 and
    // spans 430 to 480.
    _bottomView = std::make_shared<ui::View>(ui::Rect{0, H - 50 + 20, W, 50});
    _bottomView->setBackgroundColor(ui::Color::clear());
    auto background = std::make_shared<ui::ImageView>(AppUtility::getLocalImageWithCache("bottom_bg"));
    background->setFrame({0, 0, 320, 50});
    _bottomView->addSubview(background);

    std::weak_ptr<AppDelegate> weak = weak_from_this();
    for (int i = 0; i < 4; ++i) {
        auto button = ui::Button::make();
        button->setTag(kFirstTabTag + i);
        // Four buttons, each 80 wide, side by side from x = 0; tab 3 starts at x = 240. Their tags
        // run from 200 to 203.
        button->setFrame({80.0 * i, 2, 80, 50});
        button->setImage(AppUtility::getLocalImageWithCache(kTabs[i].normal), ui::Normal);
        button->setImage(AppUtility::getLocalImageWithCache(kTabs[i].selected), ui::Selected);
        button->addAction(ui::TouchUpInside, [weak](ui::Control& sender) {
            if (auto self = weak.lock()) self->bottomTabClicked(static_cast<ui::Button&>(sender));
        });
        if (i == 0) button->setSelected(true);
        _bottomView->addSubview(button);
    }
    _window->addSubview(_bottomView);
}

void AppDelegate::bottomTabClicked(ui::Button& sender) {
    const int tag = sender.tag();
    // Only the pressed button ends selected; the background is an image view, not a Button, so the
    // cast skips it.
    for (auto& child : _bottomView->subviews()) {
        auto button = std::dynamic_pointer_cast<ui::Button>(child);
        if (!button) continue;
        if (button->tag() == tag) {
            if (!button->isSelected()) button->setSelected(true);
        } else if (button->isSelected()) {
            button->setSelected(false);
        }
    }
    const int index = tag - kFirstTabTag;
    // A tag outside the controllers' range still changes the selection but switches nothing.
    if (index < 0 || index >= static_cast<int>(_controllersArray.size())) return;
    // Tapping the tab already shown returns that tab to its root screen.
    if (index == _selectedIndex) {
        _controllersArray[index]->popToRootViewController(true);
        return;
    }
    // The tab being left is reset to its root, so returning to it later starts there; the bar is
    // raised again so the new root's view does not cover it.
    _controllersArray[_selectedIndex]->popToRootViewController(true);
    _window->setRootViewController(_controllersArray[index]);
    _window->bringSubviewToFront(_bottomView);
    _selectedIndex = index;
}

// Screens show or hide the bar through these two methods; before the home page, _bottomView is
// empty and they do nothing.
void AppDelegate::showBottomView() {
    if (_bottomView) _bottomView->setHidden(false);
}

void AppDelegate::hiddenBottomView() {
    if (_bottomView) _bottomView->setHidden(true);
}

void AppDelegate::didLogin() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Posted to the main thread so that any thread may call it; it does nothing before the shell
    // exists and otherwise pushes the login screen on whichever tab is shown.
    sys::runOnMain([weak] {
        auto self = weak.lock();
        if (!self || self->_controllersArray.empty()) return;
        auto login = std::make_shared<LoginViewController>();
        self->_controllersArray[self->_selectedIndex]->pushViewController(login, true);
    });
}

// ---- Application state, remote notifications and the delegate's alerts ----

void AppDelegate::applicationWillResignActive(ui::Application&) { services::Analytics::shared().event("quitApp"); }

// Resigning active and entering the background both send the same "quitApp" event.
void AppDelegate::applicationDidEnterBackground(ui::Application&) { services::Analytics::shared().event("quitApp"); }

void AppDelegate::applicationWillEnterForeground(ui::Application&) {}

void AppDelegate::applicationDidBecomeActive(ui::Application&) {}

void AppDelegate::applicationWillTerminate(ui::Application&) {}

void AppDelegate::application_didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const std::string&) {}

void AppDelegate::application_didFailToRegisterForRemoteNotificationsWithError(ui::Application&,
                                                                                const std::string& error) {
    sys::warningLog("Regist fail" + error);
}

void AppDelegate::application_didReceiveRemoteNotification(ui::Application&, const nlohmann::ordered_json& userInfo) {
    // The alert's text is fixed; the payload goes only to the debug log. The tag makes its button
    // just close it.
    auto alert = ui::AlertView::make("通知", "我的信息", weak_from_this(), "取消");
    alert->setTag(kNotificationAlertTag);
    alert->show();
    sys::debugLog("remote notification: " + userInfo.dump());
}

// Both URL handlers accept every URL without reading it.
bool AppDelegate::application_handleOpenURL(ui::Application&, const std::string&) { return true; }

bool AppDelegate::application_openURL_sourceApplication(ui::Application&, const std::string&, const std::string&) {
    return true;
}

void AppDelegate::alertView_clickedButtonAtIndex(ui::AlertView& alert, int index) {
    // Any button of the simulator alert ends the application.
    if (alert.tag() == kSimulatorAlertTag) {
        ui::Application::shared().terminate();
        exitProcess();
    }
    // Only the update alert's button opens the kept address; the notification alert just closes.
    if (alert.tag() == kNotificationAlertTag || index != 0) return;
    if (!_versionDict) return;
    versioncheck::openDownload(values::textField(*_versionDict, "url"));
}
