/*
 * Splits a text into plain runs and bracket tokens. It then flows each code point and each token
 * as an item of its own along lines, breaking before an item that reaches the width. layOut is the
 * one flow that the size query and both draw functions run, so size and drawing agree for the same
 * arguments. Drawing adds a label per character and an image view per token to the given view.
 */
#include "code/utility/UExtend/RichText.h"

#include <algorithm>
#include <optional>

#include "code/utility/app/AppUtility.h"
#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/text.h"

namespace {

// A character is measured within the width and at most this high.
constexpr double kCharacterHeightLimit = 40;

// The code points of UTF-8 text, each as its bytes (a stray continuation byte stays with the one
// before it, so no byte is lost).
std::vector<std::string> codePoints(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        // A byte of the form 10xxxxxx continues the current code point. "a中" splits into "a" (one
        // byte) and "中" (three bytes).
        size_t j = i + 1;
        while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

struct Item {
    std::string text;  // one character, or a token
    // True for a bracket token, which is drawn as an image rather than a label.
    bool token = false;
    // Position relative to the text's top left, before draw adds its offsets.
    ui::Rect frame;
};

struct Layout {
    std::vector<Item> items;
    // The x where the last line ends; this is the reported width when nothing wrapped.
    double endX = 0;
    // Top of the last line, so the total height is this plus one line.
    double lineTop = 0;
    // Set once any item has wrapped; the size then reports the full width.
    bool broke = false;
};

// The flow shared by measuring and drawing; cutNumber <= 0 sets no limit.
Layout layOut(const std::string& text, double fontSize, double width, int cutNumber) {
    const ui::Font font = ui::Font::system(fontSize);
    // Both the line pitch and the token's side: font size 14 gives 18.
    const double line = fontSize + 4;
    std::vector<std::string> parts;
    parseRichTextToArray(text, parts);
    Layout out;
    double x = 0;
    size_t count = 0;
    auto place = [&](Item item, ui::Size size) {
        // Even at the start of a line: an item as wide as the width leaves an empty line above it.
        if (x + size.width >= width) {
            out.lineTop += line;
            x = 0;
            out.broke = true;
        }
        item.frame = {x, out.lineTop, size.width, size.height};
        out.items.push_back(std::move(item));
        x += size.width;
    };
    for (const auto& part : parts) {
        auto characters = codePoints(part);
        if (cutNumber > 0) {
            // The count is added before the test, so with limit 5 the parts "abc" and "[1]" keep
            // only "abc" (3, then 6).
            count += characters.size();
            if (count > static_cast<size_t>(cutNumber)) break;
        }
        if (isRichTextToken(part)) {
            place({part, true, {}}, {line, line});
            continue;
        }
        for (auto& ch : characters) {
            ui::Size size = ui::measureText(ch, font, width);
            // Only a positive width clamps a character. Its height is always capped at 40 points.
            if (width > 0) size.width = std::min(size.width, width);
            size.height = std::min(size.height, kCharacterHeightLimit);
            place({std::move(ch), false, {}}, size);
        }
    }
    out.endX = x;
    return out;
}

void draw(const std::string& text, const ui::ViewPtr& view, double fontSize, double width, double leftOff,
          double topOff, int cutNumber, std::optional<ui::Color> wordsColor) {
    if (!view) return;
    const ui::Font font = ui::Font::system(fontSize);
    // The layout is computed afresh here rather than shared with the size query.
    for (const auto& item : layOut(text, fontSize, width, cutNumber).items) {
        ui::Rect f{item.frame.x + leftOff, item.frame.y + topOff, item.frame.width, item.frame.height};
        if (item.token) {
            // Resource names only: a name that reads as a path finds no image.
            view->addSubview(std::make_shared<ui::ImageView>(f, AppUtility::getLocalImage(richTextImageName(item.text))));
            continue;
        }
        auto label = std::make_shared<ui::Label>(f, item.text);
        label->setBackgroundColor(ui::Color::clear());
        label->setFont(font);
        if (wordsColor) label->setTextColor(*wordsColor);
        view->addSubview(label);
    }
}

}  // namespace

void parseRichTextToArray(const std::string& text, std::vector<std::string>& array) {
    size_t from = 0;
    for (;;) {
        size_t open = text.find('[', from);
        // The search for "]" starts after the "[", so "[]" is a token and "[x]]" gives "[x]" and
        // then "]".
        size_t close = open == std::string::npos ? std::string::npos : text.find(']', open + 1);
        if (close == std::string::npos) {
            // This also covers a text with no "[" and the empty remainder after a final token:
            // "hi[12]" gives "hi", "[12]", "".
            array.push_back(text.substr(from));
            return;
        }
        if (open > from) array.push_back(text.substr(from, open - from));
        array.push_back(text.substr(open, close + 1 - open));
        from = close + 1;
    }
}

bool isRichTextToken(const std::string& part) {
    // Two characters is the minimum, so "[]" counts as a token with an empty image name.
    return part.size() >= 2 && part.front() == '[' && part.back() == ']';
}

std::string richTextImageName(const std::string& token) {
    return isRichTextToken(token) ? token.substr(1, token.size() - 2) : std::string{};
}

ui::Size sizeOfRichTextWithFontSize_andConstrainedToWidth_andCutNumber(const std::string& text, double fontSize,
                                                                       double width, int cutNumber) {
    Layout layout = layOut(text, fontSize, width, cutNumber);
    // With font 14, width 100 and twelve 10-point characters, the tenth would reach 100 and opens
    // a second line, giving {100, 18 + 18 = 36}.
    return {layout.broke ? width : layout.endX, layout.lineTop + fontSize + 4};
}

void drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_andCutNumber(
    const std::string& text, const ui::ViewPtr& view, double fontSize, double width, double leftOff, double topOff,
    int cutNumber) {
    // No colour is passed, so the labels keep their own default text colour.
    draw(text, view, fontSize, width, leftOff, topOff, cutNumber, std::nullopt);
}

void drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_wordsColor(
    const std::string& text, const ui::ViewPtr& view, double fontSize, double width, double leftOff, double topOff,
    ui::Color wordsColor) {
    draw(text, view, fontSize, width, leftOff, topOff, 0, wordsColor);
}
