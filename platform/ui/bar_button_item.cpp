#include "ui/bar_button_item.h"

#include <algorithm>

#include "ui/control.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(ViewPtr view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, std::function<void()> action,
                                                        BarButtonItemStyle style) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->action_ = std::move(action);
    item->style_ = style;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
    auto item = std::make_shared<BarButtonItem>();
    item->kind_ = Kind::Flexible;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
    auto item = std::make_shared<BarButtonItem>();
    item->kind_ = Kind::Fixed;
    item->width_ = std::max(0.0, width);
    return item;
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
    style_ = style;
    if (made_) applyStyle();
}

void BarButtonItem::trigger() const {
    if (action_) action_();
}

ViewPtr BarButtonItem::view() {
    if (customView_) return customView_;
    if (kind_ != Kind::View) return nullptr;
    if (!made_) {
        auto b = Button::make(Button::Type::Custom);
        b->setTitle(title_);
        // The item's action may drop the item; it runs on a copy.
        auto action = action_;
        if (action)
            b->addAction(TouchUpInside, [action](Control&) { action(); });
        made_ = b;
        applyStyle();
    }
    return made_;
}

// Bordered is the look the navigation bar has always given its titled items.
void BarButtonItem::applyStyle() {
    auto b = std::static_pointer_cast<Button>(made_);
    b->setTitleColor(Color::white());
    switch (style_) {
    case BarButtonItemStyle::Plain:
        b->titleLabel()->setFont(Font::boldSystem(17));
        b->setBackgroundColor(Color::clear());
        b->setCornerRadius(0);
        break;
    case BarButtonItemStyle::Bordered:
        b->titleLabel()->setFont(Font::boldSystem(12));
        b->setBackgroundColor(Color::rgb255(80, 80, 80));
        b->setCornerRadius(5);
        break;
    case BarButtonItemStyle::Done:
        b->titleLabel()->setFont(Font::boldSystem(12));
        b->setBackgroundColor(Color::rgb255(34, 96, 221));
        b->setCornerRadius(5);
        break;
    }
    double text = b->titleLabel()->sizeThatFits({}).width;
    double w = style_ == BarButtonItemStyle::Plain ? text + 12 : std::max(40.0, text + 16);
    Rect f = b->frame();
    b->setFrame({f.x, f.y, w, 30});
}

}  // namespace ui
