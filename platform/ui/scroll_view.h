#pragma once
#include <memory>

#include "ui/activity_indicator.h"
#include "ui/view.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging_willDecelerate(ScrollView&, bool decelerate) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

enum class ScrollIndicatorStyle { Default, Black, White };

// A view whose bounds origin (the content offset) moves over a larger content.
class ScrollView : public View {
public:
    using View::View;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin(); }
    void setContentOffset(Point p, bool animated = false);
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(EdgeInsets e);
    // The offsets the content can rest at.
    Point minimumOffset() const;
    Point maximumOffset() const;

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool p) { paging_ = p; }
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool d) { directionalLock_ = d; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e) { scrollEnabled_ = e; }
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return bounceV_; }
    void setAlwaysBounceVertical(bool b) { bounceV_ = b; }
    bool alwaysBounceHorizontal() const { return bounceH_; }
    void setAlwaysBounceHorizontal(bool b) { bounceH_ = b; }
    bool showsHorizontalScrollIndicator() const { return showsH_; }
    void setShowsHorizontalScrollIndicator(bool s);
    bool showsVerticalScrollIndicator() const { return showsV_; }
    void setShowsVerticalScrollIndicator(bool s);
    ScrollIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(ScrollIndicatorStyle s);
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool s) { scrollsToTop_ = s; }

    void setDelegate(const std::weak_ptr<ScrollViewDelegate>& d) { delegate_ = d; }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

    // Drag input: the finger moved by (dx, dy) in total since dragBegin. The offset follows the
    // finger one to one (past the edges too, when bouncing); on release the delegate hears of the
    // end of the drag, then the content settles (to a page when paging) with an animation.
    // It takes drags while scrolling is enabled.
    bool acceptsDrag() const override { return isScrollEnabled(); }
    void dragBegin() override;
    void dragMove(double dx, double dy) override;
    void dragEnd() override;
    // Across when the content is wider than the view and no taller, else up or down: from a
    // quarter of what shows of it to three quarters.
    std::optional<std::pair<Point, Point>> dragRevealing(const View& inside) const override;
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    int currentPage() const;

    // A paging view reads, below the screen, which page shows and the drags that turn it (or the
    // button that goes on from the last).
    Description describe(const ScreenReading& screen) const override;

protected:
    // Table views and others hear of every scroll.
    virtual void didScroll() {}
    // Where the content comes to rest after a drag, given the offset clamped to the content (and
    // turned to a page when paging): a picker's wheel stops on a row.
    virtual Point restingOffset(Point clamped) const { return clamped; }
    // The finger lifted; the content will come to rest at `offset` (it may be there already).
    virtual void willComeToRest(Point offset) {}
    std::weak_ptr<ScrollViewDelegate> delegate_;

private:
    bool canScrollX() const;
    bool canScrollY() const;
    Point settledOffset(Point p) const;
    Size contentSize_{};
    EdgeInsets inset_{};
    bool paging_ = false, directionalLock_ = false, scrollEnabled_ = true, bounces_ = true;
    bool bounceV_ = false, bounceH_ = false, showsH_ = true, showsV_ = true, scrollsToTop_ = true;
    ScrollIndicatorStyle indicatorStyle_ = ScrollIndicatorStyle::Default;
    bool dragging_ = false, decelerating_ = false;
    Point dragStart_{};
    int lockAxis_ = 0;  // 0 undecided, 1 horizontal, 2 vertical
    std::uint64_t settleSerial_ = 0;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

}  // namespace ui
