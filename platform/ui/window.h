#pragma once
#include <memory>
#include <vector>

#include "ui/activity_indicator.h"
#include "ui/keyboard_view.h"
#include "ui/view.h"

namespace ui {

class ViewController;

// The status bar at the top of the window: shown unless the application hides it; shows the
// network activity indicator.
class StatusBar : public View {
public:
    explicit StatusBar(Rect frame);
    void update();
    std::shared_ptr<ActivityIndicatorView> networkIndicator() const { return indicator_; }
    // The application's name (the bundle's display name), the local time and the battery, in
    // white on the black bar.
    void paint(PaintContext& p) const override;

private:
    std::shared_ptr<ActivityIndicatorView> indicator_;
};

// The window over the whole screen. Holds the root view controller's view, then whatever the
// application lays over it; the status bar and the alert layer stay above all of it.
class Window : public View {
public:
    explicit Window(Rect frame);
    ~Window() override;

    // Setting the root puts its view in the window over the application frame, removing the
    // previous root's view; when the window shows, the two get their appear callbacks.
    void setRootViewController(const std::shared_ptr<ViewController>& vc);
    std::shared_ptr<ViewController> rootViewController() const { return root_; }

    // Makes this the application's key window and shows it (the root appears).
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }

    // The view that receives typed text, if any (only while it is still in this window).
    std::shared_ptr<View> firstResponder() const;

    // The layer above everything else, where alerts stack; hidden while it holds nothing.
    std::shared_ptr<View> alertLayer();
    std::shared_ptr<StatusBar> statusBar();
    // The on-screen keyboard, along the bottom of the window: it shows while the first responder
    // types on a keyboard (a text field, a text view), unless a rising panel (a picker, an action
    // sheet) is up over it. Over the alert layer when the typing goes to an alert's field, under it
    // otherwise (an alert covers the form's keyboard).
    std::shared_ptr<KeyboardView> keyboard();
    // Shows, hides or moves the keyboard after the first responder, a panel or the tree changed.
    void refreshKeyboard();
    // Status bar shown or hidden, network indicator: re-lays the root view over the application frame.
    void statusBarChanged();

    void subviewsChanged() override;

private:
    friend class View;
    void ensureLayers();
    void setFirstResponder(const std::shared_ptr<View>& v) {
        firstResponder_ = v;
        refreshKeyboard();
    }
    std::shared_ptr<ViewController> root_;
    std::weak_ptr<View> firstResponder_;
    std::shared_ptr<View> alertLayer_;
    std::shared_ptr<StatusBar> statusBar_;
    std::shared_ptr<KeyboardView> keyboard_;
    bool keyboardOverAlerts_ = false;
    bool visible_ = false;
    bool reordering_ = false;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace ui
