#pragma once
// Pango set-up shared by measurement and painting, so text is measured as it is drawn.
#include <pango/pango.h>

#include <functional>
#include <mutex>
#include <string>

#include "ui/text.h"

namespace ui {

// The one font map that measuring and painting share (fonts are loaded once), and the lock that every
// use of it and of what it made holds: Pango's objects are not thread-safe. The lock may be taken
// again by the thread that holds it.
PangoFontMap* textFontMap();
std::unique_lock<std::recursive_mutex> lockText();

// Fills `layout` for text in font within width (<= 0: unlimited), lines (0: unlimited), mode and alignment.
void configureLayout(PangoLayout* layout, const std::string& text, const Font& font, double width, int lines,
                     LineBreakMode mode, TextAlignment alignment = TextAlignment::Left);

// How many lines of a laid-out text show in a box `height` points tall (<= 0: any height): at most
// maxLines (0: no limit), and only lines whose logical bottom lies within the box, the first line
// always. Measuring and painting count lines by this one rule, so a box as tall as the measured
// height shows every line that was measured.
int shownLineCount(PangoLayout* layout, int maxLines, double height = 0);

// Walks the first `shown` lines of a laid-out text with each line's logical extents (Pango units):
// measuring and painting count the same lines.
void forEachShownLine(PangoLayout* layout, int shown,
                      const std::function<void(PangoLayoutIter* line, const PangoRectangle& logical)>& fn);

}  // namespace ui
