#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/geometry.h"

namespace ui {

class Window;
class GestureRecognizer;
class PaintContext;
class ScreenReading;
class View;

// Media timing names for LayerAnimation::timing.
namespace timing {
inline constexpr const char* kLinear = "linear";
inline constexpr const char* kEaseIn = "easeIn";
inline constexpr const char* kEaseOut = "easeOut";
inline constexpr const char* kEaseInEaseOut = "easeInEaseOut";
inline constexpr const char* kDefault = "default";
}  // namespace timing

// A layer animation as the platform describes it: basic (from/to), key-frame (values at key times)
// or a transition. Values are numbers; a point is two numbers.
struct LayerAnimation {
    enum class Kind { Basic, Keyframe, Transition };
    // A repeat count that never runs out: the largest single-precision number, as the platform's
    // callers write it. Any count at least this large (or infinite) repeats for as long as the view lives.
    static constexpr double kRepeatForever = 3.4028234663852886e38;
    Kind kind = Kind::Basic;
    std::string keyPath;                    // "position", "transform.rotation", "opacity", ...
    std::vector<double> from, to;           // basic
    std::vector<std::vector<double>> values;  // key-frame
    std::vector<double> keyTimes;           // key-frame
    std::string transitionType;             // transition: "fade", "push", ...
    double duration = 0.25;
    double repeatCount = 0;                 // kRepeatForever: for as long as the view lives
    bool autoreverses = false;
    bool removedOnCompletion = true;
    std::string fillMode;                   // "forwards", ...
    // One of timing::k...; empty is the kind's own pacing: even steps between a key-frame
    // animation's values, the default curve for a basic animation.
    std::string timing;
    // The delegate's stop callback; runs on the run loop after the duration (never for endless repeats).
    std::function<void(bool finished)> didStop;

    bool repeatsForever() const;
    // The timing in effect (never empty).
    std::string effectiveTiming() const;
};

// One animation recorded on a view: a view animation (properties changed inside animate()) or a
// layer animation added by key.
struct AnimationRecord {
    std::string key;
    std::vector<std::string> properties;  // view animations: "frame", "alpha", ...
    LayerAnimation animation;
    double delay = 0;
    double startedAt = 0;                 // monotonic clock, in seconds
    bool finished = false;
    std::uint64_t serial = 0;
    std::uint64_t timer = 0;
};

// How a view reads to a person. The console prints `line` where the view shows and `tap TEXT`
// finds the view by its `names`; the tests' find() reads the screen the same way. A view says so by
// overriding View::describe(); what it leaves empty reads as nothing.
//
//     ui::Description Dot::describe(const ui::ScreenReading&) const {
//         return {.names = {"dot"}, .line = "dot", .part = "dot"};
//     }
struct Description {
    // The texts a person calls the view by, the one it shows first ("" entries count for nothing).
    std::vector<std::string> names{};
    // Its line on the console (several, separated by "\n", for a view that shows more), printed in
    // reading order where the view shows; "" prints none.
    std::string line{};
    // How it reads inside a view that reads as one (a table row); "" adds nothing there.
    std::string part{};
    // What lies inside the view reads as part of it (through `part`), not on its own: a button's
    // title label, a row's texts, an alert's buttons.
    bool whole = false;
    // A tap on the view or on anything inside it is a tap on the view: `tap TEXT` on the title of a
    // button taps the button, on a text in a row taps the row.
    bool takesTaps = false;
    // Lines printed above the whole screen (a title bar's title), after the view and everything
    // inside it (a list's rows out of sight), and below the whole screen (the alert on top, the
    // page a paging view shows).
    std::string heading{}, after{}, footer{};
    // The console commands the view answers (registered with ui::ConsoleCommand; the console asks
    // the view through View::runConsoleCommand).
    std::vector<std::string> commands{};
    // What a person calls the view where it lies over what a tap is for ("the navigation bar"), and
    // what takes it away; "" names it by the first text inside it.
    std::string cover{}, coverRemedy{};
    // While it shows, everything outside it lies under it (a picker's panel).
    bool modal = false;
    // The name of what goes back a screen from here (a navigation bar's left button).
    std::string back{};
};

// A press that moves less than this many points before its release is a tap; further, it is a drag.
// The input path and every view that tracks a finger's moves itself decide by it.
inline constexpr double kTapSlop = 6;

// The screen being read, for a view whose reading depends on what else shows (describe()).
class ScreenReading {
public:
    virtual ~ScreenReading() = default;
    // The window's bounds.
    virtual Rect screen() const = 0;
    // Whether the view shows now: neither it nor an ancestor hidden or transparent, and some of it
    // inside the window and the bounds of every ancestor that clips.
    virtual bool shows(const View& view) const = 0;
    // The `part`s of the views inside `view` that are not hidden, in reading order, leaving out
    // what lies inside a view that reads as a whole.
    virtual std::vector<std::string> partsInside(const View& view) const = 0;
};

// A rectangle in its parent's coordinates with ordered children. A parent owns its children; the
// parent link is weak. Subclasses add content (text, image, control state).
//
// A new kind of view lives in one file: it paints what it shows by overriding paint() (see
// ui/paint_context.h) and says how it reads by overriding describe(); the painter, the console and
// the tests take it from there.
class View : public std::enable_shared_from_this<View> {
public:
    View() = default;
    explicit View(Rect frame) : frame_(frame) {}
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    template <class T, class... A>
    static std::shared_ptr<T> make(A&&... a) { return std::make_shared<T>(std::forward<A>(a)...); }

    // Geometry. bounds() is (boundsOrigin, frame size); a scroll view moves its bounds origin.
    Rect frame() const { return frame_; }
    virtual void setFrame(Rect f);
    Rect bounds() const { return {boundsOrigin_.x, boundsOrigin_.y, frame_.width, frame_.height}; }
    void setBoundsOrigin(Point p);
    Point center() const { return {frame_.x + frame_.width / 2, frame_.y + frame_.height / 2}; }
    void setCenter(Point c);

    // Look.
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color c);
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool c);
    // Rotation in radians around the centre.
    double rotation() const { return rotation_; }
    void setRotation(double radians);
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }

    // Tree.
    void addSubview(const std::shared_ptr<View>& v);
    void insertSubview(const std::shared_ptr<View>& v, size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& v);
    void sendSubviewToBack(const std::shared_ptr<View>& v);
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    // Depth-first search of this view and its descendants.
    std::shared_ptr<View> viewWithTag(int tag);
    bool isDescendantOf(const View* ancestor) const;
    // The window this view is in, or nullptr.
    Window* window() const;

    // Coordinates: between this view's bounds and the window's.
    Point convertToWindow(Point local) const;
    Point convertFromWindow(Point windowPoint) const;
    Rect frameInWindow() const;

    // Deepest visible, interactive view containing p (in this view's bounds coordinates).
    virtual std::shared_ptr<View> hitTest(Point p);
    virtual bool pointInside(Point p) const;

    // Touches, in this view's coordinates. The base passes them to the parent, as the platform does.
    virtual void touchesBegan(Point p);
    virtual void touchesMoved(Point p);
    virtual void touchesEnded(Point p);
    virtual void touchesCancelled();

    // A tap on this view is its own action (an enabled button): the tap recognizers of the views
    // around it do not fire.
    virtual bool ownsTaps() const { return false; }

    // Dragging. A view that takes a drag (a scroll view) follows the finger once a press inside it
    // has gone further than a tap (kTapSlop); what the press touched is let go. The moves are by
    // (dx, dy) points in total since dragBegin. Views that do not take drags leave it to the nearest
    // ancestor that does.
    virtual bool acceptsDrag() const { return false; }
    virtual void dragBegin() {}
    virtual void dragMove(double dx, double dy) {}
    virtual void dragEnd() {}
    // For a view that takes drags: the finger's path (from, to, in window points) that moves its
    // content towards `inside`, a view within it, by half what shows of it.
    virtual std::optional<std::pair<Point, Point>> dragRevealing(const View& inside) const { return std::nullopt; }

    // A table row holding this view was highlighted or let go: labels and pictures show their
    // highlighted look.
    virtual void followHighlight(bool on) {}

    // Gesture recognizers attached to this view.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // Called when the view moves into or out of a window.
    virtual void didMoveToWindow() {}
    // Called after the subviews were added to or reordered (the window keeps its system layers in front).
    virtual void subviewsChanged() {}
    virtual void layoutSubviews() {}

    // Paints what this kind of view shows, in its own coordinates, over its background and under
    // its subviews (ui/paint_context.h). The base paints nothing.
    virtual void paint(PaintContext& context) const {}
    // The share of its alpha the view is painted with, all inside it too, for its state (a
    // disabled button is faded).
    virtual double stateOpacity() const { return 1; }
    // True while what the view paints changes with time alone (a spinning indicator): the window
    // keeps painting frames while it shows.
    virtual bool changesWithTime() const { return false; }

    // How the view reads to a person (see Description). The base reads as nothing and lets the
    // views inside it read on their own.
    virtual Description describe(const ScreenReading& screen) const { return {}; }

    // Visible on screen: not hidden, alpha > 0, and every ancestor likewise.
    bool isVisibleInTree() const;

    // Layer look: rounded corners and a border (drawn by the painter).
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color c);

    // Size that fits the content (labels measure their text); sizeToFit keeps the origin.
    virtual Size sizeThatFits(Size limit) const { return frame_.size(); }
    void sizeToFit();

    // Responder: one first responder per window receives typed text.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Resigns the first responder if it is this view or one of its descendants.
    bool endEditing();
    // Typing delivered by the input path to the first responder.
    virtual void insertText(const std::string& text) {}
    virtual void deleteBackward() {}
    // Select all, then delete.
    virtual void deleteAll() {}
    // The return key.
    virtual void returnKeyPressed() {}
    // What typing `text` on the keyboard this view asks for gets in: the keys that keyboard lacks
    // type nothing (a number pad types digits only).
    virtual std::string keysTyped(const std::string& text) const { return text; }
    // The arrow keys: moves the caret by `delta` characters; false when the view has no caret.
    virtual bool moveCaret(int delta) { return false; }

    // A console command this view declared in its description (Description::commands), with the
    // rest of the line. Answers whether the view took it; one that did says on `out` what went
    // wrong, nothing when it went through. Not taken, the console asks the next view.
    virtual bool runConsoleCommand(const std::string& name, const std::string& args, std::ostream& out) {
        return false;
    }

    // Animations. animate() runs changes at once (final values applied), records each changed
    // property on its view and calls completion(true) on the current run loop after the duration.
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {}, double delay = 0);
    // Recorded animations on this view, most recent last (also layer animations added by key).
    const std::vector<AnimationRecord>& animations() const { return animations_; }
    // Layer animations by key (an empty key records without a key, as the platform allows).
    void addAnimation(const LayerAnimation& animation, const std::string& key = {});
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    const AnimationRecord* animationForKey(const std::string& key) const;
    // Used by setters: records the change when called inside animate().
    void noteAnimatedChange(const char* property);

private:
    friend class Window;
    void moveToWindowNotify(Window* oldWindow);
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    std::vector<AnimationRecord> animations_;

    Rect frame_{};
    Point boundsOrigin_{};
    Color backgroundColor_ = Color::clear();
    double alpha_ = 1;
    bool hidden_ = false;
    bool clipsToBounds_ = false;
    double rotation_ = 0;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
};

using ViewPtr = std::shared_ptr<View>;

// Bumped by every change that alters what is drawn; the desktop window repaints when it moves.
unsigned long long displayGeneration();
void markDisplayChanged();

}  // namespace ui
