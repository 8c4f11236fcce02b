/*
 * Gathers helpers for image loading, navigation-bar buttons, screen and device checks, cache paths
 * under Documents, date parsing and formatting, image redrawing and a stream cipher. Every
 * navigation-bar button goes through makeNavButtonItem with a fixed look for each kind. Cache
 * lookups hash the URL with MD5Digest to name a file in that kind's folder. Redrawn images are
 * read back as PNG bitmaps, transformed, and written into imageCache under fresh names. Dates
 * travel as Unix seconds in doubles and are converted in the local time zone.
 */
#include "code/utility/app/AppUtility.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <unistd.h>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "code/utility/security/MD5Digest.h"
#include "render/bitmap.h"
#include "sys/device.h"
#include "sys/paths.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/image_view.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {
// Title colour of a titled button while pressed, used only by looks that set
// highlightedTitleColour.
const ui::Color kHighlightedTitle = ui::Color::rgb255(0, 147, 221);

// Fixed appearance for one kind of navigation button; each public builder passes one literal of
// it.
struct NavButtonLook {
    ui::Rect frame;
    const char* normal;
    const char* highlighted;
    bool highlightedTitleColour;
    const char* icon;  // laid over the button always, or nullptr
};

// With a title the two images become backgrounds behind white bold 12 pt text; without one they
// are the button's own images.
std::shared_ptr<ui::BarButtonItem> makeNavButtonItem(const NavButtonLook& look, AppUtility::Action action,
                                                     const std::optional<std::string>& title) {
    auto button = ui::Button::make(ui::Button::Type::Custom, look.frame);
    auto normal = AppUtility::getLocalImageWithCache(look.normal);
    auto highlighted = AppUtility::getLocalImageWithCache(look.highlighted);
    if (title) {
        button->setBackgroundImage(normal, ui::Normal);
        button->setBackgroundImage(highlighted, ui::Highlighted);
        button->setTitle(*title, ui::Normal);
        button->setTitleColor(ui::Color::white(), ui::Normal);
        if (look.highlightedTitleColour) button->setTitleColor(kHighlightedTitle, ui::Highlighted);
        button->titleLabel()->setFont(ui::Font::boldSystem(12));
    } else {
        button->setImage(normal, ui::Normal);
        button->setImage(highlighted, ui::Highlighted);
    }
    if (look.icon) {
        auto icon = std::make_shared<ui::ImageView>(AppUtility::getLocalImageWithCache(look.icon));
        // Centres a 30x25 icon in the frame: for the back button's 51x31 frame that gives x =
        // 10.5, y = 3.
        icon->setFrame({(look.frame.width - 30) / 2, (look.frame.height - 25) / 2, 30, 25});
        button->addSubview(icon);
    }
    // An empty action adds no handler; the lambda holds its own copy of the action.
    if (action) button->addAction(ui::TouchUpInside, [action](ui::Control&) { action(); });
    return ui::BarButtonItem::withCustomView(button);
}

fs::path documentsSubdir(const char* name) { return sys::documentsDir() / name; }

// Creates the folder before checking, so every existence check also prepares that cache folder;
// errors go into ec, and a failed check reads as false.
bool existsCreatingFolder(const char* folder, const std::string& name) {
    std::error_code ec;
    fs::create_directories(documentsSubdir(folder), ec);
    return fs::exists(documentsSubdir(folder) / name, ec);
}

// Fractional seconds are truncated before conversion, so 1.9 formats as second 1.
std::string formatLocal(double unixSeconds, const char* format) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    std::ostringstream out;
    out << std::put_time(&local, format);
    return out.str();
}
}  // namespace

AppUtility& AppUtility::getInstance() {
    // Allocated once and never deleted; the private constructor allows no other instance.
    static AppUtility* instance = new AppUtility();
    return *instance;
}

ui::ImagePtr AppUtility::getLocalImage(const std::string& name) { return ui::Image::load(name); }

ui::ImagePtr AppUtility::getLocalImageWithCache(const std::string& name) { return ui::Image::named(name); }

void AppUtility::showNetworkActivityIndicator(bool on) {
    // runOnMain lets callers on any thread toggle the indicator.
    sys::runOnMain([on] { ui::Application::shared().setNetworkActivityIndicatorVisible(on); });
}

ui::Color AppUtility::getViewBGColor() { return ui::Color::rgb255(240, 240, 240); }

ui::Color AppUtility::getNavBarBGColor() { return ui::Color::rgb255(228, 33, 50); }

std::shared_ptr<ui::BarButtonItem> AppUtility::getNavBtnItemLeftWith_andTitle_andTarget(
    Action action, std::optional<std::string> title) {
    // The left item's 45x28 frame sits 8 points lower than the right item's.
    return makeNavButtonItem({{0, 8, 45, 28}, "nav_back", "nav_back_press", true, nullptr}, std::move(action), title);
}

std::shared_ptr<ui::BarButtonItem> AppUtility::getNavBtnItemRightWith_andTitle_andTarget(
    Action action, std::optional<std::string> title) {
    return makeNavButtonItem({{0, 0, 45, 28}, "nav_right", "nav_right_press", true, nullptr}, std::move(action), title);
}

std::shared_ptr<ui::BarButtonItem> AppUtility::getNavBackBtnItemWith_andTitle_andTarget(
    Action action, std::optional<std::string> title) {
    return makeNavButtonItem({{0, 0, 51, 31}, "btn_nav_back", "btn_nav_back_hov", false, "icon_back"},
                             std::move(action), title);
}

std::shared_ptr<ui::BarButtonItem> AppUtility::getDrawerNavBtnItemWith_andTitle_andTarget(
    Action action, std::optional<std::string> title) {
    return makeNavButtonItem({{0, 0, 45, 32}, "nav_back", "nav_back_selected", false, "icon_dt"},
                             std::move(action), title);
}

std::shared_ptr<ui::BarButtonItem> AppUtility::getToolBtnItemLeftWith_andTitle_andTarget(Action action,
                                                                                         const std::string& title) {
    return ui::BarButtonItem::withTitle(title, std::move(action), ui::BarButtonItemStyle::Bordered);
}

std::shared_ptr<ui::BarButtonItem> AppUtility::getToolBtnItemRightWith_andTitle_andTarget(Action action,
                                                                                          const std::string& title) {
    return ui::BarButtonItem::withTitle(title, std::move(action), ui::BarButtonItemStyle::Bordered);
}

double AppUtility::screenHeight() { return ui::Screen::main().applicationFrame().height; }

double AppUtility::screenWidth() { return ui::Screen::main().applicationFrame().width; }

std::string AppUtility::dayDayWordToString(double unixSeconds) { return formatLocal(unixSeconds, "%Y-%m-%d %H:%M"); }

bool AppUtility::isIOS7() { return sys::Device::systemVersionNumber() >= 7; }

bool AppUtility::isIPhone4() {
    auto mode = ui::Screen::main().currentModeSize();
    return sys::Device::systemVersionNumber() >= 3.2 && mode.width == 640 && mode.height == 960;
}

bool AppUtility::isPhone() { return true; }

// Each path helper only joins folder and name; none creates the folder or checks that the file
// exists.
std::string AppUtility::getPathInDefaultDir(const std::string& name) { return (documentsSubdir("defaultX") / name).string(); }
std::string AppUtility::getDownloadPathInCache(const std::string& name) { return (documentsSubdir("downloadCache") / name).string(); }
std::string AppUtility::getImagePathInCache(const std::string& name) { return (documentsSubdir("imageCache") / name).string(); }
std::string AppUtility::getFilePathInDuiHuaCache(const std::string& name) { return (documentsSubdir("duiHuaCache") / name).string(); }

bool AppUtility::downloadIsExistInCache(const std::string& name) { return existsCreatingFolder("downloadCache", name); }
bool AppUtility::imageIsExistInCache(const std::string& name) { return existsCreatingFolder("imageCache", name); }
bool AppUtility::fileIsExistInDuiHuaCache(const std::string& name) { return existsCreatingFolder("duiHuaCache", name); }

void AppUtility::createDuiHuaCacheDir() {
    std::error_code ec;
    fs::create_directories(documentsSubdir("duiHuaCache"), ec);
}

// Voice downloads are stored as the URL's MD5 plus ".amr". The path is returned only when that
// file exists, and the check also creates downloadCache.
std::optional<std::string> AppUtility::getDownloadPathInCacheWithURLStr(const std::string& url) {
    if (url.empty()) return std::nullopt;
    std::string name = MD5Digest::md5(url) + ".amr";
    if (!downloadIsExistInCache(name)) return std::nullopt;
    return getDownloadPathInCache(name);
}

// Returns the path whether or not the file exists; getImageInCacheWithURLStr does the existence
// check.
std::optional<std::string> AppUtility::getImagePathInCacheWithURLStr(const std::string& url) {
    if (url.empty()) return std::nullopt;
    return getImagePathInCache(MD5Digest::md5(url) + ".png");
}

ui::ImagePtr AppUtility::getImageInCacheWithURLStr(const std::string& url) {
    auto path = getImagePathInCacheWithURLStr(url);
    std::error_code ec;
    if (!path || !fs::exists(*path, ec)) return nullptr;
    return ui::Image::fromFile(*path);
}

// base_url is followed directly by "forum.php", and src is appended unescaped. For example, width
// 100, height 80 and src a.jpg end in "forum.php?mod=image&width=100&height=80&src=a.jpg".
std::string AppUtility::getNetImagePathWithWidth_andHeight_andSrc(int width, int height, const std::string& src) {
    std::ostringstream out;
    out << sys::Settings::shared().getString("base_url") << "forum.php?mod=image&width=" << width
        << "&height=" << height << "&src=" << src;
    return out.str();
}

// Shrinks while keeping the aspect ratio and never enlarges. For example, 800x600 into 400x400
// takes scale min(0.5, 0.667) = 0.5 and gives 400x300. A size already inside the bound, or one
// with a non-positive side, comes back unchanged.
ui::Size AppUtility::sizeFit_toSize(ui::Size size, ui::Size bound) {
    if (size.width <= bound.width && size.height <= bound.height) return size;
    if (size.width <= 0 || size.height <= 0) return size;
    double scale = std::min(bound.width / size.width, bound.height / size.height);
    return {size.width * scale, size.height * scale};
}

namespace {
// Redrawn images are written beside the other cached images, under a fresh name.
ui::ImagePtr savedImage(const render::Bitmap& picture, const std::string& name) {
    if (picture.isNull()) return nullptr;
    static std::atomic<unsigned> serial{0};
    std::string file = name + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) +
                       (picture.scale() == 2 ? "@2x.png" : ".png");
    fs::path path = documentsSubdir("imageCache") / file;
    // A failed write gives nullptr; on success the file is loaded back under the original image
    // name.
    return picture.writePng(path.string()) ? ui::Image::fromFile(path.string(), name) : nullptr;
}
}  // namespace

ui::ImagePtr AppUtility::rotateImage(const ui::ImagePtr& image) {
    using O = ui::ImageOrientation;
    if (!image) return nullptr;
    const O o = image->orientation;
    // Only tags 0 through RightMirrored pass, and the check runs before any file is read.
    if (static_cast<int>(o) < 0 || static_cast<int>(o) > static_cast<int>(O::RightMirrored))
        throw std::invalid_argument("Invalid image orientation");
    // Pixels are reread from the image's file at its scale, so an image without a readable PNG at
    // its path gives nullptr.
    auto src = render::Bitmap::readPng(image->path, image->scale);
    if (src.isNull()) return nullptr;
    return savedImage(src.upright(o), image->name);
}

ui::ImagePtr AppUtility::resizeImage_andSize(const ui::ImagePtr& image, ui::Size size) {
    if (!image || size.width <= 0 || size.height <= 0) return nullptr;
    auto src = render::Bitmap::readPng(image->path, image->scale);
    if (src.isNull()) return nullptr;
    // The size is in points and the bitmap in pixels: 100x50 points at scale 2 becomes a 200x100
    // bitmap, with fractions truncated.
    const int outW = static_cast<int>(size.width * image->scale), outH = static_cast<int>(size.height * image->scale);
    return savedImage(src.scaledTo(outW, outH), image->name);
}

std::optional<double> AppUtility::stringToDate(const std::string& text) {
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    // Parsing stops after the seconds, so trailing text is not checked.
    if (in.fail()) return std::nullopt;
    // With tm_isdst at -1, mktime decides whether daylight saving applies, so the text is read as
    // local wall-clock time.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

std::string AppUtility::dateToString(double unixSeconds) { return formatLocal(unixSeconds, "%Y-%m-%d %H:%M:%S"); }

bool AppUtility::checkTimeOutWithStartTime_andInterval(const std::string& start, double interval) {
    auto begin = stringToDate(start);
    // An unparsable start never counts as timed out.
    if (!begin) return false;
    // For example, a start 300 seconds ago with interval 300 gives 300 >= 300, so true.
    return sys::Clock::current().unixTime() - *begin >= interval;
}

bool AppUtility::checkTimeOutWithStartTime_andNowTime_andInterval(const std::string& start, const std::string& now,
                                                                   double interval) {
    auto begin = stringToDate(start);
    auto end = stringToDate(now);
    // If either text fails to parse, the result is false.
    if (!begin || !end) return false;
    return *end - *begin >= interval;
}

int AppUtility::getRand() {
    std::srand(static_cast<unsigned>(sys::Clock::current().unixTime()));
    return std::rand();
}

// True only for a non-null pointer to a JSON value that is not null.
bool AppUtility::isNotNSNull(const nlohmann::ordered_json* value) { return value && !value->is_null(); }

std::optional<std::u16string> AppUtility::encryptRC4_key(const std::u16string& text, const std::u16string& key) {
    // Returning here also keeps the modulo by key.size() below from dividing by zero.
    if (key.empty()) return std::nullopt;
    unsigned char S[256], K[256];
    for (int n = 0; n < 256; ++n) {
        S[n] = static_cast<unsigned char>(n);
        // Only the low byte of each UTF-16 key unit is used, and the key repeats to fill 256
        // bytes: a 3-unit key gives k0, k1, k2, k0 and so on.
        K[n] = static_cast<unsigned char>(key[n % key.size()] & 0xFF);
    }
    // 255 rounds of the key schedule, not 256: kept as is, texts already out there depend on it.
    for (int i = 0, j = 0; i < 255; ++i) {
        j = (j + S[i] + K[i]) % 256;
        std::swap(S[i], S[j]);
    }
    // The output keeps the input's length; each code unit is XORed with a keystream byte, so only
    // its low 8 bits change.
    std::u16string out(text.size(), u'\0');
    int i = 0, j = 0;
    for (size_t n = 0; n < text.size(); ++n) {
        i = (i + 1) % 256;
        j = (j + S[i]) % 256;
        out[n] = static_cast<char16_t>(text[n] ^ S[(S[i] + S[j]) % 256]);
    }
    return out;
}

void applyNavigationBarBackground(ui::NavigationBar& bar) {
    // Uses the cached image named "nav_bg".
    bar.setBackgroundImage(AppUtility::getLocalImageWithCache("nav_bg"));
}
