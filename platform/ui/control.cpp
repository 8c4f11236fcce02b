/*
 * Gives controls their touch tracking and action dispatch, and builds the button on top of them.
 * The enabled, selected and highlighted flags make up a control's state bit set, and each change
 * calls stateChanged(). A button uses that call to pick its title, colour and images from
 * per-state maps and then lay them out. Touches on an enabled control highlight it and send
 * TouchDown, then TouchUpInside, TouchUpOutside or TouchCancel to the actions registered with
 * addAction. A button makes its background picture, image and title label on first need; until
 * then stateChanged() and layoutSubviews() do nothing.
 */
#include "ui/control.h"

#include <algorithm>

namespace ui {

// ---- Control ----

void Control::setEnabled(bool e) {
    // Only a real change calls stateChanged() and asks for a redraw.
    if (e == enabled_) return;
    enabled_ = e;
    stateChanged();
    markDisplayChanged();
}
void Control::setSelected(bool s) {
    if (s == selected_) return;
    selected_ = s;
    stateChanged();
    markDisplayChanged();
}
void Control::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    stateChanged();
    markDisplayChanged();
}
unsigned Control::state() const {
    // The highlighted, disabled and selected bits are OR-ed onto Normal, so a held, selected
    // control reports Highlighted|Selected.
    unsigned s = Normal;
    if (highlighted_) s |= Highlighted;
    if (!enabled_) s |= Disabled;
    if (selected_) s |= Selected;
    return s;
}
void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    hAlign_ = a;
    // The new alignment is laid out at once rather than waiting for the next layout pass.
    layoutSubviews();
    markDisplayChanged();
}
void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
    vAlign_ = a;
    layoutSubviews();
    markDisplayChanged();
}

void Control::addAction(unsigned events, Action action) {
    // A zero event mask or an empty action is dropped. Adding the same events twice keeps both
    // entries, and both fire.
    if (events && action) actions_.push_back({events, std::move(action)});
}

bool Control::hasActions(unsigned events) const {
    // True when any action listens to at least one of the given events.
    return std::any_of(actions_.begin(), actions_.end(), [&](const Entry& e) { return e.events & events; });
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto keep = weak_from_this().lock();  // an action may take this control off the screen
    // The actions run from a copy, so an action that adds actions does not change which ones run
    // this time.
    auto list = actions_;
    for (auto& e : list)
        if (e.events & events) e.action(*this);
}

// A disabled control does not track: its touch goes on to what holds it (a table row, a view with
// a tap recognizer), as on the phone.
void Control::touchesBegan(Point p) {
    if (!enabled_) return View::touchesBegan(p);
    // tracking_ is set only here, so the moves and the end of a touch that began on a disabled
    // control also go on to View.
    tracking_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(TouchDown);
}

void Control::touchesMoved(Point p) {
    if (!tracking_) return View::touchesMoved(p);
    // The highlight follows the finger: dragging out clears it and dragging back in sets it again.
    setHighlighted(pointInside(p));
}

void Control::touchesEnded(Point p) {
    if (!tracking_) return View::touchesEnded(p);
    tracking_ = false;
    // The highlight is cleared before the actions run, so they see the control unhighlighted. The
    // event depends on where the touch ends: lifting outside sends TouchUpOutside even if the
    // touch began inside.
    setHighlighted(false);
    sendActionsForControlEvents(pointInside(p) ? TouchUpInside : TouchUpOutside);
}

void Control::touchesCancelled() {
    if (!tracking_) return View::touchesCancelled();
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(TouchCancel);
}

// Every control reports that it takes taps; subclasses add names and lines to this.
Description Control::describe(const ScreenReading&) const { return {.takesTaps = true}; }

// ---- Button ----

namespace {
// A button's image or background image: darkened while the button is held, unless the button has
// a picture of its own for the state it is in then.
class ButtonPicture : public ImageView {
public:
    explicit ButtonPicture(bool background) : background_(background) {}

protected:
    // A picture is darkened only while its button is held. imageForState and
    // backgroundImageForState look up the exact state with no fallback, so an image set only for
    // Normal is darkened to 35% black when held, while one set for the held state shows as it is.
    Color imageTint() const override {
        auto* button = dynamic_cast<const Button*>(superview().get());
        if (!button || !button->isHighlighted()) return Color::clear();
        unsigned state = button->state();
        if (background_ ? button->backgroundImageForState(state) : button->imageForState(state)) return Color::clear();
        return {0, 0, 0, 0.35};
    }

private:
    bool background_;
};
}  // namespace

std::shared_ptr<Button> Button::make(Type type, Rect frame) {
    auto b = std::make_shared<Button>(frame);
    b->type_ = type;
    // Only RoundedRect gets a preset look; other types start plain.
    if (type == Type::RoundedRect) {
        b->setBackgroundColor(Color::white());
        b->setCornerRadius(8);
        b->setBorderWidth(1);
        b->setBorderColor(Color::lightGray());
        b->setTitleColor(Color::rgb255(50, 79, 133));
    }
    return b;
}

template <class V>
const V* Button::lookup(const std::map<unsigned, V>& m, unsigned state) {
    // An exact key wins. Otherwise Selected|Highlighted with only Selected and Normal set gives
    // Selected, Disabled with only Normal set gives Normal, and an empty map gives nullptr.
    auto it = m.find(state);
    if (it != m.end()) return &it->second;
    // Selected and highlighted together fall back to selected, then to normal.
    if ((state & Selected) && (state & Highlighted)) {
        it = m.find(Selected);
        if (it != m.end()) return &it->second;
    }
    it = m.find(Normal);
    return it != m.end() ? &it->second : nullptr;
}

void Button::ensureParts() {
    // Once titleLabel_ exists all three parts exist. They are added background first, then the
    // image, then the title, so the title draws on top.
    if (titleLabel_) return;
    backgroundView_ = std::make_shared<ButtonPicture>(true);
    imageView_ = std::make_shared<ButtonPicture>(false);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::boldSystem(15));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
    addSubview(backgroundView_);
    addSubview(imageView_);
    addSubview(titleLabel_);
    // This applies any per-state values stored before the parts existed.
    stateChanged();
}

LabelPtr Button::titleLabel() {
    ensureParts();
    return titleLabel_;
}
ImageViewPtr Button::imageView() {
    ensureParts();
    return imageView_;
}
ImageViewPtr Button::backgroundImageView() {
    ensureParts();
    return backgroundView_;
}

void Button::setTitle(const std::string& title, unsigned state) {
    // The value is stored first, so the stateChanged() inside ensureParts() already shows it.
    titles_[state] = title;
    ensureParts();
    stateChanged();
}
void Button::setTitleColor(Color c, unsigned state) {
    titleColors_[state] = c;
    ensureParts();
    stateChanged();
}
void Button::setImage(ImagePtr image, unsigned state) {
    images_[state] = std::move(image);
    ensureParts();
    stateChanged();
}
void Button::setBackgroundImage(ImagePtr image, unsigned state) {
    backgrounds_[state] = std::move(image);
    ensureParts();
    stateChanged();
}

std::string Button::titleForState(unsigned state) const {
    // Unlike currentTitle, the lookup is exact with no fallback, so an unset state gives an empty
    // string.
    auto it = titles_.find(state);
    return it != titles_.end() ? it->second : std::string{};
}
ImagePtr Button::imageForState(unsigned state) const {
    auto it = images_.find(state);
    return it != images_.end() ? it->second : nullptr;
}
ImagePtr Button::backgroundImageForState(unsigned state) const {
    auto it = backgrounds_.find(state);
    return it != backgrounds_.end() ? it->second : nullptr;
}
std::optional<Color> Button::titleColorForState(unsigned state) const {
    auto it = titleColors_.find(state);
    if (it == titleColors_.end()) return std::nullopt;
    return it->second;
}

std::string Button::currentTitle() const {
    auto* v = lookup(titles_, state());
    return v ? *v : std::string{};
}
Color Button::currentTitleColor() const {
    auto* v = lookup(titleColors_, state());
    // Without a colour for the state, for Selected or for Normal, the title is white.
    return v ? *v : Color::white();
}
ImagePtr Button::currentImage() const {
    auto* v = lookup(images_, state());
    return v ? *v : nullptr;
}
ImagePtr Button::currentBackgroundImage() const {
    auto* v = lookup(backgrounds_, state());
    return v ? *v : nullptr;
}

void Button::setTitleEdgeInsets(EdgeInsets e) {
    titleInsets_ = e;
    layoutSubviews();
    markDisplayChanged();
}
void Button::setImageEdgeInsets(EdgeInsets e) {
    imageInsets_ = e;
    layoutSubviews();
    markDisplayChanged();
}

void Button::stateChanged() {
    // Before the parts exist there is nothing to update.
    if (!titleLabel_) return;
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(currentTitleColor());
    imageView_->setImage(currentImage());
    backgroundView_->setImage(currentBackgroundImage());
    layoutSubviews();
}

void Button::setFrame(Rect f) {
    View::setFrame(f);
    // Every frame change lays the parts out again for the new bounds.
    layoutSubviews();
}

void Button::layoutSubviews() {
    if (!titleLabel_) return;
    Rect b = bounds();
    backgroundView_->setFrame({b.x, b.y, b.width, b.height});
    // The background fills the bounds and is hidden when it has no image.
    backgroundView_->setHidden(!backgroundView_->image());
    auto img = imageView_->image();
    Size is = img ? img->size : Size{};
    is.width = std::min(is.width, b.width);
    is.height = std::min(is.height, b.height);
    std::string title = titleLabel_->text();
    // An empty title takes no room. The title may use only the width the image leaves.
    Size ts = title.empty() ? Size{} : titleLabel_->sizeThatFits({0, 0});
    ts.width = std::min(ts.width, std::max(0.0, b.width - is.width));
    double total = is.width + ts.width;
    // Image and title are placed side by side and centred as one group. Example: width 100, image
    // 20 and title 50 give a total of 70, so x0 = 15, with the image at 15 and the title at 35.
    // Left and Right put the group against that edge. Each part is placed vertically on its own.
    double x0 = b.x + (b.width - total) / 2;
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Left) x0 = b.x;
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Right) x0 = b.x + b.width - total;
    auto vy = [&](double h) {
        switch (contentVerticalAlignment()) {
            case ContentVerticalAlignment::Top: return b.y;
            case ContentVerticalAlignment::Bottom: return b.y + b.height - h;
            default: return b.y + (b.height - h) / 2;
        }
    };
    // Insets move the part by half their difference, as a centred layout does.
    imageView_->setFrame({x0 + (imageInsets_.left - imageInsets_.right) / 2,
                          vy(is.height) + (imageInsets_.top - imageInsets_.bottom) / 2, is.width, is.height});
    imageView_->setHidden(!img);
    titleLabel_->setFrame({x0 + is.width + (titleInsets_.left - titleInsets_.right) / 2,
                           vy(ts.height) + (titleInsets_.top - titleInsets_.bottom) / 2, ts.width, ts.height});
    titleLabel_->setHidden(title.empty());
}

void Button::addTarget(unsigned events, std::function<void(Button&)> action) {
    // The button's action is wrapped as a control action that receives the control cast back to
    // Button.
    addAction(events, [action = std::move(action)](Control& c) {
        if (auto* b = dynamic_cast<Button*>(&c)) action(*b);
    });
}

ImagePtr Button::currentPicture() const {
    // The picture is the current image if there is one. Otherwise it is the topmost visible image
    // view among the subviews (subviews added by callers count too) that shows something other
    // than the background, and otherwise the background.
    if (auto image = currentImage()) return image;
    auto background = currentBackgroundImage();
    const auto& children = subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* icon = dynamic_cast<const ImageView*>(it->get());
        if (icon && !icon->isHidden() && icon->currentImage() && icon->currentImage() != background)
            return icon->currentImage();
    }
    return background;
}

Description Button::describe(const ScreenReading& screen) const {
    Description d = Control::describe(screen);
    std::string shown = currentTitle();
    auto picture = currentPicture();
    // A button with no title is named by its picture: the picture's drawn text on one line, or the
    // picture's name when nothing is drawn.
    if (shown.empty() && picture) shown = picture->drawnText.empty() ? picture->name : picture->drawnTextOnOneLine();
    d.names = {shown};
    if (picture) d.names.push_back(picture->name);
    d.line = "[" + shown + "]";
    if (isSelected()) d.line += " (selected)";
    if (!isEnabled()) d.line += " (disabled)";
    if (!shown.empty()) d.part = "[" + shown + "]";
    d.whole = true;
    return d;
}

}  // namespace ui
