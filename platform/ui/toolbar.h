#pragma once
#include <memory>
#include <vector>

#include "ui/bar_button_item.h"
#include "ui/image.h"
#include "ui/image_view.h"
#include "ui/view.h"

namespace ui {

enum class BarStyle { Default, Black };

// A bar of items laid out left to right: each item at its own width, fixed spaces at theirs, and
// the width left over shared among the flexible spaces (none: the items stay at the left).
class Toolbar : public View {
public:
    static constexpr double kHeight = 44;
    // Between the bar's edges and the outer items, and between two items.
    static constexpr double kEdgeMargin = 6;
    static constexpr double kItemGap = 8;

    explicit Toolbar(Rect frame = {0, 0, 320, kHeight});

    const std::vector<BarButtonItemPtr>& items() const { return items_; }
    void setItems(std::vector<BarButtonItemPtr> items, bool animated = false);

    // A picture stretched over the whole bar in place of its own colour; nullptr for none.
    ImagePtr backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(ImagePtr image);
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);

    void setFrame(Rect f) override;
    void layoutSubviews() override;
    Description describe(const ScreenReading&) const override { return {.cover = "the toolbar"}; }

private:
    void refreshLook();
    std::vector<BarButtonItemPtr> items_;
    std::vector<ViewPtr> shown_;
    ImagePtr backgroundImage_;
    ImageViewPtr background_;
    BarStyle barStyle_ = BarStyle::Default;
};

using ToolbarPtr = std::shared_ptr<Toolbar>;

}  // namespace ui
