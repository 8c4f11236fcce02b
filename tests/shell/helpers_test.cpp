// The shared screen helpers and the login state.
#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <thread>

#include "code/utility/account/AccountController.h"
#include "code/utility/app/Alert.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/security/MD5Digest.h"
#include "support/app_harness.h"
#include "sys/settings.h"
#include "ui/alert_view.h"
#include "ui/control.h"

using test::AppHarness;

// md5 answers uppercase hex for well-known test vectors. The extra check shows the input is read
// only up to its first zero byte, so "abc\0def" hashes as "abc".
TEST(MD5Digest, RfcVectorsInUpperCase) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (auto& c : cases) EXPECT_EQ(MD5Digest::md5(c.text), c.digest) << c.text;
    // The digest stops at the first zero byte.
    EXPECT_EQ(MD5Digest::md5(std::string("abc\0def", 7)), "900150983CD24FB0D6963F7D28E17F72");
}

// TZ is set to a UTC+8 zone and then restored, with tzset after each change so the C library
// rereads it. 0 shows as 08:00 with no seconds. 86400 + 3661 is one day, 1 h, 1 min and 1 s,
// giving 09:01:01 on the 2nd. 08:00:10 local parses back to 10. The timeout holds at exactly 60 s
// but not at 59 s, so the interval bound is inclusive.
TEST(AppUtility, DatesInTheLocalZone) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    EXPECT_EQ(AppUtility::dayDayWordToString(0), "1970-01-01 08:00");
    EXPECT_EQ(AppUtility::dateToString(86400 + 3661), "1970-01-02 09:01:01");
    EXPECT_EQ(AppUtility::stringToDate("1970-01-01 08:00:10"), std::optional<double>(10));
    EXPECT_FALSE(AppUtility::stringToDate("not a date"));
    EXPECT_TRUE(AppUtility::checkTimeOutWithStartTime_andNowTime_andInterval("2020-01-01 00:00:00",
                                                                             "2020-01-01 00:01:00", 60));
    EXPECT_FALSE(AppUtility::checkTimeOutWithStartTime_andNowTime_andInterval("2020-01-01 00:00:00",
                                                                              "2020-01-01 00:00:59", 60));
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The version comes from the shared settings key. "7" and "8.0" count but "6.1.3" does not. The
// key is unset afterwards so that later tests see none.
TEST(AppUtility, IsIOS7ReadsTheVersionAsANumber) {
    struct Case {
        const char* version;
        bool ios7;
    } cases[] = {{"7.0.1", true}, {"8.0", true}, {"6.1.3", false}, {"7", true}};
    for (auto& c : cases) {
        sys::Settings::shared().set("system_version", c.version);
        EXPECT_EQ(AppUtility::isIOS7(), c.ios7) << c.version;
    }
    sys::Settings::shared().unset("system_version");
}

// The result fits inside the target and keeps the aspect ratio. 400x100 scales by 0.5 to 200x50,
// and a size already inside the target comes back unchanged.
TEST(AppUtility, SizeFitNeverScalesUp) {
    EXPECT_EQ(AppUtility::sizeFit_toSize({100, 50}, {200, 200}), (ui::Size{100, 50}));
    EXPECT_EQ(AppUtility::sizeFit_toSize({400, 100}, {200, 200}), (ui::Size{200, 50}));
    EXPECT_EQ(AppUtility::sizeFit_toSize({100, 400}, {200, 200}), (ui::Size{50, 200}));
}

// Running the same key twice restores the text, non-ASCII characters included. An empty key gives
// nullopt.
TEST(AppUtility, Rc4VariantIsItsOwnInverseAndNeedsAKey) {
    std::u16string text = u"积分 points 123";
    auto once = AppUtility::encryptRC4_key(text, u"key");
    ASSERT_TRUE(once);
    EXPECT_NE(*once, text);
    EXPECT_EQ(AppUtility::encryptRC4_key(*once, u"key"), std::optional<std::u16string>(text));
    EXPECT_FALSE(AppUtility::encryptRC4_key(text, u""));
}

// The untitled left button shows the "nav_back" image at y 8 with no background. The titled right
// button uses background images at y 0, a white title and a highlighted rgb(0,147,221). A
// TouchUpInside runs the callback exactly once.
TEST(AppUtility, NavigationButtonsWithAndWithoutTitle) {
    AppHarness h;
    auto plain = AppUtility::getNavBtnItemLeftWith_andTitle_andTarget({}, std::nullopt);
    auto plainButton = std::dynamic_pointer_cast<ui::Button>(plain->customView());
    ASSERT_TRUE(plainButton);
    EXPECT_EQ(plainButton->frame(), (ui::Rect{0, 8, 45, 28}));
    ASSERT_TRUE(plainButton->imageForState(ui::Normal));
    EXPECT_EQ(plainButton->imageForState(ui::Normal)->name, "nav_back");
    EXPECT_FALSE(plainButton->backgroundImageForState(ui::Normal));

    int taps = 0;
    auto titled = AppUtility::getNavBtnItemRightWith_andTitle_andTarget([&] { ++taps; }, std::string("返回"));
    auto button = std::dynamic_pointer_cast<ui::Button>(titled->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), (ui::Rect{0, 0, 45, 28}));
    EXPECT_EQ(button->backgroundImageForState(ui::Normal)->name, "nav_right");
    EXPECT_EQ(button->backgroundImageForState(ui::Highlighted)->name, "nav_right_press");
    EXPECT_EQ(button->titleForState(ui::Normal), "返回");
    EXPECT_EQ(button->titleColorForState(ui::Normal), ui::Color::white());
    EXPECT_EQ(button->titleColorForState(ui::Highlighted), ui::Color::rgb255(0, 147, 221));
    button->sendActionsForControlEvents(ui::TouchUpInside);
    EXPECT_EQ(taps, 1);
}

// showAlert from another thread returns before any alert exists, and runUntilIdle drains the
// main-thread work that creates it. With only a message given, the title is empty, as the second
// call shows.
TEST(Alert, FromABackgroundThreadReturnsFirstAndShowsOnTheMainThread) {
    AppHarness h;
    std::thread worker([] { showAlert("网络不好", "提示"); });
    worker.join();
    EXPECT_TRUE(h.alerts().empty()) << "the caller returned before the alert exists";
    h.runUntilIdle();
    auto alert = h.topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "提示");
    EXPECT_EQ(alert->message, "网络不好");
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"确定"});
    showAlert("");
    h.runUntilIdle();
    EXPECT_EQ(h.topAlert()->title, "");
    EXPECT_EQ(h.topAlert()->message, "");
}

// Only state 1 counts as logged in; 257 would be 1 if it were kept in a byte. currentUserId is ""
// when logged out and the id as a string when logged in (1024 gives "1024"). It is nullopt when
// logged in without a record. logout clears both the state and the record.
TEST(AccountController, StartsLoggedOutAndOnlyStateOneIsLoggedIn) {
    AppHarness h;
    EXPECT_FALSE(AccountController::isLogin());
    EXPECT_EQ(AccountController::getAccountInfo(), nullptr);
    EXPECT_EQ(AccountController::currentUserId(), std::optional<std::string>(""));

    AccountController::setAccountState(1);
    AccountController::setAccountInfo(nlohmann::ordered_json{{"id", 1024}, {"coin", "5"}});
    EXPECT_TRUE(AccountController::isLogin());
    EXPECT_EQ(AccountController::currentUserId(), std::optional<std::string>("1024"));

    // Logged in without a record: the id is absent, not empty.
    AccountController::setAccountInfo(std::nullopt);
    EXPECT_EQ(AccountController::currentUserId(), std::nullopt);

    for (int state : {0, 2, -1, 257}) {
        AccountController::setAccountState(state);
        EXPECT_FALSE(AccountController::isLogin()) << state;
    }
    AccountController::setAccountState(1);
    AccountController::setAccountInfo(nlohmann::ordered_json{{"id", "7"}});
    AccountController::logout();
    EXPECT_FALSE(AccountController::isLogin());
    EXPECT_EQ(AccountController::getAccountInfo(), nullptr);
    EXPECT_EQ(AccountController::currentUserId(), std::optional<std::string>(""));

}

namespace {
// A 2 x 1 picture: red on the left, blue on the right.
ui::ImagePtr twoPixelImage(const std::filesystem::path& dir, ui::ImageOrientation orientation) {
    // The surface is written as a PNG into dir and loaded back; only the copy gets the
    // orientation.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 1, 0, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string path = (dir / "two.png").string();
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    auto image = std::make_shared<ui::Image>(*ui::Image::fromFile(path));
    image->orientation = orientation;
    return image;
}

// The pixels of an image file, top row first, as 'r', 'b' or '?'.
std::string pixelsOf(const ui::Image& image) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(image.path.c_str());
    std::string out;
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_surface_flush(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            // ARGB32 pixels are native 32-bit words, so red sits in bits 16 to 23 and blue in bits
            // 0 to 7. A channel above 200 with the other below 50 decides the letter.
            out += ((p >> 16) & 0xFF) > 200 && (p & 0xFF) < 50 ? 'r' : (p & 0xFF) > 200 && ((p >> 16) & 0xFF) < 50 ? 'b' : '?';
        }
        // '/' separates rows, so "b/r" is one pixel wide and two tall, with blue on top.
        if (y + 1 < h) out += '/';
    }
    cairo_surface_destroy(s);
    return out;
}
}  // namespace

// Each orientation must come out upright. "Down" gives "br", the left turns give blue over red,
// and each mirrored variant matches the pixels shown in its case. Orientation 8 throws
// invalid_argument. resizeImage_andSize stretches the image to exactly 4x2.
TEST(AppUtility, RotateImageTurnsThePixelsUpright) {
    AppHarness h;
    using O = ui::ImageOrientation;
    struct Case {
        O orientation;
        const char* pixels;
    } cases[] = {
        {O::Up, "rb"}, {O::Down, "br"}, {O::Left, "b/r"}, {O::Right, "r/b"},
        {O::UpMirrored, "br"}, {O::DownMirrored, "rb"}, {O::LeftMirrored, "b/r"}, {O::RightMirrored, "r/b"},
    };
    for (auto& c : cases) {
        auto upright = AppUtility::rotateImage(twoPixelImage(h.dataDir(), c.orientation));
        ASSERT_TRUE(upright);
        EXPECT_EQ(pixelsOf(*upright), c.pixels) << static_cast<int>(c.orientation);
    }
    EXPECT_THROW(AppUtility::rotateImage(twoPixelImage(h.dataDir(), static_cast<O>(8))), std::invalid_argument);

    auto stretched = AppUtility::resizeImage_andSize(twoPixelImage(h.dataDir(), O::Up), {4, 2});
    ASSERT_TRUE(stretched);
    EXPECT_EQ(stretched->size, (ui::Size{4, 2}));
}
