/*
 * Draws the content that each kind of view adds on top of the painter's generic work: drawContent
 * tests the view's dynamic type and hands it to one private drawer. Each drawer works in the
 * view's own coordinates, origin at its top-left, with sizes taken from the frame, and reads
 * per-view state such as colours, alignment, animation or focus. The painter supplies text and
 * image drawing and the current time, which the activity indicator turns into its phase.
 * stateOpacity stands apart and only fades disabled buttons, while roundedRectangle is declared
 * for outside callers too and is used here for the text field border.
 */
#include "render/view_drawing.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "render/painter.h"
#include "ui/activity_indicator.h"
#include "ui/control.h"
#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/scroll_view.h"
#include "ui/table_view.h"
#include "ui/text_field.h"
#include "ui/window.h"
#include "sys/clock.h"

namespace render {

// Adds a closed path of four quarter arcs, clockwise from the top-right corner, with the radius
// capped at half the shorter side: a 40x10 rectangle asked for radius 8 gets radius 5 and fully
// round ends. A zero or negative radius, or an empty side, falls back to a plain rectangle. It
// only builds the path; the caller fills or strokes it.
void roundedRectangle(cairo_t* cr, ui::Rect r, double radius) {
    radius = std::min(radius, std::min(r.width, r.height) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        return;
    }
    // A new sub-path keeps the first arc from being joined by a line to whatever current point the
    // context held.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.width - radius, r.y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.x + r.width - radius, r.y + r.height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.x + radius, r.y + r.height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

namespace {

// Views draw in their own space, so the bounds start at the origin whatever the frame's position
// in the parent.
ui::Rect localBounds(const ui::View& v) { return {0, 0, v.frame().width, v.frame().height}; }

void drawLabel(Painter& p, cairo_t* cr, const ui::Label& l) {
    ui::Rect box = localBounds(l);
    // The shadow is the same text drawn first, shifted by the offset, so the real text lands on
    // top; an absent or fully transparent shadow colour skips it.
    if (auto shadow = l.shadowColor(); shadow && shadow->a > 0) {
        ui::Rect s = box;
        s.x += l.shadowOffset().width;
        s.y += l.shadowOffset().height;
        p.drawText(cr, l.text(), l.font(), *shadow, s, l.textAlignment(), l.numberOfLines(), l.lineBreakMode());
    }
    p.drawText(cr, l.text(), l.font(), l.currentTextColor(), box, l.textAlignment(), l.numberOfLines(),
               l.lineBreakMode());
}

// Where the image goes in the view's bounds for its content mode.
ui::Rect imageRect(ui::ContentMode mode, ui::Size img, ui::Rect b) {
    // A zero-sized image has no aspect ratio to keep and would divide by zero below, so it simply
    // fills the bounds.
    if (img.width <= 0 || img.height <= 0) return b;
    switch (mode) {
    case ui::ContentMode::ScaleToFill: return b;
    case ui::ContentMode::ScaleAspectFit:
    case ui::ContentMode::ScaleAspectFill: {
        // Fit takes the smaller scale so the whole image shows; fill takes the larger so no gap
        // remains. Example: a 100x50 image in 200x200 bounds scales by 2 for fit (200x100 at y 50)
        // and by 4 for fill (400x200 at x -100).
        double sx = b.width / img.width, sy = b.height / img.height;
        double s = mode == ui::ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        double w = img.width * s, h = img.height * s;
        return {b.x + (b.width - w) / 2, b.y + (b.height - h) / 2, w, h};
    }
    // The fixed-size modes place the image at its own size, unscaled, measured from zero rather
    // than b.x and b.y, which is the same here because the bounds are local.
    case ui::ContentMode::Center: return {(b.width - img.width) / 2, (b.height - img.height) / 2, img.width, img.height};
    case ui::ContentMode::Top: return {(b.width - img.width) / 2, 0, img.width, img.height};
    case ui::ContentMode::Bottom: return {(b.width - img.width) / 2, b.height - img.height, img.width, img.height};
    case ui::ContentMode::Left: return {0, (b.height - img.height) / 2, img.width, img.height};
    case ui::ContentMode::Right: return {b.width - img.width, (b.height - img.height) / 2, img.width, img.height};
    }
    // Reached only for a content mode outside the listed ones.
    return b;
}

void drawImageView(Painter& p, cairo_t* cr, const ui::ImageView& iv) {
    const ui::ImagePtr& img = iv.currentImage();
    if (!img) return;  // a missing image leaves the view empty
    p.drawImage(cr, *img, imageRect(iv.contentMode(), img->size, localBounds(iv)));
}

// Twelve spokes, the brightest turning once a second while animating.
void drawActivityIndicator(Painter& p, cairo_t* cr, const ui::ActivityIndicatorView& a) {
    // A stopped indicator that hides when stopped draws nothing; one that stays visible shows its
    // spokes in the still pattern of phase 0.
    if (!a.isAnimating() && a.hidesWhenStopped()) return;
    ui::Rect b = localBounds(a);
    double size = std::min(b.width, b.height);
    if (size <= 0) return;
    ui::Color c = a.color();
    // A colour with zero alpha is replaced by the style's default, grey for the gray style and
    // white otherwise.
    if (c.a <= 0) c = a.style() == ui::ActivityIndicatorStyle::Gray ? ui::Color::gray() : ui::Color::white();
    // Twelve steps a second: at now = 2.25 seconds the phase is floor(27) % 12 = 3, so spoke 3 is
    // the brightest.
    int phase = a.isAnimating() ? int(std::floor(p.now() * 12)) % 12 : 0;
    double outer = size / 2, inner = outer * 0.5;
    cairo_set_line_width(cr, std::max(1.5, size * 0.09));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 12; ++i) {
        // Spoke 0 points straight up, and each next one is 30 degrees further clockwise, since y
        // grows downwards.
        double angle = i * M_PI / 6 - M_PI / 2;
        int age = ((phase - i) % 12 + 12) % 12;  // 0: the spoke just lit
        // Alpha drops by 1/14 for each step behind the lit spoke, so the oldest spoke, 11 steps
        // behind, still shows at 3/14.
        double alpha = 1.0 - age / 14.0;
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
        double cx = b.width / 2, cy = b.height / 2, ca = std::cos(angle), sa = std::sin(angle);
        cairo_move_to(cr, cx + ca * inner, cy + sa * inner);
        cairo_line_to(cr, cx + ca * (outer - 1), cy + sa * (outer - 1));
        cairo_stroke(cr);
    }
}

// The field's frame by border style, then the text (dots when secure) or the grey placeholder,
// and the caret while it takes the typing.
void drawTextField(Painter& p, cairo_t* cr, const ui::TextField& t) {
    ui::Rect b = localBounds(t);
    switch (t.borderStyle()) {
    case ui::TextBorderStyle::None: break;
    case ui::TextBorderStyle::Line:
        // The half-unit inset centres the one-unit line on pixel boundaries, so it stays sharp and
        // lies fully inside the view.
        cairo_rectangle(cr, 0.5, 0.5, b.width - 1, b.height - 1);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    case ui::TextBorderStyle::Bezel:
    case ui::TextBorderStyle::RoundedRect:
        // Bezel gets the same white fill and grey stroke with square corners; only the
        // rounded-rect style gets radius 6.
        roundedRectangle(cr, {0.5, 0.5, b.width - 1, b.height - 1},
                         t.borderStyle() == ui::TextBorderStyle::RoundedRect ? 6 : 0);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // Preserving the path lets the grey stroke outline the very shape just filled.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    }
    // The text rectangle is in bounds coordinates; subtracting the bounds origin brings it into
    // the local space this drawing uses.
    ui::Rect r = t.textRect();
    r.x -= t.bounds().x;
    r.y -= t.bounds().y;
    bool empty = t.text().empty();
    // The placeholder shows only while the text is empty, and then always in a fixed light grey,
    // whatever the field's text colour.
    std::string shown = empty ? t.placeholder() : t.displayText();
    ui::Color color = empty ? ui::Color{0.7, 0.7, 0.72, 1} : t.textColor();
    // Measured as a single clipped line, the same way it is drawn below; an empty string is given
    // width 0 without measuring.
    double width = shown.empty() ? 0 : ui::measureText(shown, t.font(), 0, 1, ui::LineBreakMode::Clip).width;
    ui::TextAlignment align = t.textAlignment();
    bool editing = t.isFirstResponder();
    // While typing, a text longer than the field shows its end, where the caret is.
    if (editing && !empty && width > r.width) align = ui::TextAlignment::Right;
    // The clip spans the text rectangle's width and the view's full height, so overflowing text
    // and the caret are cut at the text area's sides; save and restore keep the clip from reaching
    // later drawing.
    cairo_save(cr);
    cairo_rectangle(cr, r.x, 0, r.width, b.height);
    cairo_clip(cr);
    ui::Rect line = r;
    // Overflowing text is given its full width so drawText does not cut it; right alignment then
    // starts it left of the area so its end meets the right edge. Example: text 300 wide in a
    // 200-wide area at x 10 starts at x -90.
    if (width > r.width) {  // one line, never wrapped
        if (align == ui::TextAlignment::Right) line.x = r.x + r.width - width;
        line.width = width;
    }
    p.drawText(cr, shown, t.font(), color, line, align, 1, ui::LineBreakMode::Clip);
    if (editing) {
        // The caret sits after the visible text: at the right edge for right alignment, half the
        // text width past the centre for centred text, else after the text's end. It is clamped
        // two units inside the right edge so its 2-unit width stays visible.
        double textWidth = empty ? 0 : std::min(width, r.width);
        double x = align == ui::TextAlignment::Right    ? r.x + r.width
                   : align == ui::TextAlignment::Center ? r.x + (r.width + textWidth) / 2
                                                        : r.x + textWidth;
        double h = ui::lineHeight(t.font());
        // The caret is one line height tall, centred vertically in the text rectangle.
        cairo_rectangle(cr, std::min(x, r.x + r.width - 2), r.y + (r.height - h) / 2, 2, h);
        cairo_set_source_rgb(cr, 0.26, 0.42, 0.95);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// The row's ">" as a thin chevron in its colour.
void drawDisclosure(cairo_t* cr, const ui::DisclosureIndicatorView& d) {
    ui::Rect b = localBounds(d);
    ui::Color c = d.currentTextColor();
    double cx = b.width / 2, cy = b.height / 2, h = std::min(9.0, b.height * 0.45);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_move_to(cr, cx - h / 4, cy - h / 2);
    cairo_line_to(cr, cx + h / 4, cy);
    cairo_line_to(cr, cx - h / 4, cy + h / 2);
    cairo_stroke(cr);
}

// The carrier, the local time and the battery, in white on the black bar.
void drawStatusBar(Painter& p, cairo_t* cr, const ui::StatusBar& bar) {
    ui::Rect b = localBounds(bar);
    // The time is read from sys::Clock and formatted as hours and minutes in the local zone; five
    // characters and the terminator fit the 8-byte buffer.
    std::time_t t = std::time_t(sys::Clock::current().unixTime());
    std::tm local{};
    localtime_r(&t, &local);
    char clock[8];
    std::strftime(clock, sizeof clock, "%H:%M", &local);
    ui::Font font = ui::Font::boldSystem(12);
    p.drawText(cr, clock, font, ui::Color::white(), {0, 0, b.width, b.height}, ui::TextAlignment::Center, 1,
               ui::LineBreakMode::Clip);
    // The carrier text is fixed and drawn left-aligned in a 100-wide box starting at x 24.
    p.drawText(cr, "Tobrin", ui::Font::system(12), ui::Color::white(), {24, 0, 100, b.height},
               ui::TextAlignment::Left, 1, ui::LineBreakMode::Clip);
    // The battery is a 22x9 white outline ending 8 units from the right edge, a 2x4 tip to its
    // right and a 19x6 fill inside, all centred vertically.
    double x = b.width - 30, y = (b.height - 9) / 2;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, x + 0.5, y + 0.5, 22, 9);
    cairo_stroke(cr);
    cairo_rectangle(cr, x + 23, y + 3, 2, 4);
    cairo_rectangle(cr, x + 2, y + 2, 19, 6);
    cairo_fill(cr);
}

}  // namespace

void drawContent(Painter& p, cairo_t* cr, const ui::View& v) {
    // Where one kind derives from another, the first matching cast in this order wins; a view of
    // none of these kinds adds nothing.
    if (auto* d = dynamic_cast<const ui::DisclosureIndicatorView*>(&v)) return drawDisclosure(cr, *d);
    if (auto* l = dynamic_cast<const ui::Label*>(&v)) return drawLabel(p, cr, *l);
    if (auto* t = dynamic_cast<const ui::TextField*>(&v)) return drawTextField(p, cr, *t);
    if (auto* s = dynamic_cast<const ui::StatusBar*>(&v)) return drawStatusBar(p, cr, *s);
    if (auto* iv = dynamic_cast<const ui::ImageView*>(&v)) return drawImageView(p, cr, *iv);
    if (auto* a = dynamic_cast<const ui::ActivityIndicatorView*>(&v)) return drawActivityIndicator(p, cr, *a);
}

// Only a disabled button is faded, to 0.4; every other view, enabled buttons included, keeps its
// full opacity.
double stateOpacity(const ui::View& v) {
    auto* b = dynamic_cast<const ui::Button*>(&v);
    return b && !b->isEnabled() ? 0.4 : 1;
}

}  // namespace render
