#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/keyboard.h"
#include "ui/view.h"

namespace ui {

// The pages a keyboard turns between: the letters, the digits and punctuation ("123"), more
// symbols ("#+="), and the one page of the number, decimal and phone pads.
enum class KeyboardPage { Letters, Numbers, Symbols, Pad };

// One key as it is laid out on the keyboard.
struct KeyboardKey {
    enum class Kind { Character, Shift, Backspace, Page, Return };
    Kind kind = Kind::Character;
    // What it shows ("q", "空格", "123", "完成", "⌫", "⇧"), and under a pad's digit its letters.
    std::string label, sublabel;
    // What a Character key types (a space for the space bar, ".com" for the URL key).
    std::string text;
    // The page a Page key turns to.
    KeyboardPage page = KeyboardPage::Letters;
    // In the keyboard's coordinates.
    Rect frame;
};

// The on-screen keyboard of the field being edited, at the bottom of the window over everything
// the application shows (the window keeps it: Window::keyboard()). It shows the pad of the field's
// keyboard type with the field's return key, as high as the room forms leave for it
// (keyboardAllowance()). A tap on a key goes the one input path: a character is typed (ui::Input
// typeText, so the field's delegate is asked as for any key), ⌫ deletes backwards, the return key
// presses return; ⇧ makes the next letter a capital and the page keys turn the page.
class KeyboardView : public View {
public:
    explicit KeyboardView(Rect frame = {});

    // The view taking the typing (a KeyboardInput), or nullptr; the keyboard hides without one.
    // A new input starts on its keyboard's first page, in small letters.
    void setInput(const std::shared_ptr<View>& input);
    std::shared_ptr<View> input() const { return input_.lock(); }

    // The input's keyboard and return key, as shown now (they may change while it edits).
    KeyboardType keyboardType() const;
    ReturnKeyType returnKeyType() const;
    KeyboardPage page() const;
    bool isShifted() const { return shifted_; }

    // The keys as they show now, left to right and top to bottom.
    std::vector<KeyboardKey> keys() const;
    // The key under a point of the keyboard, if any (the gaps between keys are no key).
    std::optional<KeyboardKey> keyAt(Point p) const;

    // The keys of a keyboard type on a page, laid out over a keyboard of `size`. A key that types
    // what the keyboard cannot type is left out (the € of the symbols on the ASCII keyboard).
    static std::vector<KeyboardKey> layout(KeyboardType type, KeyboardPage page, bool shifted, ReturnKeyType ret,
                                           Size size);
    // The page a keyboard type opens on.
    static KeyboardPage firstPage(KeyboardType type);

    // The grey board, white keys with rounded corners and their labels; the key held down darkens.
    void paint(PaintContext& p) const override;
    // Reads as "keyboard: <its name> (return key <title>)".
    Description describe(const ScreenReading& screen) const override;

    // A key is pressed where the finger goes down and typed where it comes up.
    void touchesBegan(Point p) override;
    void touchesMoved(Point p) override;
    void touchesEnded(Point p) override;
    void touchesCancelled() override;

private:
    void press(const KeyboardKey& key);
    void setHeld(std::optional<Rect> key);
    std::weak_ptr<View> input_;
    // The page turned to, for the keyboard type it was turned on.
    KeyboardPage page_ = KeyboardPage::Letters;
    KeyboardType pageType_ = KeyboardType::Default;
    bool shifted_ = false;
    std::optional<Rect> held_;
};

using KeyboardViewPtr = std::shared_ptr<KeyboardView>;

}  // namespace ui
