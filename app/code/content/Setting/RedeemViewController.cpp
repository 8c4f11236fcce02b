/*
 * Shows the four payout kinds as icon rows under a red ticker line and pushes the payout form for
 * a tapped kind. The form's title is that kind's name, so the form's initData selects the matching
 * kind. initViews sizes the ticker label to the measured text and attaches an endless linear
 * keyframe animation that carries it across the screen, with the table placed below. Pushing the
 * form hides the bottom bar, and viewWillAppear shows it again when this screen reappears.
 */
#include "code/content/Setting/RedeemViewController.h"

#include "AppDelegate.h"
#include "code/content/PersonMsg/wealthCenter/applyMoneyViewController.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/app/MenuRows.h"
#include "ui/image_view.h"
#include "ui/navigation_controller.h"
#include "ui/text.h"

const std::string RedeemViewController::kLineText =
    "一分钟前5432****兑换了2个Q币，8475****兑换了10元到财付通，8334****兑换了10元话费，3594****兑换了10元到支付宝，"
    "5625****兑换了30元到支付宝， 2943****兑换了10元到支付宝， 3408****兑换了50元到财付通，9127****兑换了1个Q币，"
    "3175****兑换了20元话费，8145****兑换了5个Q币，8184****兑换了10元到财付通，9234****兑换了10元话费,9194****"
    "兑换了30元到支付宝，8525****兑换了30元到支付宝， 7153****兑换20元到支付宝， 2208****兑换了10元到财付通，"
    "9854****兑换了4个Q币，3115****兑换了10元话费，4513****兑换了30元到支付宝， 2569****兑换了50元到财付通，"
    "9155****兑换了3个Q币，3895****兑换了10元话费，4525****兑换了30元到财付通，8144****兑换了20元话费，3254****"
    "兑换了10元到支付宝，5115****兑换了30元到支付宝， 2943****兑换了50元到支付宝， 3408****兑换了50元到财付通，"
    "9127****兑换了5个Q币，3858****兑换了10元话费，1125****兑换了3个Q币，8188****兑换了30元到财付通，9784****"
    "兑换了20元话费，9224****兑换了10元到支付宝，9565****兑换了30元到支付宝， 4563****兑换了50元到支付宝， "
    "9638****兑换了50元到财付通，9185****兑换了2个Q币，3665****兑换了20元话费，4787****兑换了50元到支付宝， "
    "3699****兑换了50元到财付通，9850****兑换了4个Q币，1851****兑换了10元话费!";

namespace {
// The payout kinds, in the rows' order; the name is also the form's title and kind.
const char* const kKindNames[] = {"Q币充值", "话费充值", "支付宝充值", "财付通充值"};
// Row 2, the aliPay row, gets a rounded, clipped icon; the other rows keep the icon menu::iconRow
// gives them.
constexpr int kRoundedIconRow = 2;
}  // namespace

void RedeemViewController::viewDidLoad() { runTemplate("积分兑换"); }

void RedeemViewController::viewDidUnload() {
    gunDLabel.reset();
    MenuViewController::viewDidUnload();
}

void RedeemViewController::viewWillAppear(bool animated) {
    ZEZController::viewWillAppear(animated);
    if (auto app = AppDelegate::shared()) app->showBottomView();
}

void RedeemViewController::initData() {
    _tableDict = menu::rowDescriptions({{"00", "QQ", kKindNames[0]},
                                        {"01", "phone", kKindNames[1]},
                                        {"02", "aliPay", kKindNames[2]},
                                        {"03", "QQPay", kKindNames[3]}});
}

void RedeemViewController::initViews() {
    if (!beginInitViews()) return;
    myTableView = menu::makeTable({0, 40, AppUtility::screenWidth(), AppUtility::screenHeight() - 70},
                                  weakSelf(this), weakSelf(this));

    const ui::Font font = ui::Font::system(16);
    // The label is exactly as wide as the whole text, so the line stays on one line and the
    // animation's end points can be derived from that width.
    const double width = ui::measureText(kLineText, font).width;
    gunDLabel = std::make_shared<ui::Label>(ui::Rect{0, 20, width, 20});
    gunDLabel->setFont(font);
    gunDLabel->setBackgroundColor(ui::Color::clear());
    gunDLabel->setText(kLineText);
    gunDLabel->setTextAlignment(ui::TextAlignment::Left);
    gunDLabel->setTextColor(ui::Color::red());

    // The centre runs from where the left edge stands at x 320 to where the right edge stands at
    // x 0, at constant speed, and starts over at once.
    const double y = gunDLabel->frame().y;
    ui::LayerAnimation fly;
    fly.kind = ui::LayerAnimation::Kind::Keyframe;
    fly.keyPath = "position";
    // For a label 2000 wide, the centre runs from 1320 to -1000 over kLineDuration seconds,
    // keeping the frame's y so the line does not move vertically.
    fly.values = {{width / 2 + 320, y}, {-width / 2, y}};
    fly.keyTimes = {0, 1};
    fly.timing = ui::timing::kLinear;
    fly.duration = kLineDuration;
    fly.repeatCount = ui::LayerAnimation::kRepeatForever;
    // Together with the forwards fill mode, this keeps the animation attached to the layer instead
    // of removing it when a cycle ends.
    fly.removedOnCompletion = false;
    fly.autoreverses = false;
    fly.fillMode = "forwards";
    gunDLabel->addAnimation(fly, kLineKey);

    // The line spans y 20 to 40, just above the table's top edge at y 40.
    view()->addSubview(gunDLabel);
    view()->addSubview(myTableView);
}

ui::TableViewCellPtr RedeemViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) {
    auto cell = menu::iconRow(tableView, ip, _tableDict, "SettingViewCellIdentifier", kIconTag, kNameTag,
                              {.icon = {5, 10, 40, 40}, .name = {55, 20, 80, 20}});
    if (ip.row == kRoundedIconRow)
        if (auto icon = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->viewWithTag(kIconTag))) {
            icon->setCornerRadius(8);
            icon->setClipsToBounds(true);
            icon->setBorderWidth(2);
            icon->setBorderColor(ui::Color::clear());
            icon->setContentMode(ui::ContentMode::ScaleAspectFit);
        }
    return cell;
}

void RedeemViewController::tableView_didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath ip) {
    // With one section the index is simply the row, 0 to 3, which matches kKindNames.
    sendToWebNumber(ip.row + 3 * ip.section);
    menu::deselectLater(myTableView);
}

void RedeemViewController::sendToWebNumber(int index) {
    // An index outside kKindNames is ignored, so nothing is pushed and the bottom bar stays
    // visible.
    if (index < 0 || index >= static_cast<int>(std::size(kKindNames))) return;
    auto form = std::make_shared<applyMoneyViewController>();
    form->setFoottitle(kKindNames[index]);
    if (auto nav = navigationController()) nav->pushViewController(form, true);
    // The bottom bar is hidden even if no navigation controller took the push; the form's back
    // button shows it again.
    if (auto app = AppDelegate::shared()) app->hiddenBottomView();
}
