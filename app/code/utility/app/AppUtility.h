#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/geometry.h"
#include "ui/image.h"
#include "ui/navigation_controller.h"

#include <nlohmann/json.hpp>

// The small shared helpers every screen uses. Class-level operations only.
class AppUtility {
public:
    using Action = std::function<void()>;

    static AppUtility& getInstance();

    // Images of the application's resources, by name without ".png".
    static ui::ImagePtr getLocalImage(const std::string& name);           // read afresh
    static ui::ImagePtr getLocalImageWithCache(const std::string& name);  // through the image cache

    static void showNetworkActivityIndicator(bool on);  // any thread
    static ui::Color getViewBGColor();
    static ui::Color getNavBarBGColor();

    // Navigation-bar buttons: a custom button as the item's view; the action runs on touch up
    // inside. Without a title the two images are the button's images, with one its background.
    static std::shared_ptr<ui::BarButtonItem> getNavBtnItemLeftWith_andTitle_andTarget(
        Action action, std::optional<std::string> title);
    static std::shared_ptr<ui::BarButtonItem> getNavBtnItemRightWith_andTitle_andTarget(
        Action action, std::optional<std::string> title);
    static std::shared_ptr<ui::BarButtonItem> getNavBackBtnItemWith_andTitle_andTarget(
        Action action, std::optional<std::string> title);
    static std::shared_ptr<ui::BarButtonItem> getDrawerNavBtnItemWith_andTitle_andTarget(
        Action action, std::optional<std::string> title);

    // Toolbar buttons: a titled item whose button sends the action to its target; the toolbar's
    // owner sets the item's style.
    static std::shared_ptr<ui::BarButtonItem> getToolBtnItemLeftWith_andTitle_andTarget(Action action,
                                                                                         const std::string& title);
    static std::shared_ptr<ui::BarButtonItem> getToolBtnItemRightWith_andTitle_andTarget(Action action,
                                                                                          const std::string& title);

    // The main screen's application frame (the status bar left out while it shows).
    static double screenHeight();
    static double screenWidth();

    // "yyyy-MM-dd HH:mm" in the local time zone.
    static std::string dayDayWordToString(double unixSeconds);
    static bool isIOS7();
    static bool isIPhone4();
    static bool isPhone();

    // Files kept under the data folder's Documents/.
    static std::string getPathInDefaultDir(const std::string& name);
    static std::string getDownloadPathInCache(const std::string& name);
    static std::string getImagePathInCache(const std::string& name);
    static std::string getFilePathInDuiHuaCache(const std::string& name);
    static bool downloadIsExistInCache(const std::string& name);
    static bool imageIsExistInCache(const std::string& name);
    static bool fileIsExistInDuiHuaCache(const std::string& name);
    static void createDuiHuaCacheDir();
    static std::optional<std::string> getDownloadPathInCacheWithURLStr(const std::string& url);
    static std::optional<std::string> getImagePathInCacheWithURLStr(const std::string& url);
    static ui::ImagePtr getImageInCacheWithURLStr(const std::string& url);
    static std::string getNetImagePathWithWidth_andHeight_andSrc(int width, int height, const std::string& src);

    static ui::Size sizeFit_toSize(ui::Size size, ui::Size bound);
    // An upright copy of the image, its pixels turned and mirrored as its orientation tag says.
    // Throws std::invalid_argument("Invalid image orientation") for a tag outside the eight.
    static ui::ImagePtr rotateImage(const ui::ImagePtr& image);
    // The image stretched into a new bitmap of exactly that size (points at the image's scale).
    static ui::ImagePtr resizeImage_andSize(const ui::ImagePtr& image, ui::Size size);

    // "yyyy-MM-dd HH:mm:ss" in the local time zone; nullopt when the text does not parse.
    static std::optional<double> stringToDate(const std::string& text);
    static std::string dateToString(double unixSeconds);
    static bool checkTimeOutWithStartTime_andInterval(const std::string& start, double interval);
    static bool checkTimeOutWithStartTime_andNowTime_andInterval(const std::string& start, const std::string& now,
                                                                  double interval);

    static int getRand();
    static bool isNotNSNull(const nlohmann::ordered_json* value);
    // The RC4-like stream cipher over UTF-16 code units; applying it twice gives the text back.
    // An empty key gives nullopt.
    static std::optional<std::u16string> encryptRC4_key(const std::u16string& text, const std::u16string& key);

private:
    AppUtility() = default;
};

// The bars' shared background ("nav_bg"); what the navigation-bar and toolbar categories do.
void applyNavigationBarBackground(ui::NavigationBar& bar);
