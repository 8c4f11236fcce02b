/*
 * Lays out a scrolling table of sections and rows, together with the cells, accessories and
 * selection looks of its rows. reloadData computes all the geometry in one pass: it asks the data
 * source and delegate for section counts, header and footer views and heights, row heights and a
 * cell for every row, stores each section's y positions, and sets the content size. Every query
 * calls ensureLoaded first, so a table not yet in a window loads on first use. A touch highlights
 * a row; lifting on the same row deselects the old selection, selects the new one and tells the
 * delegate, in that order. Cells a reload drops go into per-identifier queues that
 * dequeueReusableCellWithIdentifier takes from. describe lists rows outside the visible area, with
 * drag commands that reach them.
 */
#include "ui/table_view.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "sys/log.h"
#include "ui/keyboard.h"
#include "ui/paint_context.h"

namespace ui {

namespace {
// Width taken from the right of the content view for a checkmark or disclosure indicator.
constexpr double kAccessoryWidth = 33;
constexpr double kSeparatorHeight = 0.5;

Color selectionColor(TableViewCellSelectionStyle s) {
    // Gray style gets light gray; every other style gets blue. The None style never asks, because
    // updateSelectionLook turns the look off first.
    return s == TableViewCellSelectionStyle::Gray ? Color::rgb255(217, 217, 217) : Color::rgb255(4, 123, 231);
}

// What lies in a row follows its highlight (labels and image views show theirs), as on the platform.
void setHighlightedTree(View& v, bool on) {
    // Recurses through every descendant, so labels nested deep in the content view also switch
    // colour.
    v.followHighlight(on);
    for (auto& c : v.subviews()) setHighlightedTree(*c, on);
}
}  // namespace

// ---- DisclosureIndicatorView ----

DisclosureIndicatorView::DisclosureIndicatorView() : Label(Rect{0, 0, 12, 20}, "\u203A") {
    setFont(Font::boldSystem(20));
    setTextColor(Color::rgb255(199, 199, 204));
    setTextAlignment(TextAlignment::Center);
}

void DisclosureIndicatorView::paint(PaintContext& p) const {
    // Draws a ">" chevron centred in the frame. For the default 12x20 frame, h = 9 and the points
    // are (3.75, 5.5), (8.25, 10) and (3.75, 14.5).
    const double cx = frame().width / 2, cy = frame().height / 2, h = std::min(9.0, frame().height * 0.45);
    p.strokeLine({{cx - h / 4, cy - h / 2}, {cx + h / 4, cy}, {cx - h / 4, cy + h / 2}}, currentTextColor(), 2.5,
                 LineCap::Square);
}

Description DisclosureIndicatorView::describe(const ScreenReading& screen) const {
    Description d = Label::describe(screen);
    // With part cleared, the indicator adds no text of its own to the screen reading.
    d.part.clear();
    return d;
}

// ---- TableViewCell ----

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
}

void TableViewCell::ensureParts() {
    // A non-null content view marks the parts as built.
    if (contentView_) return;
    contentView_ = std::make_shared<View>(Rect{0, 0, frame().width, frame().height});
    separator_ = std::make_shared<View>();
    separator_->setUserInteractionEnabled(false);
    separator_->setHidden(true);
    // Counts the background views already attached, so the content view goes right above them:
    // index 2 when both are attached.
    size_t index = 0;
    for (auto& v : {backgroundView_, shownSelectedBackground_})
        if (v && v->superview().get() == this) ++index;
    insertSubview(contentView_, index);
    // The separator is added last so it sits on top; rebuildAccessory relies on it being the last
    // subview.
    addSubview(separator_);
    layoutSubviews();
}

LabelPtr TableViewCell::textLabel() {
    ensureParts();
    // Labels are made on first request; layoutSubviews then gives them their frame for the cell's
    // style.
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(Font::boldSystem(18));
        textLabel_->setBackgroundColor(Color::clear());
        textLabel_->setHighlightedTextColor(Color::white());
        contentView_->addSubview(textLabel_);
        layoutSubviews();
    }
    return textLabel_;
}

LabelPtr TableViewCell::detailTextLabel() {
    // The Default style has no detail label and returns null on every call.
    if (style_ == TableViewCellStyle::Default) return nullptr;
    ensureParts();
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->setFont(Font::system(14));
        detailTextLabel_->setTextColor(Color::gray());
        detailTextLabel_->setBackgroundColor(Color::clear());
        detailTextLabel_->setHighlightedTextColor(Color::white());
        contentView_->addSubview(detailTextLabel_);
        layoutSubviews();
    }
    return detailTextLabel_;
}

ImageViewPtr TableViewCell::imageView() {
    ensureParts();
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        // Inserted at index 0 so it lies below any labels already in the content view.
        contentView_->insertSubview(imageView_, 0);
        layoutSubviews();
    }
    return imageView_;
}

void TableViewCell::setBackgroundView(ViewPtr v) {
    if (v == backgroundView_) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) {
        // Index 0 keeps the background below the selected background and the content view.
        insertSubview(backgroundView_, 0);
        backgroundView_->setFrame(bounds());
    }
}

void TableViewCell::setSelectedBackgroundView(ViewPtr v) {
    selectedBackgroundView_ = std::move(v);
    updateSelectionLook();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
    if (t == accessoryType_) return;
    accessoryType_ = t;
    rebuildAccessory();
}

void TableViewCell::setAccessoryView(ViewPtr v) {
    if (v == accessoryView_) return;
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    rebuildAccessory();
}

void TableViewCell::rebuildAccessory() {
    ensureParts();
    // The standard accessory is remade on every call. A custom accessoryView takes precedence over
    // the type.
    if (standardAccessory_) standardAccessory_->removeFromSuperview();
    standardAccessory_ = nullptr;
    if (accessoryView_) {
        // size() - 1 places it just below the separator.
        insertSubview(accessoryView_, subviews().size() - 1);  // below the separator
    } else if (accessoryType_ != TableViewCellAccessoryType::None) {
        if (accessoryType_ == TableViewCellAccessoryType::Checkmark) {
            auto check = std::make_shared<Label>(Rect{0, 0, 14, 20}, "\u2713");
            check->setTextColor(Color::rgb255(4, 123, 231));
            standardAccessory_ = check;
        } else {
            standardAccessory_ = std::make_shared<DisclosureIndicatorView>();
        }
        insertSubview(standardAccessory_, subviews().size() - 1);
    }
    layoutSubviews();
}

double TableViewCell::accessoryWidth() const {
    // A custom view reserves its own width plus 20, which covers the 10-point right margin
    // layoutSubviews gives it and a 10-point gap.
    if (accessoryView_) return accessoryView_->frame().width + 20;
    return accessoryType_ == TableViewCellAccessoryType::None ? 0 : kAccessoryWidth;
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle s) {
    selectionStyle_ = s;
    updateSelectionLook();
}

void TableViewCell::setSelected(bool selected, bool animated) {
    selected_ = selected;
    updateSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    updateSelectionLook();
}

void TableViewCell::updateSelectionLook() {
    ensureParts();
    // Highlighted or selected shows the selection look, unless the style is None.
    bool on = (highlighted_ || selected_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    ViewPtr want;
    if (on) {
        if (selectedBackgroundView_) {
            want = selectedBackgroundView_;
        } else {
            // The default view is made once and recoloured each time, so a change of style takes
            // effect.
            if (!defaultSelectedBackground_) defaultSelectedBackground_ = std::make_shared<View>();
            defaultSelectedBackground_->setBackgroundColor(selectionColor(selectionStyle_));
            want = defaultSelectedBackground_;
        }
    }
    // Detaches the old view when the look turns off or a different view replaces it.
    if (shownSelectedBackground_ && shownSelectedBackground_ != want) shownSelectedBackground_->removeFromSuperview();
    if (want && want->superview().get() != this) {
        // Goes above the cell's background view when that is attached, otherwise at the bottom;
        // either way it stays below the content view.
        insertSubview(want, backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0);
        want->setFrame(bounds());
    }
    shownSelectedBackground_ = want;
    // ensureParts above guarantees contentView_ is set.
    setHighlightedTree(*contentView_, on);
    markDisplayChanged();
}

void TableViewCell::layoutSubviews() {
    if (!contentView_) return;
    Rect b{0, 0, frame().width, frame().height};
    if (backgroundView_) backgroundView_->setFrame(b);
    if (shownSelectedBackground_) shownSelectedBackground_->setFrame(b);
    double aw = accessoryWidth();
    // The content view is narrowed by the accessory's reserved width.
    contentView_->setFrame({0, 0, std::max(0.0, b.width - aw), b.height});
    if (accessoryView_) {
        Rect f = accessoryView_->frame();
        // A custom accessory sits 10 points from the right edge, centred vertically.
        accessoryView_->setFrame({b.width - 10 - f.width, (b.height - f.height) / 2, f.width, f.height});
    } else if (standardAccessory_) {
        Rect f = standardAccessory_->frame();
        // In a 320-wide cell, a 12-wide disclosure indicator starts at 320 - 20 - 6 - 3 = 291.
        standardAccessory_->setFrame({b.width - 20 - f.width / 2 - 3, (b.height - f.height) / 2, f.width, f.height});
    }
    double cw = contentView_->frame().width;
    // Text starts 15 points in. An image 40 wide moves it to 15 + 40 + 15 = 70; an image view with
    // no image leaves it at 15.
    double x = 15;
    if (imageView_) {
        Size s = imageView_->image() ? imageView_->image()->size : Size{0, 0};
        imageView_->setFrame({x, (b.height - s.height) / 2, s.width, s.height});
        if (s.width > 0) x += s.width + 15;
    }
    // For a 320-wide cell with a standard accessory, the content view is 287 wide, so text with no
    // image gets 287 - 15 - 10 = 262.
    double tw = std::max(0.0, cw - x - 10);
    if (style_ == TableViewCellStyle::Subtitle) {
        // The text goes in the top half and the detail in the bottom half, each kept 2 points from
        // the edge.
        if (textLabel_) textLabel_->setFrame({x, 2, tw, b.height / 2});
        if (detailTextLabel_) detailTextLabel_->setFrame({x, b.height / 2, tw, b.height / 2 - 2});
    } else if (style_ == TableViewCellStyle::Value1 || style_ == TableViewCellStyle::Value2) {
        // Value1 and Value2 are laid out alike: the two labels share the width side by side, with
        // the detail aligned right.
        if (textLabel_) textLabel_->setFrame({x, 0, tw / 2, b.height});
        if (detailTextLabel_) {
            detailTextLabel_->setFrame({x + tw / 2, 0, tw / 2, b.height});
            detailTextLabel_->setTextAlignment(TextAlignment::Right);
        }
    } else if (textLabel_) {
        textLabel_->setFrame({x, 0, tw, b.height});
    }
    // A full-width hairline along the bottom edge; the table view decides its colour and whether
    // it shows.
    separator_->setFrame({0, b.height - kSeparatorHeight, b.width, kSeparatorHeight});
}

Description TableViewCell::describe(const ScreenReading& screen) const {
    std::string line;
    // Joins the row's parts with " | "; a row with no parts reads "(row)".
    for (const std::string& part : screen.partsInside(*this)) line += (line.empty() ? "" : " | ") + part;
    return {.line = "- " + (line.empty() ? std::string("(row)") : line), .whole = true, .takesTaps = true};
}

// ---- TableView ----

TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Grouped ? 10 : kPlainDecorationHeight),
      sectionFooterHeight_(style == TableViewStyle::Grouped ? 10 : kPlainDecorationHeight),
      separatorColor_(Color::rgb255(200, 199, 204)) {
    setBackgroundColor(style == TableViewStyle::Grouped ? groupedBackgroundColor() : Color::white());
    setAlwaysBounceVertical(true);
    setClipsToBounds(true);
}

TableView::~TableView() = default;

void TableView::setDataSource(const std::weak_ptr<TableViewDataSource>& d) {
    dataSource_ = d;
    // Marks the data stale so the next query reloads. The reload happens now only in a window;
    // otherwise it waits for didMoveToWindow or the first query.
    loaded_ = false;
    if (window()) reloadData();
}

void TableView::setDelegate(const std::weak_ptr<TableViewDelegate>& d) {
    tableDelegate_ = d;
    // The same object also serves as the scroll delegate; an expired pointer hands ScrollView an
    // empty one.
    std::weak_ptr<ScrollViewDelegate> scroll = d.lock();
    ScrollView::setDelegate(scroll);
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
    separatorStyle_ = s;
    layoutCells();
}

void TableView::setSeparatorColor(Color c) {
    separatorColor_ = c;
    layoutCells();
}

void TableView::setBackgroundView(ViewPtr v) {
    if (v == backgroundView_) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) {
        insertSubview(backgroundView_, 0);
        backgroundView_->setFrame(bounds());
    }
}

// A grouped table keeps its gaps between sections; a plain one shows a header or footer only
// where the delegate gives a view for it.
double TableView::defaultDecorationHeight(const ViewPtr& view, double height) const {
    // A plain table with no view gives 0; a grouped table gives the height, 10 by default.
    return style_ == TableViewStyle::Plain && !view ? 0 : height;
}

void TableView::ensureLoaded() {
    // reloading_ stops queries the data source makes during reloadData from starting another
    // reload.
    if (!loaded_ && !reloading_) reloadData();
}

void TableView::didMoveToWindow() {
    if (window() && !loaded_) reloadData();
}

void TableView::setFrame(Rect f) {
    // Compared before ScrollView::setFrame replaces the frame.
    bool widthChanged = f.width != frame().width;
    bool heightChanged = f.height != frame().height;
    ScrollView::setFrame(f);
    if (backgroundView_) backgroundView_->setFrame(bounds());
    // Row y positions do not depend on width, so only the widths of cells, decorations and content
    // need updating.
    if (loaded_ && widthChanged) {
        setContentSize({f.width, contentSize().height});
        layoutCells();
        layoutDecorations();
    }
    // A table made taller (the keyboard going away) shows no gap below its last row: the offset
    // comes back within the content. Made shorter, it keeps its offset.
    if (heightChanged) {
        Point offset = contentOffset();
        Point mn = minimumOffset(), mx = maximumOffset();
        Point within{std::clamp(offset.x, mn.x, mx.x), std::clamp(offset.y, mn.y, mx.y)};
        // Skipped while dragging, so a drag in progress is not pulled around.
        if (!isDragging() && !(within == offset)) setContentOffset(within, false);
        placeHeaders();
    }
}

void TableView::makeRoomForKeyboard(double fullHeight) {
    Rect f = frame();
    // The keyboard's allowance is taken from the full height, never below 0.
    f.height = std::max(0.0, fullHeight - keyboardAllowance());
    setFrame(f);
}

void TableView::restoreHeightAfterKeyboard(double fullHeight) {
    Rect f = frame();
    f.height = fullHeight;
    setFrame(f);
}

void TableView::scrollToRowAtIndexPath(IndexPath ip, TableViewScrollPosition position, bool animated) {
    Rect row = rectForRowAtIndexPath(ip);
    // An out-of-range path gives an empty rect and no cell, so nothing scrolls; a zero-height row
    // that has a cell still scrolls.
    if (row.height <= 0 && !cellForRowAtIndexPath(ip)) return;
    double h = frame().height, y = contentOffset().y;
    switch (position) {
    case TableViewScrollPosition::Top: y = row.y; break;
    case TableViewScrollPosition::Middle: y = row.y + row.height / 2 - h / 2; break;
    // With a 400-high table and a row at y 1000 of height 44, Bottom gives 644 and Middle gives
    // 1022 - 200 = 822.
    case TableViewScrollPosition::Bottom: y = row.maxY() - h; break;
    case TableViewScrollPosition::None:
        // None scrolls the least: only when the row is partly out of view, and only far enough to
        // bring it in.
        if (row.y < y) y = row.y;
        else if (row.maxY() > y + h) y = row.maxY() - h;
        break;
    }
    Point mn = minimumOffset(), mx = maximumOffset();
    setContentOffset({contentOffset().x, std::clamp(y, mn.y, mx.y)}, animated);
}

void TableView::reloadData() {
    if (reloading_) return;
    // Holds the table alive until the reload finishes.
    auto keep = weak_from_this().lock();  // a data source may drop the last owner
    reloading_ = true;
    loaded_ = true;
    // Old index paths may no longer exist, so the touch and the selection are dropped.
    touched_.reset();
    selected_.reset();
    auto ds = dataSource();
    auto dg = tableDelegate();

    // Old headers and footers are detached; layoutDecorations attaches the new ones.
    for (auto& s : sections_) {
        if (s.header) s.header->removeFromSuperview();
        if (s.footer) s.footer->removeFromSuperview();
    }
    std::vector<Section> sections;
    // Negative counts become 0. With no data source there are no sections, so the later calls on
    // ds never run.
    int n = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    double y = 0;
    for (int s = 0; s < n; ++s) {
        Section sec;
        sec.headerY = y;
        sec.header = dg ? dg->tableView_viewForHeaderInSection(*this, s) : nullptr;
        // The delegate's height wins when it gives one; otherwise the style default applies.
        // Negative heights become 0.
        sec.headerHeight = std::max(0.0, (dg ? dg->tableView_heightForHeaderInSection(*this, s) : std::nullopt)
                                             .value_or(defaultDecorationHeight(sec.header, sectionHeaderHeight_)));
        y += sec.headerHeight;
        int rows = std::max(0, ds->tableView_numberOfRowsInSection(*this, s));
        for (int r = 0; r < rows; ++r) {
            double h = (dg ? dg->tableView_heightForRowAtIndexPath(*this, {s, r}) : std::nullopt).value_or(rowHeight_);
            h = std::max(0.0, h);
            sec.rowY.push_back(y);
            sec.rowHeight.push_back(h);
            // Heights accumulate: a 10-point header and two 44-point rows give row ys 10 and 54, a
            // footer at 98, and with a 10-point footer the next section starts at 108.
            y += h;
        }
        sec.footerY = y;
        sec.footer = dg ? dg->tableView_viewForFooterInSection(*this, s) : nullptr;
        sec.footerHeight = std::max(0.0, (dg ? dg->tableView_heightForFooterInSection(*this, s) : std::nullopt)
                                             .value_or(defaultDecorationHeight(sec.footer, sectionFooterHeight_)));
        y += sec.footerHeight;
        sections.push_back(std::move(sec));
    }
    sections_ = std::move(sections);

    // cells_ still holds the previous load's cells while the data source is asked.
    std::map<IndexPath, TableViewCellPtr> fresh;
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        for (int r = 0; r < static_cast<int>(sections_[s].rowY.size()); ++r) {
            auto cell = ds->tableView_cellForRowAtIndexPath(*this, {s, r});
            if (!cell) {
                // The row keeps its height and position but has no cell.
                sys::warningLogf("TableView: the data source gave no cell for row %d of section %d", r, s);
                continue;
            }
            fresh[{s, r}] = std::move(cell);
        }
    }
    for (auto& [ip, cell] : cells_) {
        // A cell the data source gave again stays where it is. Any other old cell is detached and
        // queued for reuse when it has an identifier; without one it is dropped.
        bool kept = std::any_of(fresh.begin(), fresh.end(), [&](const auto& e) { return e.second == cell; });
        if (kept) continue;
        cell->removeFromSuperview();
        if (!cell->reuseIdentifier().empty()) reuseQueue_[cell->reuseIdentifier()].push_back(cell);
    }
    cells_ = std::move(fresh);
    for (auto& [ip, cell] : cells_) {
        // Each cell starts plain, matching the cleared selected_.
        cell->setHighlighted(false);
        cell->setSelected(false);
    }
    // The content is as wide as the table and as tall as the sum of all sections.
    setContentSize({frame().width, y});
    layoutCells();
    layoutDecorations();
    reloading_ = false;
    markDisplayChanged();
}

void TableView::layoutCells() {
    // Cells are inserted in key order, right above the background view when it is attached, so
    // headers and footers added later lie over them.
    size_t index = backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0;
    for (auto& [ip, cell] : cells_) {
        cell->ensureParts();
        cell->setFrame(rectForRowAtIndexPath(ip));
        if (cell->superview().get() != this) insertSubview(cell, index);
        ++index;
        cell->separator_->setHidden(separatorStyle_ == TableViewCellSeparatorStyle::None);
        cell->separator_->setBackgroundColor(separatorColor_);
        cell->layoutSubviews();
    }
}

void TableView::layoutDecorations() {
    double w = frame().width;
    for (auto& s : sections_) {
        // Zero-height decorations stay detached.
        if (s.header && s.headerHeight > 0) {
            s.header->setFrame({0, s.headerY, w, s.headerHeight});
            addSubview(s.header);
        }
        if (s.footer && s.footerHeight > 0) {
            s.footer->setFrame({0, s.footerY, w, s.footerHeight});
            addSubview(s.footer);
        }
    }
    placeHeaders();
}

// Headers of a plain table stay at the top of the visible part while their section's rows scroll.
void TableView::placeHeaders() {
    if (backgroundView_) {
        Rect b = bounds();
        backgroundView_->setFrame({b.x, b.y, b.width, b.height});
    }
    if (style_ != TableViewStyle::Plain) return;
    // The top of the visible area, below the content inset.
    double top = contentOffset().y + contentInset().top;
    for (auto& s : sections_) {
        if (!s.header || s.headerHeight <= 0) continue;
        // Pins a header to the top while its section is in view, and pushes it up as the section
        // ends. With headerY 0, height 22 and footerY 500: top 100 gives 100, top 490 gives 478,
        // and top -10 gives 0.
        double y = std::max(s.headerY, std::min(top, s.footerY - s.headerHeight));
        Rect f = s.header->frame();
        s.header->setFrame({f.x, y, f.width, f.height});
    }
}

// Re-pins the headers after each scroll.
void TableView::didScroll() { placeHeaders(); }

int TableView::numberOfSections() {
    ensureLoaded();
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureLoaded();
    // Out-of-range sections have 0 rows.
    if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
    return static_cast<int>(sections_[section].rowY.size());
}

TableViewCellPtr TableView::cellForRowAtIndexPath(IndexPath ip) {
    ensureLoaded();
    auto it = cells_.find(ip);
    return it == cells_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
    ensureLoaded();
    for (auto& [ip, c] : cells_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureLoaded();
    // Points beyond the table's width match no row. y is compared with content positions, and
    // zero-height rows never match.
    if (p.x < 0 || p.x >= frame().width) return std::nullopt;
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        const auto& sec = sections_[s];
        for (int r = 0; r < static_cast<int>(sec.rowY.size()); ++r)
            if (p.y >= sec.rowY[r] && p.y < sec.rowY[r] + sec.rowHeight[r]) return IndexPath{s, r};
    }
    return std::nullopt;
}

Rect TableView::rectForRowAtIndexPath(IndexPath ip) {
    ensureLoaded();
    // Out-of-range paths give an empty rect, which callers treat as no row.
    if (ip.section < 0 || ip.section >= static_cast<int>(sections_.size())) return {};
    const auto& sec = sections_[ip.section];
    if (ip.row < 0 || ip.row >= static_cast<int>(sec.rowY.size())) return {};
    return {0, sec.rowY[ip.row], frame().width, sec.rowHeight[ip.row]};
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
    return {0, sections_[section].headerY, frame().width, sections_[section].headerHeight};
}

ViewPtr TableView::headerViewForSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return nullptr;
    return sections_[section].header;
}

std::vector<TableViewCellPtr> TableView::visibleCells() {
    ensureLoaded();
    Rect b = bounds();
    std::vector<TableViewCellPtr> out;
    for (auto& [ip, cell] : cells_) {
        Rect f = cell->frame();
        // Keeps cells whose frame overlaps the table's bounds vertically.
        if (f.maxY() > b.y && f.y < b.maxY()) out.push_back(cell);
    }
    return out;
}

void TableView::selectRowAtIndexPath(IndexPath ip, bool animated) {
    ensureLoaded();
    // The previous row's cell is cleared before the new path is checked.
    if (selected_ && *selected_ != ip)
        if (auto old = cellForRowAtIndexPath(*selected_)) old->setSelected(false, animated);
    // A path with no height and no cell leaves nothing newly selected.
    if (rectForRowAtIndexPath(ip).height <= 0 && !cellForRowAtIndexPath(ip)) return;
    selected_ = ip;
    if (auto cell = cellForRowAtIndexPath(ip)) cell->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath ip, bool animated) {
    // The cell is cleared even when a different row is recorded as selected.
    if (selected_ && *selected_ == ip) selected_.reset();
    if (auto cell = cellForRowAtIndexPath(ip)) cell->setSelected(false, animated);
}

TableViewCellPtr TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = reuseQueue_.find(identifier);
    if (it == reuseQueue_.end() || it->second.empty()) return nullptr;
    // The most recently queued cell comes back first, with its old selection and highlight
    // cleared.
    auto cell = it->second.back();
    it->second.pop_back();
    cell->setSelected(false);
    cell->setHighlighted(false);
    return cell;
}

void TableView::touchesBegan(Point p) {
    ensureLoaded();
    touched_.reset();
    // No row is highlighted while selection is off or the table is scrolling.
    if (!allowsSelection_ || isDragging()) return;
    touched_ = indexPathForRowAtPoint(p);
    if (touched_)
        if (auto cell = cellForRowAtIndexPath(*touched_)) cell->setHighlighted(true);
}

void TableView::touchesMoved(Point p) {
    if (!touched_) return;
    // Moving onto another row, or starting a scroll, drops the highlight.
    if (isDragging() || indexPathForRowAtPoint(p) != touched_) touchesCancelled();
}

void TableView::touchesEnded(Point p) {
    if (!touched_) return;
    IndexPath ip = *touched_;
    touched_.reset();
    if (auto cell = cellForRowAtIndexPath(ip)) cell->setHighlighted(false);
    // Lifted off the row: the highlight goes and nothing is selected.
    if (indexPathForRowAtPoint(p) != ip) return;
    // Holds the table alive, because delegate callbacks may drop its last owner.
    auto keep = weak_from_this().lock();
    auto dg = tableDelegate();
    // The delegate hears about the deselection before the selection. Tapping the row already
    // selected skips the deselection and reports the selection again.
    if (selected_ && *selected_ != ip) {
        IndexPath old = *selected_;
        deselectRowAtIndexPath(old, false);
        if (dg) dg->tableView_didDeselectRowAtIndexPath(*this, old);
    }
    selectRowAtIndexPath(ip, false);
    if (dg) dg->tableView_didSelectRowAtIndexPath(*this, ip);
}

void TableView::touchesCancelled() {
    if (!touched_) return;
    if (auto cell = cellForRowAtIndexPath(*touched_)) cell->setHighlighted(false);
    touched_.reset();
}

namespace {
// The drag that scrolls a visible area by half its height (down: the content moves up).
std::string verticalDrag(const Rect& visible, bool down) {
    // Coordinates are rounded to whole numbers.
    auto at = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
    std::string x = at(visible.x + visible.width / 2);
    // For a visible area at 0,0 sized 320x480, a downward scroll reads "drag 160 360 160 120".
    std::string low = at(visible.y + visible.height * 0.75), high = at(visible.y + visible.height * 0.25);
    return down ? "drag " + x + " " + low + " " + x + " " + high : "drag " + x + " " + high + " " + x + " " + low;
}
}  // namespace

Description TableView::describe(const ScreenReading& screen) const {
    std::vector<std::string> above, below;
    const double top = contentOffset().y;
    for (const auto& [path, cell] : cells_) {
        // Skips hidden rows and rows the screen reading already shows.
        if (!cell || cell->isHidden() || screen.shows(*cell)) continue;
        (cell->frame().y < top ? above : below).push_back(cell->describe(screen).line);
    }
    if (above.empty() && below.empty()) return {};
    const Rect visible = intersection(frameInWindow(), screen.screen());
    std::string out = "(rows off-screen:";
    if (!below.empty()) out += " " + verticalDrag(visible, true) + " scrolls down";
    // A comma separates the two commands when both appear.
    if (!above.empty()) out += (below.empty() ? " " : ", ") + verticalDrag(visible, false) + " scrolls up";
    out += ")";
    for (auto& line : above) out += "\n" + line + " (off-screen, above)";
    for (auto& line : below) out += "\n" + line + " (off-screen, below)";
    return {.after = out};
}

}  // namespace ui
