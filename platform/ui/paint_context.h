#pragma once
// What a view paints itself with. A view overrides View::paint(PaintContext&) and draws what its
// kind shows with the calls below; the painter (platform/render, over cairo and Pango) has placed,
// rotated, faded and clipped the view and filled its background before, and draws its border and
// its subviews after. No view sees cairo or Pango.
//
// Coordinates are the view's own, in points: (0, 0) is its top-left corner and
// (frame().width, frame().height) its bottom-right one, whatever the scale of the picture. Colours
// carry their own alpha. A line is centred on its path: a 1-point outline inside the view is
// strokeRect({0.5, 0.5, w - 1, h - 1}, ...).
//
// A dot in the middle of a view, in red:
//
//     void Dot::paint(ui::PaintContext& p) const {
//         double d = std::min(frame().width, frame().height);
//         p.fillRoundedRect({(frame().width - d) / 2, (frame().height - d) / 2, d, d}, d / 2, ui::Color::red());
//     }
#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/text.h"

namespace ui {

struct Image;

enum class LineCap { Butt, Round, Square };

class PaintContext {
public:
    virtual ~PaintContext() = default;

    // Filled shapes. A rounded rectangle whose radius is half its side is a circle.
    virtual void fillRect(Rect r, Color color) = 0;
    virtual void fillRoundedRect(Rect r, double radius, Color color) = 0;
    // The outline of a (rounded, when radius > 0) rectangle.
    virtual void strokeRect(Rect r, double radius, Color color, double width) = 0;
    // A line through the points in order, its corners sharp, its two ends as `cap` says.
    virtual void strokeLine(const std::vector<Point>& points, Color color, double width,
                            LineCap cap = LineCap::Butt) = 0;

    // Text wrapped to box.width, at most `lines` lines (0: as many as fit in the box, one at least),
    // the block centred vertically in the box. Laid out as ui::measureText measures it, so text
    // drawn in the size measureText gave fits.
    virtual void drawText(const std::string& text, const Font& font, Color color, Rect box,
                          TextAlignment alignment = TextAlignment::Left, int lines = 1,
                          LineBreakMode mode = LineBreakMode::TruncateTail) = 0;
    // The image stretched over `dest`; an unreadable one draws nothing. A tint that is not clear
    // is laid over the picture's own pixels (a held button's picture darkens).
    virtual void drawImage(const Image& image, Rect dest, Color tint = Color::clear()) = 0;

    // save() remembers the clip, the transform and the layers; restore() returns to them.
    virtual void save() = 0;
    virtual void restore() = 0;
    // Nothing is drawn outside r (its corners rounded by radius) until the matching restore().
    virtual void clip(Rect r, double radius = 0) = 0;
    // Moves the origin, and turns the coordinates clockwise about it.
    virtual void translate(double dx, double dy) = 0;
    virtual void rotate(double radians) = 0;
    // What is drawn between the two is laid down as one picture at that opacity (overlapping
    // shapes do not show through one another).
    virtual void beginLayer(double alpha) = 0;
    virtual void endLayer() = 0;

    // The moment the picture shows, in the seconds of the animation records (View::animations):
    // the same for every view of one picture. Views that move on their own turn with it.
    virtual double now() const = 0;
};

}  // namespace ui
