#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolbar.h"
#include "ui/view.h"

namespace ui {

// A sheet that rises from the bottom of a view over a dimmed cover, which keeps taps from the
// view beneath while the sheet is up. The pickers give it a bar with their own cancel and done
// buttons and their title, with the picker in the content view below the bar; the action sheet
// lays out its own buttons instead.
class RisingPanel : public View {
public:
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kBarHeight = Toolbar::kHeight;
    static inline const std::string kCancelTitle = "取消";
    static inline const std::string kDoneTitle = "完成";

    RisingPanel();
    ~RisingPanel() override;

    // Gives the panel the bar: cancel at the left, the title in the middle, done at the right.
    // Their buttons call cancel() and done().
    void setDoneCancelBar(const std::string& title);
    ToolbarPtr bar() const { return bar_; }
    // Below the bar (the whole panel without one); its height is contentHeight().
    const ViewPtr& contentView();
    double contentHeight() const { return contentHeight_; }
    void setContentHeight(double h);

    // Told once, when the panel's own done or cancel button closes it.
    void setOnDone(std::function<void()> f) { onDone_ = std::move(f); }
    void setOnCancel(std::function<void()> f) { onCancel_ = std::move(f); }

    // Covers `host` and rises from its bottom edge, as wide as the host. The host's tree owns the
    // panel while it is up, so the caller need not keep it.
    void showInView(const ViewPtr& host, bool animated = true);
    // Sinks and leaves the host; it takes no more taps from the moment it starts to sink.
    void dismiss(bool animated = true, std::function<void()> completion = {});
    // Up, and not on its way down.
    bool isShown() const { return shown_; }
    // What the bar's buttons do: close the panel, then tell the owner. Nothing once it is closing.
    void done();
    void cancel();
    // The views of the buttons that finish the panel: the bar's, or those of a panel that brings
    // its own (nullptr for none).
    virtual ViewPtr doneButton() const;
    virtual ViewPtr cancelButton() const;

    // The panels up now, oldest first (the newest is on top).
    static std::vector<std::shared_ptr<RisingPanel>> shownPanels();
    static std::shared_ptr<RisingPanel> topPanel();

    // While up it lies over everything outside it; the topmost answers the console's `done` and
    // `cancel` with a tap on its button.
    Description describe(const ScreenReading& screen) const override;
    bool runConsoleCommand(const std::string& name, const std::string& args, std::ostream& out) override;
    void layoutSubviews() override;

protected:
    // The panel's height: the bar and the content. Subclasses that lay out their own parts say theirs.
    virtual double panelHeight() const;
    // Just before done() or cancel() tells the owner (a picker reads its wheels here).
    virtual void willFinish(bool done) {}

private:
    void finish(bool isDone);
    void ensureContent();
    ToolbarPtr bar_;
    BarButtonItemPtr doneItem_, cancelItem_;
    ViewPtr content_;
    ViewPtr cover_;
    double contentHeight_ = 0;
    bool shown_ = false;
    std::function<void()> onDone_, onCancel_;
};

using RisingPanelPtr = std::shared_ptr<RisingPanel>;

}  // namespace ui
