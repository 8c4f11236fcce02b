/*
 * Names keyboards and return keys, decides which characters a keyboard can type, and gives the
 * room a form leaves for the keyboard. `typedOnKeyboard` first asks `keyboardLimitsTyping` and
 * then filters byte by byte through `hasKey`; the on-screen keyboard's layout uses it to drop keys
 * a keyboard cannot type.
 */
#include "ui/keyboard.h"

#include "ui/screen.h"

namespace ui {

std::string keyboardName(KeyboardType type) {
    switch (type) {
    case KeyboardType::Default: return "default keyboard";
    case KeyboardType::ASCIICapable: return "ASCII keyboard";
    case KeyboardType::NumbersAndPunctuation: return "numbers and punctuation keyboard";
    case KeyboardType::URL: return "URL keyboard";
    case KeyboardType::NumberPad: return "number pad";
    case KeyboardType::PhonePad: return "phone pad";
    case KeyboardType::NamePhonePad: return "name and phone pad";
    case KeyboardType::EmailAddress: return "e-mail keyboard";
    case KeyboardType::DecimalPad: return "decimal pad";
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return "keyboard";
}

bool keyboardLimitsTyping(KeyboardType type) {
    switch (type) {
    // ASCIICapable has no case in `hasKey`: its limit comes only from `typedOnKeyboard` dropping
    // bytes at or above 0x80.
    case KeyboardType::ASCIICapable:
    case KeyboardType::NumberPad:
    case KeyboardType::PhonePad:
    case KeyboardType::DecimalPad: return true;
    default: return false;
    }
}

namespace {
bool hasKey(KeyboardType type, char c) {
    bool digit = c >= '0' && c <= '9';
    switch (type) {
    case KeyboardType::NumberPad: return digit;
    case KeyboardType::DecimalPad: return digit || c == '.';
    // The phone pad's symbols, and its pause and wait.
    case KeyboardType::PhonePad: return digit || c == '+' || c == '*' || c == '#' || c == ',' || c == ';';
    default: return true;
    }
}
}  // namespace

std::string typedOnKeyboard(KeyboardType type, const std::string& text) {
    // Unlimited keyboards pass the text untouched, multi-byte characters included.
    if (!keyboardLimitsTyping(type)) return text;
    std::string out;
    for (unsigned char c : text) {
        // Every byte of a character beyond ASCII is >= 0x80: no pad has a key for one.
        if (c == '\n' || (c < 0x80 && hasKey(type, static_cast<char>(c)))) out += static_cast<char>(c);
    }
    // Example: "12a.5\n" gives "12.5\n" on the decimal pad and "125\n" on the number pad.
    return out;
}

std::string returnKeyTitle(ReturnKeyType type) {
    switch (type) {
    case ReturnKeyType::Default: return "换行";
    case ReturnKeyType::Go: return "前往";
    case ReturnKeyType::Next: return "下一项";
    case ReturnKeyType::Search: return "搜索";
    case ReturnKeyType::Send: return "发送";
    case ReturnKeyType::Done: return "完成";
    }
    return "换行";
}

double keyboardAllowance() {
    Size mode = Screen::main().currentModeSize();
    // Both dimensions must match exactly; any other mode, even the same size turned to 1136 x 640,
    // gets 216.
    return mode.width == 640 && mode.height == 1136 ? 252 : 216;
}

}  // namespace ui
