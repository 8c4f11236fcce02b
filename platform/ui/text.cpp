#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ui/text.h"
#include "ui/text_layout.h"

namespace ui {

namespace {
std::recursive_mutex gTextMutex;

// No label shows more than a screenful of text, so no more is laid out: Pango takes about a
// hundred bytes a character, and a reply may carry megabytes of it.
constexpr size_t kMaxLaidOutChars = 8192;

std::string_view laidOutPart(std::string_view text) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > kMaxLaidOutChars) return text.substr(0, i);
    return text;
}

PangoContext* sharedContext() {
    static PangoContext* ctx = [] {
        PangoContext* c = pango_font_map_create_context(textFontMap());
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(c, opts);
        cairo_font_options_destroy(opts);
        return c;
    }();
    return ctx;
}
}  // namespace

PangoFontMap* textFontMap() {
    static PangoFontMap* map = pango_cairo_font_map_new();  // owned for the process
    return map;
}

std::unique_lock<std::recursive_mutex> lockText() { return std::unique_lock(gTextMutex); }

void prepareText() { measureText("X", Font{}); }

std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        for (size_t i = 0; i < text.size();) {
            size_t next = i + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
            out.push_back(text.substr(i, next - i));
            i = next;
        }
        return out;
    }
    // Pango's breaking needs no font: a character starts at each cursor position.
    const glong count = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(count) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_from_string("zh-cn"),
                        attrs.data(), static_cast<int>(attrs.size()));
    const char* p = text.data();
    const char* start = p;
    for (glong i = 1; i <= count; ++i) {
        p = g_utf8_next_char(p);
        if (attrs[static_cast<size_t>(i)].is_cursor_position || i == count) {
            out.emplace_back(start, p);
            start = p;
        }
    }
    return out;
}

void configureLayout(PangoLayout* layout, const std::string& text, const Font& font, double width, int lines,
                     LineBreakMode mode, TextAlignment alignment) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, kFontFamily);
    // One point is one layout unit: the painter scales the cairo context for the screen scale.
    pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    const std::string_view part = laidOutPart(text);
    pango_layout_set_text(layout, part.data(), static_cast<int>(part.size()));
    pango_layout_set_width(layout, width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1);
    switch (mode) {
        case LineBreakMode::CharWrap: pango_layout_set_wrap(layout, PANGO_WRAP_CHAR); break;
        default: pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR); break;
    }
    PangoEllipsizeMode ell = PANGO_ELLIPSIZE_NONE;
    if (width > 0) {
        if (mode == LineBreakMode::TruncateTail) ell = PANGO_ELLIPSIZE_END;
        if (mode == LineBreakMode::TruncateHead) ell = PANGO_ELLIPSIZE_START;
        if (mode == LineBreakMode::TruncateMiddle) ell = PANGO_ELLIPSIZE_MIDDLE;
    }
    pango_layout_set_ellipsize(layout, ell);
    // A negative height limits the number of lines (ellipsizing the last when asked to); -1 would
    // be one line, so "no limit" is a height no text reaches.
    pango_layout_set_height(layout, lines > 0 ? -lines : G_MAXINT);
    pango_layout_set_alignment(layout, alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                       : alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
}

int shownLineCount(PangoLayout* layout, int maxLines, double height) {
    int count = pango_layout_get_line_count(layout);
    int shown = maxLines > 0 ? std::min(count, maxLines) : count;
    if (height <= 0 || shown <= 1) return shown;
    // Measured heights are rounded up to whole points, so a line whose bottom is within a unit of
    // the box still fits.
    const int limit = static_cast<int>(std::ceil(height * PANGO_SCALE)) + 1;
    int fit = 0;
    forEachShownLine(layout, shown, [&](PangoLayoutIter*, const PangoRectangle& logical) {
        if (logical.y + logical.height <= limit) ++fit;
    });
    return std::max(1, fit);
}

void forEachShownLine(PangoLayout* layout, int shown,
                      const std::function<void(PangoLayoutIter*, const PangoRectangle&)>& fn) {
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    int i = 0;
    do {
        if (i >= shown) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        fn(it, logical);
        ++i;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
}

namespace {
// Screens measure the same few texts over and over (labels re-laid out, the progress overlay on
// every request); layout with Pango is by far the dearest part, so answers are remembered.
struct MeasureKey {
    std::string text;
    double size, maxWidth;
    bool bold;
    int maxLines;
    LineBreakMode mode;
    auto operator<=>(const MeasureKey&) const = default;
};
std::map<MeasureKey, Size> gMeasured;
constexpr size_t kMeasuredLimit = 4096;
Size measureUncached(const std::string& text, const Font& font, double maxWidth, int maxLines, LineBreakMode mode);
}  // namespace

Size measureText(const std::string& text, const Font& font, double maxWidth, int maxLines, LineBreakMode mode) {
    if (text.empty()) return {0, 0};
    std::lock_guard lock(gTextMutex);
    MeasureKey key{std::string(laidOutPart(text)), font.size, maxWidth, font.bold, maxLines, mode};
    if (auto it = gMeasured.find(key); it != gMeasured.end()) return it->second;
    Size size = measureUncached(text, font, maxWidth, maxLines, mode);
    if (gMeasured.size() >= kMeasuredLimit) gMeasured.clear();
    gMeasured.emplace(std::move(key), size);
    return size;
}

namespace {
Size measureUncached(const std::string& text, const Font& font, double maxWidth, int maxLines, LineBreakMode mode) {
    PangoLayout* layout = pango_layout_new(sharedContext());
    configureLayout(layout, text, font, maxWidth, maxLines, mode);
    int shown = shownLineCount(layout, maxLines);
    // Logical extents of the lines shown (a height limit does not cut lines without ellipsizing).
    PangoRectangle total{0, 0, 0, 0};
    int bottom = 0;
    forEachShownLine(layout, shown, [&](PangoLayoutIter*, const PangoRectangle& logical) {
        total.width = std::max(total.width, logical.x + logical.width);
        bottom = logical.y + logical.height;
    });
    g_object_unref(layout);
    double w = std::ceil(static_cast<double>(total.width) / PANGO_SCALE);
    double h = std::ceil(static_cast<double>(bottom) / PANGO_SCALE);
    if (maxWidth > 0) w = std::min(w, std::ceil(maxWidth));
    return {w, h};
}
}  // namespace

double lineHeight(const Font& font) { return measureText("X", font).height; }

namespace {
// A layout of the text as a wrapped label draws it; the caller frees it.
PangoLayout* wrappedLayout(const std::string& text, const Font& font, double width, TextAlignment alignment) {
    PangoLayout* layout = pango_layout_new(sharedContext());
    configureLayout(layout, text, font, width, 0, LineBreakMode::WordWrap, alignment);
    return layout;
}
}  // namespace

Rect caretRect(const std::string& text, const Font& font, double width, size_t index, TextAlignment alignment) {
    std::lock_guard lock(gTextMutex);
    PangoLayout* layout = wrappedLayout(text, font, width, alignment);
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, static_cast<int>(std::min(index, text.size())), &strong, nullptr);
    g_object_unref(layout);
    return {static_cast<double>(strong.x) / PANGO_SCALE, static_cast<double>(strong.y) / PANGO_SCALE, 0,
            static_cast<double>(strong.height) / PANGO_SCALE};
}

size_t textIndexAtPoint(const std::string& text, const Font& font, double width, Point p, TextAlignment alignment) {
    std::lock_guard lock(gTextMutex);
    PangoLayout* layout = wrappedLayout(text, font, width, alignment);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, static_cast<int>(p.x * PANGO_SCALE), static_cast<int>(p.y * PANGO_SCALE), &index,
                             &trailing);
    // Past the middle of a character: the boundary after it.
    const char* at = text.c_str() + index;
    for (int i = 0; i < trailing; ++i) at = g_utf8_next_char(at);
    g_object_unref(layout);
    return std::min(text.size(), static_cast<size_t>(at - text.c_str()));
}

}  // namespace ui
