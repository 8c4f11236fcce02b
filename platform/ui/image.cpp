#include "ui/image.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
// (tEXt, zTXt or iTXt), or "". Nothing when the header is not one of a PNG cairo could draw.
struct PngHeader {
    int width = 0, height = 0;
    std::string title;
};

struct PngBytes {
    const std::string& bytes;
    size_t at = 0;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (length > in->bytes.size() - in->at) png_error(png, "truncated");
    std::memcpy(out, in->bytes.data() + in->at, length);
    in->at += length;
}

std::optional<PngHeader> readPngHeader(const std::string& bytes) {
    std::optional<PngHeader> header;
    PngBytes in{bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_set_read_fn(png, &in, readPngBytes);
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
    return header;
}

// Which version of a file was read: a file written anew (even in place) differs in one of these.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The whole file, with its stamp; nothing when it is not a regular file that reads in full.
std::optional<std::pair<std::string, Stamp>> readWhole(const std::string& path) {
    // Not blocking: a FIFO under that name is refused, not waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::pair<std::string, Stamp>> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got == bytes.size()) out.emplace(std::move(bytes), stampOf(st));
    }
    ::close(fd);
    return out;
}

// The files read, by resolved path. A file of the resources folder is kept for the run (until the
// folder is changed): the artwork does not change while the application runs, so a screen laid out
// again, or shown again, never reads it again. That keeps the bytes of the artwork asked for (a few
// kilobytes a file) until each is painted, then its decoded pixels: at most the artwork the screens
// have shown, as a desktop window's painter kept before. Any other file (a downloaded or redrawn
// picture, of which a run may make any number) is kept only while an Image uses it, and read again
// once it has changed on disk.
struct FileEntry {
    std::weak_ptr<ImageFile> file;
    std::shared_ptr<ImageFile> kept;  // resources
    Stamp stamp;
};
std::map<std::string, FileEntry> gFiles;

std::shared_ptr<ImageFile> fileLocked(const std::string& path, bool resource) {
    std::error_code ec;
    std::string key = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec) key = path;
    auto it = gFiles.find(key);
    if (it != gFiles.end() && it->second.kept) return it->second.kept;
    if (it != gFiles.end()) {
        struct stat st {};
        auto file = it->second.file.lock();
        if (file && ::stat(path.c_str(), &st) == 0 && stampOf(st) == it->second.stamp) {
            if (resource) it->second.kept = file;
            return file;
        }
    }
    auto read = readWhole(path);
    if (!read) return nullptr;
    auto header = readPngHeader(read->first);
    if (!header) return nullptr;
    auto file = std::make_shared<ImageFile>(path, std::move(read->first), header->width, header->height,
                                            std::move(header->title));
    std::erase_if(gFiles, [](const auto& e) { return !e.second.kept && e.second.file.expired(); });
    gFiles[key] = FileEntry{file, resource ? file : nullptr, read->second};
    return file;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

ImagePtr imageLocked(const std::string& path, const std::string& name, bool resource) {
    auto file = fileLocked(path, resource);
    if (!file) return nullptr;
    auto img = std::make_shared<Image>();
    img->name = name.empty() ? std::filesystem::path(path).stem().string() : name;
    img->path = path;
    img->scale = endsWith(std::filesystem::path(path).stem().string(), "@2x") ? 2 : 1;
    img->size = {file->width / img->scale, file->height / img->scale};
    img->drawnText = file->title;
    img->file = std::move(file);
    return img;
}

ImagePtr loadLocked(const std::string& name) {
    if (name.empty()) return nullptr;
    // Names are resource names, never paths.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
    std::filesystem::path dir = dirLocked();
    auto img = imageLocked((dir / (name + ".png")).string(), name, true);
    if (!img && !endsWith(name, "@2x")) img = imageLocked((dir / (name + "@2x.png")).string(), name, true);
    return img;
}
}  // namespace

ImageFile::Pixels ImageFile::pixels(Decoder decode) {
    std::lock_guard lock(mutex_);
    if (!decoded_) {
        pixels_ = decode(bytes_);
        decoded_ = true;
        std::string().swap(bytes_);
    }
    return pixels_;
}

ImagePtr Image::fromFile(const std::string& path, const std::string& name) {
    std::lock_guard lock(gMutex);
    return imageLocked(path, name, false);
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
    gFiles.clear();
}

std::string Image::resourceDirectory() {
    std::lock_guard lock(gMutex);
    return dirLocked();
}

void Image::clearCache() {
    std::lock_guard lock(gMutex);
    gCache.clear();
    gFiles.clear();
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
