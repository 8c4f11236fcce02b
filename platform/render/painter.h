#pragma once
#include <cairo.h>
#include <pango/pango.h>

#include <map>
#include <memory>
#include <string>

#include "render/bitmap.h"
#include "ui/image.h"
#include "ui/text.h"
#include "ui/view.h"

namespace render {

// Paints view trees with cairo and Pango, the way the platform would draw them. One painter keeps
// the decoded images, so reuse it across frames (the desktop window does). Main thread only.
class Painter {
public:
    explicit Painter(double scale = 2);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    double scale() const { return scale_; }

    // The tree under `root` (root's frame origin at the image's top-left) at the painter's scale.
    Bitmap paint(const ui::View& root);
    // Into a context whose user space is points (the caller has applied the scale).
    void paint(cairo_t* cr, const ui::View& root);
    // paint() then write the PNG; false when it cannot be written.
    bool writePng(const ui::View& root, const std::string& path);

    // Drops decoded images (after the resource folder changes).
    void clearImageCache();

    // Drawing pieces shared by the per-type functions.
    cairo_surface_t* surfaceFor(const ui::Image& image);
    void drawImage(cairo_t* cr, const ui::Image& image, ui::Rect dest);
    // Text in a box: wrapped to box.width, at most `lines` lines (0: as many as fit), centred vertically.
    void drawText(cairo_t* cr, const std::string& text, const ui::Font& font, ui::Color color, ui::Rect box,
                  ui::TextAlignment alignment, int lines, ui::LineBreakMode mode);
    double now() const { return now_; }

private:
    void paintView(cairo_t* cr, const ui::View& v, int depth);
    void paintContent(cairo_t* cr, const ui::View& v);

    double scale_;
    double now_ = 0;
    PangoContext* context_ = nullptr;
    // Laid-out texts by what they were laid out from: a screen shows the same texts frame after frame.
    struct TextKey {
        std::string text;
        double size, width;
        bool bold;
        int lines, mode, alignment;
        auto operator<=>(const TextKey&) const = default;
    };
    PangoLayout* layoutFor(const TextKey& key, const ui::Font& font);
    std::map<TextKey, PangoLayout*> layouts_;
    std::map<std::string, cairo_surface_t*> images_;  // by file path
};

// One-off helpers with a fresh painter.
Bitmap paint(const ui::View& root, double scale = 2);
bool writePng(const ui::View& root, const std::string& path, double scale = 2);

}  // namespace render
