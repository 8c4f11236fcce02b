/*
 * Checks the table view against a data source of configurable sections and heights. The tests
 * cover row and decoration layout in plain and grouped styles, loading when the table enters a
 * window, cell reuse through the identifier queue, touch selection and highlighting, cell subview
 * order, floating plain headers, scrolling a row into view, and keeping the offset valid when the
 * frame changes. Source serves cells labelled with their index path in a tagged label and records
 * selections. TableFixture builds a table wired to it, and adding the table to the shared window
 * is what loads it.
 */
#include "ui/table_view.h"

#include <gtest/gtest.h>

#include <map>

#include "ui/screen.h"
#include "ui/window.h"

namespace {

using ui::IndexPath;
using ui::Rect;
using ui::TableView;
using ui::TableViewCell;
using ui::TableViewCellPtr;

// A screen-like source: sections of given row counts; builds a row's cell only when the table
// shows none there (the pattern the menus use), or always takes a new/dequeued one.
struct Source : ui::TableViewDataSource, ui::TableViewDelegate {
    std::vector<int> rows{3};
    // A section with no entry returns nullopt, so the table falls back to its default row height,
    // 44 in these tests.
    std::map<int, double> rowHeights;  // by section
    // nullopt leaves header and footer heights to the style's default, 10 for grouped tables.
    std::optional<double> headerHeight, footerHeight;
    std::map<int, ui::ViewPtr> headers;
    // keepCells asks the table for the cell already at the row before building, and useQueue then
    // tries the reuse queue. built counts only cells made fresh, so tests can tell reuse from
    // building.
    bool keepCells = true;
    bool useQueue = false;
    int built = 0;
    std::vector<IndexPath> selected;
    ui::TableViewCellSelectionStyle style = ui::TableViewCellSelectionStyle::Blue;

    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(rows.size()); }
    int tableView_numberOfRowsInSection(TableView&, int s) override { return rows[s]; }
    TableViewCellPtr tableView_cellForRowAtIndexPath(TableView& t, IndexPath ip) override {
        TableViewCellPtr cell = keepCells ? t.cellForRowAtIndexPath(ip) : nullptr;
        if (!cell && useQueue) cell = t.dequeueReusableCellWithIdentifier("Id");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(ui::TableViewCellStyle::Default, "Id");
            auto label = std::make_shared<ui::Label>(Rect{10, 5, 100, 20});
            // Tag 1002 is how labelText and the tests find this label again.
            label->setTag(1002);
            label->setHighlightedTextColor(ui::Color::white());
            cell->contentView()->addSubview(label);
            ++built;
        }
        // Set on every call, not only when built, so a changed style also reaches reused cells.
        cell->setSelectionStyle(style);
        std::static_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(1002))
            ->setText("row " + std::to_string(ip.section) + "." + std::to_string(ip.row));
        return cell;
    }
    std::optional<double> tableView_heightForRowAtIndexPath(TableView&, IndexPath ip) override {
        auto it = rowHeights.find(ip.section);
        return it == rowHeights.end() ? std::nullopt : std::optional<double>(it->second);
    }
    std::optional<double> tableView_heightForHeaderInSection(TableView&, int) override { return headerHeight; }
    std::optional<double> tableView_heightForFooterInSection(TableView&, int) override { return footerHeight; }
    ui::ViewPtr tableView_viewForHeaderInSection(TableView&, int s) override {
        auto it = headers.find(s);
        return it == headers.end() ? nullptr : it->second;
    }
    void tableView_didSelectRowAtIndexPath(TableView&, IndexPath ip) override { selected.push_back(ip); }
};

// Expects a cell from Source, whose content view always holds a Label tagged 1002.
std::string labelText(const TableViewCellPtr& cell) {
    return std::static_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(1002))->text();
}

struct TableFixture : ::testing::Test {
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<TableView> table;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});

    // Builds and wires a table but does not load it; loading waits for reloadData or for the
    // window.
    void make(ui::TableViewStyle style = ui::TableViewStyle::Plain, Rect frame = {0, 0, 320, 300}) {
        table = std::make_shared<TableView>(frame, style);
        table->setDataSource(source);
        table->setDelegate(source);
    }
    // A tap as the input path delivers it to a view inside the row, in the table's content coordinates.
    void tap(double x, double y) {
        table->touchesBegan({x, y});
        table->touchesEnded({x, y});
    }
};

TEST_F(TableFixture, LaysOutSectionsRowsAndDecorations) {
    struct Case {
        const char* name;
        ui::TableViewStyle style;
        std::vector<int> rows;
        std::map<int, double> heights;
        std::optional<double> header, footer;
        double contentHeight;
        Rect row01;
    };
    // Grouped {1, 3} at 80 and 40: 10 + 80 + 10 for section 0, then 10 + 3 × 40 + 10 for section
    // 1, 240 in all; section 0 has no row 1, so its rect is empty. With header 30 and footer 0,
    // two rows of 40 make 110, and row 1 starts at 30 + 40 = 70.
    const Case cases[] = {
        {"plain defaults", ui::TableViewStyle::Plain, {3}, {}, {}, {}, 3 * 44, {0, 44, 320, 44}},
        {"plain, height 70", ui::TableViewStyle::Plain, {5}, {{0, 70}}, {}, {}, 350, {0, 70, 320, 70}},
        {"grouped default header/footer 10", ui::TableViewStyle::Grouped, {1, 3}, {{0, 80}, {1, 40}}, {}, {},
         10 + 80 + 10 + 10 + 120 + 10, {0, 0, 0, 0}},
        {"grouped header 30 footer 0", ui::TableViewStyle::Grouped, {2}, {{0, 40}}, 30.0, 0.0, 30 + 80,
         {0, 70, 320, 40}},
        {"no sections", ui::TableViewStyle::Plain, {}, {}, {}, {}, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh source and table per case, so no cells or heights carry over from the previous
        // case.
        source = std::make_shared<Source>();
        source->rows = c.rows;
        source->rowHeights = c.heights;
        source->headerHeight = c.header;
        source->footerHeight = c.footer;
        make(c.style);
        table->reloadData();
        EXPECT_EQ(table->contentSize().height, c.contentHeight);
        EXPECT_EQ(table->contentSize().width, 320);
        EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), c.row01);
        // Every row must have a cell that is a direct subview of the table and sits exactly at its
        // row rect.
        for (size_t s = 0; s < c.rows.size(); ++s)
            for (int r = 0; r < c.rows[s]; ++r) {
                auto cell = table->cellForRowAtIndexPath({static_cast<int>(s), r});
                ASSERT_TRUE(cell);
                EXPECT_EQ(cell->superview(), table);
                EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath({static_cast<int>(s), r}));
            }
    }
    // The second section of the grouped case: header 10 + 80 + footer 10 + header 10.
    source = std::make_shared<Source>();
    source->rows = {1, 3};
    source->rowHeights = {{0, 80}, {1, 40}};
    make(ui::TableViewStyle::Grouped);
    // Adding 2 × 40 for rows 0 and 1 gives y = 190, and y 195 falls inside that row.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 2}), (Rect{0, 190, 320, 40}));
    EXPECT_EQ(table->indexPathForRowAtPoint({5, 195}), (IndexPath{1, 2}));
    EXPECT_EQ(table->indexPathForRowAtPoint({5, 95}), std::nullopt);  // a footer, not a row
    // An out-of-range row gives an empty rect, and a missing section gives no cell.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 3}), (Rect{}));
    EXPECT_EQ(table->cellForRowAtIndexPath({2, 0}), nullptr);
}

TEST_F(TableFixture, LoadsWhenItEntersAWindowAndKeepsCellsAcrossReloads) {
    make();
    // Only adding the table to the window loads it; reloadData is never called in this test.
    EXPECT_FALSE(table->hasLoaded());
    window->addSubview(table);
    ASSERT_TRUE(table->hasLoaded());
    EXPECT_EQ(source->built, 3);
    auto first = table->cellForRowAtIndexPath({0, 1});
    EXPECT_EQ(labelText(first), "row 0.1");

    // The source finds the cell the row already has, so nothing is built again.
    table->reloadData();
    EXPECT_EQ(source->built, 3);
    // The very same cell object comes back, not a new one with the same text.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), first);

    // A dropped row's cell leaves the table and waits in the queue of its identifier.
    source->rows = {2};
    table->reloadData();
    EXPECT_EQ(table->visibleCells().size(), 2u);
    auto queued = table->dequeueReusableCellWithIdentifier("Id");
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->superview(), nullptr);
    // The queue held only the one dropped cell, and queues are kept per identifier.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Id"), nullptr);
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Other"), nullptr);
}

TEST_F(TableFixture, QueueFeedsSourcesThatReuse) {
    source->keepCells = false;
    source->useQueue = true;
    make();
    table->reloadData();
    // keepCells is off, so the table's current cells are ignored and only the queue can prevent
    // building.
    EXPECT_EQ(source->built, 3);
    table->reloadData();  // the first load's cells were not yet queued
    EXPECT_EQ(source->built, 6);
    table->reloadData();  // now they are
    EXPECT_EQ(source->built, 6);
    EXPECT_EQ(table->visibleCells().size(), 3u);
}

TEST_F(TableFixture, TapSelectsTheRowUnderTheFinger) {
    source->rowHeights = {{0, 70}};
    make();
    window->addSubview(table);
    auto cell = table->cellForRowAtIndexPath({0, 2});
    auto label = std::static_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(1002));
    auto orange = std::make_shared<ui::View>();
    cell->setSelectedBackgroundView(orange);

    // Rows are 70 high, so y 150 lands in row 2 (140 to 210). Touch-down only highlights: the
    // selected background is inserted and the label follows, but the delegate hears nothing until
    // the finger lifts.
    table->touchesBegan({100, 150});
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_TRUE(label->isHighlighted());
    EXPECT_EQ(orange->superview(), cell);
    EXPECT_TRUE(source->selected.empty());
    table->touchesEnded({100, 150});
    EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 2}}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    // After the lift the cell is selected rather than highlighted, and its label stays highlighted
    // while it is selected.
    EXPECT_TRUE(cell->isSelected());
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_EQ(orange->superview(), cell);
    // The selected background is resized to fill the whole 320 × 70 cell.
    EXPECT_EQ(orange->frame(), (Rect{0, 0, 320, 70}));
    EXPECT_TRUE(label->isHighlighted());

    // Selecting another row lets the first go.
    tap(10, 10);
    EXPECT_EQ(source->selected.back(), (IndexPath{0, 0}));
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(orange->superview(), nullptr);
    EXPECT_FALSE(label->isHighlighted());

    // Clears both the table's selected index path and the cell's selected flag.
    table->deselectRowAtIndexPath({0, 0}, true);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isSelected());

    // A finger that slides to another row, or is cancelled, selects nothing.
    size_t before = source->selected.size();
    table->touchesBegan({10, 10});
    // Sliding to y 100, which is row 1, cancels the tap that began on row 0.
    table->touchesMoved({10, 100});
    table->touchesEnded({10, 100});
    table->touchesBegan({10, 10});
    table->touchesCancelled();
    table->touchesEnded({10, 10});
    // Three rows of 70 end at 210, so y 500 hits no row.
    tap(10, 500);  // below the rows
    EXPECT_EQ(source->selected.size(), before);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isHighlighted());
}

TEST_F(TableFixture, RowsWithoutSelectionStyleStillReportTheTap) {
    // Style None suppresses the highlight and the selected background, but not the delegate call.
    source->style = ui::TableViewCellSelectionStyle::None;
    make();
    table->reloadData();
    auto cell = table->cellForRowAtIndexPath({0, 0});
    table->touchesBegan({10, 10});
    EXPECT_FALSE(std::static_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(1002))->isHighlighted());
    table->touchesEnded({10, 10});
    EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 0}}));
    EXPECT_EQ(cell->subviews().size(), 2u);  // content view and separator: no selected background

    // With selection disallowed, a tap no longer reaches the delegate.
    table->setAllowsSelection(false);
    tap(10, 10);
    EXPECT_EQ(source->selected.size(), 1u);
}

TEST_F(TableFixture, CellPartsAndAccessory) {
    auto cell = std::make_shared<TableViewCell>(ui::TableViewCellStyle::Default, "X");
    cell->setFrame({0, 0, 320, 70});
    auto bg = std::make_shared<ui::ImageView>(Rect{0, 1, 320, 68});
    cell->setBackgroundView(bg);
    EXPECT_EQ(cell->contentView()->frame(), (Rect{0, 0, 320, 70}));
    // The disclosure indicator takes 320 − 287 = 33 points from the content view's width and sits
    // in that strip.
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(cell->contentView()->frame(), (Rect{0, 0, 287, 70}));
    EXPECT_EQ(bg->frame(), (Rect{0, 0, 320, 70}));  // the background fills the row
    // Back to front: background, content, indicator, separator.
    ASSERT_EQ(cell->subviews().size(), 4u);
    EXPECT_EQ(cell->subviews()[0], bg);
    EXPECT_EQ(cell->subviews()[1], cell->contentView());
    EXPECT_NE(std::dynamic_pointer_cast<ui::DisclosureIndicatorView>(cell->subviews()[2]), nullptr);
    EXPECT_GT(cell->subviews()[2]->frame().x, 287);
    EXPECT_EQ(cell->subviews()[3], cell->separatorView());
    // The default selected background takes its place above the background view.
    cell->setSelected(true);
    // Selecting inserts a default background at index 1, above the background view and below the
    // content, in the colour given here.
    EXPECT_EQ(cell->subviews()[1]->backgroundColor(), ui::Color::rgb255(4, 123, 231));
    cell->setSelected(false);
    // Deselecting removes it again, leaving the four subviews.
    EXPECT_EQ(cell->subviews().size(), 4u);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    EXPECT_EQ(cell->subviews().size(), 3u);
    EXPECT_EQ(cell->contentView()->frame().width, 320);
    EXPECT_EQ(cell->textLabel()->superview(), cell->contentView());
    EXPECT_EQ(cell->detailTextLabel(), nullptr);  // the default style has none
}

TEST_F(TableFixture, SeparatorsFollowTheTable) {
    source->rowHeights = {{0, 50}};
    make();
    table->setSeparatorColor(ui::Color::lightGray());
    table->reloadData();
    auto sep = table->cellForRowAtIndexPath({0, 0})->separatorView();
    EXPECT_FALSE(sep->isHidden());
    EXPECT_EQ(sep->backgroundColor(), ui::Color::lightGray());
    // The separator lies along the row's bottom edge, which is 50 for a row 50 high.
    EXPECT_EQ(sep->frame().maxY(), 50);
    // Changing the table's separator style reaches an existing cell's separator without a reload.
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    EXPECT_TRUE(sep->isHidden());
}

TEST_F(TableFixture, PlainHeadersStayAtTheTopWhileTheirRowsScroll) {
    source->rows = {10, 10};
    source->headerHeight = 30;
    auto h0 = std::make_shared<ui::View>();
    auto h1 = std::make_shared<ui::View>();
    source->headers = {{0, h0}, {1, h1}};
    make(ui::TableViewStyle::Plain, {0, 0, 320, 200});
    table->reloadData();
    // Section 0: header 0..30, rows 30..470; section 1 header at 470.
    EXPECT_EQ(h0->frame(), (Rect{0, 0, 320, 30}));
    EXPECT_EQ(h1->frame().y, 470);
    struct Case {
        double offset, h0y, h1y;
    };
    // Each section's ten rows of 44 span 440. At offsets 100 and 420, header 0 is pinned to the
    // top edge. At 450, pinning would put it at 450, but it must end before header 1 at 470, so it
    // stops at 470 − 30 = 440. At 500, header 0 stays at 440 with its section while header 1 pins
    // at 500. Offset 0 puts both back.
    for (auto c : std::vector<Case>{{100, 100, 470}, {420, 420, 470}, {450, 440, 470}, {500, 440, 500}, {0, 0, 470}}) {
        SCOPED_TRACE(c.offset);
        table->setContentOffset({0, c.offset});
        EXPECT_EQ(h0->frame().y, c.h0y);
        EXPECT_EQ(h1->frame().y, c.h1y);
    }
    // Headers lie above the rows.
    EXPECT_EQ(table->subviews().back(), h1);
}

// Where the delegate names no height: a plain table gives a header view the default height and a
// section without one no room; a grouped table keeps its gaps either way.
TEST_F(TableFixture, DefaultHeaderHeightShowsAHeaderView) {
    struct Case {
        const char* name;
        ui::TableViewStyle style;
        bool headerView;
        std::optional<double> height;
        double firstRowY;
    };
    const Case cases[] = {
        {"plain, a header view", ui::TableViewStyle::Plain, true, {}, TableView::kPlainDecorationHeight},
        {"plain, no header view", ui::TableViewStyle::Plain, false, {}, 0},
        {"plain, a header view and its own height", ui::TableViewStyle::Plain, true, 40.0, 40},
        {"grouped, a header view", ui::TableViewStyle::Grouped, true, {}, 10},
        {"grouped, no header view", ui::TableViewStyle::Grouped, false, {}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source = std::make_shared<Source>();
        source->rows = {2};
        source->headerHeight = c.height;
        auto header = std::make_shared<ui::Label>(Rect{0, 0, 320, 40});
        header->setText("header");
        if (c.headerView) source->headers = {{0, header}};
        make(c.style);
        window->addSubview(table);
        EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).y, c.firstRowY);
        if (c.headerView) {
            EXPECT_EQ(header->superview(), table);
            EXPECT_FALSE(header->isHidden());
            // The header view is resized to the table's width and to exactly the reserved height,
            // whatever its own frame said.
            EXPECT_EQ(header->frame(), (Rect{0, 0, 320, c.firstRowY}));
        }
        // Removed so that the next case's table is the only one in the shared window.
        table->removeFromSuperview();
    }
}

// The rows a person sees, top to bottom, and where the first of them stands in the table.
std::vector<std::string> shownRows(TableView& table) {
    std::vector<std::string> out;
    for (auto& cell : table.visibleCells()) out.push_back(labelText(cell));
    return out;
}

TEST_F(TableFixture, ScrollsARowToTheMiddleAsFarAsTheContentReaches) {
    // 20 rows of 40 in a table 200 high: 800 of content, offsets 0 to 600.
    source->rows = {20};
    source->rowHeights = {{0, 40}};
    make(ui::TableViewStyle::Plain, {0, 0, 320, 200});
    window->addSubview(table);
    // Middle centres the row: row 10 spans 400 to 440, centre 420, less half of 200 gives 320. Row
    // 0 would need −80 and row 19 would need 680, so they clamp to 0 and 600. Top puts row 5 at
    // 200. Bottom puts its lower edge, 240, at 200, giving 40. None moves only as far as needed:
    // row 12 ends at 520, so 520 − 200 = 320. Row 9 (360 to 400) already shows within 320 to 520,
    // so nothing moves.
    struct Case {
        int row;
        ui::TableViewScrollPosition position;
        double offset;
    } cases[] = {
        {10, ui::TableViewScrollPosition::Middle, 10 * 40 + 20 - 100},
        {0, ui::TableViewScrollPosition::Middle, 0},
        {19, ui::TableViewScrollPosition::Middle, 600},
        {5, ui::TableViewScrollPosition::Top, 200},
        {5, ui::TableViewScrollPosition::Bottom, 40},
        {12, ui::TableViewScrollPosition::None, 12 * 40 + 40 - 200},
        {9, ui::TableViewScrollPosition::None, 12 * 40 + 40 - 200},  // already in sight: stays
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.row);
        table->scrollToRowAtIndexPath({0, c.row}, c.position, true);
        EXPECT_EQ(table->contentOffset().y, c.offset);
    }
    // The middle row is the one at the middle of what shows.
    table->scrollToRowAtIndexPath({0, 10}, ui::TableViewScrollPosition::Middle, true);
    auto rows = shownRows(*table);
    // At offset 320, rows 8 to 12 show (320 to 520), five of them, with row 10 third.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2], "row 0.10");
    // A row that is not there moves nothing.
    table->scrollToRowAtIndexPath({0, 40}, ui::TableViewScrollPosition::Top, false);
    // The offset is still the 320 left by the previous call.
    EXPECT_EQ(table->contentOffset().y, 320);
}

TEST_F(TableFixture, AHeightChangeKeepsTheRowsAndBringsTheOffsetBackWithinThem) {
    // A form table that shrinks for the keyboard and grows back when it goes.
    source->rows = {6, 1};
    source->rowHeights = {{0, 40}, {1, 60}};
    source->headerHeight = 10;
    source->footerHeight = 10;
    // Content is 10 + 6 × 40 + 10 + 10 + 60 + 10 = 340, which fits the 372-high frame, so at first
    // there is nothing to scroll.
    make(ui::TableViewStyle::Grouped, {10, 0, 300, 372});
    window->addSubview(table);
    auto cells = table->visibleCells();
    // At 372 − 216 = 156 high the content no longer fits, so scrolling to the last row moves the
    // offset above zero.
    table->setFrame({10, 0, 300, 372 - 216});
    table->scrollToRowAtIndexPath({1, 0}, ui::TableViewScrollPosition::Middle, true);
    double shrunk = table->contentOffset().y;
    EXPECT_GT(shrunk, 0);
    EXPECT_EQ(shownRows(*table).back(), "row 1.0");
    table->setFrame({10, 0, 300, 372});
    // All the content fits again: it rests at the top, every row shown as before.
    EXPECT_EQ(table->contentOffset().y, 0);
    // The same cell objects come back, because resizing does not rebuild them.
    EXPECT_EQ(table->visibleCells(), cells);
    // A 10 header, 240 of rows, then a footer and a header of 10 each put the last section's row
    // at 270.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), (Rect{0, 10 + 240 + 20, 300, 60}));

    // Shrinking keeps the offset where the rows still reach.
    table->setFrame({10, 0, 300, 200});
    table->setContentOffset({0, 100});
    // At 150 high the largest offset is 340 − 150 = 190, so 100 is still valid and is kept.
    table->setFrame({10, 0, 300, 150});
    EXPECT_EQ(table->contentOffset().y, 100);
    // At 300 high the largest offset is 40, so 100 is pulled back to it.
    table->setFrame({10, 0, 300, 300});
    EXPECT_EQ(table->contentOffset().y, 340 - 300);
}

TEST_F(TableFixture, MakesRoomForTheKeyboardByScreenModeAndGivesItBack) {
    struct Case {
        ui::Size points;
        double scale;
        double allowance;
    };
    // Only the 640 x 1136 mode leaves 252 points; the tall screen at scale 1 is another mode.
    for (const Case& c : {Case{{320, 480}, 2, 216}, Case{{320, 568}, 2, 252}, Case{{320, 568}, 1, 216},
                          Case{{320, 480}, 1, 216}}) {
        SCOPED_TRACE(std::to_string(c.points.height) + " at " + std::to_string(c.scale));
        ui::Screen::main().setSize(c.points);
        ui::Screen::main().setScale(c.scale);
        source->rows = {20};
        // The table is the screen height less 44: 436 or 524 in these cases.
        const double full = c.points.height - 44;
        make(ui::TableViewStyle::Plain, {0, 0, 320, full});
        window->addSubview(table);
        // The table shrinks by the allowance that the current screen mode calls for.
        table->makeRoomForKeyboard(full);
        EXPECT_EQ(table->frame(), (Rect{0, 0, 320, full - c.allowance}));
        table->makeRoomForKeyboard(full);
        EXPECT_EQ(table->frame().height, full - c.allowance) << "a second field edited shrinks it no further";
        table->scrollToRowAtIndexPath({0, 19}, ui::TableViewScrollPosition::Middle, false);
        table->restoreHeightAfterKeyboard(full);
        EXPECT_EQ(table->frame(), (Rect{0, 0, 320, full}));
        // Twenty default rows of 44 make 880, so after restoring the largest offset is 880 − full,
        // 444 or 356, and the offset must settle exactly there.
        EXPECT_EQ(table->contentOffset().y, 20 * 44 - full) << "the last row at the bottom, no gap below it";
        table->removeFromSuperview();
    }
    // Screen::main is shared across tests, so its size and scale are put back after the loop.
    ui::Screen::main().reset();
}

}  // namespace
