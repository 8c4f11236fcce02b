#include "ui/text_field.h"

namespace ui {

size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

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
void TextField::setSecureTextEntry(bool s) {
    secure_ = s;
    markDisplayChanged();
}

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

Rect TextField::textRect() const {
    Rect b = bounds();
    double inset = borderStyle_ == TextBorderStyle::None ? 0 : 7;
    double left = inset, right = inset;
    if (leftView_ && sideViewShows(leftMode_)) left = leftView_->frame().width;
    if (rightView_ && sideViewShows(rightMode_)) right = rightView_->frame().width;
    return {b.x + left, b.y, std::max(0.0, b.width - left - right), b.height};
}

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
    size_t n = utf8Length(text_);
    if (auto d = delegate(); d && !d->textField_shouldChangeCharactersInRange_replacementString(*this, {n - 1, 1}, ""))
        return;
    size_t cut = text_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
    text_.erase(cut);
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

void TextField::returnKeyPressed() {
    auto d = delegate();
    if (!d || d->textFieldShouldReturn(*this)) sendActionsForControlEvents(EditingDidEndOnExit);
}

void TextField::touchesEnded(Point p) {
    bool inside = isTracking() && pointInside(p);
    Control::touchesEnded(p);
    if (inside) becomeFirstResponder();
}

std::string TextField::displayText() const {
    if (text_.empty()) return placeholder_;
    if (!secure_) return text_;
    std::string dots;
    for (size_t i = 0, n = utf8Length(text_); i < n; ++i) dots += "\u25CF";
    return dots;
}

std::string TextField::stateDescription() const {
    std::string s = Control::stateDescription();
    auto add = [&](const std::string& w) { s += (s.empty() ? "" : " ") + w; };
    if (text_.empty() && !placeholder_.empty()) add("placeholder");
    if (secure_) add("secure");
    if (editing_) add("editing");
    return s;
}

}  // namespace ui
