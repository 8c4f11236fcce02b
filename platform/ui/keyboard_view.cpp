/*
 * Builds and draws an on-screen keyboard for the text input it is attached to, and turns taps on
 * its keys into input through Input. `layout` computes every key and frame from scratch from the
 * keyboard type, page, shift state, return key and view size; `keys`, `keyAt` and `paint`
 * recompute it each time, so no key positions are stored. Touches track a held key by its frame,
 * and the release presses the key under the point: characters, backspace and return go through
 * Input, while shift and page keys change only this view's state. With no input the view is hidden
 * and paints nothing.
 */
#include "ui/keyboard_view.h"

#include <algorithm>
#include <cctype>

#include "ui/input.h"
#include "ui/paint_context.h"
#include "ui/text_field.h"
#include "ui/window.h"

namespace ui {

namespace {
// The board's edge to the outer keys, and the gaps between keys in a row and between rows.
constexpr double kSide = 3;
// The top and bottom margin of the board, taken off the height in Rows.
constexpr double kEdge = 5;
constexpr double kGap = 6;
constexpr double kRowGap = 12;
// The pads: four columns, a wider edge.
constexpr double kPadSide = 6;
constexpr double kCorner = 5;

const Color kBoard = Color::rgb255(209, 212, 217);
const Color kKey = Color::white();
const Color kDarkKey = Color::rgb255(172, 179, 190);
const Color kShadow = Color::rgb255(136, 139, 145);
const Color kAction = Color::rgb255(0, 122, 255);
const Color kRule = Color::rgb255(160, 163, 168);

using Kind = KeyboardKey::Kind;

// A character key shows `label` but types `text`, so a key can show a word and type a blank.
KeyboardKey character(const std::string& label, const std::string& text) {
    KeyboardKey k;
    k.label = label;
    k.text = text;
    return k;
}
KeyboardKey character(const std::string& c) { return character(c, c); }
// `page` is read only for Page keys: pressing one switches to it.
KeyboardKey special(Kind kind, const std::string& label, KeyboardPage page = KeyboardPage::Letters) {
    KeyboardKey k;
    k.kind = kind;
    k.label = label;
    k.page = page;
    return k;
}
KeyboardKey returnKey(ReturnKeyType ret) { return special(Kind::Return, returnKeyTitle(ret)); }
KeyboardKey backspace() { return special(Kind::Backspace, "⌫"); }

// std::toupper changes only ASCII letters, byte by byte; callers pass `shifted` true only on the
// letters page.
std::vector<KeyboardKey> characters(const std::vector<std::string>& labels, bool shifted) {
    std::vector<KeyboardKey> out;
    for (const auto& l : labels) {
        std::string t = l;
        if (shifted)
            for (auto& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.push_back(character(t));
    }
    return out;
}

// The rows of the full keyboard, its letters, digits and symbols; a pad's letters under its digits.
const std::vector<std::vector<std::string>> kLetters = {
    {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
    {"a", "s", "d", "f", "g", "h", "j", "k", "l"},
    {"z", "x", "c", "v", "b", "n", "m"}};
const std::vector<std::vector<std::string>> kNumbers = {
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
    {"-", "/", ":", ";", "(", ")", "$", "&", "@", "\""},
    {".", ",", "?", "!", "'"}};
const std::vector<std::vector<std::string>> kSymbols = {
    {"[", "]", "{", "}", "#", "%", "^", "*", "+", "="},
    {"_", "\\", "|", "~", "<", ">", "€", "£", "¥", "•"},
    {".", ",", "?", "!", "'"}};
// Indexed by digit; 0 and 1 carry no letters, and `pad` reads only 1 to 9.
const char* const kPadLetters[] = {"", "", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};

// Lays keys out in the rows of a keyboard `size` high: four rows of keys a little apart.
struct Rows {
    Size size;
    // Four rows share the height less both edges; one row gap is added back because `height`
    // subtracts it once per key, so the last row ends at the bottom edge. Example: 216 high gives
    // (216 - 10 + 12) / 4 = 54.5, keys 42.5 high, rows at 5, 59.5, 114 and 168.5.
    double pitch() const { return (size.height - 2 * kEdge + kRowGap) / 4; }
    double top(int row) const { return kEdge + row * pitch(); }
    // The height of keys over `rows` rows.
    double height(int rows = 1) const { return std::max(0.0, rows * pitch() - kRowGap); }
    // The width of a letter key: ten of them fill a row.
    double letter() const { return std::max(0.0, (size.width - 2 * kSide - 9 * kGap) / 10); }
};

// Keys side by side, centred in the row, each `width` wide.
void centred(std::vector<KeyboardKey> keys, double width, double y, const Rows& rows, std::vector<KeyboardKey>& out) {
    // Returning on an empty list keeps keys.size() - 1 from wrapping the unsigned count below.
    if (keys.empty()) return;
    double total = double(keys.size()) * width + double(keys.size() - 1) * kGap;
    // Centring uses the full width and ignores kSide, so a row wider than the view starts at a
    // negative x.
    double x = (rows.size.width - total) / 2;
    for (auto& k : keys) {
        k.frame = {x, y, width, rows.height()};
        x += width + kGap;
        out.push_back(std::move(k));
    }
}

// A row from edge to edge: keys of fixed widths and one that takes what is left (width 0).
void spread(std::vector<std::pair<KeyboardKey, double>> keys, double y, const Rows& rows, std::vector<KeyboardKey>& out) {
    double fixed = 0;
    for (auto& [k, w] : keys) fixed += w;
    // Both side margins and every gap between keys come off before the rest goes to the zero-width
    // key.
    double rest = std::max(0.0, rows.size.width - 2 * kSide - fixed - double(keys.size() - 1) * kGap);
    double x = kSide;
    for (auto& [k, w] : keys) {
        double width = w > 0 ? w : rest;
        k.frame = {x, y, width, rows.height()};
        x += width + kGap;
        out.push_back(std::move(k));
    }
}

// The full keyboard's bottom row: the page key, then what the keyboard type has there.
void bottomRow(KeyboardType type, KeyboardPage page, ReturnKeyType ret, const Rows& rows, std::vector<KeyboardKey>& out) {
    const double y = rows.top(3), letter = rows.letter();
    auto pageKey = page == KeyboardPage::Letters ? special(Kind::Page, "123", KeyboardPage::Numbers)
                                                 : special(Kind::Page, "ABC", KeyboardPage::Letters);
    // Example at 320 wide: the page key is 42 and the return key 74, leaving the default space key
    // 320 - 6 - 116 - 12 = 186.
    const double side = letter * 1.5 + kGap / 2, ret_ = letter * 2.5 + kGap * 1.5;
    std::vector<std::pair<KeyboardKey, double>> keys{{pageKey, side}};
    switch (type) {
    case KeyboardType::EmailAddress:
        keys.push_back({character("空格", " "), 0});
        keys.push_back({character("@"), letter + kGap / 2});
        keys.push_back({character("."), letter + kGap / 2});
        break;
    case KeyboardType::URL:
        keys.push_back({character("."), letter + kGap / 2});
        keys.push_back({character("/"), letter + kGap / 2});
        // ".com" is one key whose text is four characters; Input::typeText types them one by one.
        keys.push_back({character(".com"), 0});
        break;
    default: keys.push_back({character("空格", " "), 0}); break;
    }
    keys.push_back({returnKey(ret), ret_});
    spread(std::move(keys), y, rows, out);
}

// The third row of the full keyboard: a key at each end, the rest centred between them.
void thirdRow(KeyboardKey left, std::vector<KeyboardKey> middle, double middleWidth, const Rows& rows,
              std::vector<KeyboardKey>& out) {
    // The end keys are 1.4 letters wide; the middle keys centre on the whole width, not on the
    // space between the end keys.
    const double y = rows.top(2), side = rows.letter() * 1.4;
    left.frame = {kSide, y, side, rows.height()};
    out.push_back(std::move(left));
    centred(std::move(middle), middleWidth, y, rows, out);
    KeyboardKey back = backspace();
    back.frame = {rows.size.width - kSide - side, y, side, rows.height()};
    out.push_back(std::move(back));
}

// The number, decimal and phone pads: three columns of digits, then ⌫ and the return key.
std::vector<KeyboardKey> pad(KeyboardType type, ReturnKeyType ret, const Rows& rows) {
    std::vector<KeyboardKey> out;
    // Four equal columns inside the wider pad sides: three for digits, the fourth for ⌫ and
    // return. Example at 320 wide: (320 - 12 - 18) / 4 = 72.5.
    const double column = std::max(0.0, (rows.size.width - 2 * kPadSide - 3 * kGap) / 4);
    auto at = [&](KeyboardKey k, int col, int row, int span = 1) {
        // `span` stretches a key down over several rows, the gaps between them included, through
        // Rows::height.
        k.frame = {kPadSide + col * (column + kGap), rows.top(row), column, rows.height(span)};
        out.push_back(std::move(k));
    };
    for (int d = 1; d <= 9; ++d) {
        KeyboardKey k = character(std::to_string(d));
        k.sublabel = kPadLetters[d];
        // Digits fill rows 0 to 2 left to right: 5 lands at column 1, row 1.
        at(std::move(k), (d - 1) % 3, (d - 1) / 3);
    }
    // The number pad leaves its bottom-left cell empty.
    if (type == KeyboardType::DecimalPad) at(character("."), 0, 3);
    if (type == KeyboardType::PhonePad) at(character("*"), 0, 3);
    at(character("0"), 1, 3);
    if (type == KeyboardType::PhonePad) {
        at(character("#"), 2, 3);
        // The phone pad also needs the fourth column for +, so its ⌫ spans one row instead of two.
        at(backspace(), 3, 0);
        at(character("+"), 3, 1);
    } else {
        at(backspace(), 3, 0, 2);
    }
    at(returnKey(ret), 3, 2, 2);
    return out;
}

bool isPad(KeyboardType type) {
    return type == KeyboardType::NumberPad || type == KeyboardType::DecimalPad || type == KeyboardType::PhonePad;
}
}  // namespace

KeyboardPage KeyboardView::firstPage(KeyboardType type) {
    if (isPad(type)) return KeyboardPage::Pad;
    return type == KeyboardType::NumbersAndPunctuation ? KeyboardPage::Numbers : KeyboardPage::Letters;
}

std::vector<KeyboardKey> KeyboardView::layout(KeyboardType type, KeyboardPage page, bool shifted, ReturnKeyType ret,
                                              Size size) {
    const Rows rows{size};
    // A pad has one layout: page and shift are ignored.
    if (isPad(type)) return pad(type, ret, rows);
    // A Pad page left over from a pad keyboard falls back to this keyboard's first page.
    if (page == KeyboardPage::Pad) page = firstPage(type);
    // Keys for what the keyboard cannot type are not on it.
    auto typable = [&](std::vector<KeyboardKey> keys) {
        // A key stays only when typing its text on this keyboard changes nothing. The pads
        // returned above, so of the limited keyboards only ASCIICapable is filtered here: it loses
        // the € £ ¥ • keys.
        std::erase_if(keys, [&](const KeyboardKey& k) { return typedOnKeyboard(type, k.text) != k.text; });
        return keys;
    };
    const auto& table = page == KeyboardPage::Letters ? kLetters : page == KeyboardPage::Numbers ? kNumbers : kSymbols;
    const bool capitals = shifted && page == KeyboardPage::Letters;
    std::vector<KeyboardKey> out;
    const double letter = rows.letter();
    centred(typable(characters(table[0], capitals)), letter, rows.top(0), rows, out);
    centred(typable(characters(table[1], capitals)), letter, rows.top(1), rows, out);
    KeyboardKey left = page == KeyboardPage::Letters   ? special(Kind::Shift, "⇧")
                       : page == KeyboardPage::Numbers ? special(Kind::Page, "#+=", KeyboardPage::Symbols)
                                                       : special(Kind::Page, "123", KeyboardPage::Numbers);
    // The punctuation of the third row is wider than a letter: five keys fill what seven do.
    const double middle = page == KeyboardPage::Letters ? letter : (7 * letter + 2 * kGap) / 5;
    thirdRow(std::move(left), typable(characters(table[2], capitals)), middle, rows, out);
    bottomRow(type, page, ret, rows, out);
    return out;
}

KeyboardView::KeyboardView(Rect frame) : View(frame) {
    setBackgroundColor(kBoard);
    // Hidden until `setInput` gives it an input.
    setHidden(true);
}

void KeyboardView::setInput(const std::shared_ptr<View>& input) {
    // A view that takes no keyboard typing counts as no input, which hides the keyboard.
    if (input && !dynamic_cast<KeyboardInput*>(input.get())) return setInput(nullptr);
    // Only a different input resets shift, the held key and the page; the same input again keeps
    // them but still sets visibility.
    if (input != input_.lock()) {
        input_ = input;
        shifted_ = false;
        held_.reset();
        // pageType_ records which keyboard type page_ was chosen for; `page` compares against it.
        pageType_ = keyboardType();
        page_ = firstPage(pageType_);
        markDisplayChanged();
    }
    setHidden(!input);
}

KeyboardType KeyboardView::keyboardType() const {
    auto v = input_.lock();
    auto* keys = dynamic_cast<KeyboardInput*>(v.get());
    return keys ? keys->keyboardType() : KeyboardType::Default;
}

ReturnKeyType KeyboardView::returnKeyType() const {
    auto v = input_.lock();
    auto* keys = dynamic_cast<KeyboardInput*>(v.get());
    return keys ? keys->returnKeyType() : ReturnKeyType::Default;
}

KeyboardPage KeyboardView::page() const {
    // A field may change its keyboard while it edits: the new one opens on its own first page.
    KeyboardType type = keyboardType();
    return type == pageType_ ? page_ : firstPage(type);
}

std::vector<KeyboardKey> KeyboardView::keys() const {
    return layout(keyboardType(), page(), shifted_, returnKeyType(), frame().size());
}

std::optional<KeyboardKey> KeyboardView::keyAt(Point p) const {
    // The first key whose frame contains the point wins; a point in a gap or margin finds none.
    for (auto& k : keys())
        if (k.frame.contains(p)) return k;
    return std::nullopt;
}

void KeyboardView::setHeld(std::optional<Rect> key) {
    // Held keys are compared by frame, since keys are rebuilt on every call and have no other
    // identity.
    if (key == held_) return;
    held_ = key;
    markDisplayChanged();
}

void KeyboardView::touchesBegan(Point p) {
    auto k = keyAt(p);
    setHeld(k ? std::optional<Rect>(k->frame) : std::nullopt);
}

// Sliding the finger moves the highlight to the key under it, or clears it over a gap.
void KeyboardView::touchesMoved(Point p) { touchesBegan(p); }

void KeyboardView::touchesEnded(Point p) {
    setHeld(std::nullopt);
    // The key pressed is the one under the release, not the one first touched.
    if (auto k = keyAt(p)) press(*k);
}

void KeyboardView::touchesCancelled() { setHeld(std::nullopt); }

void KeyboardView::press(const KeyboardKey& key) {
    Window* w = window();
    if (!w || !input()) return;
    // Typing and return reach the application's views; `keep` holds this view alive until `press`
    // returns.
    auto keep = shared_from_this();
    switch (key.kind) {
    case Kind::Character:
        // A capital is for one letter.
        if (shifted_) {
            shifted_ = false;
            markDisplayChanged();
        }
        // Input::typeText goes to the window's first responder and filters through its keyboard
        // again.
        Input::typeText(key.text, w);
        break;
    case Kind::Shift:
        shifted_ = !shifted_;
        markDisplayChanged();
        break;
    case Kind::Backspace: Input::deleteBackward(w); break;
    case Kind::Page:
        // Tying the page to the current type lets `page` keep it only while the input's keyboard
        // type stays the same.
        page_ = key.page;
        pageType_ = keyboardType();
        shifted_ = false;
        markDisplayChanged();
        break;
    case Kind::Return: Input::pressReturn(w); break;
    }
}

namespace {
void drawShift(PaintContext& p, Rect k, Color ink) {
    const double cx = k.x + k.width / 2, cy = k.y + k.height / 2;
    p.strokeLine({{cx, cy - 8}, {cx + 8, cy}, {cx + 4, cy}, {cx + 4, cy + 7}, {cx - 4, cy + 7}, {cx - 4, cy},
                  {cx - 8, cy}, {cx, cy - 8}},
                 ink, 1.5, LineCap::Round);
}

void drawBackspace(PaintContext& p, Rect k, Color ink) {
    const double cx = k.x + k.width / 2, cy = k.y + k.height / 2;
    p.strokeLine({{cx - 11, cy}, {cx - 5, cy - 7}, {cx + 10, cy - 7}, {cx + 10, cy + 7}, {cx - 5, cy + 7}, {cx - 11, cy}},
                 ink, 1.5, LineCap::Round);
    p.strokeLine({{cx - 1, cy - 3.5}, {cx + 6, cy + 3.5}}, ink, 1.5, LineCap::Round);
    p.strokeLine({{cx + 6, cy - 3.5}, {cx - 1, cy + 3.5}}, ink, 1.5, LineCap::Round);
}
}  // namespace

void KeyboardView::paint(PaintContext& p) const {
    if (!input()) return;
    p.fillRect({0, 0, frame().width, 0.5}, kRule);
    const ReturnKeyType ret = returnKeyType();
    for (const KeyboardKey& k : keys()) {
        const bool held = held_ && *held_ == k.frame;
        Color face = kKey, ink = Color::black();
        switch (k.kind) {
        case Kind::Character: face = held ? kDarkKey : kKey; break;
        // Shift is light when on or when held, but a held shift that is already on turns dark, as
        // `!=` flips the face while held.
        case Kind::Shift: face = shifted_ != held ? kKey : kDarkKey; break;
        case Kind::Backspace:
        // The reverse of character keys: dark at rest, light while held.
        case Kind::Page: face = held ? kKey : kDarkKey; break;
        case Kind::Return:
            // A return key that does something besides a line break stands out.
            if (ret != ReturnKeyType::Default && !held) {
                face = kAction;
                ink = Color::white();
            } else {
                face = held ? kKey : kDarkKey;
            }
            break;
        }
        // A shadow one point lower is filled first, so its bottom edge shows under the face.
        p.fillRoundedRect({k.frame.x, k.frame.y + 1, k.frame.width, k.frame.height}, kCorner, kShadow);
        p.fillRoundedRect(k.frame, kCorner, face);
        if (k.kind == Kind::Shift) {
            drawShift(p, k.frame, ink);
            continue;
        }
        if (k.kind == Kind::Backspace) {
            drawBackspace(p, k.frame, ink);
            continue;
        }
        // One character is a key's glyph, drawn large; a word is the key's name.
        const bool glyph = k.kind == Kind::Character && utf8Length(k.label) == 1;
        // Keys with letters under them, and single glyphs on a pad, draw the label at 24 points:
        // in the top two thirds when letters follow below it, else over the whole key (the 1 key,
        // 0 and the pad symbols).
        if (!k.sublabel.empty() || (glyph && page() == KeyboardPage::Pad)) {
            Rect top{k.frame.x, k.frame.y, k.frame.width, k.frame.height * (k.sublabel.empty() ? 1 : 0.66)};
            p.drawText(k.label, Font::system(24), ink, top, TextAlignment::Center, 1, LineBreakMode::Clip);
            if (!k.sublabel.empty())
                p.drawText(k.sublabel, Font::boldSystem(9), ink,
                           {k.frame.x, k.frame.y + k.frame.height * 0.58, k.frame.width, k.frame.height * 0.3},
                           TextAlignment::Center, 1, LineBreakMode::Clip);
            continue;
        }
        // 21 points for a single glyph, 15 for a word such as the space or return key.
        p.drawText(k.label, glyph ? Font::system(21) : Font::system(15), ink, k.frame, TextAlignment::Center, 1,
                   LineBreakMode::Clip);
    }
}

Description KeyboardView::describe(const ScreenReading&) const {
    // With no input the keyboard is hidden and gives no description.
    if (!input()) return {};
    // No names: `tap 完成` means what the application shows, never the return key (`return` presses it).
    return {.line = "keyboard: " + keyboardName(keyboardType()) + " (return key " + returnKeyTitle(returnKeyType()) + ")"};
}

}  // namespace ui
