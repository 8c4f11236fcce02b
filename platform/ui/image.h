#pragma once
#include <memory>
#include <string>

#include "ui/geometry.h"

namespace ui {

// An image resource of the application: "<name>.png" in the resources folder. Size in points
// ("@2x" files count half their pixels). The painter reads the pixels from path.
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

    // Through the shared named-image cache; nullptr when there is no such resource.
    static std::shared_ptr<const Image> named(const std::string& name);
    // Read afresh from the file, outside the cache; nullptr when there is no such resource.
    static std::shared_ptr<const Image> load(const std::string& name);
    // Any PNG file.
    static std::shared_ptr<const Image> fromFile(const std::string& path, const std::string& name = {});

    // The resources folder (default: $TOBRIN_RESOURCES_DIR, else "resources"). Setting it empties the cache.
    static void setResourceDirectory(const std::string& dir);
    static std::string resourceDirectory();
    static void clearCache();
    static bool isCached(const std::string& name);
};

using ImagePtr = std::shared_ptr<const Image>;

}  // namespace ui
