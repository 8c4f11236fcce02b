#include "render/painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/presentation.h"
#include "ui/paint_context.h"
#include "ui/text_layout.h"

namespace render {

namespace {
void setColor(cairo_t* cr, ui::Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRectangle(cairo_t* cr, ui::Rect r, double radius) {
    radius = std::min(radius, std::min(r.width, r.height) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.width - radius, r.y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.x + r.width - radius, r.y + r.height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.x + radius, r.y + r.height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

cairo_line_cap_t capOf(ui::LineCap cap) {
    switch (cap) {
    case ui::LineCap::Round: return CAIRO_LINE_CAP_ROUND;
    case ui::LineCap::Square: return CAIRO_LINE_CAP_SQUARE;
    case ui::LineCap::Butt: break;
    }
    return CAIRO_LINE_CAP_BUTT;
}
}  // namespace

// What a view paints itself with: the context's calls on one cairo context, in the view's own
// coordinates (the painter has translated there).
class CairoPaintContext final : public ui::PaintContext {
public:
    CairoPaintContext(Painter& painter, cairo_t* cr) : painter_(painter), cr_(cr) {}

    void fillRect(ui::Rect r, ui::Color color) override { fillRoundedRect(r, 0, color); }
    void fillRoundedRect(ui::Rect r, double radius, ui::Color color) override {
        cairo_save(cr_);
        roundedRectangle(cr_, r, radius);
        setColor(cr_, color);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }
    void strokeRect(ui::Rect r, double radius, ui::Color color, double width) override {
        cairo_save(cr_);
        roundedRectangle(cr_, r, radius);
        setColor(cr_, color);
        cairo_set_line_width(cr_, width);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }
    void strokeLine(const std::vector<ui::Point>& points, ui::Color color, double width, ui::LineCap cap) override {
        if (points.size() < 2) return;
        cairo_save(cr_);
        cairo_move_to(cr_, points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
        setColor(cr_, color);
        cairo_set_line_width(cr_, width);
        cairo_set_line_cap(cr_, capOf(cap));
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }
    void drawText(const std::string& text, const ui::Font& font, ui::Color color, ui::Rect box,
                  ui::TextAlignment alignment, int lines, ui::LineBreakMode mode) override {
        painter_.drawText(cr_, text, font, color, box, alignment, lines, mode);
    }
    void drawImage(const ui::Image& image, ui::Rect dest, ui::Color tint) override {
        painter_.drawImage(cr_, image, dest, tint);
    }

    void save() override {
        cairo_save(cr_);
        open_.push_back({false, 1});
    }
    void restore() override { close(false); }
    void clip(ui::Rect r, double radius) override {
        roundedRectangle(cr_, r, radius);
        cairo_clip(cr_);
    }
    void translate(double dx, double dy) override { cairo_translate(cr_, dx, dy); }
    void rotate(double radians) override { cairo_rotate(cr_, radians); }
    void beginLayer(double alpha) override {
        cairo_push_group(cr_);
        open_.push_back({true, std::clamp(alpha, 0.0, 1.0)});
    }
    void endLayer() override { close(true); }
    // What a view left open is closed when it is done, so the next view starts afresh.
    void finish() {
        while (!open_.empty()) close(open_.back().layer);
    }
    double now() const override { return painter_.now_; }

private:
    struct Open {
        bool layer;  // else a save()
        double alpha;
    };
    // Closes the latest save() (or layer) and whatever was opened after it; nothing when none
    // is open.
    void close(bool layer) {
        auto last = std::find_if(open_.rbegin(), open_.rend(), [&](const Open& o) { return o.layer == layer; });
        if (last == open_.rend()) return;
        const size_t keep = open_.size() - 1 - size_t(last - open_.rbegin());
        while (open_.size() > keep) {
            Open o = open_.back();
            open_.pop_back();
            if (o.layer) {
                cairo_pop_group_to_source(cr_);
                cairo_paint_with_alpha(cr_, o.alpha);
            } else {
                cairo_restore(cr_);
            }
        }
    }

    Painter& painter_;
    cairo_t* cr_;
    std::vector<Open> open_;  // innermost last
};

Painter::Painter(double scale) : scale_(scale > 0 ? scale : 2) {
    // The same font options as text measurement (metrics not hinted), so text is drawn at the
    // size it was measured at, whatever the scale.
    auto lock = ui::lockText();
    context_ = pango_font_map_create_context(ui::textFontMap());
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, opts);
    cairo_font_options_destroy(opts);
}

Painter::~Painter() {
    clearImageCache();
    auto lock = ui::lockText();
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
    paintTree(cr, root);
    cairo_destroy(cr);
    cairo_surface_flush(out.surface());
    return out;
}

void Painter::paint(Bitmap& into, const ui::View& root, ui::Color background) {
    if (into.isNull()) return;
    cairo_t* cr = cairo_create(into.surface());
    setColor(cr, background);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_scale(cr, into.scale(), into.scale());
    paintTree(cr, root);
    cairo_destroy(cr);
    cairo_surface_flush(into.surface());
}

void Painter::paintTree(cairo_t* cr, const ui::View& root) {
    // The fonts are shared with text measurement, which may run on another thread.
    auto lock = ui::lockText();
    now_ = clockSeconds();
    cairo_save(cr);
    // The root sits at the origin whatever its frame says.
    cairo_translate(cr, -root.frame().x, -root.frame().y);
    paintView(cr, root);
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

void Painter::drawImage(cairo_t* cr, const ui::Image& image, ui::Rect dest, ui::Color tint) {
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
    if (tint.a > 0) {
        // The tint over the picture's own pixels, as much as each is opaque.
        cairo_pattern_t* mask = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_filter(mask, CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(mask, CAIRO_EXTEND_PAD);
        setColor(cr, tint);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
    }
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

void Painter::paintView(cairo_t* cr, const ui::View& v) {
    if (v.isHidden()) return;
    Presentation p = presentationAt(v, now_);
    const double alpha = p.alpha * v.stateOpacity();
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
    {
        CairoPaintContext context(*this, cr);
        cairo_save(cr);
        v.paint(context);
        context.finish();
        cairo_restore(cr);
    }
    if (!v.subviews().empty()) {
        ui::Rect b = v.bounds();
        cairo_translate(cr, -b.x, -b.y);
        // The list may change while drawing (never on this thread); hold the children.
        auto children = v.subviews();
        for (const auto& child : children) paintView(cr, *child);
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

Bitmap paint(const ui::View& root, double scale) {
    Painter p(scale);
    return p.paint(root);
}

bool writePng(const ui::View& root, const std::string& path, double scale) {
    Painter p(scale);
    return p.writePng(root, path);
}

}  // namespace render
