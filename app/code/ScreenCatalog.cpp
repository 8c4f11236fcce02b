#include "code/ScreenCatalog.h"

#include <functional>
#include <map>

#include "AppDelegate.h"
#include "code/content/AppMarket/AppMarketViewController.h"
#include "code/content/More/ChouJiangViewController.h"
#include "code/content/More/HeroViewController.h"
#include "code/content/More/MoreViewController.h"
#include "code/content/More/RichListViewController.h"
#include "code/content/PersonMsg/BaseSettingViewController.h"
#include "code/content/PersonMsg/LoginViewController.h"
#include "code/content/PersonMsg/PersonMsgViewController.h"
#include "code/content/PersonMsg/PersonSettingViewController.h"
#include "code/content/PersonMsg/RegisterViewController.h"
#include "code/content/PersonMsg/promotionCernter/ApplyDetailViewController.h"
#include "code/content/PersonMsg/promotionCernter/ScoreDetailViewController.h"
#include "code/content/PersonMsg/wealthCenter/MoneyRecordViewController.h"
#include "code/content/Setting/RedeemViewController.h"
#include "code/content/Setting/SettingViewController.h"
#include "code/utility/webview/QVWebViewController.h"

namespace ScreenCatalog {

namespace {
using Factory = std::function<std::shared_ptr<ui::ViewController>()>;

template <class T>
Factory plain() {
    return [] { return std::make_shared<T>(); };
}

// One line a screen, kept in alphabetical order.
const std::map<std::string, Factory>& catalogue() {
    static const std::map<std::string, Factory> screens{
        {"AppMarketViewController", plain<AppMarketViewController>()},
        {"ApplyDetailViewController", plain<ApplyDetailViewController>()},
        {"BaseSettingViewController", plain<BaseSettingViewController>()},
        {"ChouJiangViewController", plain<ChouJiangViewController>()},
        {"HeroViewController", plain<HeroViewController>()},
        {"LoginViewController", plain<LoginViewController>()},
        {"MoneyRecordViewController", plain<MoneyRecordViewController>()},
        {"MoreViewController", plain<MoreViewController>()},
        {"PersonMsgViewController", plain<PersonMsgViewController>()},
        {"PersonSettingViewController", plain<PersonSettingViewController>()},
        {"QVWebViewController", plain<QVWebViewController>()},
        {"RedeemViewController", plain<RedeemViewController>()},
        {"RegisterViewController", plain<RegisterViewController>()},
        {"RichListViewController", plain<RichListViewController>()},
        {"ScoreDetailViewController", plain<ScoreDetailViewController>()},
        {"SettingViewController", plain<SettingViewController>()},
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
