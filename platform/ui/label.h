/*
 * Declares Label, a view that draws one string in one font and colour, with an optional shadow and
 * an optional second colour for while it is highlighted. Every setter marks the display changed.
 * followHighlight routes a parent's highlight into setHighlighted, so the drawn colour switches
 * with the row it sits in. sizeThatFits and paint use the same font, line count and line-break
 * mode, so measured and drawn text agree.
 */
#pragma once
#include <optional>
#include <string>

#include "ui/text.h"
#include "ui/view.h"

namespace ui {

// Text in one font and colour; numberOfLines 0 means as many as needed. Takes no touches by default.
class Label : public View {
public:
    Label() { setUserInteractionEnabled(false); }
    explicit Label(Rect frame) : View(frame) { setUserInteractionEnabled(false); }
    // Delegates to Label(frame), so interaction is off here too; the text is stored directly, with
    // no markDisplayChanged.
    Label(Rect frame, std::string text) : Label(frame) { text_ = std::move(text); }

    const std::string& text() const { return text_; }
    void setText(std::string t);
    Font font() const { return font_; }
    void setFont(Font f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    // Colour used while highlighted (labels in a touched table row).
    std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(Color c);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);
    // Called with the parent's highlight state, so a label inside a touched row takes
    // highlightedTextColor_ without being set itself.
    void followHighlight(bool on) override { setHighlighted(on); }
    Color currentTextColor() const;
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode m);
    std::optional<Color> shadowColor() const { return shadowColor_; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadow(Color c, Size offset);

    // Measured text size within limit.width (one line when numberOfLines is 1).
    Size sizeThatFits(Size limit) const override;

    void paint(PaintContext& p) const override;
    Description describe(const ScreenReading& screen) const override;

private:
    std::string text_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    // Empty until setHighlightedTextColor; while empty, highlighting leaves the drawn colour as
    // textColor_.
    std::optional<Color> highlightedTextColor_;
    bool highlighted_ = false;
    TextAlignment alignment_ = TextAlignment::Left;
    // Starts at 1, which sizeThatFits measures as one clipped line; setNumberOfLines turns
    // negatives into 0.
    int lines_ = 1;
    LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
    std::optional<Color> shadowColor_;
    // Height -1 moves the shadow's box by -1 in y. It is drawn only once setShadow has given a
    // non-transparent colour.
    Size shadowOffset_{0, -1};
};

using LabelPtr = std::shared_ptr<Label>;

}  // namespace ui
