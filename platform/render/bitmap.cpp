#include "render/bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace render {

Bitmap::Bitmap(int widthPx, int heightPx, double scale)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, widthPx), std::max(1, heightPx))),
      scale_(scale) {}

Bitmap::Bitmap(cairo_surface_t* surface, double scale) : surface_(surface), scale_(scale) {}

Bitmap::~Bitmap() {
    if (surface_) cairo_surface_destroy(surface_);
}

Bitmap::Bitmap(Bitmap&& o) noexcept : surface_(std::exchange(o.surface_, nullptr)), scale_(o.scale_) {}

Bitmap& Bitmap::operator=(Bitmap&& o) noexcept {
    if (this != &o) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(o.surface_, nullptr);
        scale_ = o.scale_;
    }
    return *this;
}

Bitmap Bitmap::readPng(const std::string& path, double scale) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return {};
    }
    // Normalise to ARGB32 so pixels compare the same whatever the file held.
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        Bitmap out(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), scale);
        cairo_t* cr = cairo_create(out.surface_);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        return out;
    }
    return Bitmap(s, scale);
}

int Bitmap::width() const { return surface_ ? cairo_image_surface_get_width(surface_) : 0; }
int Bitmap::height() const { return surface_ ? cairo_image_surface_get_height(surface_) : 0; }

std::uint32_t* Bitmap::row(int y) {
    cairo_surface_flush(surface_);
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_) + y * stride());
}

const std::uint32_t* Bitmap::row(int y) const {
    cairo_surface_flush(surface_);
    return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface_) + y * stride());
}

int Bitmap::stride() const { return surface_ ? cairo_image_surface_get_stride(surface_) : 0; }

void Bitmap::pixelsChanged() {
    if (surface_) cairo_surface_mark_dirty(surface_);
}

ui::Color Bitmap::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height()) return ui::Color::clear();
    std::uint32_t p = row(y)[x];
    double a = ((p >> 24) & 0xff) / 255.0;
    if (a <= 0) return ui::Color::clear();
    auto ch = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xff) / 255.0 / a); };
    return {ch(16), ch(8), ch(0), a};
}

bool Bitmap::writePng(const std::string& path) const {
    if (!surface_) return false;
    std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string tmp = path + ".tmp";
    if (cairo_surface_write_to_png(surface_, tmp.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, target, ec);
    return !ec;
}

ImageDifference compare(const Bitmap& a, const Bitmap& b, int tolerance) {
    ImageDifference d;
    if (a.isNull() || b.isNull() || a.width() != b.width() || a.height() != b.height()) return d;
    d.sameSize = true;
    for (int y = 0; y < a.height(); ++y) {
        const std::uint32_t *ra = a.row(y), *rb = b.row(y);
        for (int x = 0; x < a.width(); ++x) {
            std::uint32_t pa = ra[x], pb = rb[x];
            if (pa == pb) continue;
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((pa >> shift) & 0xff) - int((pb >> shift) & 0xff)));
            d.maxChannelDelta = std::max(d.maxChannelDelta, worst);
            if (worst > tolerance) ++d.differingPixels;
        }
    }
    return d;
}

bool writeDifference(const Bitmap& a, const Bitmap& b, int tolerance, const std::string& path) {
    if (a.isNull()) return false;
    Bitmap out(a.width(), a.height(), a.scale());
    cairo_t* cr = cairo_create(out.surface());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, a.surface(), 0, 0);
    cairo_paint_with_alpha(cr, 0.3);
    cairo_set_source_rgb(cr, 1, 0, 0);
    bool same = !b.isNull() && a.width() == b.width() && a.height() == b.height();
    for (int y = 0; y < a.height(); ++y) {
        const std::uint32_t* ra = a.row(y);
        const std::uint32_t* rb = same ? b.row(y) : nullptr;
        for (int x = 0; x < a.width(); ++x) {
            if (same) {
                std::uint32_t pa = ra[x], pb = rb[x];
                int worst = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((pa >> shift) & 0xff) - int((pb >> shift) & 0xff)));
                if (worst <= tolerance) continue;
            }
            cairo_rectangle(cr, x, y, 1, 1);
        }
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    return out.writePng(path);
}

}  // namespace render
