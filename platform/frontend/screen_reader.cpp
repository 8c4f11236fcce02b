#include "frontend/screen_reader.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "ui/alert_view.h"
#include "ui/control.h"
#include "ui/dump.h"
#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"
#include "ui/scroll_view.h"
#include "ui/table_view.h"
#include "ui/text_field.h"

namespace frontend {

namespace {
bool overlaps(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

ui::Rect intersection(const ui::Rect& a, const ui::Rect& b) {
    double x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    double r = std::min(a.maxX(), b.maxX()), btm = std::min(a.maxY(), b.maxY());
    return {x, y, std::max(0.0, r - x), std::max(0.0, btm - y)};
}

// `clip` is the part of the window the ancestors leave visible (views that clip their children).
void collect(const std::shared_ptr<ui::View>& view, const ui::Rect& clip, std::vector<std::shared_ptr<ui::View>>& out) {
    if (view->isHidden() || view->alpha() <= 0.01) return;
    ui::Rect inWindow = view->frameInWindow();
    // A view with no size can still hold visible children (containers laid out by hand).
    if (inWindow.width > 0 && inWindow.height > 0 && overlaps(inWindow, clip)) out.push_back(view);
    ui::Rect childClip = view->clipsToBounds() ? intersection(clip, inWindow) : clip;
    if (childClip.width <= 0 || childClip.height <= 0) return;
    for (auto& child : view->subviews()) collect(child, childClip, out);
}

template <class T>
bool insideA(const ui::View& view) {
    for (auto p = view.superview(); p; p = p->superview())
        if (dynamic_cast<T*>(p.get())) return true;
    return false;
}

// The picture a button shows: its image, else an icon laid over it, else its background.
ui::ImagePtr pictureOf(const ui::Button& button) {
    if (auto image = button.currentImage()) return image;
    auto background = button.currentBackgroundImage();
    const auto& children = button.subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* icon = dynamic_cast<const ui::ImageView*>(it->get());
        if (icon && !icon->isHidden() && icon->currentImage() && icon->currentImage() != background)
            return icon->currentImage();
    }
    return background;
}

// Text over several lines read on one.
std::string oneLine(std::string text) {
    for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, " / ");
    return text;
}
}  // namespace

std::vector<std::shared_ptr<ui::View>> visibleViews(ui::Window& window) {
    std::vector<std::shared_ptr<ui::View>> out;
    ui::Rect bounds{0, 0, window.frame().width, window.frame().height};
    auto self = window.shared_from_this();
    for (auto& child : window.subviews()) collect(child, bounds, out);
    return out;
}

std::string shownText(const ui::View& view) {
    if (auto* alert = dynamic_cast<const ui::AlertView*>(&view)) return alert->title();
    // A field shows its text (dots when secret), or its placeholder while empty.
    if (auto* field = dynamic_cast<const ui::TextField*>(&view)) return field->displayText();
    if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        // A button without a title reads as the words drawn in its picture, else the picture's name.
        std::string title = button->currentTitle();
        if (!title.empty()) return title;
        auto picture = pictureOf(*button);
        if (!picture) return "";
        return picture->drawnText.empty() ? picture->name : oneLine(picture->drawnText);
    }
    if (auto* label = dynamic_cast<const ui::Label*>(&view)) return label->text();
    return view.displayText();
}

std::vector<std::string> namesOf(const ui::View& view) {
    std::vector<std::string> names{shownText(view)};
    if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        if (auto picture = pictureOf(*button)) names.push_back(picture->name);
    } else if (auto* field = dynamic_cast<const ui::TextField*>(&view)) {
        names.push_back(field->placeholder());
    }
    std::erase(names, std::string());
    return names;
}

std::vector<std::shared_ptr<ui::View>> findByText(ui::Window& window, const std::string& text) {
    auto views = visibleViews(window);
    std::vector<std::shared_ptr<ui::View>> out;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto names = namesOf(**it);
        if (std::find(names.begin(), names.end(), text) != names.end()) out.push_back(*it);
    }
    return out;
}

std::vector<std::shared_ptr<ui::View>> findContaining(ui::Window& window, const std::string& text) {
    auto views = visibleViews(window);
    std::vector<std::shared_ptr<ui::View>> out;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto names = namesOf(**it);
        if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.find(text) != std::string::npos; }))
            out.push_back(*it);
    }
    return out;
}

std::shared_ptr<ui::View> tappableAncestor(const std::shared_ptr<ui::View>& view) {
    for (auto v = view; v; v = v->superview())
        if (dynamic_cast<ui::Control*>(v.get()) || dynamic_cast<ui::TableViewCell*>(v.get())) return v;
    return view;
}

namespace {
// A row reads as its texts, buttons and fields, left to right.
std::string rowLine(const std::shared_ptr<ui::TableViewCell>& cell) {
    std::string line;
    auto add = [&](const std::string& part) { line += (line.empty() ? "" : " | ") + part; };
    ui::forEachView(cell, true, [&](const ui::ViewPtr& v) {
        if (insideA<ui::Button>(*v) || insideA<ui::TextField>(*v)) return;
        if (dynamic_cast<ui::TextField*>(v.get())) {
            add("<" + shownText(*v) + ">");
        } else if (dynamic_cast<ui::Button*>(v.get())) {
            if (!shownText(*v).empty()) add("[" + shownText(*v) + "]");
        } else if (dynamic_cast<ui::Label*>(v.get()) && !shownText(*v).empty() &&
                   v->typeName() != "DisclosureIndicator") {  // the ">" is decoration, not text
            add(shownText(*v));
        }
    });
    return "- " + (line.empty() ? std::string("(row)") : line);
}

// Where a drag scrolls a view's visible part by half its height (down: the content moves up).
std::string verticalDrag(const ui::Rect& visible, bool down) {
    auto at = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
    std::string x = at(visible.x + visible.width / 2);
    std::string low = at(visible.y + visible.height * 0.75), high = at(visible.y + visible.height * 0.25);
    return down ? "drag " + x + " " + low + " " + x + " " + high : "drag " + x + " " + high + " " + x + " " + low;
}

// The rows of a table outside its visible part, after the visible ones, with how to bring them in.
void describeOffScreenRows(ui::TableView& table, const std::set<const ui::View*>& shown, const ui::Rect& window,
                           std::ostream& out) {
    std::vector<std::string> above, below;
    const double top = table.contentOffset().y;
    for (int section = 0; section < table.numberOfSections(); ++section)
        for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
            auto cell = table.cellForRowAtIndexPath({section, row});
            if (!cell || cell->isHidden() || shown.count(cell.get())) continue;
            (cell->frame().y < top ? above : below).push_back(rowLine(cell));
        }
    if (above.empty() && below.empty()) return;
    ui::Rect visible = intersection(table.frameInWindow(), window);
    out << "(rows off-screen:";
    if (!below.empty()) out << " " << verticalDrag(visible, true) << " scrolls down";
    if (!above.empty()) out << (below.empty() ? " " : ", ") << verticalDrag(visible, false) << " scrolls up";
    out << ")\n";
    for (auto& line : above) out << line << " (off-screen, above)\n";
    for (auto& line : below) out << line << " (off-screen, below)\n";
}

// Which page of a paging view shows, and how to turn to the next one or go on from the last.
void describePages(ui::ScrollView& pager, const std::vector<std::shared_ptr<ui::View>>& visible, std::ostream& out) {
    ui::Rect f = pager.frameInWindow();
    ui::Size content = pager.contentSize();
    const bool across = content.width > f.width;
    const double page = across ? f.width : f.height;
    if (page <= 0) return;
    const int count = static_cast<int>(std::ceil((across ? content.width : content.height) / page - 0.01));
    const int index = static_cast<int>(std::lround((across ? pager.contentOffset().x : pager.contentOffset().y) / page)) + 1;
    auto at = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
    const double midX = f.x + f.width / 2, midY = f.y + f.height / 2;
    // A swipe across most of the page, from its far edge towards its near one.
    std::string next = across ? "drag " + at(f.maxX() - 20) + " " + at(midY) + " " + at(f.x + 20) + " " + at(midY)
                              : "drag " + at(midX) + " " + at(f.maxY() - 20) + " " + at(midX) + " " + at(f.y + 20);
    std::string back = across ? "drag " + at(f.x + 20) + " " + at(midY) + " " + at(f.maxX() - 20) + " " + at(midY)
                              : "drag " + at(midX) + " " + at(f.y + 20) + " " + at(midX) + " " + at(f.maxY() - 20);
    out << "(page " << index << " of " << count;
    if (index < count) {
        out << ": " << next << " for the next page";
        if (index > 1) out << ", " << back << " for the one before";
    } else {
        out << ", the last";
        for (auto& v : visible)
            if (dynamic_cast<ui::Button*>(v.get()) && v->isDescendantOf(&pager) && !shownText(*v).empty()) {
                out << ": tap " << shownText(*v) << " to go on";
                break;
            }
        if (index > 1) out << "; " << back << " for the page before";
    }
    out << ")\n";
}
}  // namespace

std::string describeScreen(ui::Window& window) {
    std::ostringstream title, out;
    std::vector<std::shared_ptr<ui::AlertView>> alerts;
    const auto visible = visibleViews(window);
    std::set<const ui::View*> shown;
    for (auto& view : visible) shown.insert(view.get());
    const ui::Rect bounds{0, 0, window.frame().width, window.frame().height};
    // A table's rows out of sight are listed once the listing has left the table.
    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<ui::ScrollView> pager;
    for (auto& view : visible) {
        if (table && !view->isDescendantOf(table.get())) {
            describeOffScreenRows(*table, shown, bounds, out);
            table.reset();
        }
        if (auto alert = std::dynamic_pointer_cast<ui::AlertView>(view)) {
            alerts.push_back(alert);
            continue;
        }
        if (insideA<ui::AlertView>(*view) || insideA<ui::TableViewCell>(*view)) continue;
        if (auto bar = std::dynamic_pointer_cast<ui::NavigationBar>(view)) {
            title << "== " << bar->displayText() << " ==\n";
            continue;
        }
        if (auto t = std::dynamic_pointer_cast<ui::TableView>(view)) {
            table = t;
            continue;
        }
        if (auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(view)) {
            out << rowLine(cell) << "\n";
            continue;
        }
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
            out << "[" << shownText(*button) << "]";
            if (button->isSelected()) out << " (selected)";
            if (!button->isEnabled()) out << " (disabled)";
            out << "\n";
            continue;
        }
        if (auto field = std::dynamic_pointer_cast<ui::TextField>(view)) {
            out << "<" << shownText(*field) << ">";
            // A filled field is still tapped by its placeholder.
            if (!field->text().empty() && !field->placeholder().empty()) out << " (" << field->placeholder() << ")";
            out << "\n";
            continue;
        }
        if (insideA<ui::Button>(*view) || insideA<ui::TextField>(*view) || insideA<ui::NavigationBar>(*view)) continue;
        if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) {
            if (!label->text().empty()) out << label->text() << "\n";
            continue;
        }
        // Pictures that fill most of the screen (a guide page) are what the screen shows.
        if (auto image = std::dynamic_pointer_cast<ui::ImageView>(view)) {
            ui::Rect r = image->frameInWindow();
            auto picture = image->currentImage();
            if (picture && r.width * r.height >= bounds.width * bounds.height / 2) {
                out << "(picture " << picture->name;
                if (!picture->drawnText.empty()) out << ": " << oneLine(picture->drawnText);
                out << ")\n";
            }
            continue;
        }
        if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view); scroll && scroll->isPagingEnabled()) {
            pager = scroll;
            continue;
        }
        std::string text = view->displayText();
        if (!text.empty()) out << text << "\n";
    }
    if (table) describeOffScreenRows(*table, shown, bounds, out);
    if (pager) describePages(*pager, visible, out);
    if (!alerts.empty()) {
        auto& alert = alerts.back();
        out << "+-- alert: " << alert->title() << "\n";
        std::istringstream message(alert->message());
        for (std::string line; std::getline(message, line);) out << "| " << line << "\n";
        out << "|";
        for (int i = 0; i < alert->numberOfButtons(); ++i) out << " " << i << ":[" << alert->buttonTitleAtIndex(i) << "]";
        out << "\n";
    }
    return title.str() + out.str();
}

}  // namespace frontend
