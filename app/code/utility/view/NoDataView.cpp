/*
 * Builds the tap-sensitive no-data panel and passes each tap on to its delegate, when one is still
 * alive.
 */
#include "code/utility/view/NoDataView.h"

#include "code/utility/app/AppUtility.h"
#include "ui/gesture.h"

std::shared_ptr<NoDataView> NoDataView::initWithFrame_text(ui::Rect frame, const std::string& /*text*/) {
    auto view = std::make_shared<NoDataView>(frame);
    view->setBackgroundColor(AppUtility::getViewBGColor());
    view->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The action holds the panel weakly, so the recogniser never keeps the panel alive, and a tap
    // after the panel is gone does nothing.
    std::weak_ptr<NoDataView> weak = view;
    tap->addAction([weak](ui::GestureRecognizer&) {
        if (auto v = weak.lock()) v->viewTapped();
    });
    view->addGestureRecognizer(tap);
    return view;
}

void NoDataView::viewTapped() {
    if (auto d = delegate()) d->viewTapped();
}
