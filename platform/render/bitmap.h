#pragma once
#include <cstdint>
#include <string>

#include "ui/geometry.h"
#include "ui/image.h"

typedef struct _cairo_surface cairo_surface_t;

namespace render {

// A painted screen: an ARGB image in pixels with the scale it was painted at.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int widthPx, int heightPx, double scale);
    ~Bitmap();
    Bitmap(Bitmap&& o) noexcept;
    Bitmap& operator=(Bitmap&& o) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // nullptr-free: an unreadable file gives an empty bitmap (isNull()).
    static Bitmap readPng(const std::string& path, double scale = 2);

    bool isNull() const { return surface_ == nullptr; }
    int width() const;
    int height() const;
    double scale() const { return scale_; }

    // The pixels, row after row `stride()` bytes apart: one 32-bit word a pixel, alpha in the top
    // byte, then red, green and blue, the colours premultiplied by the alpha. Call
    // pixelsChanged() after writing to them.
    std::uint32_t* row(int y);
    const std::uint32_t* row(int y) const;
    int stride() const;
    void pixelsChanged();

    // Un-premultiplied colour of a pixel; clear outside the image.
    ui::Color pixel(int x, int y) const;
    // The pixel under a point (in points).
    ui::Color colorAt(ui::Point p) const { return pixel(int(p.x * scale_), int(p.y * scale_)); }

    // Written beside the target and renamed, so a reader never sees half a file.
    bool writePng(const std::string& path) const;

    // A new picture of widthPx x heightPx with this one stretched over it (empty when either is
    // below 1 or this one is empty).
    Bitmap scaledTo(int widthPx, int heightPx) const;
    // A new picture that shows this one upright, as a camera's orientation tag says it was stored:
    // mirrored first, then turned. A sideways tag swaps width and height.
    Bitmap upright(ui::ImageOrientation orientation) const;

private:
    friend class Painter;
    friend bool writeDifference(const Bitmap&, const Bitmap&, int, const std::string&);
    // Takes ownership of an image surface.
    Bitmap(cairo_surface_t* surface, double scale);
    cairo_surface_t* surface() const { return surface_; }
    cairo_surface_t* surface_ = nullptr;
    double scale_ = 1;
};

// How far two images are apart: pixels whose channels differ by more than the tolerance (0..255).
struct ImageDifference {
    bool sameSize = false;
    long differingPixels = 0;
    int maxChannelDelta = 0;
    bool within(long allowedPixels) const { return sameSize && differingPixels <= allowedPixels; }
};
ImageDifference compare(const Bitmap& a, const Bitmap& b, int channelTolerance);

// Writes an image that shows where a and b differ (red) over a faded a; for failing screenshot tests.
bool writeDifference(const Bitmap& a, const Bitmap& b, int channelTolerance, const std::string& path);

}  // namespace render
