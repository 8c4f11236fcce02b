#pragma once
#include <memory>
#include <string>

#include "ui/keyboard.h"
#include "ui/label.h"
#include "ui/scroll_view.h"
#include "ui/text_field.h"

namespace ui {

class TextView;

// Hears the text view's editing, as a text field's delegate does, and its scrolling. Held weakly.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // Asked before every change a person makes: typing, pasting, deleting, the return key.
    virtual bool textView_shouldChangeTextInRange_replacementText(TextView&, TextRange, const std::string&) {
        return true;
    }
    // After every change a person made (not after setText).
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidChangeSelection(TextView&) {}
};

// Text over several lines, wrapped to the view's width. Read-only, or editable: a tap makes it
// the first responder and puts the caret where it landed; typing replaces the selection at the
// caret and the return key types a line break, each change asked of the delegate first. It
// scrolls to follow the caret unless scrolling is off; with user interaction off it takes no taps.
class TextView : public ScrollView, public KeyboardInput {
public:
    // Between the view's edges and the text.
    static constexpr EdgeInsets kTextInset{8, 5, 8, 5};

    explicit TextView(Rect frame = {});

    const std::string& text() const { return text_; }
    // By the program: no delegate question; the caret goes to the end.
    void setText(std::string t);
    Font font() const { return font_; }
    void setFont(Font f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable_; }
    void setEditable(bool e);
    KeyboardType keyboardType() const override { return keyboard_; }
    void setKeyboardType(KeyboardType k) { keyboard_ = k; }
    ReturnKeyType returnKeyType() const override { return returnKey_; }
    void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }

    // The selection in characters (code points); no length is the caret.
    TextRange selectedRange() const { return selection_; }
    // Clamped to the text. A person moving the caret is reported to the delegate.
    void setSelectedRange(TextRange r);
    // Scrolls so the range's first line shows.
    void scrollRangeToVisible(TextRange r);
    // The caret in the view's content coordinates (no width, a line high).
    Rect caretRect() const;

    void setDelegate(const std::weak_ptr<TextViewDelegate>& d);
    std::shared_ptr<TextViewDelegate> textViewDelegate() const { return textDelegate_.lock(); }
    bool isEditing() const { return editing_; }

    // Input.
    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Replaces the selection (typed or pasted).
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    std::string keysTyped(const std::string& text) const override { return typedOnKeyboard(keyboardType(), text); }
    void deleteAll() override;
    // A person moving the caret by `delta` characters (arrow keys).
    bool moveCaret(int delta) override;
    // Answers the console's `caret N|end` while it is being edited.
    Description describe(const ScreenReading& screen) const override;
    bool runConsoleCommand(const std::string& name, const std::string& args, std::ostream& out) override;
    void touchesBegan(Point p) override;
    void touchesEnded(Point p) override;
    void touchesCancelled() override;

    void setFrame(Rect f) override;
    void layoutSubviews() override;

private:
    // Replaces a range as a person's change: asks the delegate, then tells it. False if refused.
    bool change(TextRange range, const std::string& replacement);
    void relayout();
    void followCaret();
    double textWidth() const;
    size_t byteOffset(size_t characters) const;
    void userMovedSelection(TextRange r);

    std::string text_;
    Font font_ = Font::system(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    bool editing_ = false;
    bool touching_ = false;
    KeyboardType keyboard_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    TextRange selection_{};
    std::weak_ptr<TextViewDelegate> textDelegate_;
    LabelPtr label_;
    ViewPtr caret_;
};

using TextViewPtr = std::shared_ptr<TextView>;

}  // namespace ui
