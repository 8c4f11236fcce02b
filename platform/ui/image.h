#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "ui/geometry.h"

namespace ui {

// One PNG file as this run read it, shared by every Image of its path. It is read whole, once: the
// size and title come from those bytes, and the bytes wait for the first paint, when the painter
// decodes them; the decoded pixels are then kept in their place, so the file is never opened again.
class ImageFile {
public:
    // The painter's decoded form (opaque here: only render/ knows pixels); nullptr for bytes it
    // cannot decode.
    using Pixels = std::shared_ptr<void>;
    using Decoder = Pixels (*)(const std::string& bytes);

    ImageFile(std::string path, std::string bytes, int pixelWidth, int pixelHeight, std::string titleText)
        : width(pixelWidth), height(pixelHeight), title(std::move(titleText)), path_(std::move(path)),
          bytes_(std::move(bytes)) {}
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // From the header: the size in pixels and the "Title" text chunk ("" when there is none).
    const int width, height;
    const std::string title;
    const std::string& path() const { return path_; }
    // The pixels, decoded by `decode` the first time anyone asks and kept (a failure too).
    // Any thread.
    Pixels pixels(Decoder decode);

private:
    std::string path_;
    std::mutex mutex_;
    std::string bytes_;  // until decoded
    Pixels pixels_;
    bool decoded_ = false;
};

// An image resource of the application: "<name>.png" in the resources folder. Size in points
// ("@2x" files count half their pixels). The painter takes the pixels from `file`.
// How the stored pixels are to be turned to show upright (a camera picture's tag).
enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

struct Image {
    std::string name;
    std::string path;
    Size size;
    double scale = 1;
    ImageOrientation orientation = ImageOrientation::Up;
    // The text drawn in the picture, as the file's "Title" text chunk gives it (a button's picture
    // often carries the button's title); "" when the file names none. Screen readers read it.
    std::string drawnText;
    // The drawn text on one line, its lines joined by " / " (how a screen reader reads it).
    std::string drawnTextOnOneLine() const;
    // The file read for it (shared with every Image of the same path); an Image made by hand
    // without one is painted from `path`.
    std::shared_ptr<ImageFile> file;

    // Through the shared named-image cache; nullptr when there is no such resource.
    static std::shared_ptr<const Image> named(const std::string& name);
    // A new Image, outside the named-image cache; nullptr when there is no such resource. The
    // file itself is read once a run (the resources do not change while the application runs).
    static std::shared_ptr<const Image> load(const std::string& name);
    // Any PNG file. A file already read is read again only when it has changed on disk since.
    static std::shared_ptr<const Image> fromFile(const std::string& path, const std::string& name = {});

    // The resources folder (default: $TOBRIN_RESOURCES_DIR, else "resources"). Setting it empties
    // the caches (named images and the files read).
    static void setResourceDirectory(const std::string& dir);
    static std::string resourceDirectory();
    static void clearCache();
    static bool isCached(const std::string& name);
};

using ImagePtr = std::shared_ptr<const Image>;

}  // namespace ui
