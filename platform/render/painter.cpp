#include "render/painter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "render/presentation.h"
#include "render/view_drawing.h"
#include "ui/text_layout.h"

namespace render {

Painter::Painter(double scale) : scale_(scale > 0 ? scale : 2) {
    // The same font options as text measurement (metrics not hinted), so text is drawn at the
    // size it was measured at, whatever the scale.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    context_ = pango_font_map_create_context(map);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, opts);
    cairo_font_options_destroy(opts);
}

Painter::~Painter() {
    clearImageCache();
    for (auto& [key, layout] : layouts_) g_object_unref(layout);
    if (context_) g_object_unref(context_);
}

void Painter::clearImageCache() {
    for (auto& [path, s] : images_)
        if (s) cairo_surface_destroy(s);
    images_.clear();
}

Bitmap Painter::paint(const ui::View& root) {
    ui::Rect f = root.frame();
    Bitmap out(int(std::lround(f.width * scale_)), int(std::lround(f.height * scale_)), scale_);
    cairo_t* cr = cairo_create(out.surface());
    cairo_scale(cr, scale_, scale_);
    paint(cr, root);
    cairo_destroy(cr);
    cairo_surface_flush(out.surface());
    return out;
}

void Painter::paint(cairo_t* cr, const ui::View& root) {
    now_ = clockSeconds();
    cairo_save(cr);
    // The root sits at the origin whatever its frame says.
    cairo_translate(cr, -root.frame().x, -root.frame().y);
    paintView(cr, root, 0);
    cairo_restore(cr);
}

bool Painter::writePng(const ui::View& root, const std::string& path) { return paint(root).writePng(path); }

cairo_surface_t* Painter::surfaceFor(const ui::Image& image) {
    auto it = images_.find(image.path);
    if (it != images_.end()) return it->second;
    cairo_surface_t* s = cairo_image_surface_create_from_png(image.path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        s = nullptr;  // remembered as missing: an unreadable file draws nothing
    }
    images_[image.path] = s;
    return s;
}

void Painter::drawImage(cairo_t* cr, const ui::Image& image, ui::Rect dest) {
    cairo_surface_t* s = surfaceFor(image);
    if (!s || dest.width <= 0 || dest.height <= 0) return;
    int pw = cairo_image_surface_get_width(s), ph = cairo_image_surface_get_height(s);
    cairo_save(cr);
    cairo_translate(cr, dest.x, dest.y);
    cairo_scale(cr, dest.width / pw, dest.height / ph);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, pw, ph);
    cairo_fill(cr);
    cairo_restore(cr);
}

PangoLayout* Painter::layoutFor(const TextKey& key, const ui::Font& font) {
    auto it = layouts_.find(key);
    if (it != layouts_.end()) return it->second;
    if (layouts_.size() >= 512) {  // texts come and go (a ticking count): start afresh now and then
        for (auto& [k, l] : layouts_) g_object_unref(l);
        layouts_.clear();
    }
    PangoLayout* layout = pango_layout_new(context_);
    ui::configureLayout(layout, key.text, font, key.width, key.lines, ui::LineBreakMode(key.mode),
                        ui::TextAlignment(key.alignment));
    layouts_.emplace(key, layout);
    return layout;
}

void Painter::drawText(cairo_t* cr, const std::string& text, const ui::Font& font, ui::Color color, ui::Rect box,
                       ui::TextAlignment alignment, int lines, ui::LineBreakMode mode) {
    if (text.empty() || color.a <= 0) return;
    pango_cairo_update_context(cr, context_);
    // As many lines as asked for, and no more than fit in the box (one at least), counted by the
    // rule measurement uses.
    PangoLayout* layout = layoutFor({text, font.size, box.width, font.bold, lines, int(mode), int(alignment)}, font);
    int shown = ui::shownLineCount(layout, lines, box.height);
    if (shown < ui::shownLineCount(layout, lines)) {
        // Truncating modes end the last line that fits with an ellipsis.
        if (mode == ui::LineBreakMode::TruncateTail || mode == ui::LineBreakMode::TruncateHead ||
            mode == ui::LineBreakMode::TruncateMiddle) {
            layout = layoutFor({text, font.size, box.width, font.bold, shown, int(mode), int(alignment)}, font);
            shown = ui::shownLineCount(layout, shown);
        }
    }
    // Collect the lines shown and the height they take, then centre that block vertically.
    struct Line {
        PangoLayoutLine* line;
        double x, baseline;
    };
    std::vector<Line> drawn;
    double height = 0;
    ui::forEachShownLine(layout, shown, [&](PangoLayoutIter* it, const PangoRectangle& logical) {
        drawn.push_back({pango_layout_iter_get_line_readonly(it), double(logical.x) / PANGO_SCALE,
                         double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE});
        height = double(logical.y + logical.height) / PANGO_SCALE;
    });
    double x0 = box.x, y0 = box.y + (box.height - height) / 2;
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    for (const Line& l : drawn) {
        cairo_move_to(cr, x0 + l.x, y0 + l.baseline);
        pango_cairo_show_layout_line(cr, l.line);
    }
}

void Painter::paintView(cairo_t* cr, const ui::View& v, int depth) {
    if (v.isHidden()) return;
    Presentation p = presentationAt(v, now_);
    const double alpha = p.alpha * stateOpacity(v);
    if (alpha <= 0.001) return;
    const ui::Rect f = p.frame;

    cairo_save(cr);
    cairo_translate(cr, f.x, f.y);
    if (p.rotation != 0) {
        cairo_translate(cr, f.width / 2, f.height / 2);
        cairo_rotate(cr, p.rotation);
        cairo_translate(cr, -f.width / 2, -f.height / 2);
    }
    // Nothing of a clipping view can show outside the current clip.
    double cx1, cy1, cx2, cy2;
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    bool outside = f.width <= 0 || f.height <= 0 || cx2 <= 0 || cy2 <= 0 || cx1 >= f.width || cy1 >= f.height;
    if (outside && (v.clipsToBounds() || v.subviews().empty())) {
        cairo_restore(cr);
        return;
    }
    bool group = alpha < 0.999;
    if (group) cairo_push_group(cr);

    const double radius = std::min(v.cornerRadius(), std::min(f.width, f.height) / 2);
    auto shape = [&] {
        if (radius > 0)
            roundedRectangle(cr, {0, 0, f.width, f.height}, radius);
        else
            cairo_rectangle(cr, 0, 0, f.width, f.height);
    };
    ui::Color bg = v.backgroundColor();
    if (bg.a > 0) {
        shape();
        cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, bg.a);
        cairo_fill(cr);
    }
    cairo_save(cr);
    if (v.clipsToBounds()) {
        shape();
        cairo_clip(cr);
    }
    paintContent(cr, v);
    if (!v.subviews().empty()) {
        ui::Rect b = v.bounds();
        cairo_translate(cr, -b.x, -b.y);
        // The list may change while drawing (never on this thread); hold the children.
        auto children = v.subviews();
        for (const auto& child : children) paintView(cr, *child, depth + 1);
    }
    cairo_restore(cr);

    // A layer border lies above the content and the sublayers.
    if (v.borderWidth() > 0 && v.borderColor().a > 0) {
        double w = v.borderWidth();
        ui::Rect r{w / 2, w / 2, f.width - w, f.height - w};
        if (radius > 0)
            roundedRectangle(cr, r, std::max(0.0, radius - w / 2));
        else
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        ui::Color c = v.borderColor();
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_set_line_width(cr, w);
        cairo_stroke(cr);
    }

    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

void Painter::paintContent(cairo_t* cr, const ui::View& v) { drawContent(*this, cr, v); }

Bitmap paint(const ui::View& root, double scale) {
    Painter p(scale);
    return p.paint(root);
}

bool writePng(const ui::View& root, const std::string& path, double scale) {
    Painter p(scale);
    return p.writePng(root, path);
}

}  // namespace render
