/*
 * Draws an on/off slide switch from a bordered, clipped track that holds two centred labels, with
 * a round knob laid over it, and answers the console's `switch NAME on|off` command. Changes of
 * value, texts, tint and frame all go through layoutSubviews into place, which sets every frame
 * and colour from a knob position between 0 and 1. place first builds the parts, which it can only
 * do once the switch has an owner. The touch handlers move the knob live during a horizontal drag.
 * On release, a tap inside flips the switch, and a slide settles it on the nearer side; flip sends
 * ValueChanged only when the value really changes.
 */
#include "ui/switch.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "ui/console_command.h"
#include "ui/input.h"

namespace ui {

namespace {
const Color kOffTrack = Color::rgb255(238, 238, 238);
const Color kOffText = Color::rgb255(128, 128, 128);
const Color kBorder = Color::rgb255(170, 170, 170);
// Gap between the track's edge and the knob on every side, so the knob's diameter is the height
// minus twice this.
constexpr double kKnobInset = 1;

// `switch NAME on|off`: the name and the side asked for (the name may be empty).
struct SwitchArgs {
    std::string name, side;
    bool valid() const { return side == "on" || side == "off"; }
};
// Splits at the last space, so a name with spaces stays whole: "Wi Fi on" gives name "Wi Fi" and
// side "on". With no space, the whole string is the side and the name is empty.
SwitchArgs switchArgs(const std::string& args) {
    auto space = args.find_last_of(' ');
    if (space == std::string::npos) return {"", args};
    return {args.substr(0, space), args.substr(space + 1)};
}

// The unanswered callback prints the usage line when the side is neither on nor off, and otherwise
// reports that no switch shows the name.
const ConsoleCommand::Registration kSwitch{{
    .name = "switch",
    .help = "  switch NAME on|off  slide the switch that shows NAME on or off\n",
    .after = "cancel",
    .unanswered =
        [](const std::string& args, std::ostream& out) {
            SwitchArgs a = switchArgs(args);
            if (!a.valid())
                out << "usage: switch NAME on|off\n";
            else
                out << "no switch shows \"" << a.name << "\"\n";
        },
}};
}  // namespace

Switch::Switch(Rect frame) : Control(frame) {}

void Switch::ensureParts() {
    // Children can be attached only once the switch is owned (not while it is being made).
    if (track_ || weak_from_this().expired()) return;
    // A non-null track_ marks the parts as built, so this body runs at most once.
    track_ = View::make<View>();
    track_->setBorderWidth(1);
    track_->setBorderColor(kBorder);
    track_->setClipsToBounds(true);
    onLabel_ = View::make<Label>();
    offLabel_ = View::make<Label>();
    for (auto& l : {onLabel_, offLabel_}) {
        l->setFont(Font::boldSystem(15));
        l->setTextAlignment(TextAlignment::Center);
        track_->addSubview(l);
    }
    onLabel_->setTextColor(Color::white());
    offLabel_->setTextColor(kOffText);
    knob_ = View::make<View>();
    knob_->setBackgroundColor(Color::white());
    knob_->setBorderWidth(1);
    knob_->setBorderColor(kBorder);
    for (auto& v : {track_, knob_}) {
        v->setUserInteractionEnabled(false);
        addSubview(v);
    }
    // Gives the new parts frames for the current value straight away.
    layoutSubviews();
}

// With the default 79x27 frame, the knob is 27 - 2 = 25 across and travels 79 - 2 - 25 = 52
// points.
double Switch::knobTravel() const {
    Rect b = bounds();
    double knob = std::max(0.0, b.height - 2 * kKnobInset);
    return std::max(0.0, b.width - 2 * kKnobInset - knob);
}

void Switch::place(double position) {
    ensureParts();
    // Still unowned, so there are no parts to place yet.
    if (!track_) return;
    position = std::clamp(position, 0.0, 1.0);
    Rect b = bounds();
    double h = b.height, knob = std::max(0.0, h - 2 * kKnobInset), radius = h / 2;
    // For the default frame, position 0 puts the knob at x 1 and position 1 puts it at x 53.
    double knobX = kKnobInset + knobTravel() * position;
    track_->setFrame({0, 0, b.width, h});
    track_->setCornerRadius(radius);
    // The side the knob leans to decides the colour and the text.
    bool showsOn = position >= 0.5;
    track_->setBackgroundColor(showsOn ? onTint_ : kOffTrack);
    onLabel_->setText(onText_);
    offLabel_->setText(offText_);
    // The on label fills the track left of the knob and the off label fills what lies right of it,
    // so each text is centred in the gap the knob leaves.
    onLabel_->setFrame({0, 0, knobX, h});
    offLabel_->setFrame({knobX + knob, 0, std::max(0.0, b.width - knobX - knob), h});
    onLabel_->setHidden(!showsOn);
    offLabel_->setHidden(showsOn);
    knob_->setFrame({knobX, kKnobInset, knob, knob});
    knob_->setCornerRadius(knob / 2);
    markDisplayChanged();
}

// Always snaps to an end; positions in between appear only during a drag, through touchesMoved
// calling place directly.
void Switch::layoutSubviews() { place(on_ ? 1 : 0); }

void Switch::setFrame(Rect f) {
    Control::setFrame(f);
    layoutSubviews();
}

void Switch::setOn(bool on, bool animated) {
    on_ = on;
    if (animated)
        View::animate(kAnimationDuration, [&] { layoutSubviews(); });
    else
        layoutSubviews();
}

void Switch::setOnText(std::string t) {
    onText_ = std::move(t);
    layoutSubviews();
}

void Switch::setOffText(std::string t) {
    offText_ = std::move(t);
    layoutSubviews();
}

void Switch::setOnTintColor(Color c) {
    onTint_ = c;
    layoutSubviews();
}

void Switch::flip(bool on) {
    // Read before setOn, because setOn overwrites on_.
    bool changed = on != on_;
    setOn(on, true);
    if (changed) sendActionsForControlEvents(ValueChanged);
}

void Switch::touchesBegan(Point p) {
    Control::touchesBegan(p);
    if (!isTracking()) return;
    touchStartX_ = p.x;
    startPosition_ = dragPosition_ = on_ ? 1 : 0;
    dragged_ = false;
}

void Switch::touchesMoved(Point p) {
    Control::touchesMoved(p);
    if (!isTracking()) return;
    double dx = p.x - touchStartX_;
    // It slides across: the finger's travel that way decides between a tap and a slide.
    if (std::fabs(dx) >= kTapSlop) dragged_ = true;
    if (!dragged_) return;
    double travel = knobTravel();
    // The finger's travel becomes a fraction of the knob's travel: with travel 52, dragging 26
    // points right from off gives 0.5, which already shows on. A zero travel leaves the knob where
    // it started instead of dividing by zero.
    dragPosition_ = std::clamp(startPosition_ + (travel > 0 ? dx / travel : 0), 0.0, 1.0);
    place(dragPosition_);
}

// A tap flips the switch; a slide leaves it on the side the knob is nearer to, wherever the
// finger is lifted.
void Switch::touchesEnded(Point p) {
    if (!isTracking()) return Control::touchesEnded(p);
    bool slid = dragged_;
    // Taken before dragged_ is cleared below.
    bool wanted = slid ? dragPosition_ >= 0.5 : !on_;
    bool inside = pointInside(p);
    Control::touchesEnded(p);
    dragged_ = false;
    // A slide applies wherever the finger is lifted. A tap lifted outside the switch changes
    // nothing and only snaps the knob back to its side.
    if (slid || inside)
        flip(wanted);
    else
        layoutSubviews();
}

void Switch::touchesCancelled() {
    Control::touchesCancelled();
    dragged_ = false;
    // Snaps the knob back from any partial drag position.
    layoutSubviews();
}

Description Switch::describe(const ScreenReading& screen) const {
    Description d = Control::describe(screen);
    // Lists the console command among what this control answers.
    d.commands.push_back("switch");
    return d;
}

// Slid by a tap, as a person would, when it is not on the side asked for already.
bool Switch::runConsoleCommand(const std::string& name, const std::string& args, std::ostream& out) {
    if (name != "switch") return false;
    SwitchArgs a = switchArgs(args);
    if (!a.valid()) {
        out << "usage: switch NAME on|off\n";
        return true;
    }
    // A name matching neither text returns false, so another switch can answer. An empty name
    // matches any switch.
    if (!a.name.empty() && a.name != onText_ && a.name != offText_) return false;
    // Tapping rather than calling setOn makes the change take a person's path. Nothing happens
    // when the switch is already on the side asked for.
    if (on_ != (a.side == "on")) Input::tap(shared_from_this());
    return true;
}

}  // namespace ui
