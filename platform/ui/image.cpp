#include "ui/image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace ui {

namespace {
std::mutex gMutex;
std::map<std::string, ImagePtr> gCache;
std::string gDir;
bool gDirSet = false;

std::string dirLocked() {
    if (!gDirSet) {
        const char* env = std::getenv("TOBRIN_RESOURCES_DIR");
        gDir = env && *env ? env : "resources";
        gDirSet = true;
    }
    return gDir;
}

// What a PNG file says of itself before its pixels: the size in pixels and the "Title" text chunk
// (tEXt, zTXt or iTXt), or "". The pixels are left for the painter, which decodes them once it
// draws the picture. Nothing when the header is not one of a PNG cairo could draw.
struct PngHeader {
    int width = 0, height = 0;
    std::string title;
};

std::optional<PngHeader> readPngHeader(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::optional<PngHeader> header;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        PngHeader h;
        h.width = static_cast<int>(png_get_image_width(png, info));
        h.height = static_cast<int>(png_get_image_height(png, info));
        png_textp texts = nullptr;
        int count = png_get_text(png, info, &texts, nullptr);
        for (int i = 0; i < count && h.title.empty(); ++i)
            if (std::string(texts[i].key) == "Title" && texts[i].text) h.title.assign(texts[i].text);
        // cairo's image surfaces stop at 32767 pixels a side.
        constexpr int kMaxSide = 32767;
        if (h.width > 0 && h.height > 0 && h.width <= kMaxSide && h.height <= kMaxSide) header = std::move(h);
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return header;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

ImagePtr loadLocked(const std::string& name) {
    if (name.empty()) return nullptr;
    // Names are resource names, never paths.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
    std::filesystem::path dir = dirLocked();
    auto img = Image::fromFile((dir / (name + ".png")).string(), name);
    if (!img && !endsWith(name, "@2x")) img = Image::fromFile((dir / (name + "@2x.png")).string(), name);
    return img;
}
}  // namespace

ImagePtr Image::fromFile(const std::string& path, const std::string& name) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    auto header = readPngHeader(path);
    if (!header) return nullptr;
    auto img = std::make_shared<Image>();
    img->name = name.empty() ? std::filesystem::path(path).stem().string() : name;
    img->path = path;
    img->scale = endsWith(std::filesystem::path(path).stem().string(), "@2x") ? 2 : 1;
    img->size = {header->width / img->scale, header->height / img->scale};
    img->drawnText = std::move(header->title);
    return img;
}

ImagePtr Image::named(const std::string& name) {
    std::lock_guard lock(gMutex);
    auto it = gCache.find(name);
    if (it != gCache.end()) return it->second;
    auto img = loadLocked(name);
    if (img) gCache[name] = img;  // misses are not kept: a resource may appear later
    return img;
}

ImagePtr Image::load(const std::string& name) {
    std::lock_guard lock(gMutex);
    return loadLocked(name);
}

void Image::setResourceDirectory(const std::string& dir) {
    std::lock_guard lock(gMutex);
    gDir = dir;
    gDirSet = true;
    gCache.clear();
}

std::string Image::resourceDirectory() {
    std::lock_guard lock(gMutex);
    return dirLocked();
}

void Image::clearCache() {
    std::lock_guard lock(gMutex);
    gCache.clear();
}

bool Image::isCached(const std::string& name) {
    std::lock_guard lock(gMutex);
    return gCache.count(name) != 0;
}

std::string Image::drawnTextOnOneLine() const {
    std::string text = drawnText;
    for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, " / ");
    return text;
}

}  // namespace ui
