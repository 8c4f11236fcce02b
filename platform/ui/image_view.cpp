#include "ui/image_view.h"

namespace ui {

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

std::string ImageView::stateDescription() const {
    std::string s = image_ ? "image=" + image_->name : "image=none";
    if (highlighted_) s += " highlighted";
    return s;
}

}  // namespace ui
