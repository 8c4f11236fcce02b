#pragma once
#include <memory>

#include "code/ZEZController.h"
#include "ui/alert_view.h"
#include "ui/control.h"
#include "ui/image_view.h"
#include "ui/label.h"

// The lucky wheel, "幸运抽奖": a confirmed draw costs points, the server picks the prize, the wheel
// turns to the prize's sector and an alert announces it. Builds its views in its own viewDidLoad.
// Angles are kept in half turns (1 is 180°).
class ChouJiangViewController : public ZEZController, public ui::AlertViewDelegate {
public:
    static constexpr double kSpinDuration = 2.5;
    static constexpr const char* kBannerKey = "doFly";

    ChouJiangViewController() = default;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void leftNavBtnClicked() override;

    void initBtns();
    void initMoveZhongJiang();
    void initZhuanPan();
    // The arrow: asks whether to draw.
    void XuanZhuan(ui::Button& sender);
    // Turns the wheel from where it rests to `random`.
    void choujiang();
    // The end of a spin: the prize of the sector the wheel rests on.
    void animationDidStop_finished(bool finished);

    // ui::AlertViewDelegate (the confirmation)
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // The target angle of a prize, or a negative number for a prize the wheel does not have.
    static double targetForPrize(long long lottery);

    const std::shared_ptr<ui::ImageView>& wheel() const { return image_zhuanPan; }
    const std::shared_ptr<ui::Button>& arrow() const { return bt_jianTou; }
    const std::shared_ptr<ui::Label>& banner() const { return _bannerLabel; }

private:
    void draw();

    std::shared_ptr<ui::ImageView> image_zhuanPan;
    std::shared_ptr<ui::Button> bt_jianTou;
    std::shared_ptr<ui::AlertView> alertV_isChou;
    std::shared_ptr<ui::Label> _tipLabel;
    std::shared_ptr<ui::View> _bannerBox;
    std::shared_ptr<ui::Label> _bannerLabel;
    float random = 0;
    float orign = 0;
    float abc = 0;
};
