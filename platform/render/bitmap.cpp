/*
 * Wraps a cairo ARGB32 image surface as an owned, move-only picture, with PNG reading and writing,
 * scaling, turning upright and pixel comparison for screenshot tests. Large pictures are backed by
 * an anonymous mapping aligned to 2 MiB, and its release is tied to the surface through cairo user
 * data, so destroying the surface frees it. Pixels are premultiplied ARGB words: row() flushes
 * cairo before handing them out, and pixelsChanged() marks them dirty after direct writes.
 */
#include "render/bitmap.h"

#include <cairo.h>
#include <png.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

namespace render {

namespace {
// 2 << 20 is 2097152 bytes, used both as the size threshold and as the alignment.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Cairo tells user data apart by the key's address, so only the address of this object matters.
const cairo_user_data_key_t kMappingKey{};

// The range the destroy callback unmaps: the aligned start and the page-rounded length, not the
// original mmap range, whose ends are trimmed off right after mapping.
struct Mapping {
    void* base;
    std::size_t length;
};

// A screen's picture is megabytes, all of them written as it is painted. Taken page by page, each
// 4 KiB page costs the kernel a fault (dear in a virtual machine): they are asked for in 2 MiB pages
// instead, where the kernel has them. Zeroed, like any fresh picture.
cairo_surface_t* createPicture(int width, int height) {
    auto ordinary = [&] { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height); };
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    const std::size_t bytes = std::size_t(stride) * std::size_t(height);
    // Pictures under 2 MiB, or widths cairo gives no positive stride for, take cairo's own
    // allocation; e.g. 400 x 300 is a stride of 1600 times 300 rows, 480000 bytes, so ordinary.
    if (stride <= 0 || bytes < kHugePage) return ordinary();
    // Room to start on a 2 MiB boundary; what lies before and after it is given back.
    const std::size_t length = bytes + kHugePage;
    void* raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return ordinary();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    // Rounds up to the next 2 MiB multiple; e.g. start 0x7f0000123000 gives 0x7f0000200000.
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    // The length kept is rounded up to whole 4 KiB pages, since munmap works in pages.
    const std::size_t pages = (bytes + 4095) & ~std::size_t(4095);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + length;
    if (end > aligned + pages) munmap(reinterpret_cast<void*>(aligned + pages), end - (aligned + pages));
    auto* data = reinterpret_cast<unsigned char*>(aligned);
    // Only whole 2 MiB spans are advised; e.g. 5 MiB of pixels advises the first 4 MiB.
    madvise(data, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);  // a hint: without it, small pages
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    // From here the record belongs to the surface: the destroy callback unmaps and deletes it when
    // cairo drops the last reference.
    auto* mapping = new Mapping{data, pages};
    if (cairo_surface_set_user_data(surface, &kMappingKey, mapping, [](void* m) {
            auto* map = static_cast<Mapping*>(m);
            munmap(map->base, map->length);
            delete map;
        }) != CAIRO_STATUS_SUCCESS) {
        // The hook was not attached, so the mapping and record are released by hand before falling
        // back.
        cairo_surface_destroy(surface);
        munmap(data, pages);
        delete mapping;
        return ordinary();
    }
    return surface;
}
}  // namespace

// Sizes below 1 are raised to 1; e.g. 0 x 10 gives a 1 x 10 picture.
Bitmap::Bitmap(int widthPx, int heightPx, double scale)
    : surface_(createPicture(std::max(1, widthPx), std::max(1, heightPx))), scale_(scale) {}

Bitmap::Bitmap(cairo_surface_t* surface, double scale) : surface_(surface), scale_(scale) {}

Bitmap::~Bitmap() {
    if (surface_) cairo_surface_destroy(surface_);
}

// The source is left null, so its destructor destroys nothing and the surface keeps one owner.
Bitmap::Bitmap(Bitmap&& o) noexcept : surface_(std::exchange(o.surface_, nullptr)), scale_(o.scale_) {}

Bitmap& Bitmap::operator=(Bitmap&& o) noexcept {
    // On self-move this check keeps the surface from being destroyed and then kept as a dangling
    // pointer.
    if (this != &o) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(o.surface_, nullptr);
        scale_ = o.scale_;
    }
    return *this;
}

Bitmap Bitmap::readPng(const std::string& path, double scale) {
    std::error_code ec;
    // A missing or non-regular path gives an empty bitmap without cairo trying to open it.
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return {};
    }
    // Normalise to ARGB32 so pixels compare the same whatever the file held.
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        // SOURCE replaces the fresh picture's zeroed pixels instead of compositing onto them.
        Bitmap out(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), scale);
        cairo_t* cr = cairo_create(out.surface_);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        return out;
    }
    // Already ARGB32: the surface itself is adopted, with no copy.
    return Bitmap(s, scale);
}

int Bitmap::width() const { return surface_ ? cairo_image_surface_get_width(surface_) : 0; }
int Bitmap::height() const { return surface_ ? cairo_image_surface_get_height(surface_) : 0; }

// y is taken as given, so callers keep it within 0 to height() - 1.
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

// Each channel is divided by alpha and capped at 1; e.g. word 0x80400000 has alpha 128/255 and red
// 64/128 = 0.5.
ui::Color Bitmap::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height()) return ui::Color::clear();
    std::uint32_t p = row(y)[x];
    double a = ((p >> 24) & 0xff) / 255.0;
    // A fully transparent pixel has no colour left to recover, so it reads as clear.
    if (a <= 0) return ui::Color::clear();
    auto ch = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xff) / 255.0 / a); };
    return {ch(16), ch(8), ch(0), a};
}

namespace {
// Writes an ARGB32 or RGB24 surface as cairo would (RGB when every pixel is opaque, else RGBA with
// the colours taken back out of the alpha), but quicker: a screen's flat colours pack as well
// with the fastest compression and no row filters as with the default effort, in a fraction of the
// time.
bool writeQuickPng(cairo_surface_t* surface, const std::string& path) {
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    auto pixelRow = [&](int y) { return reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride); };
    // RGB24 is opaque by format. ARGB32 counts as opaque only if the scan finds every alpha byte
    // at 255; it stops at the first that is not.
    bool opaque = format == CAIRO_FORMAT_RGB24;
    if (!opaque) {
        opaque = true;
        for (int y = 0; y < height && opaque; ++y)
            for (int x = 0; x < width; ++x)
                if ((pixelRow(y)[x] >> 24) != 0xff) {
                    opaque = false;
                    break;
                }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const int channels = opaque ? 3 : 4;
    // One output row of 3 or 4 bytes a pixel, reused for every row.
    std::vector<unsigned char> line(std::size_t(width) * channels);
    bool ok = false;
    // libpng reports errors by longjmp back here. setjmp then returns nonzero, ok stays false, and
    // the structs and file are still released below.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_IHDR(png, info, width, height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* px = pixelRow(y);
            unsigned char* out = line.data();
            for (int x = 0; x < width; ++x, out += channels) {
                const std::uint32_t p = px[x];
                unsigned a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                if (!opaque) {
                    // Premultiplied to straight colour, rounded as cairo rounds it.
                    if (a == 0) {
                        r = g = b = 0;
                    } else {
                        // Rounded division; e.g. a = 128 and r = 64 give (16320 + 64) / 128 = 128.
                        r = (r * 255 + a / 2) / a;
                        g = (g * 255 + a / 2) / a;
                        b = (b * 255 + a / 2) / a;
                    }
                    out[3] = static_cast<unsigned char>(a);
                }
                out[0] = static_cast<unsigned char>(r);
                out[1] = static_cast<unsigned char>(g);
                out[2] = static_cast<unsigned char>(b);
            }
            png_write_row(png, line.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    // Passing null for a struct that was never created lets this one call clean up every partial
    // state.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A failed close also fails the write, even when every row went out.
    return std::fclose(file) == 0 && ok;
}
}  // namespace

bool Bitmap::writePng(const std::string& path) const {
    if (!surface_) return false;
    std::filesystem::path target(path);
    std::error_code ec;
    // A directory that cannot be made is not reported here; opening the temporary file then fails
    // instead.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // e.g. shots/home.png is first written as shots/home.png.tmp.
    std::string tmp = path + ".tmp";
    const cairo_format_t format = cairo_image_surface_get_format(surface_);
    // Only ARGB32 and RGB24 take the quick writer; other formats go through cairo's own PNG
    // writer.
    const bool written = format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24
                             ? writeQuickPng(surface_, tmp)
                             : cairo_surface_write_to_png(surface_, tmp.c_str()) == CAIRO_STATUS_SUCCESS;
    if (!written) {
        // A failed write removes its temporary, so no partial file lingers beside the target.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, target, ec);
    return !ec;
}

Bitmap Bitmap::scaledTo(int widthPx, int heightPx) const {
    if (!surface_ || widthPx < 1 || heightPx < 1) return {};
    Bitmap out(widthPx, heightPx, scale_);
    cairo_t* cr = cairo_create(out.surface_);
    // The factors map the whole source onto the target; e.g. 200 px wide to 100 gives an x factor
    // of 0.5.
    cairo_scale(cr, double(widthPx) / width(), double(heightPx) / height());
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

Bitmap Bitmap::upright(ui::ImageOrientation o) const {
    using O = ui::ImageOrientation;
    if (!surface_) return {};
    const int w = width(), h = height();
    const bool sideways = o == O::Left || o == O::Right || o == O::LeftMirrored || o == O::RightMirrored;
    // Sideways tags swap the output size; e.g. 400 x 300 tagged Left gives 300 x 400.
    const int outW = sideways ? h : w, outH = sideways ? w : h;
    Bitmap out(outW, outH, scale_);
    cairo_t* cr = cairo_create(out.surface_);
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    switch (o) {
        case O::Down: case O::DownMirrored:
            // Each turn is paired with a shift that brings the turned picture back into the
            // positive quadrant; Down turns by pi about the origin, then moves by (outW, outH).
            cairo_matrix_translate(&m, outW, outH);
            cairo_matrix_rotate(&m, M_PI);
            break;
        case O::Left: case O::LeftMirrored:
            cairo_matrix_translate(&m, 0, outH);
            cairo_matrix_rotate(&m, -M_PI / 2);
            break;
        case O::Right: case O::RightMirrored:
            cairo_matrix_translate(&m, outW, 0);
            cairo_matrix_rotate(&m, M_PI / 2);
            break;
        default: break;
    }
    // Operations appended later to a cairo matrix apply to source coordinates first, so the flip
    // happens inside the picture's own w x h box, before the turn.
    if (o == O::UpMirrored || o == O::DownMirrored) {
        cairo_matrix_translate(&m, w, 0);
        cairo_matrix_scale(&m, -1, 1);
    } else if (o == O::LeftMirrored || o == O::RightMirrored) {
        cairo_matrix_translate(&m, 0, h);
        cairo_matrix_scale(&m, 1, -1);
    }
    cairo_set_matrix(cr, &m);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

ImageDifference compare(const Bitmap& a, const Bitmap& b, int tolerance) {
    ImageDifference d;
    // Null or differently sized images leave sameSize false, so within() fails whatever the
    // allowance.
    if (a.isNull() || b.isNull() || a.width() != b.width() || a.height() != b.height()) return d;
    d.sameSize = true;
    for (int y = 0; y < a.height(); ++y) {
        const std::uint32_t *ra = a.row(y), *rb = b.row(y);
        for (int x = 0; x < a.width(); ++x) {
            std::uint32_t pa = ra[x], pb = rb[x];
            // Identical words skip the channel work. Otherwise the largest of the four channel
            // differences, alpha included, decides; e.g. 0xff102030 against 0xff102036 differ by
            // 6, so a tolerance of 5 counts the pixel.
            if (pa == pb) continue;
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((pa >> shift) & 0xff) - int((pb >> shift) & 0xff)));
            // The largest delta counts every differing pixel, including those within tolerance.
            d.maxChannelDelta = std::max(d.maxChannelDelta, worst);
            if (worst > tolerance) ++d.differingPixels;
        }
    }
    return d;
}

bool writeDifference(const Bitmap& a, const Bitmap& b, int tolerance, const std::string& path) {
    if (a.isNull()) return false;
    // The output takes a's size. When b is null or a different size, every pixel of a is marked
    // red.
    Bitmap out(a.width(), a.height(), a.scale());
    cairo_t* cr = cairo_create(out.surface());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, a.surface(), 0, 0);
    // The white ground is painted first, so the faded a shows light whatever its own alpha.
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
            // Differing pixels add 1 x 1 rectangles to one path, filled in red once at the end
            // rather than once per pixel; no scale is set, so these are pixel coordinates.
            cairo_rectangle(cr, x, y, 1, 1);
        }
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    // The difference picture is written through the same temporary-and-rename path.
    return out.writePng(path);
}

}  // namespace render
