/*
 * A header or footer strip for a ScrollView that turns a pull past a threshold into a refresh. The
 * owner forwards the scroll view's events (did scroll, did end dragging, finished loading); the
 * view then moves between Normal, Pulling and Loading, and asks its delegate whether it is already
 * loading and when it last updated. The header and footer subclasses supply the status texts, how
 * far the list has been pulled and the inset that holds the strip open while it loads. The labels
 * and the activity indicator are made on first need by ensureParts, and each finished load stores
 * its time in the user defaults.
 */
#include "ui/pull_refresh.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "sys/user_defaults.h"

namespace ui {

namespace {
const Color kTextColor = Color::rgb255(110, 110, 110);
}

PullRefreshView::PullRefreshView(Rect frame, PullRefreshPosition position) : View(frame), position_(position) {
    setBackgroundColor(Color::clear());
}

// The guard makes the parts once; every method that touches them calls this first.
void PullRefreshView::ensureParts() {
    if (status_) return;
    status_ = std::make_shared<Label>();
    status_->setFont(Font::boldSystem(13));
    status_->setTextColor(kTextColor);
    status_->setTextAlignment(TextAlignment::Center);
    status_->setText(textForState(state_));
    lastUpdated_ = std::make_shared<Label>();
    lastUpdated_->setFont(Font::system(12));
    lastUpdated_->setTextColor(kTextColor);
    lastUpdated_->setTextAlignment(TextAlignment::Center);
    activity_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    addSubview(status_);
    addSubview(lastUpdated_);
    addSubview(activity_);
    layoutSubviews();
}

void PullRefreshView::layoutSubviews() {
    if (!status_) return;
    double w = frame().width, h = frame().height;
    // With a header 60 high, the status line sits at y 12, the date at 30 and the spinner at 22;
    // the footer's lines keep fixed places from its top.
    if (position_ == PullRefreshHeader) {
        // The header shows its lines at its bottom edge, just above the content.
        status_->setFrame({0, h - 48, w, 20});
        lastUpdated_->setFrame({0, h - 30, w, 20});
        activity_->setFrame({25, h - 38, 20, 20});
    } else {
        status_->setFrame({0, 10, w, 20});
        lastUpdated_->setFrame({0, 28, w, 20});
        activity_->setFrame({25, 20, 20, 20});
    }
}

LabelPtr PullRefreshView::statusLabel() {
    ensureParts();
    return status_;
}
LabelPtr PullRefreshView::lastUpdatedLabel() {
    ensureParts();
    return lastUpdated_;
}
ActivityIndicatorViewPtr PullRefreshView::activityView() {
    ensureParts();
    return activity_;
}

std::string PullRefreshView::lastUpdatedText(double unixTime) {
    std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Two-digit year, month and day, then the morning or afternoon marker and a 12-hour clock:
    // 13:05 reads as the afternoon marker with 1:05, and 0:30 as 12:30 in the morning.
    int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char buf[96];
    std::snprintf(buf, sizeof buf, "最后更新时间: %02d-%02d-%02d %s%d:%02d", tm.tm_year % 100, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour < 12 ? "上午" : "下午", hour12, tm.tm_min);
    return buf;
}

void PullRefreshView::refreshLastUpdatedDate() {
    ensureParts();
    auto d = delegate();
    // No delegate or no date clears the line rather than keeping an old date.
    auto when = d ? d->refreshViewDataSourceLastUpdated(*this) : std::nullopt;
    if (!when) {
        lastUpdated_->setText("");
        return;
    }
    lastUpdated_->setText(lastUpdatedText(*when));
    sys::UserDefaults::standard().setDouble(lastUpdatedKey(), *when);
}

void PullRefreshView::setState(PullRefreshState s) {
    ensureParts();
    PullRefreshState previous = state_;
    state_ = s;
    status_->setText(textForState(s));
    if (s == PullRefreshState::Loading)
        activity_->startAnimating();
    else
        activity_->stopAnimating();
    // Only the end of a load refreshes the date; a pull let go short of the threshold leaves it as
    // it was.
    if (s == PullRefreshState::Normal && previous == PullRefreshState::Loading) refreshLastUpdatedDate();
}

void PullRefreshView::refreshScrollViewDidScroll(ScrollView& sv) {
    // Momentum after a finger lifts changes nothing; only a live drag moves between Normal and
    // Pulling.
    if (state_ == PullRefreshState::Loading || !sv.isDragging()) return;
    auto d = delegate();
    if (!d) return;
    bool loading = d->refreshViewDataSourceIsLoading(*this);
    bool far = farEnough(pulledDistance(sv));
    // A pull back under the threshold drops Pulling, while one past it shows Pulling only when the
    // delegate is not already loading.
    if (state_ == PullRefreshState::Pulling && !far)
        setState(PullRefreshState::Normal);
    else if (state_ == PullRefreshState::Normal && far && !loading)
        setState(PullRefreshState::Pulling);
}

void PullRefreshView::refreshScrollViewDidEndDragging(ScrollView& sv) {
    auto d = delegate();
    if (state_ == PullRefreshState::Loading) return;
    if (!d || !farEnough(pulledDistance(sv)) || d->refreshViewDataSourceIsLoading(*this)) {
        if (state_ == PullRefreshState::Pulling) setState(PullRefreshState::Normal);
        return;
    }
    // Holds a reference to the view, so a delegate that drops the view during the call cannot
    // destroy it before setState and holdOpen run.
    auto keep = weak_from_this().lock();
    d->refreshViewDidTriggerRefresh(*this, position_);
    setState(PullRefreshState::Loading);
    holdOpen(sv, true);
}

void PullRefreshView::refreshScrollViewDataSourceDidFinishedLoading(ScrollView& sv) {
    // The inset closes first; the move to Normal then refreshes the date.
    holdOpen(sv, false);
    setState(PullRefreshState::Normal);
}

// ---- header ----

std::string PullRefreshHeaderView::textForState(PullRefreshState s) const {
    switch (s) {
        case PullRefreshState::Pulling: return "松手进行刷新...";
        case PullRefreshState::Loading: return "正在努力加载...";
        case PullRefreshState::Normal: break;
    }
    return "下拉进行刷新...";
}

// The header is pulled when the content is dragged below its top: offset -70 gives 70.
double PullRefreshHeaderView::pulledDistance(const ScrollView& sv) const { return -sv.contentOffset().y; }

void PullRefreshHeaderView::holdOpen(ScrollView& sv, bool open) {
    EdgeInsets e = sv.contentInset();
    e.top = open ? kLoadingInset : 0;
    ScrollView* target = &sv;
    View::animate(open ? 0.2 : 0.3, [&] { target->setContentInset(e); });
    // Letting go: the list slides back over the space the header held.
    Point p = sv.contentOffset();
    // Once the inset closes, a list still scrolled into the header's space slides back to its top,
    // unless a finger holds it.
    if (!open && !sv.isDragging() && p.y < sv.minimumOffset().y) sv.setContentOffset({p.x, sv.minimumOffset().y}, true);
}

// ---- footer ----

std::string PullRefreshFooterView::textForState(PullRefreshState s) const {
    switch (s) {
        case PullRefreshState::Pulling: return "松手进行加载...";
        case PullRefreshState::Loading: return "正在努力加载";
        case PullRefreshState::Normal: break;
    }
    return "上提显示更多...";
}

double PullRefreshFooterView::pulledDistance(const ScrollView& sv) const {
    double h = sv.frame().height;
    // Short content counts as filling the view, so the threshold is measured from the view's
    // bottom: content 1000 high in a view 500 high at offset 560 gives 60, and content 300 high
    // gives the offset itself.
    double end = std::max(sv.contentSize().height, h);
    return sv.contentOffset().y + h - end;
}

void PullRefreshFooterView::holdOpen(ScrollView& sv, bool open) {
    EdgeInsets e = sv.contentInset();
    e.bottom = open ? kLoadingInset : 0;
    ScrollView* target = &sv;
    View::animate(open ? 0.2 : 0.3, [&] { target->setContentInset(e); });
    Point p = sv.contentOffset();
    if (!open && !sv.isDragging() && p.y > sv.maximumOffset().y) sv.setContentOffset({p.x, sv.maximumOffset().y}, true);
}

}  // namespace ui
