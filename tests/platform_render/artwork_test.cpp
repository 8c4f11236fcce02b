// The application's artwork, drawn at build time into the bundle: present, at twice the point size
// the screens give it, and the wheel's sectors where the draw expects them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/bitmap.h"
#include "ui/image.h"
#include "support/wheel_art.h"

namespace {

std::string bundlePath(const std::string& name) { return std::string(TOBRIN_RESOURCES_DIR) + "/" + name + ".png"; }

TEST(Artwork, ImagesAreDrawnAtTwiceTheirPointSize) {
    struct Case {
        const char* name;
        int w, h;  // points
    };
    const Case cases[] = {
        {"image_yindao_1", 320, 480},   {"image_yindao_4_ip5", 320, 568}, {"yindao_btn_1", 143, 39},
        {"nav_bg", 320, 44},            {"bottom_bg", 320, 50},           {"tab_bg_home_normal", 80, 46},
        {"tab_bg_setting_pressed", 80, 46}, {"home_list_bg", 320, 68},    {"nav_back", 45, 28},
        {"nav_right_press", 45, 28},    {"ie_refreash_normal", 25, 25},   {"btn_login_normal", 118, 118},
        {"mine_setinfo_press", 72, 24}, {"person_icon_ghzh", 30, 30},     {"form_btn_black_pressed", 120, 31},
        {"form_chk_checked", 20, 20},   {"QQPay", 40, 40},                {"more_icon_xycj", 30, 30},
        {"t_ico_logout", 30, 30},       {"zhuanPan_yuan", 320, 320},      {"zhuanPan_jiantou_press", 120, 210},
    };
    for (const Case& c : cases) {
        render::Bitmap b = render::Bitmap::readPng(bundlePath(c.name));
        ASSERT_FALSE(b.isNull()) << c.name;
        EXPECT_EQ(b.width(), 2 * c.w) << c.name;
        EXPECT_EQ(b.height(), 2 * c.h) << c.name;
    }
}

TEST(Artwork, PressedStatesDifferFromNormal) {
    const char* pairs[][2] = {{"yindao_btn_1", "yindao_btn_2"},
                              {"tab_bg_mine_normal", "tab_bg_mine_pressed"},
                              {"btn_login_normal", "btn_login_pressed"},
                              {"form_chk_unchecked", "form_chk_checked"},
                              {"zhuanPan_jiantou", "zhuanPan_jiantou_press"}};
    for (auto& p : pairs) {
        render::Bitmap a = render::Bitmap::readPng(bundlePath(p[0])), b = render::Bitmap::readPng(bundlePath(p[1]));
        render::ImageDifference d = render::compare(a, b, 16);
        EXPECT_TRUE(d.sameSize) << p[0];
        EXPECT_GT(d.differingPixels, 20) << p[0] << " / " << p[1];
    }
}

// A picture with words in it names them in the file, so a screen read as text can say what a
// button without a title shows.
TEST(Artwork, PicturesNameTheWordsDrawnInThem) {
    struct Case {
        const char* name;
        std::string words;
    };
    const Case cases[] = {
        {"yindao_btn_1", "立即体验"},
        {"yindao_btn_2", "立即体验"},
        {"tab_bg_home_pressed", "赚积分"},
        {"mine_setinfo_normal", "编辑资料"},
        {"image_yindao_2", "每日签到\n天天签到，积分天天涨"},
        {"ie_arrow_normal", ""},  // a glyph without words
        {"zhuanPan_yuan", ""},    // the wheel's prizes are not a title
    };
    for (const Case& c : cases) {
        auto image = ui::Image::fromFile(bundlePath(c.name));
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->drawnText, c.words) << c.name;
    }
}

// The wheel comes to rest half a turn past the draw's target angle, so the sector whose prize a
// rest at (k + 1/2)/6 + 1 half turns announces, sector k, lies k·30° + 180° anticlockwise from the
// top. Each prize has its own face colour.
TEST(Artwork, WheelSectorsRunAnticlockwiseFromTheBottom) {
    render::Bitmap wheel = render::Bitmap::readPng(bundlePath("zhuanPan_yuan"));
    ASSERT_FALSE(wheel.isNull());
    const long long prizes[12] = {10, 1000, 10, 500, 10, 100, 10, 50, 10, 20, 10, 2000};
    for (int k = 0; k < 12; ++k) {
        double angle = (180 + k * 30 + 4) * M_PI / 180;  // near the sector's leading edge, clear of its label
        double r = 135;
        ui::Point p{160 - r * std::sin(angle), 160 - r * std::cos(angle)};
        ui::Color c = wheel.colorAt(p);
        EXPECT_EQ(wheelart::prizeOfColour(c), prizes[k]) << "sector " << k << " is " << c.describe();
    }
}

}  // namespace
