/*
 * Implements the label's setters, measuring and painting. Each setter stores its value and calls
 * markDisplayChanged so the view repaints. paint draws the text into the view's own bounds, and
 * describe gives the text as the label's name, line and part.
 */
#include "ui/label.h"

#include "ui/paint_context.h"

namespace ui {

void Label::setText(std::string t) {
    // An equal string returns before markDisplayChanged, so setting the same text again causes no
    // repaint; setHighlighted returns early the same way.
    if (t == text_) return;
    text_ = std::move(t);
    markDisplayChanged();
}
void Label::setFont(Font f) {
    font_ = f;
    markDisplayChanged();
}
void Label::setTextColor(Color c) {
    textColor_ = c;
    markDisplayChanged();
}
void Label::setHighlightedTextColor(Color c) {
    highlightedTextColor_ = c;
    markDisplayChanged();
}
void Label::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    markDisplayChanged();
}
Color Label::currentTextColor() const {
    // The highlighted colour applies only while highlighted and only once one has been set;
    // highlighted with none set keeps textColor_.
    return highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
}
void Label::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    markDisplayChanged();
}
void Label::setNumberOfLines(int n) {
    // A negative count becomes 0, the value read as as many lines as needed.
    lines_ = n < 0 ? 0 : n;
    markDisplayChanged();
}
void Label::setLineBreakMode(LineBreakMode m) {
    lineBreak_ = m;
    markDisplayChanged();
}
void Label::setShadow(Color c, Size offset) {
    shadowColor_ = c;
    shadowOffset_ = offset;
    markDisplayChanged();
}

Size Label::sizeThatFits(Size limit) const {
    // A single line is measured with width 0 and Clip instead of limit.width and lineBreak_.
    if (lines_ == 1) return measureText(text_, font_, 0, 1, LineBreakMode::Clip);
    return measureText(text_, font_, limit.width, lines_, lineBreak_);
}

void Label::paint(PaintContext& p) const {
    Rect box{0, 0, frame().width, frame().height};
    // The shadow goes first, in the same box moved by shadowOffset_, so the text paints over it. A
    // missing or fully transparent shadow colour draws nothing extra.
    if (shadowColor_ && shadowColor_->a > 0)
        p.drawText(text_, font_, *shadowColor_, {box.x + shadowOffset_.width, box.y + shadowOffset_.height, box.width, box.height},
                   alignment_, lines_, lineBreak_);
    p.drawText(text_, font_, currentTextColor(), box, alignment_, lines_, lineBreak_);
}

Description Label::describe(const ScreenReading&) const { return {.names = {text_}, .line = text_, .part = text_}; }

}  // namespace ui
