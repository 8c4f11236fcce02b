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
// The share of its opacity a view is drawn with for its state: a disabled button is faded, so a
// white glyph on a dark bar looks as disabled as a dark button on a light screen.
double stateOpacity(const ui::View& v);

void roundedRectangle(cairo_t* cr, ui::Rect r, double radius);

}  // namespace render
