#pragma once
#include <memory>
#include <string>

#include "ui/control.h"
#include "ui/label.h"

namespace ui {

// An on/off slide switch that shows its own text for each side: the on text beside the knob while
// on, the off text while off. A tap flips it; a drag slides the knob and lets go on the side it
// ends nearer to. A person's change sends ValueChanged; setOn does not.
class Switch : public Control {
public:
    static constexpr double kAnimationDuration = 0.2;

    explicit Switch(Rect frame = {0, 0, 79, 27});

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    const std::string& onText() const { return onText_; }
    void setOnText(std::string t);
    const std::string& offText() const { return offText_; }
    void setOffText(std::string t);
    Color onTintColor() const { return onTint_; }
    void setOnTintColor(Color c);

    void touchesBegan(Point p) override;
    void touchesMoved(Point p) override;
    void touchesEnded(Point p) override;
    void touchesCancelled() override;

    void setFrame(Rect f) override;
    void layoutSubviews() override;
    // Answers the console's `switch NAME on|off` when NAME is one of its texts (or not given).
    Description describe(const ScreenReading& screen) const override;
    bool runConsoleCommand(const std::string& name, const std::string& args, std::ostream& out) override;
    // The text it shows now.
    std::string shownText() const { return on_ ? onText_ : offText_; }

private:
    void ensureParts();
    // Places the knob: 0 at the off side, 1 at the on side.
    void place(double position);
    double knobTravel() const;
    void flip(bool on);
    bool on_ = true;
    std::string onText_ = "ON", offText_ = "OFF";
    Color onTint_ = Color::rgb255(0, 127, 234);
    ViewPtr track_, knob_;
    LabelPtr onLabel_, offLabel_;
    // Where the touch began and the knob then, while a finger is on the switch.
    double touchStartX_ = 0, startPosition_ = 0, dragPosition_ = 0;
    bool dragged_ = false;
};

using SwitchPtr = std::shared_ptr<Switch>;

}  // namespace ui
