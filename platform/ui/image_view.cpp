/*
 * Places and paints an ImageView's current image and describes it for screen reading. `paint`
 * takes the highlighted or plain image from `currentImage`, asks `imageRect` where it goes inside
 * the view's own bounds for the content mode, and hands it to the PaintContext with the subclass's
 * tint. `describe` speaks only for a picture that covers at least half the screen's area.
 */
#include "ui/image_view.h"

#include <algorithm>

#include "ui/paint_context.h"

namespace ui {

namespace {
// Where the image goes in the view's bounds for its content mode.
Rect imageRect(ContentMode mode, Size img, Rect b) {
    // An empty or negative image size would divide by zero in the aspect modes, so every mode then
    // stretches the image over the bounds.
    if (img.width <= 0 || img.height <= 0) return b;
    switch (mode) {
    case ContentMode::ScaleToFill: return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // Fit takes the smaller scale so the whole image shows; fill takes the larger so it covers
        // the bounds and overflows one axis. Example: a 100x50 image in 200x200 bounds gives sx 2
        // and sy 4; fit gives 200x100 at y 50, fill gives 400x200 at x -100.
        double sx = b.width / img.width, sy = b.height / img.height;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        double w = img.width * s, h = img.height * s;
        return {b.x + (b.width - w) / 2, b.y + (b.height - h) / 2, w, h};
    }
    // The fixed modes keep the image's point size, so an image larger than the bounds gets a
    // negative origin. They start from 0 rather than b.x and b.y, which `paint` passes as 0.
    case ContentMode::Center: return {(b.width - img.width) / 2, (b.height - img.height) / 2, img.width, img.height};
    case ContentMode::Top: return {(b.width - img.width) / 2, 0, img.width, img.height};
    case ContentMode::Bottom: return {(b.width - img.width) / 2, b.height - img.height, img.width, img.height};
    case ContentMode::Left: return {0, (b.height - img.height) / 2, img.width, img.height};
    case ContentMode::Right: return {b.width - img.width, (b.height - img.height) / 2, img.width, img.height};
    }
    return b;
}
}  // namespace

// The image is stored in the body because a delegating constructor cannot also initialise members;
// it is read for the frame before being moved.
ImageView::ImageView(ImagePtr image) : ImageView(Rect{0, 0, image ? image->size.width : 0, image ? image->size.height : 0}) {
    image_ = std::move(image);
}

void ImageView::setImage(ImagePtr image) {
    image_ = std::move(image);
    markDisplayChanged();
}
void ImageView::setHighlightedImage(ImagePtr image) {
    highlightedImage_ = std::move(image);
    markDisplayChanged();
}
void ImageView::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    markDisplayChanged();
}
void ImageView::setContentMode(ContentMode m) {
    contentMode_ = m;
    markDisplayChanged();
}

void ImageView::paint(PaintContext& p) const {
    const ImagePtr& img = currentImage();
    if (!img) return;  // a missing image leaves the view empty
    p.drawImage(*img, imageRect(contentMode_, img->size, {0, 0, frame().width, frame().height}), imageTint());
}

Description ImageView::describe(const ScreenReading& screen) const {
    const ImagePtr& picture = currentImage();
    Rect r = frameInWindow(), s = screen.screen();
    // Example: on a 320x480 screen the view's window frame needs at least 76800 square points; a
    // smaller frame, or no picture, gives an empty description.
    if (!picture || r.width * r.height < s.width * s.height / 2) return {};
    std::string line = "(picture " + picture->name;
    if (!picture->drawnText.empty()) line += ": " + picture->drawnTextOnOneLine();
    return {.line = line + ")"};
}

}  // namespace ui
