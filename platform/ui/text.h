#pragma once
#include <string>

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

}  // namespace ui
