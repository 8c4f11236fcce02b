#include "code/content/AppMarket/OfferWallScreen.h"

#include <map>

#include "ui/application.h"
#include "ui/control.h"
#include "ui/label.h"
#include "ui/window.h"

namespace {
struct Shown {
    std::shared_ptr<OfferWallScreen> overlay;  // a full-screen wall laid over the window
    std::weak_ptr<OfferWallScreen> presented;  // a wall presented over the application's screens
};
// The wall each network shows now.
std::map<std::string, Shown>& shownScreens() {
    static std::map<std::string, Shown> screens;
    return screens;
}

void present(const services::WallPresentation& p) {
    auto window = ui::Application::shared().keyWindow();
    if (!window) return;
    auto screen = std::make_shared<OfferWallScreen>(p);
    if (p.fullScreen) {
        // A wall in a window of its own: the screens beneath are not told they disappear.
        auto v = screen->view();
        v->setFrame(window->bounds());
        window->addSubview(v);
        shownScreens()[p.network] = {screen, {}};
        return;
    }
    std::shared_ptr<ui::ViewController> host = window->rootViewController();
    if (!host) return;
    while (auto presented = host->presentedViewController()) host = presented;
    shownScreens()[p.network] = {nullptr, screen};
    host->presentViewController(screen, false);
}

void dismiss(const std::string& network) {
    auto it = shownScreens().find(network);
    if (it == shownScreens().end()) return;
    Shown shown = it->second;
    shownScreens().erase(it);
    if (shown.overlay) shown.overlay->view()->removeFromSuperview();
    if (auto screen = shown.presented.lock(); screen && screen->presentingViewController())
        screen->dismissViewController(false);
}
}  // namespace

namespace {
constexpr long long kOfferPoints = 10;
constexpr const char* kOfferTitle = "完成一个任务 (+10积分)";
}  // namespace

void OfferWallScreen::viewDidLoad() {
    auto v = view();
    v->setBackgroundColor(ui::Color::white());
    double w = v->frame().width;
    auto title = std::make_shared<ui::Label>(ui::Rect{0, 30, w, 30}, presentation_.network + " 积分墙");
    title->setFont(ui::Font::boldSystem(18));
    title->setTextAlignment(ui::TextAlignment::Center);
    v->addSubview(title);
    std::string who = presentation_.userId.empty() ? "未登录" : presentation_.userId;
    auto user = std::make_shared<ui::Label>(ui::Rect{0, 70, w, 20}, "用户: " + who);
    user->setFont(ui::Font::system(14));
    user->setTextAlignment(ui::TextAlignment::Center);
    v->addSubview(user);
    auto close = ui::Button::make(ui::Button::Type::RoundedRect, ui::Rect{w / 2 - 50, 110, 100, 36});
    close->setTitle("关闭");
    auto closeWall = presentation_.close;
    close->addTarget(ui::TouchUpInside, [closeWall](ui::Button&) {
        if (closeWall) closeWall();
    });
    v->addSubview(close);

    // One offer of the wall: completing it credits the user through the network's server.
    auto offer = ui::Button::make(ui::Button::Type::RoundedRect, ui::Rect{w / 2 - 100, 160, 200, 36});
    offer->setTitle(kOfferTitle);
    auto complete = presentation_.completeOffer;
    offer->addTarget(ui::TouchUpInside, [complete](ui::Button&) {
        if (complete) complete(kOfferPoints);
    });
    v->addSubview(offer);
}

void OfferWallScreen::installPresenterIfNeeded() {
    if (services::wallPresenter().present) return;
    services::setWallPresenter({present, dismiss});
}
