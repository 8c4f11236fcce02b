/*
 * Shows a sheet that slides up from the bottom of a host view inside a dimming cover view, and
 * keeps a file-wide list of weak pointers to the panels that are up so the console's done and
 * cancel reach only the newest. showInView builds the cover, puts the panel in it and registers
 * it; dismiss unregisters at once, then takes panel and cover out when the sink ends. finish,
 * reached from the bar's buttons or done() and cancel(), runs willFinish, starts the dismissal,
 * then calls the owner's callback. showInView, dismiss and finish call shared_from_this, so the
 * panel must already be owned by a shared_ptr.
 */
#include "ui/rising_panel.h"

#include <algorithm>
#include <ostream>

#include "ui/console_command.h"
#include "ui/input.h"
#include "ui/window.h"

namespace ui {

namespace {
// Over the host while a panel is up: dims it and keeps its touches.
class PanelCover : public View {
public:
    using View::View;
    // Empty handlers take every touch on the dimmed area and do nothing with it, so such a tap
    // neither closes the panel nor reaches anything.
    void touchesBegan(Point) override {}
    void touchesMoved(Point) override {}
    void touchesEnded(Point) override {}
    void touchesCancelled() override {}
};

// The help text of done covers both commands, which is why cancel's is empty; unanswered prints
// when no panel claims the command.
const ConsoleCommand::Registration kDone{{
    .name = "done",
    .help = "  done, cancel      tap the done (完成, 确认) or cancel (取消) button of the picker or sheet\n"
            "                    on top\n",
    .after = "date",
    .unanswered = [](const std::string&, std::ostream& out) { out << "no picker or sheet shows\n"; },
}};
const ConsoleCommand::Registration kCancel{{
    .name = "cancel",
    .help = "",
    .after = "done",
    .unanswered = [](const std::string&, std::ostream& out) { out << "no picker or sheet shows\n"; },
}};

// A function-local static is built on first use. Weak pointers keep the list from holding panels
// alive; entries are in showing order, newest last.
std::vector<std::weak_ptr<RisingPanel>>& registry() {
    static std::vector<std::weak_ptr<RisingPanel>> panels;
    return panels;
}

// Drops this panel's entries and every expired one in one pass. In the destructor lock() already
// fails for this panel, so the expired test is what removes it.
void forget(const RisingPanel* panel) {
    std::erase_if(registry(), [&](const std::weak_ptr<RisingPanel>& w) {
        auto p = w.lock();
        return !p || p.get() == panel;
    });
}
}  // namespace

RisingPanel::RisingPanel() { setBackgroundColor(Color::white()); }

RisingPanel::~RisingPanel() { forget(this); }

void RisingPanel::setDoneCancelBar(const std::string& title) {
    if (!bar_) {
        bar_ = View::make<Toolbar>(Rect{0, 0, frame().width, kBarHeight});
        bar_->setBarStyle(BarStyle::Black);
        addSubview(bar_);
    }
    // The buttons hold only a weak pointer, so the toolbar's items don't keep the panel alive, and
    // a tap after it is gone does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    auto call = [weak](bool isDone) {
        return [weak, isDone] {
            if (auto self = std::static_pointer_cast<RisingPanel>(weak.lock())) self->finish(isDone);
        };
    };
    cancelItem_ = BarButtonItem::withTitle(kCancelTitle, call(false), BarButtonItemStyle::Bordered);
    doneItem_ = BarButtonItem::withTitle(kDoneTitle, call(true), BarButtonItemStyle::Done);
    std::vector<BarButtonItemPtr> items{cancelItem_, BarButtonItem::flexibleSpace()};
    // Flexible spaces on both sides centre the title, an inert Plain item: with a title the items
    // run cancel, space, title, space, done; without one, cancel, space, done.
    if (!title.empty()) {
        items.push_back(BarButtonItem::withTitle(title, {}, BarButtonItemStyle::Plain));
        items.push_back(BarButtonItem::flexibleSpace());
    }
    items.push_back(doneItem_);
    bar_->setItems(std::move(items));
    // Relayout moves an existing content view below the new bar.
    layoutSubviews();
}

void RisingPanel::ensureContent() {
    if (content_) return;
    content_ = View::make<View>();
    addSubview(content_);
    layoutSubviews();
}

const ViewPtr& RisingPanel::contentView() {
    ensureContent();
    return content_;
}

void RisingPanel::setContentHeight(double h) {
    // A negative height is kept as 0.
    contentHeight_ = std::max(0.0, h);
    layoutSubviews();
}

// For example, with a bar and content 216 high this gives kBarHeight + 216.
double RisingPanel::panelHeight() const { return (bar_ ? kBarHeight : 0) + contentHeight_; }

void RisingPanel::layoutSubviews() {
    double w = frame().width;
    double top = bar_ ? kBarHeight : 0;
    if (bar_) bar_->setFrame({0, 0, w, kBarHeight});
    if (content_) content_->setFrame({0, top, w, contentHeight_});
}

ViewPtr RisingPanel::doneButton() const { return doneItem_ ? doneItem_->view() : nullptr; }
ViewPtr RisingPanel::cancelButton() const { return cancelItem_ ? cancelItem_->view() : nullptr; }

// Does nothing without a host or while already up. The cover spans the host's bounds and the panel
// becomes its child, so the host's tree owns it.
void RisingPanel::showInView(const ViewPtr& host, bool animated) {
    if (!host || shown_) return;
    Rect b = host->bounds();
    cover_ = View::make<PanelCover>(b);
    cover_->setBackgroundColor(Color{0, 0, 0, 0.4});
    host->addSubview(cover_);
    double h = panelHeight();
    // Starts just below the host's bottom edge and rises by its own height: host 320 x 480 and
    // panel 260 start at y 480 and rest at y 220.
    setFrame({0, b.height, b.width, h});
    cover_->addSubview(shared_from_this());
    setUserInteractionEnabled(true);
    shown_ = true;
    // Forgetting before pushing moves a re-shown panel to the end, making it the top panel.
    forget(this);
    registry().push_back(std::static_pointer_cast<RisingPanel>(shared_from_this()));
    if (Window* w = window()) w->refreshKeyboard();
    auto rise = [&] { setFrame({0, b.height - h, b.width, h}); };
    if (animated) {
        cover_->setAlpha(0);
        View::animate(kAnimationDuration, [&] {
            rise();
            cover_->setAlpha(1);
        });
    } else {
        rise();
    }
}

void RisingPanel::dismiss(bool animated, std::function<void()> completion) {
    // shown_ and the registry are cleared before the animation, so isShown and topPanel drop the
    // panel at once and a second dismiss does nothing.
    if (!shown_) return;
    shown_ = false;
    forget(this);
    setUserInteractionEnabled(false);
    // The keyboard comes back as the panel sinks.
    if (Window* w = window()) w->refreshKeyboard();
    auto cover = cover_;
    // Holds the panel alive until removal, since leaving the cover would release the host tree's
    // hold on it.
    auto keep = shared_from_this();
    Rect f = frame();
    auto sink = [&] {
        setFrame({f.x, cover->bounds().height, f.width, f.height});
        cover->setAlpha(0);
    };
    auto remove = [keep, cover, completion = std::move(completion)](bool) {
        auto self = std::static_pointer_cast<RisingPanel>(keep);
        // A panel shown again meanwhile lives on in its new cover.
        if (self->cover_ == cover) {
            self->removeFromSuperview();
            self->cover_.reset();
        }
        cover->removeFromSuperview();
        if (completion) completion();
    };
    if (animated) {
        View::animate(kAnimationDuration, sink, remove);
    } else {
        sink();
        remove(true);
    }
}

void RisingPanel::done() { finish(true); }
void RisingPanel::cancel() { finish(false); }

// A second tap while sinking finds shown_ false and does nothing. willFinish runs while the panel
// is still up; keep lets a callback drop the owner's last pointer safely.
void RisingPanel::finish(bool isDone) {
    if (!shown_) return;
    auto keep = shared_from_this();
    willFinish(isDone);
    dismiss(true);
    // Copied before the call, so a callback that replaces onDone_ or onCancel_ still runs to its
    // end.
    auto callback = isDone ? onDone_ : onCancel_;
    if (callback) callback();
}

std::vector<std::shared_ptr<RisingPanel>> RisingPanel::shownPanels() {
    std::vector<std::shared_ptr<RisingPanel>> out;
    // Skips expired entries without removing them, and panels whose host has left the window.
    for (auto& w : registry())
        if (auto p = w.lock(); p && p->isShown() && p->window()) out.push_back(p);
    return out;
}

std::shared_ptr<RisingPanel> RisingPanel::topPanel() {
    auto all = shownPanels();
    return all.empty() ? nullptr : all.back();
}

Description RisingPanel::describe(const ScreenReading&) const {
    return {.commands = {"done", "cancel"},
            .cover = "the picker or sheet on show",
            .coverRemedy = "done or cancel closes it",
            .modal = isShown()};
}

bool RisingPanel::runConsoleCommand(const std::string& name, const std::string&, std::ostream&) {
    // Only the top panel claims the command; others return false so it passes on. Tapping the
    // button view runs its own action, and fails when there is no button.
    if ((name != "done" && name != "cancel") || topPanel().get() != this) return false;
    auto button = name == "done" ? doneButton() : cancelButton();
    return button && Input::tap(button);
}

}  // namespace ui
