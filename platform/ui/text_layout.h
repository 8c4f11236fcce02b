#pragma once
// Pango set-up shared by measurement and painting, so text is measured as it is drawn.
#include <pango/pango.h>

#include <functional>
#include <string>

#include "ui/text.h"

namespace ui {

// Fills `layout` for text in font within width (<= 0: unlimited), lines (0: unlimited), mode and alignment.
void configureLayout(PangoLayout* layout, const std::string& text, const Font& font, double width, int lines,
                     LineBreakMode mode, TextAlignment alignment = TextAlignment::Left);

// Walks the first `shown` lines of a laid-out text with each line's logical extents (Pango units):
// measuring and painting count the same lines.
void forEachShownLine(PangoLayout* layout, int shown,
                      const std::function<void(PangoLayoutIter* line, const PangoRectangle& logical)>& fn);

}  // namespace ui
