#pragma once
// The string category for short texts that mix words and emoticons. An emoticon token is a name in
// square brackets ("[12]"), shown as the application image of that name ("12.png"); every other
// character is a label of its own. The items flow left to right in lines s + 4 points high (s the
// font size), breaking before an item that would reach the width; a token is a square of s + 4.
// Characters are code points, so an emoji is never cut in two. Nothing is kept between calls.
#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/view.h"

// Appends the text's parts, in order: plain runs and tokens. A token runs from a "[" to the first
// "]" after it; a "[" without a "]" after it leaves the rest of the text one plain part. A text
// that ends with a token ends with an empty part.
void parseRichTextToArray(const std::string& text, std::vector<std::string>& array);

// Whether a part of the split is a token, and the image name a token bears (without its brackets).
bool isRichTextToken(const std::string& part);
std::string richTextImageName(const std::string& token);

// The size the laid-out text needs: one line's height at least; the width of the items when it
// fits on one line, else the whole width. With cutNumber > 0 the parts are taken while their
// lengths (in characters, a token's brackets included) add up to at most cutNumber; a part that
// would pass it is left out with all after it.
ui::Size sizeOfRichTextWithFontSize_andConstrainedToWidth_andCutNumber(const std::string& text, double fontSize,
                                                                       double width, int cutNumber);

// Adds the laid-out text to the view (beside what it holds), moved by the offsets: a label of the
// default text colour for each character, an image view for each token.
void drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_andCutNumber(
    const std::string& text, const ui::ViewPtr& view, double fontSize, double width, double leftOff, double topOff,
    int cutNumber);
// The same without a limit, the character labels in the colour given.
void drawRichTextToView_andFontSize_andConstrainedToWidth_andLeftOff_andTopOff_wordsColor(
    const std::string& text, const ui::ViewPtr& view, double fontSize, double width, double leftOff, double topOff,
    ui::Color wordsColor);
