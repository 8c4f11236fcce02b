#pragma once
#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/scroll_view.h"

namespace ui {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray };
enum class TableViewCellSeparatorStyle { None, SingleLine };
// Where scrollToRowAtIndexPath brings a row: as little as needed, or to the top, middle or bottom
// of the visible part.
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

// The ">" at the right edge of a row that leads somewhere.
class DisclosureIndicatorView : public Label {
public:
    DisclosureIndicatorView();
    // A thin chevron in the text colour.
    void paint(PaintContext& p) const override;
    // Decoration: a row does not read it.
    Description describe(const ScreenReading& screen) const override;
};

// One row. Its parts, back to front: background view, selected-background view (only while
// highlighted or selected), content view, accessory, separator line.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // Where a screen puts its own views.
    const std::shared_ptr<View>& contentView() {
        ensureParts();
        return contentView_;
    }
    // The style's own label and image, made in the content view on first use.
    LabelPtr textLabel();
    LabelPtr detailTextLabel();
    ImageViewPtr imageView();

    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr v);
    // nullptr: a plain view in the selection style's colour is made when first needed.
    const ViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(ViewPtr v);

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType t);
    // A view of the screen's own in place of the standard accessory.
    const ViewPtr& accessoryView() const { return accessoryView_; }
    void setAccessoryView(ViewPtr v);

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // The table draws the line along the bottom of the row.
    const ViewPtr& separatorView() {
        ensureParts();
        return separator_;
    }

    void layoutSubviews() override;
    // Reads as one line: "- " and the texts, buttons and fields in it, left to right.
    Description describe(const ScreenReading& screen) const override;

private:
    friend class TableView;
    // Children can only be attached once the cell is owned by a shared_ptr, so they are made on
    // first use rather than in the constructor.
    void ensureParts();
    void updateSelectionLook();
    void rebuildAccessory();
    double accessoryWidth() const;

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    ViewPtr contentView_;
    LabelPtr textLabel_;
    LabelPtr detailTextLabel_;
    ImageViewPtr imageView_;
    ViewPtr backgroundView_;
    ViewPtr selectedBackgroundView_;
    ViewPtr defaultSelectedBackground_;
    ViewPtr shownSelectedBackground_;
    ViewPtr standardAccessory_;
    ViewPtr accessoryView_;
    ViewPtr separator_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    bool selected_ = false;
    bool highlighted_ = false;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

// What fills a table. Held weakly by the table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int tableView_numberOfRowsInSection(TableView&, int section) = 0;
    virtual TableViewCellPtr tableView_cellForRowAtIndexPath(TableView&, IndexPath indexPath) = 0;
};

// Sizes, section decorations and selection. Also hears the scroll events. Held weakly.
// The optional answers mean "the table's own default".
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> tableView_heightForRowAtIndexPath(TableView&, IndexPath) { return std::nullopt; }
    virtual std::optional<double> tableView_heightForHeaderInSection(TableView&, int) { return std::nullopt; }
    virtual std::optional<double> tableView_heightForFooterInSection(TableView&, int) { return std::nullopt; }
    virtual ViewPtr tableView_viewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual ViewPtr tableView_viewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void tableView_didSelectRowAtIndexPath(TableView&, IndexPath) {}
    virtual void tableView_didDeselectRowAtIndexPath(TableView&, IndexPath) {}
};

// A scrolling list of rows in sections. Every row has its cell built and shown (there is no
// virtualisation), so cellForRowAtIndexPath answers for any row of the last load; while the data
// source is asked for a row during reloadData it still answers the cell the row had before, which
// lets screens build a row once and keep it.
class TableView : public ScrollView {
public:
    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }

    void setDataSource(const std::weak_ptr<TableViewDataSource>& d);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(const std::weak_ptr<TableViewDelegate>& d);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }

    // Defaults when the delegate gives no answer. A plain table's section header and footer are 22
    // high where the delegate gives a view for them and take no room where it gives none.
    static constexpr double kPlainDecorationHeight = 22;
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double h) { sectionHeaderHeight_ = h; }
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double h) { sectionFooterHeight_ = h; }

    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(Color c);

    // Lies behind the rows and does not scroll; nullptr for none.
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr v);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool a) { allowsSelection_ = a; }

    // Asks the data source and delegate again for everything; clears the selection.
    void reloadData();
    bool hasLoaded() const { return loaded_; }

    int numberOfSections();
    int numberOfRowsInSection(int section);
    // The cell shown at the row, or nullptr.
    TableViewCellPtr cellForRowAtIndexPath(IndexPath ip);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
    // The row under a point of the table's content, if any.
    std::optional<IndexPath> indexPathForRowAtPoint(Point p);
    // In the table's content coordinates; an empty rect for a row that is not there.
    Rect rectForRowAtIndexPath(IndexPath ip);
    Rect rectForHeaderInSection(int section);
    ViewPtr headerViewForSection(int section);
    // Cells whose rows intersect the visible part of the content.
    std::vector<TableViewCellPtr> visibleCells();
    // Scrolls so the row stands at the position in the visible part, as far as the content
    // reaches (the offset stays between the top and the bottom of the content).
    void scrollToRowAtIndexPath(IndexPath ip, TableViewScrollPosition position, bool animated);
    // A form makes room for the keyboard: the table's height becomes fullHeight less
    // keyboardAllowance() (its origin and width kept), and fullHeight again when the keyboard goes.
    // Growing back brings the offset within the rows.
    void makeRoomForKeyboard(double fullHeight);
    void restoreHeightAfterKeyboard(double fullHeight);

    // The colour behind a grouped table's sections.
    static Color groupedBackgroundColor() { return Color::rgb255(239, 239, 244); }

    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(IndexPath ip, bool animated = false);
    void deselectRowAtIndexPath(IndexPath ip, bool animated);

    // A cell that left the table in an earlier reload, for screens that reuse cells.
    TableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& identifier);

    // Input: a touch on a row highlights it; lifting the finger on the same row selects it and
    // tells the delegate.
    void touchesBegan(Point p) override;
    void touchesMoved(Point p) override;
    void touchesEnded(Point p) override;
    void touchesCancelled() override;

    void didMoveToWindow() override;
    void setFrame(Rect f) override;
    // After its rows on screen, the rows out of sight and the drags that bring them in.
    Description describe(const ScreenReading& screen) const override;

protected:
    void didScroll() override;

private:
    struct Section {
        double headerY = 0, headerHeight = 0, footerY = 0, footerHeight = 0;
        std::vector<double> rowY, rowHeight;
        ViewPtr header, footer;
    };
    void ensureLoaded();
    double defaultDecorationHeight(const ViewPtr& view, double height) const;
    void layoutCells();
    void layoutDecorations();
    void placeHeaders();

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = 44;
    double sectionHeaderHeight_;
    double sectionFooterHeight_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    Color separatorColor_;
    ViewPtr backgroundView_;
    bool allowsSelection_ = true;
    bool loaded_ = false;
    bool reloading_ = false;

    std::vector<Section> sections_;
    std::map<IndexPath, TableViewCellPtr> cells_;
    std::map<std::string, std::vector<TableViewCellPtr>> reuseQueue_;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> touched_;
};

using TableViewPtr = std::shared_ptr<TableView>;

}  // namespace ui
