/*
 * A single-line editable text field. Setters store a value and mark the display changed, while the
 * side views are placed and shown by layoutSubviews according to each view's mode and whether the
 * field is editing. Editing starts through becomeFirstResponder, which a touch ending inside the
 * field calls, and stops through resignFirstResponder. insertText, deleteBackward and deleteAll
 * each first ask the delegate about a range counted by utf8Length, then change the text and send
 * EditingChanged. paint draws the border, then the text or placeholder clipped to textRect, and a
 * caret while the field is first responder.
 */
#include "ui/text_field.h"

#include <algorithm>

#include "ui/paint_context.h"
#include "ui/text.h"

namespace ui {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which for valid UTF-8 is the
// number of code points: "é" is two bytes and counts as 1.
size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Line breaks are dropped before the comparison, so setting "a\nb" on a field that holds "ab"
// changes nothing and marks nothing.
void TextField::setText(std::string t) {
    // A single-line field keeps no line breaks.
    std::erase(t, '\n');
    if (t == text_) return;
    text_ = std::move(t);
    markDisplayChanged();
}
void TextField::setPlaceholder(std::string p) {
    placeholder_ = std::move(p);
    markDisplayChanged();
}
void TextField::setFont(Font f) {
    font_ = f;
    markDisplayChanged();
}
void TextField::setTextColor(Color c) {
    textColor_ = c;
    markDisplayChanged();
}
void TextField::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    markDisplayChanged();
}
void TextField::setBorderStyle(TextBorderStyle s) {
    borderStyle_ = s;
    markDisplayChanged();
}
void TextField::setKeyboardType(KeyboardType k) {
    keyboard_ = k;
    markDisplayChanged();
}
void TextField::setSecureTextEntry(bool s) {
    secure_ = s;
    markDisplayChanged();
}

// The old view is removed only while this field is still its parent, so a view that has since
// moved elsewhere stays where it is. The layout runs at once to place the new view and hide it
// according to its mode.
void TextField::setLeftView(ViewPtr v) {
    if (leftView_ && leftView_->superview().get() == this) leftView_->removeFromSuperview();
    leftView_ = std::move(v);
    if (leftView_) addSubview(leftView_);
    layoutSubviews();
}
void TextField::setLeftViewMode(TextFieldViewMode m) {
    leftMode_ = m;
    layoutSubviews();
}
void TextField::setRightView(ViewPtr v) {
    if (rightView_ && rightView_->superview().get() == this) rightView_->removeFromSuperview();
    rightView_ = std::move(v);
    if (rightView_) addSubview(rightView_);
    layoutSubviews();
}
void TextField::setRightViewMode(TextFieldViewMode m) {
    rightMode_ = m;
    layoutSubviews();
}

// Only editing_ decides the result, so both responder methods run layoutSubviews again after
// changing it. Any other mode hides the view.
bool TextField::sideViewShows(TextFieldViewMode m) const {
    switch (m) {
        case TextFieldViewMode::Always: return true;
        case TextFieldViewMode::WhileEditing: return editing_;
        case TextFieldViewMode::UnlessEditing: return !editing_;
        default: return false;
    }
}

void TextField::setFrame(Rect f) {
    View::setFrame(f);
    layoutSubviews();
}

// Side views keep their own size, sit against the left or right edge and are centred vertically:
// in a field 30 high, a view 20 high gets y 5.
void TextField::layoutSubviews() {
    Rect b = bounds();
    if (leftView_) {
        Rect f = leftView_->frame();
        leftView_->setFrame({0, (b.height - f.height) / 2, f.width, f.height});
        leftView_->setHidden(!sideViewShows(leftMode_));
    }
    if (rightView_) {
        Rect f = rightView_->frame();
        rightView_->setFrame({b.width - f.width, (b.height - f.height) / 2, f.width, f.height});
        rightView_->setHidden(!sideViewShows(rightMode_));
    }
    markDisplayChanged();
}

// A shown side view's width takes the place of the 7-point border inset rather than adding to it.
// For a field 200 wide with a Line border and a 24-wide left view: x 24, width 200 - 24 - 7 = 169.
Rect TextField::textRect() const {
    Rect b = bounds();
    double inset = borderStyle_ == TextBorderStyle::None ? 0 : 7;
    double left = inset, right = inset;
    if (leftView_ && sideViewShows(leftMode_)) left = leftView_->frame().width;
    if (rightView_ && sideViewShows(rightMode_)) right = rightView_->frame().width;
    return {b.x + left, b.y, std::max(0.0, b.width - left - right), b.height};
}

// The delegate can refuse before anything changes. editing_ is set only once
// View::becomeFirstResponder succeeds, and the delegate and the event are told after the layout
// has shown the editing-mode side views.
bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!isEnabled()) return false;
    auto d = delegate();
    if (d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (!View::becomeFirstResponder()) return false;
    editing_ = true;
    layoutSubviews();
    if (auto d2 = delegate()) d2->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(EditingDidBegin);
    return true;
}

// When the delegate refuses, the field stays first responder and keeps editing.
bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto d = delegate();
    if (d && !d->textFieldShouldEndEditing(*this)) return false;
    View::resignFirstResponder();
    editing_ = false;
    layoutSubviews();
    if (auto d2 = delegate()) d2->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(EditingDidEnd);
    return true;
}

// Typing always adds at the end: for "ab", typing "c" is the range {2, 0}. The delegate sees the
// string with its line breaks, and a string made only of line breaks changes nothing and sends no
// event.
void TextField::insertText(const std::string& s) {
    if (!isEnabled() || s.empty()) return;
    TextRange range{utf8Length(text_), 0};
    if (auto d = delegate(); d && !d->textField_shouldChangeCharactersInRange_replacementString(*this, range, s)) return;
    std::string add = s;
    std::erase(add, '\n');
    if (add.empty()) return;
    text_ += add;
    markDisplayChanged();
    sendActionsForControlEvents(EditingChanged);
}

void TextField::deleteBackward() {
    if (!isEnabled() || text_.empty()) return;
    // The delete key takes the last character as a person sees it: a whole flag or accented letter.
    const std::string last = characters(text_).back();
    const size_t n = utf8Length(text_), k = utf8Length(last);
    if (auto d = delegate(); d && !d->textField_shouldChangeCharactersInRange_replacementString(*this, {n - k, k}, ""))
        return;
    // The last cluster is removed by its byte size. A flag of two code points after "a" gives n 3
    // and k 2, so the delegate is asked about {1, 2}.
    text_.erase(text_.size() - last.size());
    markDisplayChanged();
    sendActionsForControlEvents(EditingChanged);
}

void TextField::deleteAll() {
    if (!isEnabled() || text_.empty()) return;
    // One change of the whole text, asked of the delegate like any other.
    if (auto d = delegate();
        d && !d->textField_shouldChangeCharactersInRange_replacementString(*this, {0, utf8Length(text_)}, ""))
        return;
    text_.clear();
    markDisplayChanged();
    sendActionsForControlEvents(EditingChanged);
}

// Without a delegate, return always sends EditingDidEndOnExit. This method itself never resigns
// the responder.
void TextField::returnKeyPressed() {
    auto d = delegate();
    if (!d || d->textFieldShouldReturn(*this)) sendActionsForControlEvents(EditingDidEndOnExit);
}

void TextField::touchesEnded(Point p) {
    // Whether the touch was tracked and ended inside is read before Control::touchesEnded runs,
    // and editing starts only in that case.
    bool inside = isTracking() && pointInside(p);
    Control::touchesEnded(p);
    if (inside) becomeFirstResponder();
}

// A secure field shows one dot per code point, not per character as a person sees it. An empty
// field shows its placeholder whether it is secure or not.
std::string TextField::shownText() const {
    if (text_.empty()) return placeholder_;
    if (!secure_) return text_;
    std::string dots;
    for (size_t i = 0, n = utf8Length(text_); i < n; ++i) dots += "\u25CF";
    return dots;
}

void TextField::paint(PaintContext& p) const {
    const Rect b{0, 0, frame().width, frame().height};
    switch (borderStyle_) {
    case TextBorderStyle::None: break;
    // Half-point offsets put a 1-point stroke on whole pixels.
    case TextBorderStyle::Line: p.strokeRect({0.5, 0.5, b.width - 1, b.height - 1}, 0, Color::black(), 1); break;
    case TextBorderStyle::Bezel:
    case TextBorderStyle::RoundedRect: {
        Rect edge{0.5, 0.5, b.width - 1, b.height - 1};
        double radius = borderStyle_ == TextBorderStyle::RoundedRect ? 6 : 0;
        p.fillRoundedRect(edge, radius, Color::white());
        p.strokeRect(edge, radius, {0.75, 0.75, 0.75, 1}, 1);
        break;
    }
    }
    Rect r = textRect();
    // textRect is in bounds coordinates, and painting is in frame-local ones.
    r.x -= bounds().x;
    r.y -= bounds().y;
    const bool empty = text_.empty();
    const std::string shown = empty ? placeholder_ : shownText();
    const Color color = empty ? Color{0.7, 0.7, 0.72, 1} : textColor_;
    const double width = shown.empty() ? 0 : measureText(shown, font_, 0, 1, LineBreakMode::Clip).width;
    TextAlignment align = alignment_;
    const bool editing = isFirstResponder();
    // While typing, a text longer than the field shows its end, where the caret is.
    if (editing && !empty && width > r.width) align = TextAlignment::Right;
    p.save();
    p.clip({r.x, 0, r.width, b.height});
    Rect line = r;
    // A text wider than the box is drawn in a rect as wide as the text, so that only the clip cuts
    // it. With right alignment the rect is shifted left so the end shows: r.x 7, r.width 100 and a
    // width of 150 give line.x -43.
    if (width > r.width) {  // one line, never wrapped
        if (align == TextAlignment::Right) line.x = r.x + r.width - width;
        line.width = width;
    }
    p.drawText(shown, font_, color, line, align, 1, LineBreakMode::Clip);
    if (editing) {
        double textWidth = empty ? 0 : std::min(width, r.width);
        // The caret goes at the right edge, after centred text, or after the text end. With left
        // alignment, r.x 7 and a width of 60, the caret is at 67. It is then kept 2 points inside
        // the box.
        double x = align == TextAlignment::Right    ? r.x + r.width
                   : align == TextAlignment::Center ? r.x + (r.width + textWidth) / 2
                                                    : r.x + textWidth;
        double h = lineHeight(font_);
        p.fillRect({std::min(x, r.x + r.width - 2), r.y + (r.height - h) / 2, 2, h}, {0.26, 0.42, 0.95, 1});
    }
    p.restore();
}

Description TextField::describe(const ScreenReading& screen) const {
    Description d = Control::describe(screen);
    // shownText is used, so a secure field is read out as dots as well.
    const std::string shown = shownText();
    d.names = {shown, placeholder_};
    d.part = "<" + shown + ">";
    d.line = d.part;
    // A filled field is still tapped by its placeholder.
    if (!text_.empty() && !placeholder_.empty()) d.line += " (" + placeholder_ + ")";
    // While typing, a pad that drops keys says which it is (letters typed on a number pad vanish).
    if (editing_ && keyboardLimitsTyping(keyboard_)) d.line += " [" + keyboardName(keyboard_) + "]";
    d.whole = true;
    return d;
}

}  // namespace ui
