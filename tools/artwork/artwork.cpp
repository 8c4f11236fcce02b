// Draws the application's own artwork: every image a screen loads by name, as "<name>.png" at
// twice its size in points. Run at build time; nothing here is copied from anywhere else.
//
//   tobrin_artwork_gen OUTDIR            draw every image into OUTDIR
//   tobrin_artwork_gen OUTDIR NAME...    draw only the named images
//   tobrin_artwork_gen --list            print the table (name, width, height in points)

#include <cairo.h>
#include <pango/pangocairo.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each picture is rendered at twice its size in points. render multiplies the pixel size by this
// and scales the context by it, so every drawing function works in points.
constexpr double kScale = 2;
// Family name given to Pango for every piece of text drawn here.
constexpr const char* kFont = "WenQuanYi Micro Hei";

// Chooses the drawing function in draw(). Each table entry names exactly one kind.
enum class Kind {
    GuidePage,     // a full-screen page of the first-launch guide
    GuideButton,   // the guide's "enter" button
    NavBar,        // navigation bar and toolbar background
    BottomBar,     // the bottom tab bar's background
    TabItem,       // one tab button: icon and label
    ListRow,       // background of a home-list row
    AppIcon,       // the application icon
    NavButton,     // left (pointed) or right (rounded) bar button
    BarGlyph,      // a white glyph on a dark bar (back, forward, refresh, menu)
    RoundButton,   // the big round login button
    PillButton,    // small outlined button with a label
    Avatar,        // the default face
    Badge,         // a rounded square icon with one or two characters
    FormButton,    // dark background of a titled form button
    Checkbox,      // terms checkbox
    Wheel,         // the lucky wheel with its twelve sectors
    WheelPointer,  // the arrow in front of the wheel
    Emoticon,      // a face of the composer's emoticon panel (variant: its number; 0 the panel's key)
};

// variant: 1 = pressed / selected / checked; for guide pages the page number; for glyphs and tab
// items the shape (see the drawing functions).
struct Art {
    // File stem of the output "<name>.png". It is also what --list prints and what command-line
    // names are compared against.
    const char* name;
    // Size in points; the pixel size is the rounded value times kScale, e.g. 143 x 39 gives 286 x
    // 78.
    double w, h;  // points
    Kind kind;
    const char* label;
    // Split into 0..1 channels by rgb(). For TabItem this colour also decides selection: equal to
    // kTabNormal means not selected.
    std::uint32_t color;  // 0xRRGGBB
    // Read differently by each drawing function. NavButton uses 0 to 3, and GuidePage uses 1 to 4
    // with any other value drawing the wheel emblem.
    int variant;
};

// The colour of a tab that is not selected.
constexpr std::uint32_t kTabNormal = 0xb0b0b0;

// Shapes for TabItem and BarGlyph.
enum Shape { kHouse = 10, kPerson, kGrid, kGift, kBack, kForward, kRefresh, kMenu };

// Every image name the application loads, with the size the screens give it.
const Art kArtwork[] = {
    // First-launch guide: pages fill the screen plus the status bar (320 x 480; 320 x 568 tall).
    {"image_yindao_1", 320, 480, Kind::GuidePage, "做任务 赚积分|下载应用、完成任务即可获得积分", 0x1e88e5, 1},
    {"image_yindao_2", 320, 480, Kind::GuidePage, "每日签到|天天签到，积分天天涨", 0xfb8c00, 2},
    {"image_yindao_3", 320, 480, Kind::GuidePage, "积分兑换|Q币、话费、支付宝、财付通随心换", 0x43a047, 3},
    {"image_yindao_4", 320, 480, Kind::GuidePage, "幸运抽奖|积分多多，好运转起来", 0x8e24aa, 4},
    {"image_yindao_1_ip5", 320, 568, Kind::GuidePage, "做任务 赚积分|下载应用、完成任务即可获得积分", 0x1e88e5, 1},
    {"image_yindao_2_ip5", 320, 568, Kind::GuidePage, "每日签到|天天签到，积分天天涨", 0xfb8c00, 2},
    {"image_yindao_3_ip5", 320, 568, Kind::GuidePage, "积分兑换|Q币、话费、支付宝、财付通随心换", 0x43a047, 3},
    {"image_yindao_4_ip5", 320, 568, Kind::GuidePage, "幸运抽奖|积分多多，好运转起来", 0x8e24aa, 4},
    {"yindao_btn_1", 143, 39, Kind::GuideButton, "立即体验", 0xffffff, 0},
    {"yindao_btn_2", 143, 39, Kind::GuideButton, "立即体验", 0xffffff, 1},

    // Bars.
    {"nav_bg", 320, 44, Kind::NavBar, "", 0x1976d2, 0},
    {"bottom_bg", 320, 50, Kind::BottomBar, "", 0x262626, 0},

    // Bottom tab buttons (80 x 50 frames; the image sits centred inside the bar).
    {"tab_bg_home_normal", 80, 46, Kind::TabItem, "赚积分", kTabNormal, kHouse},
    {"tab_bg_home_pressed", 80, 46, Kind::TabItem, "赚积分", 0xffa500, kHouse},
    {"tab_bg_mine_normal", 80, 46, Kind::TabItem, "我的", kTabNormal, kPerson},
    {"tab_bg_mine_pressed", 80, 46, Kind::TabItem, "我的", 0xffa500, kPerson},
    {"tab_bg_more_normal", 80, 46, Kind::TabItem, "更多", kTabNormal, kGrid},
    {"tab_bg_more_pressed", 80, 46, Kind::TabItem, "更多", 0xffa500, kGrid},
    {"tab_bg_setting_normal", 80, 46, Kind::TabItem, "兑换", kTabNormal, kGift},
    {"tab_bg_setting_pressed", 80, 46, Kind::TabItem, "兑换", 0xffa500, kGift},

    // Home list.
    {"home_list_bg", 320, 68, Kind::ListRow, "", 0xffffff, 0},
    {"Icon@2x", 57, 57, Kind::AppIcon, "赚", 0xff8f00, 0},

    // Navigation-bar buttons (live factories and the older ones).
    {"nav_back", 45, 28, Kind::NavButton, "", 0x0d47a1, 0},
    {"nav_back_press", 45, 28, Kind::NavButton, "", 0x0d47a1, 1},
    {"nav_right", 45, 28, Kind::NavButton, "", 0x0d47a1, 2},
    {"nav_right_press", 45, 28, Kind::NavButton, "", 0x0d47a1, 3},
    {"btn_nav_back", 51, 31, Kind::NavButton, "", 0x0d47a1, 0},
    {"btn_nav_back_hov", 51, 31, Kind::NavButton, "", 0x0d47a1, 1},
    {"nav_back_selected", 45, 32, Kind::NavButton, "", 0x0d47a1, 1},
    {"icon_back", 30, 25, Kind::BarGlyph, "", 0xffffff, kBack},
    {"icon_dt", 30, 25, Kind::BarGlyph, "", 0xffffff, kMenu},

    // In-app browser toolbar (on black).
    {"ie_arrow_normal", 25, 25, Kind::BarGlyph, "", 0xffffff, kBack},
    {"ie_arrow_press", 25, 25, Kind::BarGlyph, "", 0x0093dd, kBack},
    {"ie_arrow1_normal", 25, 25, Kind::BarGlyph, "", 0xffffff, kForward},
    {"ie_arrow1_press", 25, 25, Kind::BarGlyph, "", 0x0093dd, kForward},
    {"ie_refreash_normal", 25, 25, Kind::BarGlyph, "", 0xffffff, kRefresh},
    {"ie_refreash_press", 25, 25, Kind::BarGlyph, "", 0x0093dd, kRefresh},

    // Personal centre.
    {"btn_login_normal", 118, 118, Kind::RoundButton, "登录", 0xff9800, 0},
    {"btn_login_pressed", 118, 118, Kind::RoundButton, "登录", 0xff9800, 1},
    {"mine_setinfo_normal", 72, 24, Kind::PillButton, "编辑资料", 0xff9800, 0},
    {"mine_setinfo_press", 72, 24, Kind::PillButton, "编辑资料", 0xff9800, 1},
    {"Person_Icon_tou", 60, 60, Kind::Avatar, "", 0x90a4ae, 0},
    {"person_icon_zjf", 30, 30, Kind::Badge, "总", 0xff9800, 0},
    {"person_icon_ydhjf", 30, 30, Kind::Badge, "已", 0x43a047, 0},
    {"person_icon_wdhjf", 30, 30, Kind::Badge, "未", 0x1e88e5, 0},
    {"person_icon_jfmx", 30, 30, Kind::Badge, "明", 0xf4511e, 0},
    {"person_icon_dhjl", 30, 30, Kind::Badge, "兑", 0x8e24aa, 0},
    {"person_icon_tgmx", 30, 30, Kind::Badge, "推", 0x00897b, 0},
    {"person_icon_ghzh", 30, 30, Kind::Badge, "换", 0x546e7a, 0},

    // Login and registration forms.
    {"form_btn_black_normal", 120, 31, Kind::FormButton, "", 0x424242, 0},
    {"form_btn_black_pressed", 120, 31, Kind::FormButton, "", 0x424242, 1},
    {"form_chk_unchecked", 20, 20, Kind::Checkbox, "", 0xff9800, 0},
    {"form_chk_checked", 20, 20, Kind::Checkbox, "", 0xff9800, 1},

    // Redeem tab: the four payout kinds.
    {"QQ", 40, 40, Kind::Badge, "Q币", 0x1e88e5, 0},
    {"phone", 40, 40, Kind::Badge, "话费", 0x43a047, 0},
    {"aliPay", 40, 40, Kind::Badge, "支", 0x039be5, 0},
    {"QQPay", 40, 40, Kind::Badge, "财", 0xf4511e, 0},

    // Older settings menu.
    {"t_ico_announce", 30, 30, Kind::Badge, "告", 0xf4511e, 0},
    {"t_ico_invitetech", 30, 30, Kind::Badge, "教", 0x00897b, 0},
    {"t_ico_problem", 30, 30, Kind::Badge, "问", 0x1e88e5, 0},
    {"t_ico_about", 30, 30, Kind::Badge, "关", 0x546e7a, 0},
    {"t_ico_share", 30, 30, Kind::Badge, "享", 0x43a047, 0},
    {"t_ico_connect", 30, 30, Kind::Badge, "客", 0x8e24aa, 0},
    {"t_ico_update", 30, 30, Kind::Badge, "新", 0xff9800, 0},
    {"t_ico_logout", 30, 30, Kind::Badge, "销", 0xe53935, 0},

    // More tab.
    {"more_icon_richList", 30, 30, Kind::Badge, "财", 0xffa000, 0},
    {"more_icon_heroList", 30, 30, Kind::Badge, "英", 0xe53935, 0},
    {"more_icon_tzgg", 30, 30, Kind::Badge, "告", 0x1e88e5, 0},
    {"more_icon_xycj", 30, 30, Kind::Badge, "奖", 0x8e24aa, 0},
    {"more_icon_updata", 30, 30, Kind::Badge, "新", 0x43a047, 0},

    // Lucky wheel (tall-layout sizes; the short layout scales them down).
    {"zhuanPan_yuan", 320, 320, Kind::Wheel, "", 0xffa500, 0},
    {"zhuanPan_jiantou", 120, 210, Kind::WheelPointer, "抽奖", 0xe53935, 0},
    {"zhuanPan_jiantou_press", 120, 210, Kind::WheelPointer, "抽奖", 0xe53935, 1},

    // Text composer: the key that opens the emoticon panel, and the emoticons, named by number as
    // the tokens "[1]" to "[32]" name them.
    {"btn_smile", 26, 26, Kind::Emoticon, "", 0x9e9e9e, 0},
    {"1", 30, 30, Kind::Emoticon, "", 0, 1},   {"2", 30, 30, Kind::Emoticon, "", 0, 2},
    {"3", 30, 30, Kind::Emoticon, "", 0, 3},   {"4", 30, 30, Kind::Emoticon, "", 0, 4},
    {"5", 30, 30, Kind::Emoticon, "", 0, 5},   {"6", 30, 30, Kind::Emoticon, "", 0, 6},
    {"7", 30, 30, Kind::Emoticon, "", 0, 7},   {"8", 30, 30, Kind::Emoticon, "", 0, 8},
    {"9", 30, 30, Kind::Emoticon, "", 0, 9},   {"10", 30, 30, Kind::Emoticon, "", 0, 10},
    {"11", 30, 30, Kind::Emoticon, "", 0, 11}, {"12", 30, 30, Kind::Emoticon, "", 0, 12},
    {"13", 30, 30, Kind::Emoticon, "", 0, 13}, {"14", 30, 30, Kind::Emoticon, "", 0, 14},
    {"15", 30, 30, Kind::Emoticon, "", 0, 15}, {"16", 30, 30, Kind::Emoticon, "", 0, 16},
    {"17", 30, 30, Kind::Emoticon, "", 0, 17}, {"18", 30, 30, Kind::Emoticon, "", 0, 18},
    {"19", 30, 30, Kind::Emoticon, "", 0, 19}, {"20", 30, 30, Kind::Emoticon, "", 0, 20},
    {"21", 30, 30, Kind::Emoticon, "", 0, 21}, {"22", 30, 30, Kind::Emoticon, "", 0, 22},
    {"23", 30, 30, Kind::Emoticon, "", 0, 23}, {"24", 30, 30, Kind::Emoticon, "", 0, 24},
    {"25", 30, 30, Kind::Emoticon, "", 0, 25}, {"26", 30, 30, Kind::Emoticon, "", 0, 26},
    {"27", 30, 30, Kind::Emoticon, "", 0, 27}, {"28", 30, 30, Kind::Emoticon, "", 0, 28},
    {"29", 30, 30, Kind::Emoticon, "", 0, 29}, {"30", 30, 30, Kind::Emoticon, "", 0, 30},
    {"31", 30, 30, Kind::Emoticon, "", 0, 31}, {"32", 30, 30, Kind::Emoticon, "", 0, 32},
};

// The emoticons' features, one row per number from 1: eyes, mouth, face colour, blushing cheeks,
// a drop (a tear under the eyes or sweat on the brow).
enum Eyes { kDots, kSmiling, kWink, kHearts, kCrosses, kShades, kWide, kSleepy, kAngry, kStars };
// Mouth shapes drawn by drawMouth; a face row picks one.
enum Mouth { kSmile, kGrin, kOpen, kFlat, kFrown, kTongue, kKiss, kWavy };
// Where a blue drop goes: none, a tear under the left eye, or sweat high on the right of the brow.
enum Drop { kNoDrop, kTear, kSweat };
// One row of kEmoticons, which drawEmoticon reads for variants 1 to 32.
struct EmoticonFace {
    Eyes eyes;
    Mouth mouth;
    std::uint32_t face;
    bool blush;
    Drop drop;
};
// Face colours shared by the emoticon rows.
constexpr std::uint32_t kYellow = 0xffcc33, kRed = 0xff7a4d, kGreen = 0xa5d36b, kBlue = 0x8fd3f4, kPink = 0xffa6c9;
// Row i describes emoticon number i + 1, because drawEmoticon indexes it with variant - 1.
const EmoticonFace kEmoticons[32] = {
    {kDots, kSmile, kYellow, false, kNoDrop},     {kSmiling, kGrin, kYellow, true, kNoDrop},
    {kWink, kTongue, kYellow, false, kNoDrop},    {kHearts, kSmile, kYellow, true, kNoDrop},
    {kDots, kFrown, kYellow, false, kTear},       {kWide, kOpen, kYellow, false, kNoDrop},
    {kAngry, kFrown, kRed, false, kNoDrop},       {kShades, kSmile, kYellow, false, kNoDrop},
    {kSleepy, kWavy, kYellow, false, kNoDrop},    {kDots, kFlat, kYellow, false, kNoDrop},
    {kSmiling, kKiss, kYellow, true, kNoDrop},    {kCrosses, kOpen, kYellow, false, kNoDrop},
    {kSmiling, kGrin, kYellow, false, kSweat},    {kStars, kGrin, kYellow, false, kNoDrop},
    {kDots, kWavy, kGreen, false, kSweat},        {kSleepy, kFlat, kBlue, false, kNoDrop},
    {kSmiling, kSmile, kPink, true, kNoDrop},     {kWide, kFrown, kBlue, false, kSweat},
    {kWink, kSmile, kYellow, true, kNoDrop},      {kAngry, kFlat, kRed, false, kNoDrop},
    {kSmiling, kTongue, kYellow, true, kNoDrop},  {kDots, kKiss, kPink, false, kNoDrop},
    {kSleepy, kSmile, kYellow, true, kNoDrop},    {kSmiling, kFrown, kYellow, false, kTear},
    {kHearts, kGrin, kPink, false, kNoDrop},      {kShades, kFlat, kYellow, false, kSweat},
    {kWide, kWavy, kGreen, false, kNoDrop},       {kCrosses, kTongue, kYellow, false, kNoDrop},
    {kStars, kOpen, kYellow, true, kNoDrop},      {kDots, kGrin, kBlue, false, kNoDrop},
    {kWink, kKiss, kYellow, true, kNoDrop},       {kSmiling, kOpen, kYellow, false, kTear},
};

// The wheel's twelve sectors: the prize and the face colour of each, one colour per prize. The
// wheel comes to rest half a turn past its target angle, so sector k, whose prize a wheel turned
// clockwise by (k + 1/2)/6 + 1 half turns announces, lies (k · 30° + 180°) anticlockwise from the
// top: counted anticlockwise from the bottom.
struct WheelSector {
    // Points value drawn in the sector, with the word for points under it.
    const char* prize;
    std::uint32_t face;
};
// Index k is sector k of drawWheel. Even k are all "10" on the same pale face; odd k carry the
// larger prizes on their own colours.
const WheelSector kWheelSectors[12] = {
    {"10", 0xfff7d9}, {"1000", 0xff8c1a}, {"10", 0xfff7d9}, {"500", 0xf25959}, {"10", 0xfff7d9}, {"100", 0x8ccc4d},
    {"10", 0xfff7d9}, {"50", 0x59b3f2},   {"10", 0xfff7d9}, {"20", 0xbf80e6},  {"10", 0xfff7d9}, {"2000", 0xffd11a},
};

// ---- drawing helpers ---------------------------------------------------------------------------

struct Rgb {
    // Channels from 0 to 1, as cairo expects.
    double r, g, b;
};

// Splits 0xRRGGBB into three bytes scaled by 1/255, e.g. 0xff8000 gives (1, 0.502, 0).
Rgb rgb(std::uint32_t c) { return {((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0}; }

// Mixes towards white (t > 0) or black (t < 0).
Rgb shade(Rgb c, double t) {
    // Each channel moves the fraction t of the way to 1, e.g. 0.5 with t 0.5 becomes 0.75.
    if (t >= 0) return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t};
    // A negative t scales every channel by 1 + t, e.g. t -0.25 keeps 75% of each channel.
    return {c.r * (1 + t), c.g * (1 + t), c.b * (1 + t)};
}

void setColor(cairo_t* cr, Rgb c, double a = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Clamps the radius to half the shorter side so opposite corners cannot overlap. With r = (h -
    // 2) / 2 on an h - 2 tall box, the ends become full semicircles.
    r = std::min(r, std::min(w, h) / 2);
    // Starts a new sub-path so the first arc is not joined to a current point left by earlier
    // drawing.
    cairo_new_sub_path(cr);
    // Corners go clockwise from the top right, each arc a quarter turn. close_path then adds the
    // last straight edge.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Fills the current path with a vertical gradient running from y0 to y1, then clears the path.
// Callers must build the path first and rebuild it if they also want an outline.
void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double a = 1) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // Cairo keeps its own reference to a source pattern, so dropping ours after the fill frees it
    // once the source changes.
    cairo_pattern_destroy(p);
    cairo_new_path(cr);
}

// Text centred on (cx, cy), at most maxWidth wide (wrapping, centred lines).
void text(cairo_t* cr, const std::string& s, double cx, double cy, double size, Rgb c, bool bold,
          double maxWidth = -1, double alpha = 1) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, kFont);
    // The size is in the context's user units, so after render's scale it is in points and renders
    // at twice as many pixels.
    pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
    pango_font_description_set_weight(fd, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, fd);
    pango_layout_set_text(layout, s.c_str(), -1);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    // Only a positive maxWidth sets a wrap width. The default -1 keeps each line of the text
    // unbroken.
    if (maxWidth > 0) {
        pango_layout_set_width(layout, int(maxWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    PangoRectangle ink, logical;
    // The logical extents, not the ink extents, are centred, so glyphs with different ink boxes
    // share a baseline placement.
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Subtracting the logical offset and half the size puts the box centre on (cx, cy). For
    // example, a 40 x 20 box at (100, 50) starts at (80 - logical.x, 40 - logical.y).
    cairo_move_to(cr, cx - logical.x - logical.width / 2.0, cy - logical.y - logical.height / 2.0);
    setColor(cr, c, alpha);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(fd);
    g_object_unref(layout);
}

// Ten points 36 degrees apart, starting straight up, alternating the full radius and 45% of it,
// which makes five spikes.
void star(cairo_t* cr, double cx, double cy, double r) {
    // Clears any path left by the caller so the first line_to starts the star instead of joining
    // an old point.
    cairo_new_path(cr);
    for (int i = 0; i < 10; ++i) {
        double a = -M_PI / 2 + i * M_PI / 5;
        double rr = i % 2 ? r * 0.45 : r;
        cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

// A chevron pointing left (dir -1) or right (dir +1).
void chevron(cairo_t* cr, double cx, double cy, double size, int dir, double lineWidth) {
    // Sets line width, round caps and round joins for the stroke. These settings stay on the
    // context for later drawing.
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The arms start at cx - dir * size / 4 and the tip is at cx + dir * size / 4, so dir -1 puts
    // the tip on the left. The height spans size.
    cairo_move_to(cr, cx - dir * size * 0.25, cy - size * 0.5);
    cairo_line_to(cr, cx + dir * size * 0.25, cy);
    cairo_line_to(cr, cx - dir * size * 0.25, cy + size * 0.5);
    cairo_stroke(cr);
}

// ---- one function per kind -------------------------------------------------------------------

void drawGuidePage(cairo_t* cr, const Art& a) {
    Rgb base = rgb(a.color);
    cairo_rectangle(cr, 0, 0, a.w, a.h);
    // Runs from 25% lighter at the top to 25% darker at the bottom of the page colour.
    fillVertical(cr, 0, a.h, shade(base, 0.25), shade(base, -0.25));
    // Soft circles for depth.
    const double circles[][3] = {{40, 90, 70}, {290, 170, 90}, {60, 400, 110}, {300, 470, 60}};
    for (auto& c : circles) {
        // Only the y positions scale by h / 480, so the circles spread down the 568-tall pages.
        // Their radii stay fixed.
        cairo_arc(cr, c[0], c[1] * a.h / 480, c[2], 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
        cairo_fill(cr);
    }
    std::string label = a.label;
    auto bar = label.find('|');
    // Splits at the first '|': the title is before it and the subtitle after. A label without '|'
    // is all title, with an empty subtitle.
    std::string title = label.substr(0, bar), subtitle = bar == std::string::npos ? "" : label.substr(bar + 1);

    // The page's emblem: a white disc with the page's picture.
    double cx = a.w / 2, cy = a.h * 0.36, r = 64;
    // A translucent ring 10 points wider than the disc, behind it.
    cairo_arc(cr, cx, cy, r + 10, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    setColor(cr, {1, 1, 1});
    cairo_fill(cr);
    // The emblem's ink is the page colour 10% darker. The cases below reset to it after drawing in
    // white.
    Rgb ink = shade(base, -0.1);
    setColor(cr, ink);
    // The variant is the page number. Pages 1 to 3 have their own emblems and any other value
    // falls to the wheel.
    switch (a.variant) {
    case 1:  // a coin
        cairo_arc(cr, cx, cy, 36, 0, 2 * M_PI);
        cairo_fill(cr);
        text(cr, "积", cx, cy, 34, {1, 1, 1}, true);
        break;
    case 2:  // a calendar with a tick
        roundedRect(cr, cx - 34, cy - 30, 68, 62, 8);
        cairo_fill(cr);
        cairo_rectangle(cr, cx - 28, cy - 12, 56, 38);
        setColor(cr, {1, 1, 1});
        cairo_fill(cr);
        setColor(cr, ink);
        cairo_set_line_width(cr, 6);
        cairo_move_to(cr, cx - 14, cy + 6);
        cairo_line_to(cr, cx - 3, cy + 17);
        cairo_line_to(cr, cx + 16, cy - 4);
        cairo_stroke(cr);
        break;
    case 3:  // a gift box
        cairo_rectangle(cr, cx - 34, cy - 10, 68, 44);
        cairo_fill(cr);
        cairo_rectangle(cr, cx - 40, cy - 24, 80, 16);
        cairo_fill(cr);
        setColor(cr, {1, 1, 1});
        // A white strip through both lid and box reads as the ribbon.
        cairo_rectangle(cr, cx - 5, cy - 24, 10, 58);
        cairo_fill(cr);
        break;
    default:  // a small wheel
        // Eight 45-degree wedges of radius 40, alternating the ink and a lighter mix of it, with a
        // yellow star on top.
        for (int i = 0; i < 8; ++i) {
            cairo_move_to(cr, cx, cy);
            cairo_arc(cr, cx, cy, 40, i * M_PI / 4, (i + 1) * M_PI / 4);
            cairo_close_path(cr);
            setColor(cr, i % 2 ? ink : shade(ink, 0.5));
            cairo_fill(cr);
        }
        star(cr, cx, cy, 14);
        setColor(cr, {1, 0.85, 0.2});
        cairo_fill(cr);
        break;
    }

    text(cr, title, a.w / 2, a.h * 0.6, 30, {1, 1, 1}, true);
    // The subtitle wraps within w - 60, i.e. 260 points, and is drawn at 90% opacity.
    text(cr, subtitle, a.w / 2, a.h * 0.6 + 42, 15, {1, 1, 1}, false, a.w - 60, 0.9);

    // Page dots (the last page leaves the bottom for its button).
    double dotsY = a.variant == 4 ? a.h * 0.6 + 80 : a.h - 40;
    for (int i = 1; i <= 4; ++i) {
        // The four dots are 18 apart around the centre, at offsets -27, -9, 9 and 27. Only the
        // current page's dot is opaque.
        cairo_arc(cr, a.w / 2 + (i - 2.5) * 18, dotsY, 4, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, i == a.variant ? 1 : 0.4);
        cairo_fill(cr);
    }
}

void drawGuideButton(cairo_t* cr, const Art& a) {
    // Variant 1 is the pressed look, with a cream fill and a darker label.
    bool pressed = a.variant == 1;
    // Inset by 1 so the 2-wide stroke stays inside the image. The radius of half the height makes
    // pill ends.
    roundedRect(cr, 1, 1, a.w - 2, a.h - 2, (a.h - 2) / 2);
    Rgb fill = pressed ? Rgb{1, 0.93, 0.8} : Rgb{1, 1, 1};
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    setColor(cr, {1, 0.6, 0});
    cairo_stroke(cr);
    // Bold 17-point label; pressing only darkens its orange.
    text(cr, a.label, a.w / 2, a.h / 2, 17, pressed ? Rgb{0.8, 0.4, 0} : Rgb{1, 0.55, 0}, true);
}

void drawNavBar(cairo_t* cr, const Art& a) {
    Rgb base = rgb(a.color);
    cairo_rectangle(cr, 0, 0, a.w, a.h);
    // Gradient from 20% lighter to 15% darker. A half-point light line at the top and a 1-point
    // dark line at the bottom follow.
    fillVertical(cr, 0, a.h, shade(base, 0.2), shade(base, -0.15));
    cairo_rectangle(cr, 0, 0, a.w, 0.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, a.h - 1, a.w, 1);
    setColor(cr, shade(base, -0.45));
    cairo_fill(cr);
}

void drawBottomBar(cairo_t* cr, const Art& a) {
    Rgb base = rgb(a.color);
    cairo_rectangle(cr, 0, 0, a.w, a.h);
    fillVertical(cr, 0, a.h, shade(base, 0.12), shade(base, -0.3));
    cairo_rectangle(cr, 0, 0, a.w, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_fill(cr);
    // Separators at x 80, 160 and 240, matching four 80-point tabs across 320. They run from 8
    // points below the top to 8 above the bottom.
    for (int i = 1; i < 4; ++i) {  // separators between the four tabs
        cairo_rectangle(cr, 80 * i - 0.5, 8, 1, a.h - 16);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_fill(cr);
    }
}

// Draws one of the Shape icons in a square about s wide centred on (cx, cy), in colour c. The
// stroke width is 12% of s.
void drawShape(cairo_t* cr, int shape, double cx, double cy, double s, Rgb c) {
    setColor(cr, c);
    cairo_set_line_width(cr, s * 0.12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (shape) {
    case kHouse:
        // The roof is stroked as an open line, then the body is filled under it.
        cairo_move_to(cr, cx - s * 0.5, cy - s * 0.02);
        cairo_line_to(cr, cx, cy - s * 0.5);
        cairo_line_to(cr, cx + s * 0.5, cy - s * 0.02);
        cairo_stroke(cr);
        cairo_rectangle(cr, cx - s * 0.33, cy - s * 0.1, s * 0.66, s * 0.55);
        cairo_fill(cr);
        break;
    case kPerson:
        // A head circle, then the upper half of a circle below it (angles pi to 2 pi, upward in
        // cairo's y-down space) for the shoulders.
        cairo_arc(cr, cx, cy - s * 0.22, s * 0.22, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy + s * 0.5, s * 0.42, M_PI, 2 * M_PI);
        cairo_fill(cr);
        break;
    case kGrid:
        for (int i = 0; i < 4; ++i) {
            // Four squares in a 2 x 2 grid: i % 2 picks the column and i / 2 the row. Each square
            // is 0.4 s, with a step of 0.5 s.
            roundedRect(cr, cx - s * 0.45 + (i % 2) * s * 0.5, cy - s * 0.45 + (i / 2) * s * 0.5, s * 0.4, s * 0.4,
                        s * 0.08);
            cairo_fill(cr);
        }
        break;
    case kGift:
        cairo_rectangle(cr, cx - s * 0.4, cy - s * 0.1, s * 0.8, s * 0.55);
        cairo_fill(cr);
        cairo_rectangle(cr, cx - s * 0.48, cy - s * 0.32, s * 0.96, s * 0.18);
        cairo_fill(cr);
        // The CLEAR operator cuts a transparent ribbon through lid and box. Without resetting to
        // OVER afterwards, later drawing on this context would erase instead of paint.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(cr, cx - s * 0.05, cy - s * 0.32, s * 0.1, s * 0.77);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        break;
    case kBack:
    case kForward:
        chevron(cr, cx, cy, s * 0.8, shape == kBack ? -1 : 1, s * 0.14);
        break;
    case kRefresh:
        // The arc runs from -0.35 pi to 1.45 pi, leaving a 0.2 pi (36 degree) gap. Its starting
        // end gets the arrowhead.
        cairo_arc(cr, cx, cy, s * 0.34, -M_PI * 0.35, M_PI * 1.45);
        cairo_stroke(cr);
        {
            // The arc's starting point, where the arrowhead is attached.
            double ax = cx + s * 0.34 * std::cos(-M_PI * 0.35), ay = cy + s * 0.34 * std::sin(-M_PI * 0.35);
            cairo_move_to(cr, ax + s * 0.18, ay - s * 0.04);
            cairo_line_to(cr, ax - s * 0.02, ay + s * 0.2);
            cairo_line_to(cr, ax - s * 0.12, ay - s * 0.12);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        break;
    case kMenu:
        // Three bars at -0.28 s, 0 and +0.28 s, stroked together.
        for (int i = -1; i <= 1; ++i) {
            cairo_move_to(cr, cx - s * 0.4, cy + i * s * 0.28);
            cairo_line_to(cr, cx + s * 0.4, cy + i * s * 0.28);
        }
        cairo_stroke(cr);
        break;
    }
}

void drawTabItem(cairo_t* cr, const Art& a) {
    Rgb c = rgb(a.color);
    // Selection is read from the colour because variant already holds the shape.
    bool selected = a.color != kTabNormal;
    if (selected) {
        // A faint white rounded panel behind the selected tab.
        roundedRect(cr, 6, 2, a.w - 12, a.h - 4, 6);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.1);
        cairo_fill(cr);
    }
    // The icon, 20 points, is centred 17 points down. The 11-point label at 36.5 turns bold when
    // selected.
    drawShape(cr, a.variant, a.w / 2, 17, 20, c);
    text(cr, a.label, a.w / 2, 36.5, 11, c, selected);
}

void drawListRow(cairo_t* cr, const Art& a) {
    cairo_rectangle(cr, 0, 0, a.w, a.h);
    // White fading to light grey, with a grey line at the bottom edge.
    fillVertical(cr, 0, a.h, {1, 1, 1}, {0.95, 0.95, 0.95});
    cairo_rectangle(cr, 0, a.h - 1, a.w, 1);
    setColor(cr, {0.85, 0.85, 0.85});
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 0, 3, a.h);  // an orange accent on the left edge
    setColor(cr, {1, 0.65, 0});
    cairo_fill(cr);
}

void drawAppIcon(cairo_t* cr, const Art& a) {
    Rgb base = rgb(a.color);
    // Corner radius is 18% of the width; the disc is 33% and the label 36% of it.
    roundedRect(cr, 0, 0, a.w, a.h, a.w * 0.18);
    fillVertical(cr, 0, a.h, shade(base, 0.3), shade(base, -0.15));
    cairo_arc(cr, a.w / 2, a.h / 2, a.w * 0.33, 0, 2 * M_PI);
    setColor(cr, {1, 1, 1});
    cairo_fill(cr);
    text(cr, a.label, a.w / 2, a.h / 2, a.w * 0.36, shade(base, -0.1), true);
}

void drawNavButton(cairo_t* cr, const Art& a) {
    // Variants 0 and 1 are pointed, 2 and 3 rounded; 1 and 3 are pressed.
    bool pressed = a.variant == 1 || a.variant == 3;
    bool pointed = a.variant <= 1;
    Rgb base = rgb(a.color);
    double x = 1, y = 1, w = a.w - 2, h = a.h - 2, r = 5;
    if (pointed) {
        // The point reaches 45% of the height into the button from the left edge.
        double tip = h * 0.45;
        cairo_move_to(cr, x, y + h / 2);
        cairo_line_to(cr, x + tip, y);
        cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_line_to(cr, x + tip, y + h);
        cairo_close_path(cr);
    } else {
        roundedRect(cr, x, y, w, h, r);
    }
    // fillVertical clears the path, so a copy is kept and appended back to stroke the same
    // outline. The copy is freed afterwards.
    cairo_path_t* path = cairo_copy_path(cr);
    // Pressing swaps the lighter gradient for a darker one. The fill is at 90% opacity, so the bar
    // shows through a little.
    fillVertical(cr, y, y + h, shade(base, pressed ? -0.2 : 0.15), shade(base, pressed ? -0.4 : -0.1), 0.9);
    cairo_append_path(cr, path);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
    cairo_stroke(cr);
    cairo_path_destroy(path);
}

void drawBarGlyph(cairo_t* cr, const Art& a) {
    // The glyph takes 80% of the shorter side, e.g. 20 points in a 30 x 25 image.
    drawShape(cr, a.variant, a.w / 2, a.h / 2, std::min(a.w, a.h) * 0.8, rgb(a.color));
}

void drawRoundButton(cairo_t* cr, const Art& a) {
    bool pressed = a.variant == 1;
    // Pressed darkens the base colour by 20%.
    Rgb base = shade(rgb(a.color), pressed ? -0.2 : 0);
    double c = a.w / 2;
    // A pale outer ring (60% towards white) of radius c - 1, with the gradient disc inset by 8 on
    // top of it.
    cairo_arc(cr, c, c, c - 1, 0, 2 * M_PI);
    setColor(cr, shade(base, 0.6));
    cairo_fill(cr);
    cairo_arc(cr, c, c, c - 8, 0, 2 * M_PI);
    fillVertical(cr, 8, a.h - 8, shade(base, 0.2), shade(base, -0.15));
    // The person icon sits above centre and the label below, both white.
    drawShape(cr, kPerson, c, c - 14, 34, {1, 1, 1});
    text(cr, a.label, c, c + 26, 20, {1, 1, 1}, true);
}

void drawPillButton(cairo_t* cr, const Art& a) {
    bool pressed = a.variant == 1;
    Rgb base = rgb(a.color);
    roundedRect(cr, 1, 1, a.w - 2, a.h - 2, (a.h - 2) / 2);
    // Normal is white with a coloured outline and label. Pressed fills with the colour and turns
    // the label white.
    setColor(cr, pressed ? base : Rgb{1, 1, 1});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    setColor(cr, base);
    cairo_stroke(cr);
    text(cr, a.label, a.w / 2, a.h / 2, 12, pressed ? Rgb{1, 1, 1} : base, false);
}

void drawAvatar(cairo_t* cr, const Art& a) {
    Rgb base = rgb(a.color);
    double c = a.w / 2;
    cairo_arc(cr, c, c, c, 0, 2 * M_PI);
    fillVertical(cr, 0, a.h, shade(base, 0.3), shade(base, -0.1));
    // Clipping to the disc cuts off the shoulders where they pass the circle's edge. save/restore
    // removes the clip again.
    cairo_save(cr);
    cairo_arc(cr, c, c, c, 0, 2 * M_PI);
    cairo_clip(cr);
    // The person is 62% of the width, shifted 8% of the height below centre.
    drawShape(cr, kPerson, c, c + a.h * 0.08, a.w * 0.62, {1, 1, 1});
    cairo_restore(cr);
}

void drawBadge(cairo_t* cr, const Art& a) {
    Rgb base = rgb(a.color);
    roundedRect(cr, 0, 0, a.w, a.h, a.w * 0.22);
    fillVertical(cr, 0, a.h, shade(base, 0.2), shade(base, -0.12));
    // g_utf8_strlen counts characters, not bytes, so one Chinese character counts 1.
    int chars = int(g_utf8_strlen(a.label, -1));
    // One character takes 56% of the width; two or more take 36%. For example, "Q币" in a 40-point
    // badge gets a 14.4-point font.
    double size = chars <= 1 ? a.w * 0.56 : a.w * 0.36;
    text(cr, a.label, a.w / 2, a.h / 2, size, {1, 1, 1}, true);
}

void drawFormButton(cairo_t* cr, const Art& a) {
    bool pressed = a.variant == 1;
    // Pressed darkens the base colour by 50%.
    Rgb base = shade(rgb(a.color), pressed ? -0.5 : 0);
    roundedRect(cr, 0.5, 0.5, a.w - 1, a.h - 1, 4);
    // The outline is copied before fillVertical clears the path, then appended back for the dark
    // 1-point stroke.
    cairo_path_t* path = cairo_copy_path(cr);
    fillVertical(cr, 0, a.h, shade(base, 0.2), shade(base, -0.25));
    cairo_append_path(cr, path);
    cairo_set_line_width(cr, 1);
    setColor(cr, shade(base, -0.5));
    cairo_stroke(cr);
    cairo_path_destroy(path);
}

void drawCheckbox(cairo_t* cr, const Art& a) {
    bool checked = a.variant == 1;
    Rgb base = rgb(a.color);
    // The 1.5 inset keeps the 1-point outline inside the 20-point image. The tick's fixed
    // coordinates fit that size only.
    roundedRect(cr, 1.5, 1.5, a.w - 3, a.h - 3, 3);
    setColor(cr, checked ? base : Rgb{1, 1, 1});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    setColor(cr, checked ? shade(base, -0.2) : Rgb{0.6, 0.6, 0.6});
    cairo_stroke(cr);
    if (checked) {
        setColor(cr, {1, 1, 1});
        cairo_set_line_width(cr, 2.2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, 5, 10.5);
        cairo_line_to(cr, 8.5, 14);
        cairo_line_to(cr, 15, 6.5);
        cairo_stroke(cr);
    }
}

void drawWheel(cairo_t* cr, const Art& a) {
    // The rim has radius c - 2 and the sector face c - 16, leaving a 14-point band for the lights.
    double c = a.w / 2, rim = c - 2, face = c - 16;
    cairo_arc(cr, c, c, rim, 0, 2 * M_PI);
    fillVertical(cr, 0, a.h, {0.95, 0.3, 0.2}, {0.7, 0.1, 0.1});
    // Lights on the rim.
    for (int i = 0; i < 24; ++i) {
        double t = i * M_PI / 12;
        cairo_arc(cr, c + (rim - 7) * std::cos(t), c + (rim - 7) * std::sin(t), 3, 0, 2 * M_PI);
        setColor(cr, i % 2 ? Rgb{1, 1, 0.8} : Rgb{1, 0.85, 0.2});
        cairo_fill(cr);
    }
    for (int k = 0; k < 12; ++k) {
        // Sector k spans [180 + 30k, 210 + 30k) degrees anticlockwise from the top. In cairo's
        // clockwise angles from the x axis that is [90 - 30(k + 1), 90 - 30k].
        double a0 = (90.0 - 30.0 * (k + 1)) * M_PI / 180, a1 = (90.0 - 30.0 * k) * M_PI / 180;
        cairo_move_to(cr, c, c);
        cairo_arc(cr, c, c, face, a0, a1);
        cairo_close_path(cr);
        setColor(cr, rgb(kWheelSectors[k].face));
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1);
        setColor(cr, {0.85, 0.45, 0.1});
        cairo_stroke(cr);

        // The prize, reading outwards along the sector's middle.
        double mid = (a0 + a1) / 2;
        cairo_save(cr);
        cairo_translate(cr, c + face * 0.68 * std::cos(mid), c + face * 0.68 * std::sin(mid));
        // Rotating by mid + 90 degrees points the text's "up" away from the centre, so lines run
        // across the sector with the prize outermost.
        cairo_rotate(cr, mid + M_PI / 2);
        // The ink alternates with k: dark red on the coloured odd sectors, orange on the pale "10"
        // sectors.
        Rgb ink = k % 2 ? Rgb{0.45, 0.05, 0.02} : Rgb{0.85, 0.4, 0};
        text(cr, kWheelSectors[k].prize, 0, -6, 17, ink, true);
        text(cr, "积分", 0, 12, 11, ink, false);
        cairo_restore(cr);
    }
    // A red hub of radius 26 covers the point where the sectors meet.
    cairo_arc(cr, c, c, 26, 0, 2 * M_PI);
    setColor(cr, {0.85, 0.15, 0.1});
    cairo_fill(cr);
}

void drawWheelPointer(cairo_t* cr, const Art& a) {
    bool pressed = a.variant == 1;
    // Pressed darkens the pointer colour by 25%.
    Rgb base = shade(rgb(a.color), pressed ? -0.25 : 0);
    // The disc is centred in the image with radius 36% of the width, 43.2 for a 120-wide image.
    double cx = a.w / 2, cy = a.h / 2, r = a.w * 0.36;
    // The pointer: from the disc up to the top of the image, where the wheel's rim passes.
    cairo_move_to(cr, cx, 4);
    cairo_line_to(cr, cx + r * 0.55, cy - r * 0.6);
    cairo_line_to(cr, cx - r * 0.55, cy - r * 0.6);
    cairo_close_path(cr);
    setColor(cr, base);
    cairo_fill(cr);
    // A gold ring 5 points wider than the disc, drawn over the base of the triangle.
    cairo_arc(cr, cx, cy, r + 5, 0, 2 * M_PI);
    setColor(cr, {1, 0.85, 0.3});
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    fillVertical(cr, cy - r, cy + r, shade(base, 0.2), shade(base, -0.2));
    // The label size scales with the disc, at 62% of its radius.
    text(cr, a.label, cx, cy, r * 0.62, {1, 1, 1}, true);
}

// A heart whose point is at the bottom, centred on (cx, cy), about `size` across.
void heart(cairo_t* cr, double cx, double cy, double size) {
    // Two mirrored cubic curves run from the bottom point (0.45 size below centre) up to a notch
    // at r * 0.6 above centre.
    double r = size / 4;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy + size * 0.45);
    cairo_curve_to(cr, cx - size * 0.6, cy, cx - size * 0.45, cy - size * 0.5, cx, cy - r * 0.6);
    cairo_curve_to(cr, cx + size * 0.45, cy - size * 0.5, cx + size * 0.6, cy, cx, cy + size * 0.45);
    cairo_close_path(cr);
}

void drawEyes(cairo_t* cr, Eyes eyes, double c, double s) {
    const Rgb ink = {0.27, 0.18, 0.1};
    // The eyes sit 10% of s above centre and 17% of s either side of it. The line width is 5% of
    // s.
    const double y = c - s * 0.1, dx = s * 0.17, line = s * 0.05;
    cairo_set_line_width(cr, line);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int side = -1; side <= 1; side += 2) {
        double x = c + side * dx;
        // The colour is reset for each eye because some cases switch to red, orange, white or dark
        // grey.
        setColor(cr, ink);
        switch (eyes) {
        case kDots:
            cairo_arc(cr, x, y, s * 0.045, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case kSmiling:
            cairo_arc(cr, x, y + s * 0.03, s * 0.06, M_PI * 1.1, M_PI * 1.9);
            cairo_stroke(cr);
            break;
        case kWink:
            // The left eye is a dot and the right a short closed line.
            if (side < 0) {
                cairo_arc(cr, x, y, s * 0.045, 0, 2 * M_PI);
                cairo_fill(cr);
            } else {
                cairo_move_to(cr, x - s * 0.06, y);
                cairo_line_to(cr, x + s * 0.06, y);
                cairo_stroke(cr);
            }
            break;
        case kHearts:
            setColor(cr, rgb(0xe53935));
            heart(cr, x, y, s * 0.17);
            cairo_fill(cr);
            break;
        case kCrosses:
            cairo_move_to(cr, x - s * 0.05, y - s * 0.05);
            cairo_line_to(cr, x + s * 0.05, y + s * 0.05);
            cairo_move_to(cr, x + s * 0.05, y - s * 0.05);
            cairo_line_to(cr, x - s * 0.05, y + s * 0.05);
            cairo_stroke(cr);
            break;
        case kShades:
            roundedRect(cr, x - s * 0.12, y - s * 0.07, s * 0.24, s * 0.13, s * 0.04);
            setColor(cr, {0.12, 0.12, 0.15});
            cairo_fill(cr);
            // The bridge is drawn once, on the left pass, between the inner edges of the two
            // lenses, in the lens colour still set.
            if (side < 0) {
                cairo_move_to(cr, c - dx + s * 0.12, y - s * 0.03);
                cairo_line_to(cr, c + dx - s * 0.12, y - s * 0.03);
                cairo_stroke(cr);
            }
            break;
        case kWide:
            cairo_arc(cr, x, y, s * 0.08, 0, 2 * M_PI);
            setColor(cr, {1, 1, 1});
            cairo_fill_preserve(cr);
            setColor(cr, ink);
            // The white eyeball gets a thinner outline and a dark pupil. The line width is put
            // back for the second eye.
            cairo_set_line_width(cr, line * 0.6);
            cairo_stroke(cr);
            cairo_arc(cr, x, y, s * 0.035, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_set_line_width(cr, line);
            break;
        case kSleepy:
            // The arc goes backwards from 0.9 pi to 0.1 pi through the bottom, so it curves
            // downward like a closed lid.
            cairo_arc_negative(cr, x, y - s * 0.02, s * 0.06, M_PI * 0.9, M_PI * 0.1);
            cairo_stroke(cr);
            break;
        case kAngry:
            cairo_arc(cr, x, y + s * 0.02, s * 0.04, 0, 2 * M_PI);
            cairo_fill(cr);
            // Brows lowered towards the nose.
            cairo_move_to(cr, x - side * s * 0.08, y - s * 0.05);
            cairo_line_to(cr, x + side * s * 0.07, y - s * 0.12);
            cairo_stroke(cr);
            break;
        case kStars:
            setColor(cr, rgb(0xff8f00));
            star(cr, x, y, s * 0.09);
            cairo_fill(cr);
            break;
        }
    }
}

void drawMouth(cairo_t* cr, Mouth mouth, double c, double s) {
    const Rgb ink = {0.27, 0.18, 0.1};
    // The mouth line is 16% of s below centre; w is its half-width, 20% of s.
    const double y = c + s * 0.16, w = s * 0.2, line = s * 0.05;
    cairo_set_line_width(cr, line);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, ink);
    switch (mouth) {
    case kSmile:
        // An arc from 0.2 pi to 0.8 pi is the lower part of a circle centred above the mouth line.
        cairo_arc(cr, c, y - s * 0.1, s * 0.17, M_PI * 0.2, M_PI * 0.8);
        cairo_stroke(cr);
        break;
    case kGrin:
        cairo_move_to(cr, c - w, y - s * 0.03);
        // The curve runs below the mouth line and close_path joins its ends, giving a D shape
        // filled dark red and outlined thinly.
        cairo_curve_to(cr, c - w * 0.8, y + s * 0.17, c + w * 0.8, y + s * 0.17, c + w, y - s * 0.03);
        cairo_close_path(cr);
        setColor(cr, rgb(0x8d3b2b));
        cairo_fill_preserve(cr);
        setColor(cr, ink);
        cairo_set_line_width(cr, line * 0.6);
        cairo_stroke(cr);
        break;
    case kOpen:
        cairo_save(cr);
        // The translate and scale shape the arc into an ellipse 80% as wide as tall. The built
        // path keeps that shape after restore, and the fill uses it.
        cairo_translate(cr, c, y + s * 0.02);
        cairo_scale(cr, 0.8, 1);
        cairo_arc(cr, 0, 0, s * 0.08, 0, 2 * M_PI);
        cairo_restore(cr);
        setColor(cr, rgb(0x8d3b2b));
        cairo_fill(cr);
        break;
    case kFlat:
        cairo_move_to(cr, c - w * 0.7, y);
        cairo_line_to(cr, c + w * 0.7, y);
        cairo_stroke(cr);
        break;
    case kFrown:
        // An arc from 1.25 pi to 1.75 pi is the upper part of a circle centred below the line, so
        // it bends downward at the ends.
        cairo_arc(cr, c, y + s * 0.12, s * 0.14, M_PI * 1.25, M_PI * 1.75);
        cairo_stroke(cr);
        break;
    case kTongue:
        cairo_arc(cr, c, y - s * 0.08, s * 0.15, M_PI * 0.2, M_PI * 0.8);
        cairo_stroke(cr);
        // A small rounded red square just right of centre under the smile stands for the tongue.
        roundedRect(cr, c - s * 0.02, y + s * 0.02, s * 0.11, s * 0.11, s * 0.05);
        setColor(cr, rgb(0xef5350));
        cairo_fill(cr);
        break;
    case kKiss:
        setColor(cr, rgb(0xe53935));
        heart(cr, c + s * 0.04, y, s * 0.14);
        cairo_fill(cr);
        break;
    case kWavy:
        cairo_move_to(cr, c - w, y);
        cairo_curve_to(cr, c - w / 2, y - s * 0.06, c - w / 2, y + s * 0.06, c, y);
        cairo_curve_to(cr, c + w / 2, y - s * 0.06, c + w / 2, y + s * 0.06, c + w, y);
        cairo_stroke(cr);
        break;
    }
}

// Variant 0: the outline of a face on a key; 1 to 32: the emoticons of the table.
void drawEmoticon(cairo_t* cr, const Art& a) {
    // s is the width and r 46% of it. Variants outside 1 to 32, such as 0 for the panel key, draw
    // an outlined face in the entry's colour.
    const double s = a.w, c = s / 2, r = s * 0.46;
    if (a.variant < 1 || a.variant > 32) {
        const Rgb ink = rgb(a.color);
        cairo_set_line_width(cr, s * 0.07);
        cairo_arc(cr, c, c, r - s * 0.04, 0, 2 * M_PI);
        setColor(cr, ink);
        cairo_stroke(cr);
        cairo_arc(cr, c - s * 0.16, c - s * 0.1, s * 0.05, 0, 2 * M_PI);
        cairo_arc(cr, c + s * 0.16, c - s * 0.1, s * 0.05, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_arc(cr, c, c - s * 0.02, s * 0.22, M_PI * 0.2, M_PI * 0.8);
        cairo_stroke(cr);
        return;
    }
    // variant - 1 is within 0..31 here because the range check above has returned for anything
    // else.
    const EmoticonFace& f = kEmoticons[a.variant - 1];
    const Rgb face = rgb(f.face);
    // The circle is built twice because fillVertical clears the path before the outline stroke.
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    fillVertical(cr, c - r, c + r, shade(face, 0.35), shade(face, -0.12));
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    cairo_set_line_width(cr, s * 0.03);
    setColor(cr, shade(face, -0.35));
    cairo_stroke(cr);
    if (f.blush) {
        // Cheeks are drawn at 35% opacity, 27% of s either side of centre.
        setColor(cr, rgb(0xff5a5a), 0.35);
        for (int side = -1; side <= 1; side += 2) {
            cairo_arc(cr, c + side * s * 0.27, c + s * 0.08, s * 0.07, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    drawEyes(cr, f.eyes, c, s);
    drawMouth(cr, f.mouth, c, s);
    if (f.drop != kNoDrop) {
        // The tear goes below the left eye at (c - 0.2 s, c + 0.05 s); the sweat high on the right
        // at (c + 0.3 s, c - 0.28 s).
        double x = f.drop == kTear ? c - s * 0.2 : c + s * 0.3, y = f.drop == kTear ? c + s * 0.05 : c - s * 0.28;
        cairo_new_path(cr);
        cairo_move_to(cr, x, y - s * 0.09);
        cairo_curve_to(cr, x + s * 0.07, y, x + s * 0.06, y + s * 0.07, x, y + s * 0.07);
        cairo_curve_to(cr, x - s * 0.06, y + s * 0.07, x - s * 0.07, y, x, y - s * 0.09);
        setColor(cr, rgb(0x42a5f5));
        cairo_fill(cr);
    }
}

void draw(cairo_t* cr, const Art& a) {
    // Every Kind value has a case, so each table entry is drawn by exactly one function.
    switch (a.kind) {
    case Kind::GuidePage: drawGuidePage(cr, a); break;
    case Kind::GuideButton: drawGuideButton(cr, a); break;
    case Kind::NavBar: drawNavBar(cr, a); break;
    case Kind::BottomBar: drawBottomBar(cr, a); break;
    case Kind::TabItem: drawTabItem(cr, a); break;
    case Kind::ListRow: drawListRow(cr, a); break;
    case Kind::AppIcon: drawAppIcon(cr, a); break;
    case Kind::NavButton: drawNavButton(cr, a); break;
    case Kind::BarGlyph: drawBarGlyph(cr, a); break;
    case Kind::RoundButton: drawRoundButton(cr, a); break;
    case Kind::PillButton: drawPillButton(cr, a); break;
    case Kind::Avatar: drawAvatar(cr, a); break;
    case Kind::Badge: drawBadge(cr, a); break;
    case Kind::FormButton: drawFormButton(cr, a); break;
    case Kind::Checkbox: drawCheckbox(cr, a); break;
    case Kind::Wheel: drawWheel(cr, a); break;
    case Kind::WheelPointer: drawWheelPointer(cr, a); break;
    case Kind::Emoticon: drawEmoticon(cr, a); break;
    }
}

// The text a picture shows, for those who read the screen as text: its label, a guide page's two
// lines one under the other; "" for pictures without words.
std::string drawnText(const Art& a) {
    // The wheel entry has an empty label, but returning early keeps it titleless whatever its
    // label holds.
    if (a.kind == Kind::Wheel) return {};  // the prizes are the wheel's, not a title
    std::string s = a.label;
    // '|' becomes a line feed, so a guide page's title and subtitle come out as two lines.
    for (auto& c : s)
        if (c == '|') c = '\n';
    return s;
}

// A PNG chunk: length, type, data, and the CRC of type and data.
std::string pngChunk(const std::string& type, const std::string& data) {
    // Builds the chunk as PNG lays it out: a 4-byte big-endian length of the data alone, then type
    // and data, then a big-endian CRC-32 of type and data. For example, 10 data bytes give the
    // length 00 00 00 0A.
    std::string out;
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) out += char((length >> shift) & 0xff);
    std::string body = type + data;
    out += body;
    // zlib's crc32 seeded with 0 is the CRC that PNG chunks use.
    auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8) out += char((crc >> shift) & 0xff);
    return out;
}

// The PNG with its drawn text as an uncompressed UTF-8 "Title" (iTXt), right after the header chunk.
std::string withTitle(const std::string& png, const std::string& title) {
    // 33 bytes: the 8-byte signature plus IHDR's length, type, 13 data bytes and CRC. IHDR must
    // come first, so the new chunk goes right after it.
    constexpr size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;  // signature, then IHDR
    // An empty title, or data too short to hold a header, returns the PNG unchanged.
    if (title.empty() || png.size() < kAfterHeader) return png;
    // After the keyword come five zero bytes: its terminator, compression flag 0, compression
    // method 0, an empty language tag and an empty translated keyword, each of the last two ended
    // by a zero.
    std::string itxt = std::string("Title") + '\0' + '\0' + '\0' + '\0' + '\0' + title;
    return png.substr(0, kAfterHeader) + pngChunk("iTXt", itxt) + png.substr(kAfterHeader);
}

bool render(const Art& a, const std::filesystem::path& dir) {
    // Pixel sizes are rounded, e.g. 57 points gives 114 pixels.
    int pw = int(std::lround(a.w * kScale)), ph = int(std::lround(a.h * kScale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    // Everything after this draws in points.
    cairo_scale(cr, kScale, kScale);
    draw(cr, a);
    // The context is freed once drawing is done; the surface lives on until it has been encoded.
    cairo_destroy(cr);
    // Write beside the target and rename, so a reader never sees half a file.
    std::filesystem::path target = dir / (std::string(a.name) + ".png");
    std::filesystem::path tmp = target;
    tmp += ".tmp";
    std::string png;
    // The PNG is encoded into memory through a callback that appends each block to the string, so
    // the title chunk can be spliced in before anything reaches disk.
    cairo_status_t st = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    // The surface is freed on both paths, before the status is checked.
    cairo_surface_destroy(surface);
    if (st != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "tobrin_artwork_gen: cannot encode %s: %s\n", a.name, cairo_status_to_string(st));
        return false;
    }
    png = withTitle(png, drawnText(a));
    // The stream's state after writing decides success; a failed open or write both report here.
    if (!(std::ofstream(tmp, std::ios::binary) << png)) {
        std::fprintf(stderr, "tobrin_artwork_gen: cannot write %s\n", tmp.c_str());
        return false;
    }
    std::error_code ec;
    // Renaming the finished temporary file over the target replaces any earlier picture of that
    // name in one step.
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        std::fprintf(stderr, "tobrin_artwork_gen: cannot rename %s: %s\n", tmp.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // --list is checked first, so it prints the table without needing or creating an output
    // folder.
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Art& a : kArtwork) std::printf("%s\t%g\t%g\n", a.name, a.w, a.h);
        return 0;
    }
    if (argc < 2) {
        // Exit code 2 is for wrong usage; 1 is for failures.
        std::fprintf(stderr, "usage: tobrin_artwork_gen OUTDIR [NAME...] | --list\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::error_code ec;
    // Creates the folder with any missing parents; an existing folder is not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "tobrin_artwork_gen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    int failures = 0, drawn = 0;
    for (const Art& a : kArtwork) {
        // With only OUTDIR every entry is wanted. Otherwise an entry is drawn when any argument
        // equals its name.
        bool wanted = argc == 2;
        for (int i = 2; i < argc && !wanted; ++i) wanted = std::strcmp(argv[i], a.name) == 0;
        if (!wanted) continue;
        // A failed picture is counted and the loop goes on, so one bad entry does not stop the
        // rest.
        failures += render(a, dir) ? 0 : 1;
        ++drawn;
    }
    // drawn counts table entries matched, so an unknown or repeated name leaves it short. For
    // example, "nav_bg foo" draws nav_bg, finds drawn 1 against 2 names, and exits 1.
    if (argc > 2 && drawn != argc - 2) {
        std::fprintf(stderr, "tobrin_artwork_gen: some names are not in the artwork table\n");
        return 1;
    }
    return failures ? 1 : 0;
}
