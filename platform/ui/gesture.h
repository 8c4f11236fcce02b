#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "ui/view.h"

namespace ui {

class GestureRecognizer;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    // Asked before a touch on `touchedView` reaches the recognizer; false lets the touch pass by.
    virtual bool gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, View& touchedView) { return true; }
};

// Recognizes a gesture on its view (or on touches that land in the view's subtree).
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    virtual ~GestureRecognizer() = default;

    void addAction(Action a) { actions_.push_back(std::move(a)); }
    // Weak target form: the action is dropped silently once the target has gone.
    template <class T>
    void addTarget(const std::weak_ptr<T>& target, void (T::*method)(GestureRecognizer&)) {
        actions_.push_back([target, method](GestureRecognizer& g) {
            if (auto t = target.lock()) (t.get()->*method)(g);
        });
    }

    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
    void setDelegate(const std::weak_ptr<GestureRecognizerDelegate>& d) { delegate_ = d; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    // The point of the last recognized touch in the recognizer's view.
    Point location() const { return location_; }

    // Input path: asks the delegate, then (for a completed tap) fires the actions.
    bool shouldReceiveTouch(View& touched);
    virtual bool handlesTap() const { return false; }
    void fire(Point locationInView);

private:
    friend class View;
    std::weak_ptr<View> view_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<Action> actions_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    Point location_{};
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    TapGestureRecognizer() = default;
    explicit TapGestureRecognizer(Action a) { addAction(std::move(a)); }
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n; }
    bool handlesTap() const override { return taps_ == 1; }

private:
    int taps_ = 1;
};

}  // namespace ui
