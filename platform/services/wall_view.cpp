/*
 * Builds the content every wall shows and drives DianJoy's landing-page view. layOutWallContent
 * turns a WallPresentation into a title, a user line, a close button and one offer button, and
 * fills an outcome label from offerOutcomeText when the report comes back. DianJoyWallView shows a
 * loading look, asks its delegate for the ids and notes them with DianJoyClient. After
 * kLoadSeconds a run-loop timer asks the client to open the wall. If that succeeds, the loading
 * look is replaced with that content, whose buttons act through DianJoyClient::shared().
 */
#include "services/wall_view.h"

#include "sys/clock.h"
#include "sys/log.h"
#include "sys/runloop.h"
#include "ui/control.h"

namespace services {

std::string offerOutcomeText(const std::string& network, const OfferReport& r) {
    switch (r.outcome) {
        case OfferReport::NoUser: return "未登录：本次任务不计积分，请先登录再做任务";
        case OfferReport::NoNetwork: return "未连接" + network + "：本次任务不计积分";
        case OfferReport::Told: return network + "已确认，积分到账后在“我的”中刷新查看";
        case OfferReport::Refused: return network + "未发放积分" + (r.info.empty() ? std::string() : "：" + r.info);
        // Unreachable breaks out to the return below, which also covers any value outside the
        // enum.
        case OfferReport::Unreachable: break;
    }
    return "无法连接" + network + "：本次任务不计积分，请稍后再试";
}

void layOutWallContent(ui::View& into, const WallPresentation& p) {
    double w = into.frame().width;
    auto title = std::make_shared<ui::Label>(ui::Rect{0, 30, w, 30}, p.network + " 积分墙");
    title->setFont(ui::Font::boldSystem(18));
    title->setTextAlignment(ui::TextAlignment::Center);
    into.addSubview(title);
    std::string who = p.userId.empty() ? "未登录" : p.userId;
    auto user = std::make_shared<ui::Label>(ui::Rect{0, 70, w, 20}, "用户: " + who);
    user->setFont(ui::Font::system(14));
    user->setTextAlignment(ui::TextAlignment::Center);
    into.addSubview(user);
    auto close = ui::Button::make(ui::Button::Type::RoundedRect, ui::Rect{w / 2 - 50, 110, 100, 36});
    close->setTitle("关闭");
    // The close and completeOffer functions are copied into the button actions, so the buttons do
    // not depend on the presentation after this returns.
    auto closeWall = p.close;
    close->addTarget(ui::TouchUpInside, [closeWall](ui::Button&) {
        if (closeWall) closeWall();
    });
    into.addSubview(close);

    // One offer of the wall: the network is told, and credits the user through the server.
    auto offer = ui::Button::make(ui::Button::Type::RoundedRect, ui::Rect{w / 2 - 100, 160, 200, 36});
    offer->setTitle(kWallOfferTitle);
    auto outcome = std::make_shared<ui::Label>(ui::Rect{10, 206, w - 20, 40});
    outcome->setFont(ui::Font::system(13));
    outcome->setTextAlignment(ui::TextAlignment::Center);
    outcome->setNumberOfLines(2);
    auto complete = p.completeOffer;
    const std::string network = p.network;
    // The label is held weakly by both the button action and the report callback. A report that
    // arrives after the label is gone sets nothing. Otherwise the "notifying" text is replaced
    // when done runs, which may happen within the complete call or later.
    std::weak_ptr<ui::Label> shown = outcome;
    offer->addTarget(ui::TouchUpInside, [complete, network, shown](ui::Button&) {
        if (!complete) return;
        if (auto l = shown.lock()) l->setText("正在通知" + network + "…");
        complete(kWallOfferPoints, [network, shown](const OfferReport& r) {
            if (auto l = shown.lock()) l->setText(offerOutcomeText(network, r));
        });
    });
    into.addSubview(offer);
    into.addSubview(outcome);
}

DianJoyWallView::DianJoyWallView(ui::Rect frame, std::weak_ptr<DianJoyDelegate> delegate)
    : View(frame), delegate_(std::move(delegate)) {
    setClipsToBounds(true);
}

DianJoyWallView::~DianJoyWallView() {
    if (timer_) sys::RunLoop::current().cancelTimer(timer_);
}

void DianJoyWallView::clear() {
    // Walks a copy of the subviews, because removeFromSuperview changes the list being iterated.
    for (auto v : std::vector<ui::ViewPtr>(subviews())) v->removeFromSuperview();
    spinner_.reset();
    loadingLabel_.reset();
}

void DianJoyWallView::setFrame(ui::Rect f) {
    View::setFrame(f);
    // Keeps the spinner and label centred when the frame changes; placeLoadingLook skips whichever
    // of them does not exist yet.
    placeLoadingLook();
}

void DianJoyWallView::placeLoadingLook() {
    const double w = frame().width, h = frame().height;
    if (spinner_) spinner_->setCenter({w / 2, h / 2 - 20});
    if (loadingLabel_) loadingLabel_->setFrame({0, h / 2, w, 20});
}

void DianJoyWallView::startFromBlankPage() {
    // Restarting cancels a pending load, so only the latest start's timer can call loaded. A
    // timer_ of 0 means no load is pending, which isLoading reports.
    if (timer_) sys::RunLoop::current().cancelTimer(timer_);
    timer_ = 0;
    clear();
    setBackgroundColor(loadingBackground_);
    spinner_ = std::make_shared<ui::ActivityIndicatorView>(indicatorStyle_);
    spinner_->startAnimating();
    addSubview(spinner_);
    loadingLabel_ = std::make_shared<ui::Label>(ui::Rect{}, loadingText_);
    loadingLabel_->setFont(ui::Font::system(15));
    loadingLabel_->setTextColor(loadingTextColor_);
    loadingLabel_->setTextAlignment(ui::TextAlignment::Center);
    addSubview(loadingLabel_);
    // The label was created with an empty rect, and this sizes it. For a 320x480 view the
    // spinner's centre is (160, 220) and the label's frame is (0, 240, 320, 20).
    placeLoadingLook();

    auto& client = DianJoyClient::shared();
    std::string appId, userId;
    // If the delegate is gone, both ids stay empty; they are still noted, and the load still runs
    // with an empty user id.
    if (auto d = delegate_.lock()) {
        appId = d->dianJoyApplicationId();
        userId = d->dianJoyUserId();
    }
    client.noteDelegateAnswers(appId, userId);
    std::weak_ptr<View> weak = weak_from_this();
    // The timer holds the view weakly, so a view destroyed before it fires is not touched (the
    // destructor also cancels it). The cast holds because the pointer came from this
    // DianJoyWallView. timer_ is cleared before loaded so isLoading is already false during it.
    timer_ = sys::RunLoop::current().addTimer(sys::seconds(kLoadSeconds), [weak, userId] {
        if (auto self = std::static_pointer_cast<DianJoyWallView>(weak.lock())) {
            self->timer_ = 0;
            self->loaded(userId);
        }
    });
}

void DianJoyWallView::loaded(const std::string& userId) {
    auto& client = DianJoyClient::shared();
    // openWall fails when the client was not started, and the view then keeps its loading look.
    if (!client.openWall(userId)) {
        // The landing page stays on its loading look, without the spinner.
        if (spinner_) spinner_->stopAnimating();
        return;
    }
    clear();
    setBackgroundColor(ui::Color::white());
    WallPresentation p;
    p.network = client.network();
    p.channel = client.channel();
    p.userId = userId;
    // The close and offer actions go through the shared client rather than capturing this view.
    p.close = [] { DianJoyClient::shared().close(); };
    p.completeOffer = [](long long points, OfferReportDone done) {
        DianJoyClient::shared().completeOffer(points, std::move(done));
    };
    layOutWallContent(*this, p);
}

}  // namespace services
