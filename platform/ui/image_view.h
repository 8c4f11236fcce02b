#pragma once
#include "ui/image.h"
#include "ui/view.h"

namespace ui {

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Bottom, Left, Right };

// Shows an image (stretched to the frame by default). Without an image it is empty. Takes no touches
// by default.
class ImageView : public View {
public:
    ImageView() { setUserInteractionEnabled(false); }
    explicit ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }
    ImageView(Rect frame, ImagePtr image) : ImageView(frame) { image_ = std::move(image); }
    // Frame (0, 0, image size), as the platform's initializer with an image.
    explicit ImageView(ImagePtr image);

    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image);
    // Through the named-image cache.
    void setImageNamed(const std::string& name) { setImage(Image::named(name)); }
    const ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);
    void followHighlight(bool on) override { setHighlighted(on); }
    // What is drawn now.
    const ImagePtr& currentImage() const { return highlighted_ && highlightedImage_ ? highlightedImage_ : image_; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m);

    Size sizeThatFits(Size) const override { return image_ ? image_->size : Size{}; }
    void paint(PaintContext& p) const override;
    // A picture that fills most of the screen (a guide page) reads as what the screen shows.
    Description describe(const ScreenReading& screen) const override;

protected:
    // Laid over the picture's own pixels when it is painted (PaintContext::drawImage); clear: none.
    virtual Color imageTint() const { return Color::clear(); }

private:
    ImagePtr image_;
    ImagePtr highlightedImage_;
    bool highlighted_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
};

using ImageViewPtr = std::shared_ptr<ImageView>;

}  // namespace ui
