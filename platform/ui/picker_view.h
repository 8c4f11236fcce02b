#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/label.h"
#include "ui/scroll_view.h"

namespace ui {

// One wheel of rows by text, turned by dragging or by a tap on a row; it comes to rest with a row
// in the band across its middle, which is the chosen row.
class PickerView : public ScrollView {
public:
    static constexpr double kRowHeight = 44;
    static constexpr double kHeight = 216;

    explicit PickerView(Rect frame = {0, 0, 320, kHeight});

    const std::vector<std::string>& rows() const { return rows_; }
    // Keeps the chosen row where it can (clamped to the new rows).
    void setRows(std::vector<std::string> rows);
    int numberOfRows() const { return static_cast<int>(rows_.size()); }
    // The row in the band (-1 without rows). While the wheel turns, the row it will stop on.
    int selectedRow() const { return selected_; }
    // By the program: turns the wheel to the row (clamped) without telling onSelect.
    void selectRow(int row, bool animated = false);
    // The first row with exactly this text, or -1.
    int rowWithText(const std::string& text) const;
    std::string selectedText() const;
    Font font() const { return font_; }
    void setFont(Font f);

    // A person turned the wheel to a row (a drag that came to rest, or a tap on a row).
    void setOnSelect(std::function<void(int row)> f) { onSelect_ = std::move(f); }

    // Where the content rests with `row` in the band.
    Point offsetForRow(int row) const;
    // A finger's path, in window points, that turns the wheel from where it is to bring `row` into
    // the band: from the middle of the wheel up or down by the rows between (it may end off the
    // screen, as a long turn of a wheel does).
    std::pair<Point, Point> dragBringing(int row) const;
    // Labels of the rows, top to bottom (for the screen reader and tests).
    const std::vector<LabelPtr>& rowLabels() const { return labels_; }

    void setFrame(Rect f) override;
    void layoutSubviews() override;
    void touchesBegan(Point p) override;
    void touchesEnded(Point p) override;
    void touchesCancelled() override;
    // Answers the console's `pick TEXT` when it has a row TEXT: turns to it as a finger would.
    Description describe(const ScreenReading& screen) const override;
    bool runConsoleCommand(const std::string& name, const std::string& args, std::ostream& out) override;

protected:
    void didScroll() override;
    Point restingOffset(Point clamped) const override;
    void willComeToRest(Point offset) override;

private:
    double bandTop() const;
    int rowAtOffset(double y) const;
    void relayout();
    void recolour();
    std::vector<std::string> rows_;
    std::vector<LabelPtr> labels_;
    ViewPtr bandTop_, bandBottom_;
    Font font_ = Font::system(20);
    int selected_ = -1;
    bool touching_ = false;
    std::function<void(int)> onSelect_;
};

using PickerViewPtr = std::shared_ptr<PickerView>;

}  // namespace ui
