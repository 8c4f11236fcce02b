#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/alert_view.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/navigation_controller.h"
#include "ui/scroll_view.h"
#include "ui/window.h"

// The application delegate: brings the application up, shows the first-launch guide once per
// installation, builds the four-tab shell with its own bottom bar, and serves the screens with the
// bar and the login screen. It is also the delegate of its own alerts.
class AppDelegate : public ui::ApplicationDelegate,
                    public ui::AlertViewDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr int kFirstTabTag = 200;
    static constexpr int kSimulatorAlertTag = 9001;
    static constexpr int kNotificationAlertTag = 9002;

    AppDelegate() = default;

    // Ends the process (the simulator refusal); the test harness replaces it.
    static std::function<void()> exitProcess;

    // The running application's delegate (screens reach the bar and the login screen through it).
    static std::shared_ptr<AppDelegate> shared();

    // Launch: the launch options are not read.
    bool application_didFinishLaunchingWithOptions(const nlohmann::ordered_json& options);

    // ui::ApplicationDelegate
    void applicationWillResignActive(ui::Application&) override;
    void applicationDidEnterBackground(ui::Application&) override;
    void applicationWillEnterForeground(ui::Application&) override;
    void applicationDidBecomeActive(ui::Application&) override;
    void applicationWillTerminate(ui::Application&) override;
    void application_didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const std::string& token) override;
    void application_didFailToRegisterForRemoteNotificationsWithError(ui::Application&, const std::string& error) override;
    void application_didReceiveRemoteNotification(ui::Application&, const nlohmann::ordered_json& userInfo) override;
    bool application_handleOpenURL(ui::Application&, const std::string& url) override;
    bool application_openURL_sourceApplication(ui::Application&, const std::string& url, const std::string& source);

    // ui::AlertViewDelegate
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int index) override;

    void initializePlat();
    void initQiDongZhiShi();
    void CanselZhiYin();
    void enterHomePage();
    void initViewControllers();
    void initBottomView();
    void bottomTabClicked(ui::Button& sender);
    void showBottomView();
    void hiddenBottomView();
    void didLogin();

    // The update check, on a thread of its own.
    void startUpdate();
    void updateAlert();

    std::shared_ptr<ui::Window> window() const { return _window; }
    void setWindow(std::shared_ptr<ui::Window> w) { _window = std::move(w); }

    // For the shell's readers (tests, front ends).
    const std::vector<std::shared_ptr<ui::NavigationController>>& controllers() const { return _controllersArray; }
    int selectedIndex() const { return _selectedIndex; }
    std::shared_ptr<ui::View> bottomView() const { return _bottomView; }
    std::shared_ptr<ui::ScrollView> guideView() const { return myscrollview; }
    const std::optional<nlohmann::ordered_json>& versionDict() const { return _versionDict; }

private:
    std::shared_ptr<ui::ScrollView> myscrollview;
    std::vector<std::shared_ptr<ui::NavigationController>> _controllersArray;
    int _selectedIndex = 0;
    std::shared_ptr<ui::View> _bottomView;
    std::shared_ptr<ui::Window> _window;
    std::optional<nlohmann::ordered_json> _versionDict;
    bool homePageEntered_ = false;
};
