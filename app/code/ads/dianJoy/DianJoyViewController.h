#pragma once
#include <memory>
#include <string>

#include "services/offer_walls.h"
#include "services/wall_view.h"
#include "ui/navigation_controller.h"
#include "ui/view_controller.h"

// A full-screen host for DianJoy's offer wall: the client's landing-page view laid into a screen of
// our own, faded in, and taken away again when the client reports that the wall was hidden, which
// also gives back the navigation bar and the bottom tab bar, pops the screen and ends "doTask".
class DianJoyViewController : public ui::ViewController, public services::DianJoyDelegate {
public:
    static constexpr const char* kTaskEvent = "doTask";
    static constexpr const char* kTaskLabel = "dianjoy_iOS";
    static constexpr double kFadeSeconds = 0.6;

    // How the wall is opened on a navigation controller: its bar hidden, a new screen pushed without
    // animation, the bottom tab bar hidden, "doTask" begun.
    static std::shared_ptr<DianJoyViewController> openOn(const std::shared_ptr<ui::NavigationController>& nav);

    DianJoyViewController() = default;
    ~DianJoyViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void addAdWall();

    // services::DianJoyDelegate
    std::string dianJoyApplicationId() override { return ""; }
    std::string dianJoyUserId() override;
    void dianJoyWallHidden() override;

    const std::shared_ptr<services::DianJoyWallView>& landingPageView() const { return _landingPageView; }

private:
    void addFade();

    std::shared_ptr<services::DianJoyWallView> _landingPageView;
    bool _closed = false;
};
