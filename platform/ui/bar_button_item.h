#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ui/view.h"

namespace ui {

// How a titled item looks: the bare title, a bordered button, or the emphasised button that
// confirms.
enum class BarButtonItemStyle { Plain, Bordered, Done };

// An item of a navigation bar or a toolbar: a custom view (usually a button), a title with an
// action (the bar makes a button for it), or a space between items.
class BarButtonItem {
public:
    static std::shared_ptr<BarButtonItem> withCustomView(ViewPtr view);
    // Without an action the item only shows its title.
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, std::function<void()> action,
                                                    BarButtonItemStyle style = BarButtonItemStyle::Bordered);
    // A toolbar shares its free width out among its flexible spaces.
    static std::shared_ptr<BarButtonItem> flexibleSpace();
    static std::shared_ptr<BarButtonItem> fixedSpace(double width);

    const ViewPtr& customView() const { return customView_; }
    const std::string& title() const { return title_; }
    BarButtonItemStyle style() const { return style_; }
    // Restyles the button made for a titled item; a custom view keeps its own look.
    void setStyle(BarButtonItemStyle style);
    bool isFlexibleSpace() const { return kind_ == Kind::Flexible; }
    bool isFixedSpace() const { return kind_ == Kind::Fixed; }
    bool isSpace() const { return kind_ != Kind::View; }
    // A fixed space's width.
    double width() const { return width_; }
    bool hasAction() const { return static_cast<bool>(action_); }

    // Runs the item's action (titled items).
    void trigger() const;
    // What the bar shows: the custom view, or a button made once for the title; nullptr for a space.
    ViewPtr view();

private:
    enum class Kind { View, Flexible, Fixed };
    void applyStyle();
    Kind kind_ = Kind::View;
    ViewPtr customView_;
    std::string title_;
    std::function<void()> action_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Bordered;
    double width_ = 0;
    ViewPtr made_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

}  // namespace ui
