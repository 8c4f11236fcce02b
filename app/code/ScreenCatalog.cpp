#include "code/ScreenCatalog.h"

#include <functional>
#include <map>

#include "AppDelegate.h"
#include "code/content/AppMarket/AppMarketViewController.h"
#include "code/content/AppMarket/PromoteWebController.h"
#include "code/content/More/MoreViewController.h"
#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/PersonMsgViewController.h"
#include "code/content/PersonMsg/PersonSettingViewController.h"
#include "code/content/PersonMsg/RegisterViewController.h"
#include "code/content/Setting/RedeemViewController.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/webview/QVWebViewController.h"

namespace ScreenCatalog {

namespace {
using Factory = std::function<std::shared_ptr<ui::ViewController>()>;

template <class T>
Factory plain() {
    return [] { return std::make_shared<T>(); };
}

// The promotion page of the server's site, as a screen that wants it would set it up.
std::shared_ptr<ui::ViewController> promotionPage() {
    auto screen = std::make_shared<PromoteWebController>();
    screen->setUrlStr(kURLBase() + "Page/promote");
    return screen;
}

// One line a screen, kept in alphabetical order.
const std::map<std::string, Factory>& catalogue() {
    static const std::map<std::string, Factory> screens{
        {"AppMarketViewController", plain<AppMarketViewController>()},
        {"BaseSettingViewController", plain<BaseSettingViewController>()},
        {"LoginViewController", plain<LoginViewController>()},
        {"MoreViewController", plain<MoreViewController>()},
        {"PersonMsgViewController", plain<PersonMsgViewController>()},
        {"PersonSettingViewController", plain<PersonSettingViewController>()},
        {"PromoteWebController", promotionPage},
        {"QVWebViewController", plain<QVWebViewController>()},
        {"RedeemViewController", plain<RedeemViewController>()},
        {"RegisterViewController", plain<RegisterViewController>()},
    };
    return screens;
}
}  // namespace

std::shared_ptr<ui::ViewController> make(const std::string& className) {
    auto it = catalogue().find(className);
    return it == catalogue().end() ? nullptr : it->second();
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& [name, factory] : catalogue()) out.push_back(name);
    return out;
}

bool open(const std::string& className) {
    auto app = AppDelegate::shared();
    if (!app) return false;
    const auto& tabs = app->controllers();
    int index = app->selectedIndex();
    if (index < 0 || index >= static_cast<int>(tabs.size())) return false;
    auto screen = make(className);
    if (!screen) return false;
    tabs[index]->pushViewController(screen, true);
    return true;
}

}  // namespace ScreenCatalog
