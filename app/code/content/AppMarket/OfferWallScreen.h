#pragma once
#include <memory>
#include <string>

#include "services/offer_walls.h"
#include "ui/view_controller.h"

// The wall an offer-wall client shows: a plain screen of ours over the application naming the
// network and the user it is open for, with a close button that closes the wall through its client.
class OfferWallScreen : public ui::ViewController {
public:
    explicit OfferWallScreen(services::WallPresentation presentation) : presentation_(std::move(presentation)) {}
    void viewDidLoad() override;
    const services::WallPresentation& presentation() const { return presentation_; }

    // Installs the presenter that shows this screen for every client, unless one is installed.
    static void installPresenterIfNeeded();

private:
    services::WallPresentation presentation_;
};
