#pragma once
#include <string>
#include <vector>

#include "ui/geometry.h"

namespace ui {

// How text that does not fit is broken or cut.
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// The one font family of the stand-in; the painter draws with the same.
inline constexpr const char* kFontFamily = "WenQuanYi Micro Hei";

// Size of `text` drawn in `font`, wrapped within maxWidth (<= 0: no limit, one line per paragraph)
// and cut to maxLines (0: no limit). Widths and heights in points, rounded up.
Size measureText(const std::string& text, const Font& font, double maxWidth = 0, int maxLines = 0,
                 LineBreakMode mode = LineBreakMode::WordWrap);

// Height of one line of text in `font`.
double lineHeight(const Font& font);

// Loads the font set-up and the font (the first text measured waits for it). Thread-safe: start-up
// calls it on a thread of its own while the application gets ready.
void prepareText();

// The characters of UTF-8 text as a person sees them (grapheme clusters): a flag, an emoji with
// its skin tone or a letter with its accent is one, whatever the number of code points in it.
// Text that is not valid UTF-8 is split by code points.
std::vector<std::string> characters(const std::string& text);

// For text wrapped within `width` (as a label of that width with any number of lines draws it):
// the caret before the character that starts at byte `index` (the end when past it), as a
// rectangle of no width and the line's height.
Rect caretRect(const std::string& text, const Font& font, double width, size_t index,
               TextAlignment alignment = TextAlignment::Left);
// The byte index of the character boundary nearest to a point of that text.
size_t textIndexAtPoint(const std::string& text, const Font& font, double width, Point p,
                        TextAlignment alignment = TextAlignment::Left);

}  // namespace ui
