/*
 * A wheel of text rows built on ScrollView: each row is a centred Label stacked kRowHeight apart
 * in the content, and the content insets let the first and last rows reach a fixed band across the
 * middle. The scroll overrides steer it: restingOffset snaps a resting offset to the nearest row,
 * willComeToRest records that row as selected_ and calls onSelect, and didScroll keeps the two
 * band lines still over the moving rows and recolours the labels. A tap on a row selects it
 * directly, and the console's `pick` turns the wheel with a simulated drag. selected_ stays -1
 * while there are no rows.
 */
#include "ui/picker_view.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "ui/console_command.h"
#include "ui/input.h"

namespace ui {

namespace {
const Color kChosen = Color::black();
const Color kOther = Color::rgb255(150, 150, 150);
const Color kBandLine = Color::rgb255(170, 170, 180);

// Registers the console command `pick` with its help text, and the message its `unanswered` hook
// writes for a TEXT that no picker showed.
const ConsoleCommand::Registration kPick{{
    .name = "pick",
    .help = "  pick TEXT         turn a wheel of the picker on show to the row TEXT (a date picker's\n"
            "                    year, month or day too: pick 1990年)\n",
    .after = "return",
    .unanswered = [](const std::string& text, std::ostream& out) { out << "no picker shows a row \"" << text << "\"\n"; },
}};
}  // namespace

Description PickerView::describe(const ScreenReading& screen) const {
    Description d = ScrollView::describe(screen);
    d.commands.push_back("pick");
    return d;
}

// Declines any other command, and any TEXT not among the rows; otherwise it drags from the wheel's
// middle just far enough to bring the row into the band, and returns what Input::drag reports.
bool PickerView::runConsoleCommand(const std::string& name, const std::string& text, std::ostream&) {
    if (name != "pick" || rowWithText(text) < 0) return false;
    auto [from, to] = dragBringing(rowWithText(text));
    return Input::drag(from, to, 8, window());
}

PickerView::PickerView(Rect frame) : ScrollView(frame) {
    setBackgroundColor(Color::white());
    setClipsToBounds(true);
    setAlwaysBounceVertical(true);
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
}

// The band's top edge, from the top of the visible part.
double PickerView::bandTop() const { return std::max(0.0, (frame().height - kRowHeight) / 2); }

// With the default height of 216, bandTop is (216 - 44) / 2 = 86, so row 0 rests at offset -86 and
// row 3 at 3 * 44 - 86 = 46.
Point PickerView::offsetForRow(int row) const { return {0, row * kRowHeight - bandTop()}; }

std::pair<Point, Point> PickerView::dragBringing(int row) const {
    Rect f = frameInWindow();
    Point from{f.x + f.width / 2, f.y + f.height / 2};
    // The distance the content must move; the finger moves the opposite way. From row 0 (offset
    // -86) to row 3 (offset 46), by is 132, so the finger goes 132 points up from the middle.
    double by = offsetForRow(std::clamp(row, 0, std::max(0, numberOfRows() - 1))).y - contentOffset().y;
    return {from, {from.x, from.y - by}};
}

int PickerView::rowAtOffset(double y) const {
    if (rows_.empty()) return -1;
    // Rounds to the nearest row, so a turn resting between two rows snaps to the closer one:
    // offset 60 gives (60 + 86) / 44 = 3.3, which is row 3.
    int row = static_cast<int>(std::lround((y + bandTop()) / kRowHeight));
    return std::clamp(row, 0, numberOfRows() - 1);
}

void PickerView::setRows(std::vector<std::string> rows) {
    relayout();
    rows_ = std::move(rows);
    for (auto& l : labels_) l->removeFromSuperview();
    labels_.clear();
    for (auto& text : rows_) {
        auto l = View::make<Label>(Rect{}, text);
        l->setTextAlignment(TextAlignment::Center);
        l->setFont(font_);
        addSubview(l);
        labels_.push_back(l);
    }
    relayout();
    // The old choice is clamped to the new rows (row 7 with five new rows becomes row 4), then
    // turned to with selectRow, so onSelect is not called.
    int keep = rows_.empty() ? -1 : std::clamp(selected_, 0, numberOfRows() - 1);
    selected_ = -1;
    if (keep >= 0) selectRow(keep, false);
    recolour();
}

void PickerView::setFont(Font f) {
    font_ = f;
    for (auto& l : labels_) l->setFont(f);
}

int PickerView::rowWithText(const std::string& text) const {
    auto it = std::find(rows_.begin(), rows_.end(), text);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

std::string PickerView::selectedText() const { return selected_ >= 0 ? rows_[selected_] : std::string(); }

void PickerView::selectRow(int row, bool animated) {
    if (rows_.empty()) return;
    selected_ = std::clamp(row, 0, numberOfRows() - 1);
    setContentOffset(offsetForRow(selected_), animated);
    recolour();
}

void PickerView::setFrame(Rect f) {
    ScrollView::setFrame(f);
    relayout();
}

void PickerView::layoutSubviews() { relayout(); }

// The content is the rows; the insets let the first and last rows reach the band.
void PickerView::relayout() {
    double w = frame().width, inset = bandTop();
    setContentInset({inset, 0, std::max(0.0, frame().height - inset - kRowHeight), 0});
    setContentSize({w, rows_.size() * kRowHeight});
    for (size_t i = 0; i < labels_.size(); ++i) labels_[i]->setFrame({0, i * kRowHeight, w, kRowHeight});
    // Children can be attached only once the wheel is owned (not while it is being made).
    if (!bandTop_ && !weak_from_this().expired()) {
        bandTop_ = View::make<View>();
        bandBottom_ = View::make<View>();
        for (auto& v : {bandTop_, bandBottom_}) {
            v->setBackgroundColor(kBandLine);
            v->setUserInteractionEnabled(false);
            addSubview(v);
        }
    }
    // Holds the chosen row in the band when the size or the insets change.
    if (selected_ >= 0) setBoundsOrigin(offsetForRow(selected_));
    didScroll();
}

// The band stays still while the rows turn under it; the row in it reads black, the rest grey.
void PickerView::didScroll() {
    if (!bandTop_) return;
    double y = contentOffset().y + bandTop();
    double w = frame().width;
    // The band lines sit in content coordinates at the visible band, so they follow the offset and
    // look still; bringing them to the front keeps them above the labels.
    bandTop_->setFrame({0, y, w, 1});
    bandBottom_->setFrame({0, y + kRowHeight - 1, w, 1});
    bringSubviewToFront(bandTop_);
    bringSubviewToFront(bandBottom_);
    recolour();
}

void PickerView::recolour() {
    // Reads the band's row from the live offset, so the colours change during a turn, not only
    // once it rests.
    int inBand = rowAtOffset(contentOffset().y);
    for (size_t i = 0; i < labels_.size(); ++i)
        labels_[i]->setTextColor(static_cast<int>(i) == inBand ? kChosen : kOther);
}

Point PickerView::restingOffset(Point clamped) const {
    int row = rowAtOffset(clamped.y);
    // Without rows, the offset the scroll view clamped is left as it is.
    return row < 0 ? clamped : offsetForRow(row);
}

void PickerView::willComeToRest(Point offset) {
    // Called as a turn settles; a programmatic selectRow does not pass through here.
    int row = rowAtOffset(offset.y);
    if (row < 0) return;
    selected_ = row;
    if (onSelect_) onSelect_(row);
}

// A tap on a row above or below the band turns the wheel to it.
void PickerView::touchesBegan(Point) { touching_ = !isDragging(); }

void PickerView::touchesEnded(Point p) {
    if (!touching_) return;
    touching_ = false;
    // The point is taken as a content y: y 100 is row 2. Unlike selectRow alone, a tap also calls
    // onSelect.
    if (rows_.empty() || p.y < 0 || p.y >= rows_.size() * kRowHeight) return;
    int row = static_cast<int>(p.y / kRowHeight);
    selectRow(row, true);
    if (onSelect_) onSelect_(row);
}

void PickerView::touchesCancelled() { touching_ = false; }

}  // namespace ui
