#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ui/activity_indicator.h"
#include "ui/label.h"
#include "ui/scroll_view.h"

namespace ui {

class PullRefreshView;

enum class PullRefreshState { Normal, Pulling, Loading };
// Which decoration triggered: the header above the content or the footer below it.
enum PullRefreshPosition : int { PullRefreshHeader = 0, PullRefreshFooter = 1 };

// What the decorations ask of the screen that owns the list. Held weakly.
class PullRefreshDelegate {
public:
    virtual ~PullRefreshDelegate() = default;
    // The user released the list far enough: load (position 0 header, 1 footer).
    virtual void refreshViewDidTriggerRefresh(PullRefreshView&, int position) = 0;
    // While true no new pull triggers.
    virtual bool refreshViewDataSourceIsLoading(PullRefreshView&) = 0;
    // Unix time of the last update, for the "last updated" line; nothing leaves the line empty.
    virtual std::optional<double> refreshViewDataSourceLastUpdated(PullRefreshView&) { return std::nullopt; }
};

// The shared part of the pull-to-refresh header and footer. The owner passes them its scroll
// view's events; they change the scroll view's insets while loading.
class PullRefreshView : public View {
public:
    // Distance the list must be pulled past its edge before a release triggers.
    static constexpr double kTriggerDistance = 65;

    PullRefreshPosition position() const { return position_; }
    PullRefreshState state() const { return state_; }

    void setDelegate(const std::weak_ptr<PullRefreshDelegate>& d) { delegate_ = d; }
    std::shared_ptr<PullRefreshDelegate> delegate() const { return delegate_.lock(); }

    // Asks the delegate for the date, shows it and keeps it in the user defaults.
    void refreshLastUpdatedDate();
    // The scroll view's events, passed on by the owner.
    void refreshScrollViewDidScroll(ScrollView& scrollView);
    void refreshScrollViewDidEndDragging(ScrollView& scrollView);
    // The load has ended: the inset goes back to 0 (animated) and the view returns to rest.
    void refreshScrollViewDataSourceDidFinishedLoading(ScrollView& scrollView);

    LabelPtr statusLabel();
    LabelPtr lastUpdatedLabel();
    ActivityIndicatorViewPtr activityView();

    // The user-defaults key under which the last-update date is kept.
    virtual std::string lastUpdatedKey() const = 0;
    void layoutSubviews() override;
    void didMoveToWindow() override { ensureParts(); }

    // "最后更新时间: " and the date in short date and short time styles, local time.
    static std::string lastUpdatedText(double unixTime);

protected:
    PullRefreshView(Rect frame, PullRefreshPosition position);
    void setState(PullRefreshState s);
    virtual std::string textForState(PullRefreshState s) const = 0;
    // How far the list is pulled past this decoration's edge (positive when pulled).
    virtual double pulledDistance(const ScrollView& sv) const = 0;
    // Whether a pull of that distance is far enough to trigger on release.
    virtual bool farEnough(double pulled) const = 0;
    // Holds the list open while loading, or lets it go (inset 0).
    virtual void holdOpen(ScrollView& sv, bool open) = 0;

private:
    void ensureParts();
    PullRefreshPosition position_;
    PullRefreshState state_ = PullRefreshState::Normal;
    std::weak_ptr<PullRefreshDelegate> delegate_;
    LabelPtr status_, lastUpdated_;
    ActivityIndicatorViewPtr activity_;
};

// Above the content: frame (0, -h, w, h); triggers at 65 points pulled down, holds a top inset of
// 60 while loading. Texts "下拉进行刷新...", "松手进行刷新...", "正在努力加载...".
class PullRefreshHeaderView : public PullRefreshView {
public:
    static constexpr double kLoadingInset = 60;
    explicit PullRefreshHeaderView(Rect frame) : PullRefreshView(frame, PullRefreshHeader) {}
    std::string lastUpdatedKey() const override { return "PullRefreshHeader_LastRefresh"; }

protected:
    std::string textForState(PullRefreshState s) const override;
    double pulledDistance(const ScrollView& sv) const override;
    bool farEnough(double pulled) const override { return pulled >= kTriggerDistance; }
    void holdOpen(ScrollView& sv, bool open) override;
};

// Below the content (from the greater of the content height and the list's height): triggers when
// pulled up more than 65 points, holds a bottom inset of 65 while loading. Texts
// "上提显示更多...", "松手进行加载...", "正在努力加载".
class PullRefreshFooterView : public PullRefreshView {
public:
    static constexpr double kLoadingInset = 65;
    explicit PullRefreshFooterView(Rect frame) : PullRefreshView(frame, PullRefreshFooter) {}
    std::string lastUpdatedKey() const override { return "PullRefreshFooter_LastRefresh"; }

protected:
    std::string textForState(PullRefreshState s) const override;
    double pulledDistance(const ScrollView& sv) const override;
    bool farEnough(double pulled) const override { return pulled > kTriggerDistance; }
    void holdOpen(ScrollView& sv, bool open) override;
};

using PullRefreshHeaderViewPtr = std::shared_ptr<PullRefreshHeaderView>;
using PullRefreshFooterViewPtr = std::shared_ptr<PullRefreshFooterView>;

}  // namespace ui
