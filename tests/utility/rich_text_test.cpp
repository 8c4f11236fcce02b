// Texts that mix words and emoticon tokens: split into parts, measured, and laid into a view as one
// label a character and one picture a token.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "code/utility/UExtend/RichText.h"
#include "ui/image.h"
#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/text.h"

namespace {

namespace fs = std::filesystem;

// The artwork folder holds the emoticon "12" only; a picture lies beside the folder, outside it.
class RichTextTest : public ::testing::Test {
protected:
    // Gives each test a randomly named folder under the system temp directory, so parallel or
    // repeated runs do not share files. It copies the emoticon "12" picture into "art" and also
    // beside that folder as "secret.png". Then it points picture lookup at "art" only, so a token
    // can resolve "12" and nothing else.
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("tobrin-richtext-" + std::to_string(rd()));
        fs::create_directories(root / "art");
        fs::copy_file(fs::path(TOBRIN_RESOURCES_DIR) / "12.png", root / "art" / "12.png");
        fs::copy_file(fs::path(TOBRIN_RESOURCES_DIR) / "12.png", root / "secret.png");
        ui::Image::setResourceDirectory((root / "art").string());
    }
    void TearDown() override {
        // Puts picture lookup back on the build's resources before deleting the folder, so later
        // tests do not read from a folder that is gone.
        ui::Image::setResourceDirectory(TOBRIN_RESOURCES_DIR);
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root, ec);
    }

    // Measures one character in the system font, by default at size 14, inside a 320-wide box. The
    // tests build every expected position from these widths, so they do not depend on the font's
    // exact metrics.
    static double widthOf(const std::string& ch, double size = 14) {
        return ui::measureText(ch, ui::Font::system(size), 320).width;
    }

    // What a drawing put in the view, in order: "label a @x,y" or "image 12 @x,y 18x18".
    static std::vector<std::string> drawn(const ui::View& view) {
        std::vector<std::string> out;
        // Walks the subviews in the order they were added. Only labels and image views produce
        // lines; any other view is skipped.
        for (auto& v : view.subviews()) {
            auto f = v->frame();
            std::string at = " @" + num(f.x) + "," + num(f.y);
            if (auto label = std::dynamic_pointer_cast<ui::Label>(v))
                out.push_back("label " + label->text() + at);
            else if (auto image = std::dynamic_pointer_cast<ui::ImageView>(v))
                out.push_back("image " + (image->image() ? image->image()->name : "(none)") + at + " " + num(f.width) +
                              "x" + num(f.height));
        }
        return out;
    }
    // Formats a number with the stream's default precision of six significant digits. Expected
    // strings use the same formatting, so fractional widths compare equal.
    static std::string num(double d) {
        std::ostringstream s;
        s << d;
        return s.str();
    }

    // Temporary folder created in SetUp and removed in TearDown.
    fs::path root;
};

TEST_F(RichTextTest, SplitsIntoPlainRunsAndTokens) {
    struct Case {
        std::string text;
        std::vector<std::string> parts;
    };
    // A token that ends the text is followed by an empty part: "[12]" gives "[12]" and "". Text
    // with no bracket pair is one part, and the empty text gives one empty part.
    const Case cases[] = {
        {"ab[12]cd", {"ab", "[12]", "cd"}},
        {"[12]", {"[12]", ""}},
        {"[1][2]", {"[1]", "[2]", ""}},
        {"ab]cd", {"ab]cd"}},
        {"ab[cd", {"ab[cd"}},
        {"", {""}},
        {"[[1]", {"[[1]", ""}},
        // A "]" before the first "[" stays in the plain run; the token is the bracket pair after it.
        {"a]b[1]c", {"a]b", "[1]", "c"}},
        {"]", {"]"}},
        // A "[" without a "]" after it: the rest is plain.
        {"x[1]y[z", {"x", "[1]", "y[z"}},
        {"x[1]y]z[", {"x", "[1]", "y]z["}},
        {"你[好]😀", {"你", "[好]", "😀"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> parts;
        // Parts are appended, so the vector must start empty for the case comparison to hold.
        parseRichTextToArray(c.text, parts);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
    // Parts go after what the array holds.
    std::vector<std::string> parts{"kept"};
    // "a[1]" appends "a", "[1]" and the trailing "" after the existing "kept".
    parseRichTextToArray("a[1]", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"kept", "a", "[1]", ""}));
}

TEST_F(RichTextTest, ATokenNamesThePictureBetweenItsBrackets) {
    // The name drops only the outer first and last characters, so "[[1]" gives "[1" and "[]" gives
    // "".
    EXPECT_EQ(richTextImageName("[12]"), "12");
    EXPECT_EQ(richTextImageName("[[1]"), "[1");
    EXPECT_EQ(richTextImageName("[]"), "");
    // A token needs at least its two brackets. "[]" counts as a token even though its name is
    // empty.
    EXPECT_TRUE(isRichTextToken("[]"));
    EXPECT_FALSE(isRichTextToken("ab"));
    EXPECT_FALSE(isRichTextToken("["));
    EXPECT_FALSE(isRichTextToken(""));
}

// Lines are 18 high, the font size 14 plus 4. A limit of 0 means no character limit.
TEST_F(RichTextTest, MeasuresItemsOnLinesOfFontSizePlusFour) {
    const double a = widthOf("a"), b = widthOf("b"), lf = widthOf("\n");
    struct Case {
        const char* what;
        std::string text;
        double width;
        int limit;
        ui::Size size;
    };
    // Worked limit: in "ab[12]" the plain run counts 2 characters and the token counts 4. A limit
    // of 6 takes everything, 3 drops the token, and 1 drops the two-character run whole. For the
    // width, a token whose right edge would exactly reach a+b+18 moves to a second line, giving
    // height 36. Half a point more keeps it on one line.
    const Case cases[] = {
        {"everything fits", "ab[12]", 320, 0, {a + b + 18, 18}},
        {"empty text: one line", "", 320, 0, {0, 18}},
        {"limit 6 takes the token", "ab[12]", 320, 6, {a + b + 18, 18}},
        {"limit 3 leaves the token out", "ab[12]", 320, 3, {a + b, 18}},
        {"limit 1 leaves the plain run out whole", "ab[12]", 320, 1, {0, 18}},
        {"a token reaching the width breaks", "ab[12]", a + b + 18, 0, {a + b + 18, 36}},
        {"a token short of the width stays", "ab[12]", a + b + 18.5, 0, {a + b + 18, 18}},
        {"an item wider than the width leaves an empty line above it", "[1]", 10, 0, {10, 36}},
        {"two tokens on two lines", "[1][2]", 30, 0, {30, 36}},
        // A line feed is a character like any other: only the width breaks a line.
        {"a line feed stays on the line", "a\nb", 320, 0, {a + lf + b, 18}},
        {"a line feed counts toward the limit", "a\nb", 320, 3, {a + lf + b, 18}},
        {"a line feed is one character too many", "a\nb", 320, 2, {0, 18}},
    };
    for (const auto& c : cases) {
        // Every case measures at font size 14, matching the widths taken by widthOf.
        auto size = sizeOfRichTextWithFontSize_andConstrainedToWidth_andCutNumber(c.text, 14, c.width, c.limit);
        EXPECT_DOUBLE_EQ(size.width, c.size.width) << c.what;
        EXPECT_DOUBLE_EQ(size.height, c.size.height) << c.what;
    }
}

TEST_F(RichTextTest, CountsAnEmojiAsOneCharacterAndNeverCutsIt) {
    const double smile = widthOf("😀"), a = widthOf("a");
    // Guards the width check below: a zero-width emoji would make 2 * smile pass trivially.
    ASSERT_GT(smile, 0);
    // Two characters within a limit of 2: both emoji show; the token would pass it.
    auto size = sizeOfRichTextWithFontSize_andConstrainedToWidth_andCutNumber("😀😀[1]", 14, 320, 2);
    EXPECT_DOUBLE_EQ(size.width, 2 * smile);

    auto view = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 100});
    // Drawing gives one label per character, and the four-byte emoji stays one label rather than
    // being split into bytes.
    drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_andCutNumber("a😀b", view, 14, 320, 0,
                                                                                           0, 0);
    EXPECT_EQ(drawn(*view), (std::vector<std::string>{"label a @0,0", "label 😀 @" + num(a) + ",0",
                                                      "label b @" + num(a + smile) + ",0"}));
}

TEST_F(RichTextTest, DrawsLabelsAndPicturesAtTheOffsetsBesideWhatTheViewHolds) {
    const double a = widthOf("a"), b = widthOf("b");
    auto view = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 100});
    // A pre-existing subview, which the drawing must leave in place and add after.
    view->addSubview(std::make_shared<ui::Label>(ui::Rect{0, 0, 10, 10}, "old"));
    // Left offset 3 and top offset 7 shift every item. The final 0 is the cut number, meaning no
    // limit.
    drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_andCutNumber("ab[12]", view, 14, 320, 3,
                                                                                           7, 0);
    EXPECT_EQ(drawn(*view), (std::vector<std::string>{"label old @0,0", "label a @3,7", "label b @" + num(3 + a) + ",7",
                                                      "image 12 @" + num(3 + a + b) + ",7 18x18"}));
    auto label = std::dynamic_pointer_cast<ui::Label>(view->subviews()[1]);
    ASSERT_TRUE(label);
    // Labels take the system font at the given size, a clear background and the default label text
    // colour.
    EXPECT_EQ(label->font(), ui::Font::system(14));
    EXPECT_TRUE(label->backgroundColor().isClear());
    EXPECT_EQ(label->textColor(), ui::Label().textColor());

    // Cut after the plain run.
    auto cut = std::make_shared<ui::View>();
    // A cut of 3 admits "ab" (2 characters) but not the 4-character token.
    drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_andCutNumber("ab[12]", cut, 14, 320, 0,
                                                                                           0, 3);
    EXPECT_EQ(drawn(*cut), (std::vector<std::string>{"label a @0,0", "label b @" + num(a) + ",0"}));

    // A line feed gets a label of its own on the same line.
    auto feed = std::make_shared<ui::View>();
    // A line feed is drawn as its own label, advancing x by its measured width without starting a
    // new line.
    drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_andCutNumber("a\nb", feed, 14, 320, 0,
                                                                                           0, 0);
    EXPECT_EQ(drawn(*feed), (std::vector<std::string>{"label a @0,0", "label \n @" + num(a) + ",0",
                                                      "label b @" + num(a + widthOf("\n")) + ",0"}));

    // The coloured form has no limit and colours every character; the token breaks to a second line.
    auto coloured = std::make_shared<ui::View>();
    // The width a+b+18 exactly matches the one-line width. The same breaking rule as in measuring
    // therefore moves the token to y 18.
    drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_wordsColor(
        "ab[12]", coloured, 14, a + b + 18, 0, 0, ui::Color::red());
    EXPECT_EQ(drawn(*coloured), (std::vector<std::string>{"label a @0,0", "label b @" + num(a) + ",0",
                                                          "image 12 @0,18 18x18"}));
    // Only labels are checked, because the picture has no text colour.
    for (auto& v : coloured->subviews()) {
        if (auto l = std::dynamic_pointer_cast<ui::Label>(v)) {
            EXPECT_EQ(l->textColor(), ui::Color::red());
        }
    }
}

TEST_F(RichTextTest, ATokenFindsPicturesOnlyInsideTheArtwork) {
    // The picture beside the folder really exists, so an empty result below comes from the lookup
    // rule, not from a missing file.
    ASSERT_TRUE(fs::exists(root / "secret.png"));
    // These are a relative path climbing out of the folder, an absolute path to the same file, a
    // name that is absent, and an empty name.
    const std::string tokens[] = {"[../secret]", "[" + (root / "secret").string() + "]", "[nothing]", "[]"};
    for (const auto& token : tokens) {
        auto view = std::make_shared<ui::View>();
        drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_andCutNumber(token, view, 14, 320,
                                                                                               0, 0, 0);
        // Each token still takes an 18x18 image view at the origin, but with no picture in it.
        EXPECT_EQ(drawn(*view), (std::vector<std::string>{"image (none) @0,0 18x18"})) << token;
    }
}

}  // namespace
