#pragma once
#include <string>

namespace ui {

// The on-screen keyboard a text input asks for.
enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad,
};

// What the keyboard's return key says.
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };

// A view that takes typing from a keyboard of its choosing (text fields, text views). The input
// path types on that keyboard: keys it lacks type nothing. A paste is not typed and goes in whole.
class KeyboardInput {
public:
    virtual ~KeyboardInput() = default;
    virtual KeyboardType keyboardType() const = 0;
    virtual ReturnKeyType returnKeyType() const = 0;
};

// What a person calls the keyboard ("number pad", "name and phone pad", ...).
std::string keyboardName(KeyboardType type);
// The pads whose keys are only some characters: the number, decimal and phone pads, and the
// keyboard that types plain ASCII. The others can type anything.
bool keyboardLimitsTyping(KeyboardType type);
// `text` typed on the keyboard: the characters it has no key for are dropped. A line break (the
// return key) always passes.
std::string typedOnKeyboard(KeyboardType type, const std::string& text);

// The return key's title on the keyboard ("换行", "前往", "下一项", "搜索", "发送", "完成").
std::string returnKeyTitle(ReturnKeyType type);

// The height a form leaves free at the bottom for the keyboard: 252 points when the main screen's
// mode measures 640 x 1136 pixels, 216 elsewhere.
double keyboardAllowance();

}  // namespace ui
