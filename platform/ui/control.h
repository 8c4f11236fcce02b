#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/image.h"
#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/view.h"

namespace ui {

// Control events, as a bit set.
enum ControlEvent : unsigned {
    TouchDown = 1u << 0,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
};

// Control states, as a bit set; Normal is none of them.
enum ControlState : unsigned { Normal = 0, Highlighted = 1u << 0, Disabled = 1u << 1, Selected = 1u << 2 };

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A view that tracks a touch and sends actions for events (target-action).
class Control : public View {
public:
    using Action = std::function<void(Control&)>;
    using View::View;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h);
    unsigned state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);

    // events: a bit set of ControlEvent.
    void addAction(unsigned events, Action action);
    // The target is held weakly: the call is dropped once the target has gone.
    template <class T>
    void addTarget(const std::weak_ptr<T>& target, void (T::*method)(), unsigned events) {
        addAction(events, [target, method](Control&) {
            if (auto t = target.lock()) (t.get()->*method)();
        });
    }
    template <class T, class Sender>
    void addTarget(const std::weak_ptr<T>& target, void (T::*method)(Sender&), unsigned events) {
        addAction(events, [target, method](Control& c) {
            auto t = target.lock();
            auto* s = dynamic_cast<Sender*>(&c);
            if (t && s) (t.get()->*method)(*s);
        });
    }
    template <class T, class Method>
    void addTarget(const std::shared_ptr<T>& target, Method method, unsigned events) {
        addTarget(std::weak_ptr<T>(target), method, events);
    }
    void removeAllActions() { actions_.clear(); }
    bool hasActions(unsigned events) const;
    // Runs the actions registered for any of the events, in the order added.
    void sendActionsForControlEvents(unsigned events);

    void touchesBegan(Point p) override;
    void touchesMoved(Point p) override;
    void touchesEnded(Point p) override;
    void touchesCancelled() override;
    bool isTracking() const { return tracking_; }
    // An enabled control's own action is a tap: it keeps tap recognizers of the views around it
    // from firing (text fields do not).
    bool ownsTaps() const override { return isEnabled(); }

    // A control takes the taps on what lies inside it.
    Description describe(const ScreenReading& screen) const override;

protected:
    virtual void stateChanged() {}

private:
    struct Entry {
        unsigned events;
        Action action;
    };
    std::vector<Entry> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

// A custom button: per-state image, background image, title and title colour. While held, a
// picture it has none for that state is shown darkened.
class Button : public Control {
public:
    enum class Type { Custom, RoundedRect };
    Button() = default;
    explicit Button(Rect frame) : Control(frame) {}
    static std::shared_ptr<Button> make(Type type = Type::Custom, Rect frame = {});
    Type buttonType() const { return type_; }

    void setTitle(const std::string& title, unsigned state = Normal);
    void setTitleColor(Color c, unsigned state = Normal);
    void setImage(ImagePtr image, unsigned state = Normal);
    void setBackgroundImage(ImagePtr image, unsigned state = Normal);
    // Through the named-image cache.
    void setImageNamed(const std::string& name, unsigned state = Normal) { setImage(Image::named(name), state); }
    void setBackgroundImageNamed(const std::string& name, unsigned state = Normal) {
        setBackgroundImage(Image::named(name), state);
    }

    // What was set for exactly that state (nullptr / empty when nothing).
    std::string titleForState(unsigned state) const;
    ImagePtr imageForState(unsigned state) const;
    ImagePtr backgroundImageForState(unsigned state) const;
    std::optional<Color> titleColorForState(unsigned state) const;
    // What shows in the current state (falling back to the normal state's).
    std::string currentTitle() const;
    Color currentTitleColor() const;
    ImagePtr currentImage() const;
    ImagePtr currentBackgroundImage() const;

    // The title's label (its font is the title font) and the image's view.
    LabelPtr titleLabel();
    ImageViewPtr imageView();
    ImageViewPtr backgroundImageView();
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets e);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets e);

    void setFrame(Rect f) override;
    void layoutSubviews() override;
    // Weak target form with the button as sender.
    void addTarget(unsigned events, std::function<void(Button&)> action);
    using Control::addTarget;

    // The picture it shows: its image, else an icon laid over it, else its background image.
    ImagePtr currentPicture() const;
    // Reads as "[title]"; without a title as the words drawn in its picture, else the picture's
    // name; it answers to the picture's name too.
    Description describe(const ScreenReading& screen) const override;
    // A disabled button is faded.
    double stateOpacity() const override { return isEnabled() ? 1 : 0.4; }

protected:
    void stateChanged() override;

private:
    void ensureParts();
    template <class V>
    static const V* lookup(const std::map<unsigned, V>& m, unsigned state);
    Type type_ = Type::Custom;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, ImagePtr> images_;
    std::map<unsigned, ImagePtr> backgrounds_;
    LabelPtr titleLabel_;
    ImageViewPtr imageView_;
    ImageViewPtr backgroundView_;
    EdgeInsets titleInsets_, imageInsets_;
};

using ControlPtr = std::shared_ptr<Control>;
using ButtonPtr = std::shared_ptr<Button>;

}  // namespace ui
