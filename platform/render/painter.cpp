#include "render/painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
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

void Painter::clearImageCache() { dropTurningImage(); }

void Painter::dropTurningImage() {
    cells_ = {};
    flatColours_ = {};
    flatFor_.clear();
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
    turning_ = false;
    turnedThisFrame_ = false;
    cairo_save(cr);
    // The root sits at the origin whatever its frame says.
    cairo_translate(cr, -root.frame().x, -root.frame().y);
    paintView(cr, root);
    cairo_restore(cr);
    // What is known of a turning picture is kept as long as it keeps turning.
    if (!turnedThisFrame_) dropTurningImage();
}

bool Painter::writePng(const ui::View& root, const std::string& path) { return paint(root).writePng(path); }

namespace {
// A PNG file's bytes as a cairo image surface: the same decoding as reading the file itself.
ui::ImageFile::Pixels decodePng(const std::string& bytes) {
    struct Reader {
        const std::string& bytes;
        size_t at = 0;
    } reader{bytes};
    auto read = [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (length > r->bytes.size() - r->at) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes.data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;  // an unreadable file draws nothing
    }
    return {s, [](void* p) { cairo_surface_destroy(static_cast<cairo_surface_t*>(p)); }};
}
}  // namespace

ui::ImageFile::Pixels Painter::surfaceFor(const ui::Image& image) {
    // The pixels live with the file, decoded once for every painter; an Image made by hand
    // without its file is read through the same files.
    std::shared_ptr<ui::ImageFile> file = image.file;
    if (!file)
        if (auto read = ui::Image::fromFile(image.path)) file = read->file;
    return file ? file->pixels(decodePng) : nullptr;
}

void Painter::drawImage(cairo_t* cr, const ui::Image& image, ui::Rect dest, ui::Color tint) {
    const ui::ImageFile::Pixels pixels = surfaceFor(image);
    auto* s = static_cast<cairo_surface_t*>(pixels.get());
    if (!s || dest.width <= 0 || dest.height <= 0) return;
    if (turning_ && tint.a <= 0 && drawTurningImage(cr, image, s, dest)) return;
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

namespace {
// Premultiplied `src` over `dst`, rounded as pixman rounds it.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t ia = 255 - (src >> 24);
    std::uint32_t rb = (dst & 0xff00ff) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    std::uint32_t ag = ((dst >> 8) & 0xff00ff) * ia + 0x800080;
    ag = (ag + ((ag >> 8) & 0xff00ff)) & 0xff00ff00;
    // Add the source, each channel saturating at 255.
    std::uint32_t lo = rb + (src & 0xff00ff);
    lo |= 0x1000100 - ((lo >> 8) & 0x10001);
    std::uint32_t hi = (ag >> 8) + ((src >> 8) & 0xff00ff);
    hi |= 0x1000100 - ((hi >> 8) & 0x10001);
    return (lo & 0xff00ff) | ((hi & 0xff00ff) << 8);
}

// The bilinear mix of four premultiplied pixels, weights in 1/128 as pixman takes them.
inline std::uint32_t bilinear(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br, int distx,
                              int disty) {
    const std::uint64_t dx = std::uint64_t(distx) << 1, dy = std::uint64_t(disty) << 1;
    const std::uint64_t wbr = dx * dy, wtr = dx * (256 - dy), wbl = (256 - dx) * dy,
                        wtl = (256 - dx) * (256 - dy);
    // Alpha and blue, then red and green, two channels apart in one 64-bit word.
    auto ab = [](std::uint64_t p) { return p & 0xff0000ffull; };
    auto rg = [](std::uint64_t p) { return ((p << 16) & 0x000000ff00000000ull) | (p & 0x0000ff00ull); };
    std::uint64_t f = ab(tl) * wtl + ab(tr) * wtr + ab(bl) * wbl + ab(br) * wbr;
    std::uint64_t r = f & 0x0000ff0000ff0000ull;
    f = rg(tl) * wtl + rg(tr) * wtr + rg(bl) * wbl + rg(br) * wbr;
    r |= ((f >> 16) & 0x000000ff00000000ull) | (f & 0xff000000ull);
    return std::uint32_t(r >> 16);
}
}  // namespace

// The picture under the current transformation, sampled bilinearly as cairo samples it (the
// picture's edge pixels extended outward), each pixel whose centre falls inside the picture and
// the clip drawn over the target. Edges are not anti-aliased: the turning pictures are discs with
// clear corners. False when the target or the clip is not one this can draw into (the caller
// draws as usual then).
bool Painter::drawTurningImage(cairo_t* cr, const ui::Image& image, cairo_surface_t* s, ui::Rect dest) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
        return false;
    const int pw = cairo_image_surface_get_width(s), ph = cairo_image_surface_get_height(s);
    if (pw <= 0 || ph <= 0) return false;

    // Picture pixels to target pixels, and back.
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_matrix_translate(&m, dest.x, dest.y);
    cairo_matrix_scale(&m, dest.width / pw, dest.height / ph);
    m.x0 += ox;
    m.y0 += oy;
    cairo_matrix_t inv = m;
    if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return false;

    // The clip as rectangles of target space; a clip of another shape is left to cairo.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    if (clip->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clip);
        return false;
    }

    cairo_surface_flush(s);
    const auto* src = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
    const int sstride = cairo_image_surface_get_stride(s) / 4;
    auto px = [&](int x, int y) { return src[std::ptrdiff_t(y) * sstride + x]; };
    // One entry per sample cell, a border of cells around the picture included: cell (x, y)
    // samples source pixels x - 1 to x, y - 1 to y. Cells at the border are mixed (their samples
    // extend the edge pixels outward). Opaque colours come first in the palette, then the others.
    constexpr std::uint8_t kMixed = 255, kClear = 254;
    const int cw = pw + 1;
    if (flatFor_ != image.path) {
        auto alike = [&](int x, int y) {
            const std::uint32_t c = px(x, y);
            return px(x + 1, y) == c && px(x, y + 1) == c && px(x + 1, y + 1) == c;
        };
        std::unordered_map<std::uint32_t, std::size_t> count;
        for (int y = 0; y + 1 < ph; ++y)
            for (int x = 0; x + 1 < pw; ++x)
                if (alike(x, y) && px(x, y) != 0) ++count[px(x, y)];
        std::vector<std::pair<std::size_t, std::uint32_t>> byUse;
        for (auto [c, n] : count) byUse.emplace_back(n, c);
        std::sort(byUse.begin(), byUse.end(), std::greater<>());
        if (byUse.size() > kClear) byUse.resize(kClear);
        std::stable_partition(byUse.begin(), byUse.end(), [](auto& e) { return (e.second >> 24) == 255; });
        std::unordered_map<std::uint32_t, std::uint8_t> index{{0u, kClear}};
        flatColours_.clear();
        opaqueColours_ = 0;
        for (auto [n, c] : byUse) {
            index[c] = std::uint8_t(flatColours_.size());
            flatColours_.push_back(c);
            if ((c >> 24) == 255) ++opaqueColours_;
        }
        cells_.assign(std::size_t(cw) * std::size_t(ph + 1), kMixed);
        for (int y = 0; y + 1 < ph; ++y)
            for (int x = 0; x + 1 < pw; ++x)
                if (alike(x, y))
                    if (auto it = index.find(px(x, y)); it != index.end())
                        cells_[std::size_t(y + 1) * std::size_t(cw) + std::size_t(x + 1)] = it->second;
        flatFor_ = image.path;
    }
    turnedThisFrame_ = true;

    // Target pixels the picture can reach.
    double bx1 = HUGE_VAL, by1 = HUGE_VAL, bx2 = -HUGE_VAL, by2 = -HUGE_VAL;
    for (auto [cx, cy] : {std::pair{0.0, 0.0}, {double(pw), 0.0}, {0.0, double(ph)}, {double(pw), double(ph)}}) {
        cairo_matrix_transform_point(&m, &cx, &cy);
        bx1 = std::min(bx1, cx), by1 = std::min(by1, cy), bx2 = std::max(bx2, cx), by2 = std::max(by2, cy);
    }
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    const int tstride = cairo_image_surface_get_stride(target) / 4;
    cairo_surface_flush(target);
    auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target));
    const std::uint8_t* cells = cells_.data();
    const std::uint32_t* colours = flatColours_.data();
    const int opaque = opaqueColours_;

    // Picture coordinates in 16.16 fixed point, a step in x a pixel.
    constexpr double kOne = 65536.0;
    const auto du = static_cast<std::int64_t>(std::llround(inv.xx * kOne));
    const auto dv = static_cast<std::int64_t>(std::llround(inv.yx * kOne));
    const auto uEnd = std::uint64_t(pw) << 16, vEnd = std::uint64_t(ph) << 16;
    // Narrows [k1, k2) to the steps k for which start + step * k lies in [0, end).
    auto within = [](std::int64_t start, std::int64_t step, std::int64_t end, std::int64_t& k1, std::int64_t& k2) {
        auto floorDiv = [](std::int64_t a, std::int64_t b) {
            return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
        };
        if (step == 0) {
            if (start < 0 || start >= end) k2 = k1;
        } else if (step > 0) {
            k1 = std::max(k1, -floorDiv(start, step));  // ceil(-start / step)
            k2 = std::min(k2, floorDiv(end - 1 - start, step) + 1);
        } else {
            k1 = std::max(k1, -floorDiv(end - 1 - start, -step));  // start + step k <= end - 1
            k2 = std::min(k2, floorDiv(start, -step) + 1);         // start + step k >= 0
        }
    };
    for (int i = 0; i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& c = clip->rectangles[i];
        // Pixels whose centres lie inside both the clip rectangle and the picture's box.
        const int x1 = std::max({0, int(std::ceil(c.x + ox - 0.5)), int(std::floor(bx1))});
        const int x2 = std::min({tw, int(std::ceil(c.x + ox + c.width - 0.5)), int(std::ceil(bx2))});
        const int y1 = std::max({0, int(std::ceil(c.y + oy - 0.5)), int(std::floor(by1))});
        const int y2 = std::min({th, int(std::ceil(c.y + oy + c.height - 0.5)), int(std::ceil(by2))});
        if (x1 >= x2 || y1 >= y2) continue;
        // Per row: where its first pixel samples the picture, and the pixels whose samples fall
        // inside it (exactly: the loop below steps the same fixed-point values).
        struct Row {
            std::int64_t u, v;
            int from, to;
        };
        std::vector<Row> rows(std::size_t(y2 - y1));
        for (int y = y1; y < y2; ++y) {
            Row& r = rows[std::size_t(y - y1)];
            r.u = std::llround((inv.xx * (x1 + 0.5) + inv.xy * (y + 0.5) + inv.x0) * kOne);
            r.v = std::llround((inv.yx * (x1 + 0.5) + inv.yy * (y + 0.5) + inv.y0) * kOne);
            std::int64_t k1 = 0, k2 = x2 - x1;
            within(r.u, du, std::int64_t(uEnd), k1, k2);
            within(r.v, dv, std::int64_t(vEnd), k1, k2);
            r.from = x1 + int(k1);
            r.to = k1 < k2 ? x1 + int(k2) : r.from;
        }
        // The sample half a pixel before the centre, as bilinear sampling takes it: cell
        // (xi + 1, yi + 1) for the source pixel (xi, yi) at or before it.
        const std::uint8_t* cell0 = cells + cw + 1;
        constexpr std::int64_t kHalf = 1 << 15;
        // In tiles, so that the source pixels a tile reads stay in the cache whatever the angle.
        constexpr int kTileWidth = 64, kTileHeight = 16;
        for (int ty = y1; ty < y2; ty += kTileHeight)
            for (int tx = x1; tx < x2; tx += kTileWidth)
                for (int y = ty; y < std::min(ty + kTileHeight, y2); ++y) {
                    const Row& r = rows[std::size_t(y - y1)];
                    const int from = std::max(tx, r.from), to = std::min(tx + kTileWidth, r.to);
                    if (from >= to) continue;
                    std::int64_t su = r.u + du * (from - x1) - kHalf, sv = r.v + dv * (from - x1) - kHalf;
                    std::uint32_t* row = out + std::ptrdiff_t(y) * tstride;
                    for (int x = from; x < to; ++x, su += du, sv += dv) {
                        const int xi = int(su >> 16), yi = int(sv >> 16);  // -1 to pw - 1, ph - 1
                        const std::uint8_t cell = cell0[std::ptrdiff_t(yi) * cw + xi];
                        if (cell < opaque) {
                            row[x] = colours[cell];
                            continue;
                        }
                        if (cell == kClear) continue;
                        std::uint32_t p;
                        if (cell != kMixed) {
                            p = colours[cell];
                        } else {
                            const int xa = std::max(xi, 0), xb = std::min(xi + 1, pw - 1);
                            const int ya = std::max(yi, 0), yb = std::min(yi + 1, ph - 1);
                            p = bilinear(px(xa, ya), px(xb, ya), px(xa, yb), px(xb, yb), int((su >> 9) & 0x7f),
                                         int((sv >> 9) & 0x7f));
                        }
                        const std::uint32_t alpha = p >> 24;
                        if (alpha == 255)
                            row[x] = p;
                        else if (alpha != 0)
                            row[x] = over(p, row[x]);
                    }
                }
    }
    cairo_rectangle_list_destroy(clip);
    cairo_surface_mark_dirty(target);
    return true;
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
    // What this view and its children draw turns with it while its rotation is animating.
    struct Turning {
        bool& flag;
        bool before;
        ~Turning() { flag = before; }
    } turning{turning_, turning_};
    if (p.turning && p.rotation != 0) turning_ = true;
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
