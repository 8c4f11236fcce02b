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

// What the wall tells the user about an offer just completed.
std::string outcomeText(const std::string& network, const services::OfferReport& r) {
    switch (r.outcome) {
        case services::OfferReport::NoUser: return "未登录：本次任务不计积分，请先登录再做任务";
        case services::OfferReport::NoNetwork: return "未连接" + network + "：本次任务不计积分";
        case services::OfferReport::Told: return network + "已确认，积分到账后在“我的”中刷新查看";
        case services::OfferReport::Refused:
            return network + "未发放积分" + (r.info.empty() ? std::string() : "：" + r.info);
        case services::OfferReport::Unreachable: break;
    }
    return "无法连接" + network + "：本次任务不计积分，请稍后再试";
}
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

    // One offer of the wall: the network is told, and credits the user through the server.
    auto offer = ui::Button::make(ui::Button::Type::RoundedRect, ui::Rect{w / 2 - 100, 160, 200, 36});
    offer->setTitle(kOfferTitle);
    auto outcome = std::make_shared<ui::Label>(ui::Rect{10, 206, w - 20, 40});
    outcome->setFont(ui::Font::system(13));
    outcome->setTextAlignment(ui::TextAlignment::Center);
    outcome->setNumberOfLines(2);
    auto complete = presentation_.completeOffer;
    const std::string network = presentation_.network;
    std::weak_ptr<ui::Label> shown = outcome;
    offer->addTarget(ui::TouchUpInside, [complete, network, shown](ui::Button&) {
        if (!complete) return;
        if (auto l = shown.lock()) l->setText("正在通知" + network + "…");
        complete(kOfferPoints, [network, shown](const services::OfferReport& r) {
            if (auto l = shown.lock()) l->setText(outcomeText(network, r));
        });
    });
    v->addSubview(offer);
    v->addSubview(outcome);
}

void OfferWallScreen::installPresenterIfNeeded() {
    if (services::wallPresenter().present) return;
    services::setWallPresenter({present, dismiss});
}
