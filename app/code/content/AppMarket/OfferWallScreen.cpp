#include "code/content/AppMarket/OfferWallScreen.h"

#include <map>

#include "services/wall_view.h"
#include "ui/application.h"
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

void OfferWallScreen::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::white());
    services::layOutWallContent(*view(), presentation_);
}

void OfferWallScreen::installPresenterIfNeeded() {
    if (services::wallPresenter().present) return;
    services::setWallPresenter({present, dismiss});
}
