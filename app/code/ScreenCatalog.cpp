/*
 * Maps class names to screens for a developer command and for tests. A function-local static
 * std::map, built on first use, holds one Entry per name: a factory that makes the screen and an
 * optional opener that places it on a navigation controller. make calls only the factory. open
 * finds the running delegate's current tab and uses the opener when there is one; otherwise it
 * pushes the factory's screen, animated. Most entries come from plain<T>; four entries set up
 * their screen or the way it arrives on their own.
 */
#include "code/ScreenCatalog.h"

#include <functional>
#include <map>

#include "AppDelegate.h"
#include "code/ads/dianJoy/DianJoyViewController.h"
#include "code/content/AppMarket/AppMarketViewController.h"
#include "code/content/AppMarket/PromoteWebController.h"
#include "code/content/More/ChouJiangViewController.h"
#include "code/content/More/HeroViewController.h"
#include "code/content/More/MoreViewController.h"
#include "code/content/More/RichListViewController.h"
#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/ModifyMoneyPassViewController.h"
#include "code/content/PersonMsg/ModifyPersonPassViewController.h"
#include "code/content/PersonMsg/PersonMsgViewController.h"
#include "code/content/PersonMsg/PersonSettingViewController.h"
#include "code/content/PersonMsg/RegisterViewController.h"
#include "code/content/PersonMsg/promotionCernter/ApplyCenterViewController.h"
#include "code/content/PersonMsg/promotionCernter/ApplyDetailViewController.h"
#include "code/content/PersonMsg/promotionCernter/ScoreDetailViewController.h"
#include "code/content/PersonMsg/wealthCenter/MoneyRecordViewController.h"
#include "code/content/PersonMsg/wealthCenter/applyMoneyViewController.h"
#include "code/content/PersonMsg/wealthCenter/wealthCenterViewController.h"
#include "code/content/Setting/RedeemViewController.h"
#include "code/content/Setting/SettingViewController.h"
#include "code/utility/UExtend/ZEZActionSheet.h"
#include "code/utility/UExtend/ZEZInputController.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/webview/QVWebViewController.h"
#include "ui/label.h"
#include "ui/window.h"

namespace ScreenCatalog {

namespace {
using Factory = std::function<std::shared_ptr<ui::ViewController>()>;
// Puts a screen on a navigation controller; by default a new screen pushed, animated.
using Opener = std::function<void(const std::shared_ptr<ui::NavigationController>&)>;

// With open empty, open() pushes the result of make; with open set, the opener replaces the push
// and open() does not call make.
struct Entry {
    Factory make;
    Opener open;
};

template <class T>
Entry plain() {
    // Default-constructs T and leaves the opener empty.
    return {[] { return std::make_shared<T>(); }, {}};
}

// The promotion page of the server's site, as a screen that wants it would set it up.
Entry promotionPage() {
    // The address is kURLBase() with "Page/promote" appended.
    return {[] {
                auto screen = std::make_shared<PromoteWebController>();
                screen->setUrlStr(kURLBase() + "Page/promote");
                // The cast gives the lambda the return type that Factory expects.
                return std::static_pointer_cast<ui::ViewController>(screen);
            },
            {}};
}

// The hosted wall arrives the way the home tab's handler would bring it.
Entry hostedWall() {
    // make yields a bare screen, while open leaves the arrival to the class's own openOn, applied
    // to the tab's navigation controller.
    return {[] { return std::make_shared<DianJoyViewController>(); },
            [](const std::shared_ptr<ui::NavigationController>& nav) { DianJoyViewController::openOn(nav); }};
}

// The composer as a screen that lets a person write a short message would push it.
Entry composer() {
    return {[] {
                auto screen = std::make_shared<ZEZInputController>();
                screen->setBtnTitleRight("发送");
                return std::static_pointer_cast<ui::ViewController>(screen);
            },
            {}};
}

// The action sheet is no screen: it rises over the current one, its content view holding a
// placeholder where a user of the sheet would put its own. It has no delegate.
Entry actionSheet() {
    // The factory yields an empty pointer, so make("ZEZActionSheet") returns nullptr; only open
    // shows the sheet.
    return {[] { return std::shared_ptr<ui::ViewController>{}; },
            [](const std::shared_ptr<ui::NavigationController>& nav) {
                auto sheet = ZEZActionSheet::initWithHeight_WithSheetTitle(240, "请选择");
                // The placeholder spans the sheet's view: 320 wide and as tall as that view's
                // frame.
                auto hint = std::make_shared<ui::Label>(ui::Rect{0, 0, 320, sheet->view()->frame().height}, "内容区域");
                hint->setTextAlignment(ui::TextAlignment::Center);
                hint->setTextColor(ui::Color::gray());
                hint->setBackgroundColor(ui::Color::clear());
                sheet->view()->addSubview(hint);
                // Over the whole window, as the platform shows its sheets: above the bottom bar too.
                auto* window = nav->view()->window();
                // When the navigation view is in no window, the sheet goes on the navigation
                // controller's own view instead.
                sheet->showInView(window ? window->shared_from_this() : nav->view());
            }};
}

// One line a screen, kept in alphabetical order.
const std::map<std::string, Entry>& catalogue() {
    // Built once on the first call and shared afterwards. std::map orders its keys by byte value,
    // so names() lists lowercase-initial names such as applyMoneyViewController and
    // wealthCenterViewController after ZEZInputController, whatever order is written here.
    static const std::map<std::string, Entry> screens{
        {"AppMarketViewController", plain<AppMarketViewController>()},
        {"ApplyCenterViewController", plain<ApplyCenterViewController>()},
        {"ApplyDetailViewController", plain<ApplyDetailViewController>()},
        {"applyMoneyViewController", plain<applyMoneyViewController>()},
        {"BaseSettingViewController", plain<BaseSettingViewController>()},
        {"ChouJiangViewController", plain<ChouJiangViewController>()},
        {"DianJoyViewController", hostedWall()},
        {"HeroViewController", plain<HeroViewController>()},
        {"LoginViewController", plain<LoginViewController>()},
        {"ModifyMoneyPassViewController", plain<ModifyMoneyPassViewController>()},
        {"ModifyPersonPassViewController", plain<ModifyPersonPassViewController>()},
        {"MoneyRecordViewController", plain<MoneyRecordViewController>()},
        {"MoreViewController", plain<MoreViewController>()},
        {"PersonMsgViewController", plain<PersonMsgViewController>()},
        {"PersonSettingViewController", plain<PersonSettingViewController>()},
        {"PromoteWebController", promotionPage()},
        {"QVWebViewController", plain<QVWebViewController>()},
        {"RedeemViewController", plain<RedeemViewController>()},
        {"RegisterViewController", plain<RegisterViewController>()},
        {"RichListViewController", plain<RichListViewController>()},
        {"ScoreDetailViewController", plain<ScoreDetailViewController>()},
        {"SettingViewController", plain<SettingViewController>()},
        {"ZEZActionSheet", actionSheet()},
        {"ZEZInputController", composer()},
        {"wealthCenterViewController", plain<wealthCenterViewController>()},
    };
    return screens;
}
}  // namespace

std::shared_ptr<ui::ViewController> make(const std::string& className) {
    auto it = catalogue().find(className);
    // An unknown name gives nullptr.
    return it == catalogue().end() ? nullptr : it->second.make();
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& [name, factory] : catalogue()) out.push_back(name);
    return out;
}

bool open(const std::string& className) {
    // shared() is empty when the application's delegate is not an AppDelegate.
    auto app = AppDelegate::shared();
    if (!app) return false;
    const auto& tabs = app->controllers();
    int index = app->selectedIndex();
    // Before the home page the controller list is empty, so every index fails here and nothing
    // opens.
    if (index < 0 || index >= static_cast<int>(tabs.size())) return false;
    auto it = catalogue().find(className);
    if (it == catalogue().end()) return false;
    // The opener receives the shown tab's navigation controller; without one, a new screen is
    // pushed, animated.
    if (it->second.open)
        it->second.open(tabs[index]);
    else
        tabs[index]->pushViewController(it->second.make(), true);
    return true;
}

}  // namespace ScreenCatalog
