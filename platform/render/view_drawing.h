#pragma once
#include <cairo.h>

#include "ui/geometry.h"
#include "ui/view.h"

namespace render {

class Painter;

// One drawing function per kind of view, chosen by the view's dynamic type. The generic part
// (background, clipping, alpha, border, children) is the painter's; these draw what a kind adds.

// What the view draws itself, under its children.
void drawContent(Painter& p, cairo_t* cr, const ui::View& v);
// What the view draws over its children (separators, accessories, a disabled veil).
void paintOverlay(Painter& p, cairo_t* cr, const ui::View& v);

// Drawn in a group of its own, so the overlay touches only the view's pixels.
bool isolates(const ui::View& v);

void roundedRectangle(cairo_t* cr, ui::Rect r, double radius);

}  // namespace render
