#pragma once
// The walls' look: what every wall of ours shows, and DianJoy's landing-page wall view, which the
// application lays into a screen of its own.
#include <cstdint>
#include <memory>
#include <string>

#include "services/offer_walls.h"
#include "ui/activity_indicator.h"
#include "ui/label.h"
#include "ui/view.h"

namespace services {

// The points an offer of our walls is worth, and its button's title.
constexpr long long kWallOfferPoints = 10;
constexpr const char* kWallOfferTitle = "完成一个任务 (+10积分)";

// What a wall tells the user about an offer just completed.
std::string offerOutcomeText(const std::string& network, const OfferReport& report);

// A wall's content laid into `into`, as wide as it is: the network's name, the user the wall is
// open for, a close button and one offer.
void layOutWallContent(ui::View& into, const WallPresentation& presentation);

// DianJoy's wall view. It starts blank; from its blank page it shows the loading look (the colours,
// text and spinner set on it), asks its delegate for the application id and the user id, and
// after a moment shows the wall for that user. Its close button closes the wall through the client.
class DianJoyWallView : public ui::View {
public:
    // How long the landing page takes to load, in the application's time.
    static constexpr double kLoadSeconds = 1.5;

    DianJoyWallView(ui::Rect frame, std::weak_ptr<DianJoyDelegate> delegate);
    ~DianJoyWallView() override;

    // The loading look.
    void setLoadingBackgroundColor(ui::Color c) { loadingBackground_ = c; }
    void setLoadingTextColor(ui::Color c) { loadingTextColor_ = c; }
    void setLoadingText(std::string text) { loadingText_ = std::move(text); }
    void setLoadingIndicatorStyle(ui::ActivityIndicatorStyle style) { indicatorStyle_ = style; }

    void startFromBlankPage();
    bool isLoading() const { return timer_ != 0; }

    void setFrame(ui::Rect f) override;

private:
    void clear();
    void loaded(const std::string& userId);
    // Centres the loading look in the view.
    void placeLoadingLook();

    std::weak_ptr<DianJoyDelegate> delegate_;
    ui::Color loadingBackground_ = ui::Color::white();
    ui::Color loadingTextColor_ = ui::Color::black();
    std::string loadingText_;
    ui::ActivityIndicatorStyle indicatorStyle_ = ui::ActivityIndicatorStyle::Gray;
    std::uint64_t timer_ = 0;
    std::shared_ptr<ui::ActivityIndicatorView> spinner_;
    std::shared_ptr<ui::Label> loadingLabel_;
};

}  // namespace services
