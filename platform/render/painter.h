#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/bitmap.h"
#include "ui/image.h"
#include "ui/text.h"
#include "ui/view.h"

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace render {

// Paints view trees with cairo and Pango, the way the platform would draw them. What is common to
// every view is the painter's: the frame, rotation and alpha (animations applied), clipping, the
// background, the corners, the border and the order of the subviews. What a kind of view shows it
// paints itself (ui::View::paint through a ui::PaintContext). One painter keeps the laid-out texts,
// so reuse it across frames (the desktop window does); decoded images are kept with their files
// (ui::ImageFile), for every painter. Main thread only.
class Painter {
public:
    explicit Painter(double scale = 2);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    double scale() const { return scale_; }

    // The tree under `root` (root's frame origin at the image's top-left) at the painter's scale.
    Bitmap paint(const ui::View& root);
    // The same into a picture made before (the desktop window's frame), over `background`, at the
    // picture's own scale.
    void paint(Bitmap& into, const ui::View& root, ui::Color background);
    // paint() then write the PNG; false when it cannot be written.
    bool writePng(const ui::View& root, const std::string& path);

    // Drops what the painter keeps of a picture it turned.
    void clearImageCache();

private:
    friend class CairoPaintContext;
    void paintTree(cairo_t* cr, const ui::View& root);
    void paintView(cairo_t* cr, const ui::View& v);
    ui::ImageFile::Pixels surfaceFor(const ui::Image& image);  // a cairo_surface_t, or nullptr
    void drawImage(cairo_t* cr, const ui::Image& image, ui::Rect dest, ui::Color tint);
    bool drawTurningImage(cairo_t* cr, const ui::Image& image, cairo_surface_t* s, ui::Rect dest);
    void dropTurningImage();
    void drawText(cairo_t* cr, const std::string& text, const ui::Font& font, ui::Color color, ui::Rect box,
                  ui::TextAlignment alignment, int lines, ui::LineBreakMode mode);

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
    // A picture turning under a running rotation (the lucky wheel mid-spin) is sampled by the
    // painter itself: where the four source pixels around a sample are one colour (most of a
    // picture) that colour is the bilinear result, read once; only the others are interpolated.
    // At rest it is drawn as any other picture.
    bool turning_ = false;  // painting a view whose rotation is animating, or a child of one
    bool turnedThisFrame_ = false;
    std::string flatFor_;  // the picture cells_ describe
    // Per sample cell (four source pixels): the index in flatColours_ of the one colour they all
    // have, or kMixed. A byte a cell keeps the map in the cache; colours of one colour's cells
    // beyond the palette are counted as mixed (interpolated like the others, so no less exact).
    std::vector<std::uint8_t> cells_;
    std::vector<std::uint32_t> flatColours_;
    int opaqueColours_ = 0;  // the first of flatColours_ are opaque
};

// One-off helpers with a fresh painter.
Bitmap paint(const ui::View& root, double scale = 2);
bool writePng(const ui::View& root, const std::string& path, double scale = 2);

}  // namespace render
