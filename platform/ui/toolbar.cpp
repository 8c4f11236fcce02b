/*
 * Lays bar items out in a row on a coloured or pictured background. setItems drops null items,
 * adds each item that has a view as a subview and remembers those views in shown_, so the next
 * call removes exactly them. layoutSubviews first adds up the widths of items, fixed spaces and
 * gaps, then splits what is left among the flexible spaces while placing views left to right.
 */
#include "ui/toolbar.h"

#include <algorithm>

namespace ui {

Toolbar::Toolbar(Rect frame) : View(frame) { refreshLook(); }

void Toolbar::setItems(std::vector<BarButtonItemPtr> items, bool) {
    // The previous items' views are taken off before items_ is replaced.
    for (auto& v : shown_) v->removeFromSuperview();
    shown_.clear();
    items_ = std::move(items);
    // Null items are dropped, so layout can use every entry.
    std::erase(items_, nullptr);
    for (auto& item : items_)
        if (auto v = item->view()) {
            addSubview(v);
            shown_.push_back(v);
        }
    layoutSubviews();
}

void Toolbar::setBackgroundImage(ImagePtr image) {
    backgroundImage_ = std::move(image);
    if (backgroundImage_ && !background_) {
        background_ = View::make<ImageView>(bounds());
        background_->setContentMode(ContentMode::ScaleToFill);
        background_->setUserInteractionEnabled(false);
        // Inserted at index 0, so it stays behind every item view, which are appended later.
        insertSubview(background_, 0);
    }
    if (background_) {
        background_->setImage(backgroundImage_);
        // Clearing the image hides the view and keeps it for the next image.
        background_->setHidden(!backgroundImage_);
    }
    refreshLook();
}

void Toolbar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    refreshLook();
}

// The bar's own colour shows where no picture covers it.
void Toolbar::refreshLook() {
    if (backgroundImage_)
        setBackgroundColor(Color::clear());
    else
        setBackgroundColor(barStyle_ == BarStyle::Black ? Color::rgb255(30, 30, 30) : Color::rgb255(137, 155, 182));
}

void Toolbar::setFrame(Rect f) {
    View::setFrame(f);
    layoutSubviews();
}

void Toolbar::layoutSubviews() {
    Rect b = bounds();
    if (background_) background_->setFrame({0, 0, b.width, b.height});
    // The width the items and fixed spaces take, with the gaps between neighbours.
    double used = 0;
    int flexible = 0, placed = 0;
    for (auto& item : items_) {
        if (item->isFlexibleSpace()) {
            ++flexible;
            continue;
        }
        double w = item->isFixedSpace() ? item->width() : item->view()->frame().width;
        used += w;
        ++placed;
    }
    double gaps = placed > 1 ? (placed - 1) * kItemGap : 0;
    // Never below zero. On a 320-point bar with two 60-point items and one flexible space, free =
    // 320 - 12 - 120 - 8 = 180, all given to that space.
    double free = std::max(0.0, b.width - 2 * kEdgeMargin - used - gaps);
    double share = flexible > 0 ? free / flexible : 0;
    double x = kEdgeMargin;
    bool first = true;
    for (auto& item : items_) {
        if (item->isFlexibleSpace()) {
            x += share;
            continue;
        }
        // The gap goes before every placed item but the first, fixed spaces included. Flexible
        // spaces take no gap.
        if (!first) x += kItemGap;
        first = false;
        if (item->isFixedSpace()) {
            x += item->width();
            continue;
        }
        auto v = item->view();
        Rect f = v->frame();
        // Each item keeps its own size and is centred vertically.
        v->setFrame({x, (b.height - f.height) / 2, f.width, f.height});
        x += f.width;
    }
    markDisplayChanged();
}

}  // namespace ui
