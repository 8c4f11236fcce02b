/*
 * Builds the one-column picker panel. wheel() creates the done/cancel bar and the wheel lazily on
 * its first call. show() sizes the panel to the host and makes those parts. It then wires done so
 * the wheel's selection is read at the moment done fires.
 */
#include "ui/list_picker.h"

namespace ui {

ListPicker::ListPicker(std::string title, std::vector<std::string> rows, int initialPosition)
    : title_(std::move(title)), rows_(std::move(rows)), initial_(initialPosition) {
    // The panel's content is exactly one wheel high.
    setContentHeight(PickerView::kHeight);
}

// Parts are made on first use: children attach only once the panel is owned.
const PickerViewPtr& ListPicker::wheel() {
    // show() makes the parts right after make_shared; every later call returns the same wheel.
    if (!wheel_) {
        setDoneCancelBar(title_);
        wheel_ = View::make<PickerView>(Rect{0, 0, frame().width, PickerView::kHeight});
        contentView()->addSubview(wheel_);
        wheel_->setRows(rows_);
        wheel_->selectRow(initial_);
    }
    return wheel_;
}

void ListPicker::layoutSubviews() {
    RisingPanel::layoutSubviews();
    // Keeps the wheel as wide as the panel after a resize; before the wheel exists there is
    // nothing to move.
    if (wheel_) wheel_->setFrame({0, 0, frame().width, PickerView::kHeight});
}

int ListPicker::selectedPosition() { return wheel()->selectedRow(); }

std::shared_ptr<ListPicker> ListPicker::show(const std::string& title, std::vector<std::string> rows,
                                             int initialPosition, const ViewPtr& host, Done done, Cancel cancel) {
    auto picker = std::make_shared<ListPicker>(title, std::move(rows), initialPosition);
    // Only the width matters here; with no host the panel keeps a zero frame.
    if (host) picker->setFrame({0, 0, host->bounds().width, 0});
    auto wheel = picker->wheel();
    // If the wheel is gone or no done callback was given, nothing is reported.
    std::weak_ptr<PickerView> weakWheel = wheel;
    picker->setOnDone([weakWheel, done = std::move(done)] {
        auto w = weakWheel.lock();
        if (!done || !w) return;
        // The row and text are read now, not when show() ran, so they reflect where the user left
        // the wheel.
        done(w->selectedRow(), w->selectedText());
    });
    picker->setOnCancel(std::move(cancel));
    picker->showInView(host);
    return picker;
}

}  // namespace ui
