#pragma once
#include <memory>
#include <string>

#include "ui/control.h"
#include "ui/keyboard.h"

namespace ui {

class TextField;

// A range of characters (Unicode code points) of a field's text.
struct TextRange {
    size_t location = 0, length = 0;
    bool operator==(const TextRange&) const = default;
};

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool textField_shouldChangeCharactersInRange_replacementString(TextField&, TextRange, const std::string&) {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

// One line of editable text. A tap makes it the first responder; typing reaches it through the
// input path, asking the delegate about every change.
class TextField : public Control, public KeyboardInput {
public:
    TextField() = default;
    explicit TextField(Rect frame) : Control(frame) {}

    const std::string& text() const { return text_; }
    // Set by the program: no delegate question, no event.
    void setText(std::string t);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p);
    Font font() const { return font_; }
    void setFont(Font f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle s);
    KeyboardType keyboardType() const override { return keyboard_; }
    void setKeyboardType(KeyboardType k);
    ReturnKeyType returnKeyType() const override { return returnKey_; }
    void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s);
    TextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(TextFieldViewMode m) { clearMode_ = m; }
    ViewPtr leftView() const { return leftView_; }
    void setLeftView(ViewPtr v);
    TextFieldViewMode leftViewMode() const { return leftMode_; }
    void setLeftViewMode(TextFieldViewMode m);
    ViewPtr rightView() const { return rightView_; }
    void setRightView(ViewPtr v);
    TextFieldViewMode rightViewMode() const { return rightMode_; }
    void setRightViewMode(TextFieldViewMode m);
    // Where the text goes after the side views.
    Rect textRect() const;

    void setDelegate(const std::weak_ptr<TextFieldDelegate>& d) { delegate_ = d; }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    std::string keysTyped(const std::string& text) const override { return typedOnKeyboard(keyboardType(), text); }
    void deleteAll() override;
    void returnKeyPressed() override;
    void touchesEnded(Point p) override;
    bool ownsTaps() const override { return false; }
    void layoutSubviews() override;
    void setFrame(Rect f) override;

    // Its frame by border style, then the text (dots when secure) or the grey placeholder, and the
    // caret while it takes the typing.
    void paint(PaintContext& p) const override;
    // Reads as "<what it shows>", and answers to its placeholder even when filled.
    Description describe(const ScreenReading& screen) const override;
    // What shows: the text (dots when secure), or the placeholder while empty.
    std::string shownText() const;

private:
    bool sideViewShows(TextFieldViewMode m) const;
    std::string text_, placeholder_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    KeyboardType keyboard_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    bool secure_ = false;
    TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
    ViewPtr leftView_, rightView_;
    TextFieldViewMode leftMode_ = TextFieldViewMode::Never, rightMode_ = TextFieldViewMode::Never;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
};

using TextFieldPtr = std::shared_ptr<TextField>;

// Number of Unicode code points in UTF-8 text.
size_t utf8Length(const std::string& s);

}  // namespace ui
