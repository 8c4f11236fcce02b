/*
 * Runs the lucky-wheel screen. viewDidLoad lays out the tip, the scrolling winners banner, the
 * wheel and its arrow. The arrow asks for confirmation; the confirmed alert calls draw, which
 * posts User/lottery and maps the prize to a target angle. choujiang then spins the wheel there,
 * and the spin's end re-enables the arrow and announces the sector. The fields random, orign and
 * abc carry the wheel's angle from one spin to the next.
 */
#include "code/content/More/ChouJiangViewController.h"

#include <cmath>
#include <utility>

#include "AppDelegate.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/app/Alert.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "services/analytics.h"
#include "ui/navigation_controller.h"
#include "ui/screen.h"
#include "ui/text.h"

namespace {

constexpr const char* kTip =
    "友情提示：此抽奖纯属娱乐，所有积分奖励均为系统随机，每次抽奖扣除20积分，扣除积分记录和中奖积分记录将在我的积分明细显示，"
    "快来试下运气吧 ！";
constexpr const char* kWinners =
    "最新中奖：Tobrin用户774965*** 抽中了2000积分   Tobrin用户323965*** 抽中了1000积分  Tobrin用户532135*** "
    "抽中了500积分  Tobrin用户6323234*** 抽中了100积分 Tobrin用户563432*** 抽中了50积分";

// The prizes the wheel has, and the middle of each one's sector.
constexpr std::pair<long long, double> kPrizeTargets[] = {
    {10, 1 / 12.0},  {1000, 3 / 12.0}, {500, 7 / 12.0},   {100, 11 / 12.0},
    {50, 15 / 12.0}, {20, 19 / 12.0},  {2000, 23 / 12.0},
};

// What each of the twelve sectors announces.
constexpr std::pair<const char*, const char*> kSectorAlerts[12] = {
    {"您中了10积分！ ", "确定"},  {"您中了1000积分！ ", "确定"}, {"您中了10积分！ ", "确定"},
    {"您中了500积分！ ", "确定"}, {"您中了10积分！ ", "确定"},   {"您中了100积分！ ", "确定"},
    {"您中了10积分！ ", "确定"},  {"您中了50积分！ ", "确定"},   {"您中了10积分！ ", "确定"},
    {"您中了20积分！ ", "确定"},  {"您中了10积分！ ", "确定"},   {"您中了2000积分！ ", "确定！"},
};

// True only on a screen exactly 568 points tall; the tip, banner and wheel take larger or lower
// frames there.
bool tallScreen() { return ui::Screen::main().bounds().height == 568; }

}  // namespace

// A linear search of kPrizeTargets: 500 gives 7/12, while a prize the table lacks, such as 30,
// gives -1.
double ChouJiangViewController::targetForPrize(long long lottery) {
    for (auto [prize, target] : kPrizeTargets)
        if (prize == lottery) return target;
    return -1;
}

void ChouJiangViewController::viewDidLoad() {
    ZEZController::viewDidLoad();
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();
    navigationItem().setLeftBarButtonItem(AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
        navAction(&ZEZController::leftNavBtnClicked), std::string("返回")));
    // Nothing sets it back: the tab's bar stays black from here on.
    if (auto nav = navigationController()) nav->navigationBar()->setBackgroundColor(ui::Color::black());
    setTitle("幸运抽奖");
    view()->setBackgroundColor(AppUtility::getViewBGColor());
    initBtns();
    initZhuanPan();
}

void ChouJiangViewController::viewWillAppear(bool animated) {
    ZEZController::viewWillAppear(animated);
    // Hidden again each time the screen appears; leftNavBtnClicked shows it before popping.
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();
}

void ChouJiangViewController::leftNavBtnClicked() {
    if (auto app = AppDelegate::shared()) app->showBottomView();
    if (auto nav = navigationController()) nav->popViewController(true);
}

void ChouJiangViewController::initBtns() {
    const ui::Font font = ui::Font::system(14);
    const double h = ui::measureText(kTip, font, 300).height;
    // The label is as tall as the tip measures when wrapped at 300 points in the 14-point system
    // font, so the whole text shows.
    _tipLabel = std::make_shared<ui::Label>(ui::Rect{10, tallScreen() ? 340.0 : 260.0, 300, h});
    _tipLabel->setFont(font);
    _tipLabel->setNumberOfLines(0);
    _tipLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    _tipLabel->setBackgroundColor(ui::Color::clear());
    _tipLabel->setText(kTip);
    view()->addSubview(_tipLabel);
    initMoveZhongJiang();
}

void ChouJiangViewController::initMoveZhongJiang() {
    // The box does not clip, so the 1500-point label inside it shows beyond the box's 300-point
    // width.
    _bannerBox = std::make_shared<ui::View>(ui::Rect{10, tallScreen() ? 430.0 : 350.0, 300, 40});
    _bannerBox->setBackgroundColor(ui::Color::clear());
    _bannerBox->setClipsToBounds(false);
    _bannerLabel = std::make_shared<ui::Label>(ui::Rect{0, 10, 1500, 15});
    _bannerLabel->setTextColor(ui::Color::red());
    _bannerLabel->setBackgroundColor(ui::Color::clear());
    _bannerLabel->setText(kWinners);
    _bannerBox->addSubview(_bannerLabel);
    view()->addSubview(_bannerBox);

    ui::LayerAnimation fly;
    fly.kind = ui::LayerAnimation::Kind::Keyframe;
    fly.keyPath = "position";
    // The label's position moves from x 1000 to x -1500 over 10 seconds, repeating without end and
    // kept after each pass.
    fly.values = {{1000, 10}, {-1500, 10}};
    fly.keyTimes = {0, 1.5};
    fly.duration = 10;
    fly.repeatCount = ui::LayerAnimation::kRepeatForever;
    fly.autoreverses = false;
    fly.removedOnCompletion = false;
    fly.fillMode = "forwards";
    _bannerLabel->addAnimation(fly, kBannerKey);
}

void ChouJiangViewController::initZhuanPan() {
    // Both start at zero, so the first spin starts from angle 0.
    abc = 0;
    orign = 0;
    const bool tall = tallScreen();
    // A 568-point screen gets a 320-point wheel at the left edge; others get a 256-point one
    // centred by its x of 32 (32 + 256 + 32 = 320).
    image_zhuanPan = std::make_shared<ui::ImageView>(tall ? ui::Rect{0, 0, 320, 320} : ui::Rect{32, 0, 256, 256});
    image_zhuanPan->setImage(AppUtility::getLocalImage("zhuanPan_yuan"));
    view()->addSubview(image_zhuanPan);

    // The arrow is scaled with the wheel: 120x210 over the larger one, 96x168 over the smaller
    // (both 0.8 of the larger).
    bt_jianTou = ui::Button::make(ui::Button::Type::Custom,
                                  tall ? ui::Rect{101, 55, 120, 210} : ui::Rect{112.8, 44, 96, 168});
    bt_jianTou->setImage(AppUtility::getLocalImage("zhuanPan_jiantou"), ui::Normal);
    bt_jianTou->setImage(AppUtility::getLocalImage("zhuanPan_jiantou_press"), ui::Highlighted);
    bt_jianTou->addTarget(weakSelf(this),
                          &ChouJiangViewController::XuanZhuan, ui::TouchUpInside);
    view()->addSubview(bt_jianTou);
}

void ChouJiangViewController::XuanZhuan(ui::Button&) {
    alertV_isChou = ui::AlertView::make(
        "系统提示", "每次抽奖需要消耗20积分，确定抽奖吗？",
        weakSelf(this),
        "不抽了", {"确定抽奖"});
    alertV_isChou->show();
}

void ChouJiangViewController::alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // Index 1 is "确定抽奖", the only button besides the cancel "不抽了"; any other alert or button draws
    // nothing.
    if (&alert != alertV_isChou.get() || buttonIndex != 1) return;
    draw();
}

void ChouJiangViewController::draw() {
    // Keeps this controller alive until draw returns.
    auto keep = keepAlive();
    auto nav = navigationController();
    auto reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + "User/lottery", std::nullopt,
                                                                 nav ? nav->view() : nullptr);
    // A reply that is not a dictionary ends the draw without a message.
    if (!reply.is_object()) return;
    const long long status = reply::status(reply);
    // Status 2 means too few points and 3 a server error, each with its own alert; any other
    // status counts as a drawn prize.
    if (status == 2) {
        showAlert("抽奖失败，积分不足 ！", "提示");
        return;
    }
    if (status == 3) {
        showAlert("系统错误，请稍后再试 ！", "提示");
        return;
    }
    // The server has drawn: the event counts the draw whatever prize it names.
    services::Analytics::shared().event("lottery", AccountController::currentUserIdText());
    // The wheel can only stop on a prize it has; for any other it does not turn.
    const double target = targetForPrize(values::intField(reply::data(reply), "lottery"));
    if (target < 0) {
        reply::showInfo(reply);
        return;
    }
    random = static_cast<float>(target);
    choujiang();
}

void ChouJiangViewController::choujiang() {
    // On the first spin orign and abc are both 0, so the start is 0. Afterwards orign holds the
    // last target and abc is 1, giving (target + 1)π. That is the same angle modulo 2π as the last
    // end, (target + 11)π, so the wheel starts where it rests.
    const double from = (static_cast<double>(orign) + abc) * M_PI;
    // Eleven extra half turns before the target: for 500 the wheel ends at (7/12 + 11)π, about
    // 11.58π.
    const double to = (static_cast<double>(random) + 11) * M_PI;
    ui::LayerAnimation spin;
    spin.keyPath = "transform.rotation";
    spin.from = {from};
    spin.to = {to};
    spin.duration = kSpinDuration;
    spin.timing = ui::timing::kEaseInEaseOut;
    auto weak = weakSelf(this);
    spin.didStop = [weak](bool finished) {
        if (auto self = weak.lock()) self->animationDidStop_finished(finished);
    };
    // The arrow rests while the wheel turns.
    bt_jianTou->setUserInteractionEnabled(false);
    image_zhuanPan->addAnimation(spin);
    // Set to the end angle so the wheel stays there once the animation is gone.
    image_zhuanPan->setRotation(to);
    orign = random;
    abc = 1;
    // Reduces the kept target to [0, 2). The values in kPrizeTargets already lie there, so 7/12
    // stays 7/12.
    orign = static_cast<float>(std::fmod(static_cast<double>(orign), 2.0));
}

void ChouJiangViewController::animationDidStop_finished(bool) {
    if (bt_jianTou) bt_jianTou->setUserInteractionEnabled(true);
    // A spin that ends after the screen has gone announces nothing.
    if (!navigationController()) return;
    const double angle = orign;
    if (angle < 0 || angle >= 2) return;
    for (int k = 0; k < 12; ++k) {
        // Each sector spans a sixth of a half turn: 7/12 falls in k = 3 (3/6 up to 4/6), whose
        // alert announces 500 points.
        if (angle >= k / 6.0 && angle < (k + 1) / 6.0) {
            ui::AlertView::make("恭喜中奖！", kSectorAlerts[k].first, {}, kSectorAlerts[k].second)->show();
            return;
        }
    }
}
