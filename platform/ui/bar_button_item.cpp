/*
 * Makes bar items through factory functions and builds a titled item's view lazily on the first
 * view() call: a button when the item has an action, a centred label when it has none. That view
 * is kept in made_ and restyled by applyStyle(), at creation and again on each later setStyle. A
 * custom view is handed back as it is and never styled, and spaces have no view.
 */
#include "ui/bar_button_item.h"

#include <algorithm>

#include "ui/control.h"
#include "ui/label.h"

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
    // A negative width is clamped to 0.
    item->width_ = std::max(0.0, width);
    return item;
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
    style_ = style;
    // Before the view exists the style is only stored; view() applies it when it builds the view.
    if (made_) applyStyle();
}

void BarButtonItem::trigger() const {
    if (action_) action_();
}

ViewPtr BarButtonItem::view() {
    // A custom view is returned without being styled and without a view being made.
    if (customView_) return customView_;
    if (kind_ != Kind::View) return nullptr;
    if (!made_) {
        if (action_) {
            auto b = Button::make(Button::Type::Custom);
            b->setTitle(title_);
            // The item's action may drop the item; it runs on a copy.
            auto action = action_;
            b->addAction(TouchUpInside, [action](Control&) { action(); });
            made_ = b;
        } else {
            // An item without an action only shows its title: it reads and draws as text.
            auto l = View::make<Label>(Rect{}, title_);
            l->setTextAlignment(TextAlignment::Center);
            made_ = l;
        }
        applyStyle();
    }
    return made_;
}

// Bordered is the look the navigation bar has always given its titled items.
void BarButtonItem::applyStyle() {
    // Plain uses a 17-point bold font, no background and square corners. Bordered uses grey and
    // Done uses blue, both with a 12-point font and radius 5. Widths: Plain with 50-point text
    // gives 62; Bordered with 20-point text gives max(40, 36) = 40, and with 50-point text gives
    // 66. The height is always 30 and the origin is kept.
    Font font = style_ == BarButtonItemStyle::Plain ? Font::boldSystem(17) : Font::boldSystem(12);
    Color background = style_ == BarButtonItemStyle::Plain      ? Color::clear()
                       : style_ == BarButtonItemStyle::Bordered ? Color::rgb255(80, 80, 80)
                                                                : Color::rgb255(34, 96, 221);
    LabelPtr label;
    if (auto b = std::dynamic_pointer_cast<Button>(made_)) {
        b->setTitleColor(Color::white());
        label = b->titleLabel();
    } else {
        // made_ is only ever a Button or a Label, so anything that is not a button is the label.
        label = std::static_pointer_cast<Label>(made_);
        label->setTextColor(Color::white());
    }
    label->setFont(font);
    made_->setBackgroundColor(background);
    made_->setCornerRadius(style_ == BarButtonItemStyle::Plain ? 0 : 5);
    double text = label->sizeThatFits({}).width;
    double w = style_ == BarButtonItemStyle::Plain ? text + 12 : std::max(40.0, text + 16);
    Rect f = made_->frame();
    made_->setFrame({f.x, f.y, w, 30});
}

}  // namespace ui
