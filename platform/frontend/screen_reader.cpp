#include "frontend/screen_reader.h"

#include <algorithm>
#include <sstream>

#include "ui/alert_view.h"
#include "ui/control.h"
#include "ui/dump.h"
#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"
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

std::string imageNameOf(const ui::Button& button) {
    auto image = const_cast<ui::Button&>(button).currentImage();
    if (!image) image = const_cast<ui::Button&>(button).currentBackgroundImage();
    return image ? image->name : "";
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
    if (auto* field = dynamic_cast<const ui::TextField*>(&view))
        return field->text().empty() ? field->placeholder() : field->text();
    if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        // A button without a title reads as the name of its picture.
        std::string title = button->currentTitle();
        return title.empty() ? imageNameOf(*button) : title;
    }
    if (auto* label = dynamic_cast<const ui::Label*>(&view)) return label->text();
    return view.displayText();
}

std::vector<std::shared_ptr<ui::View>> findByText(ui::Window& window, const std::string& text) {
    auto views = visibleViews(window);
    std::vector<std::shared_ptr<ui::View>> out;
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (shownText(**it) == text) out.push_back(*it);
    return out;
}

std::vector<std::shared_ptr<ui::View>> findContaining(ui::Window& window, const std::string& text) {
    auto views = visibleViews(window);
    std::vector<std::shared_ptr<ui::View>> out;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        std::string shown = shownText(**it);
        if (!shown.empty() && shown.find(text) != std::string::npos) out.push_back(*it);
    }
    return out;
}

std::shared_ptr<ui::View> tappableAncestor(const std::shared_ptr<ui::View>& view) {
    for (auto v = view; v; v = v->superview())
        if (dynamic_cast<ui::Control*>(v.get()) || dynamic_cast<ui::TableViewCell*>(v.get())) return v;
    return view;
}

std::string describeScreen(ui::Window& window) {
    std::ostringstream title, out;
    std::vector<std::shared_ptr<ui::AlertView>> alerts;
    for (auto& view : visibleViews(window)) {
        if (auto alert = std::dynamic_pointer_cast<ui::AlertView>(view)) {
            alerts.push_back(alert);
            continue;
        }
        if (insideA<ui::AlertView>(*view) || insideA<ui::TableViewCell>(*view)) continue;
        if (auto bar = std::dynamic_pointer_cast<ui::NavigationBar>(view)) {
            title << "== " << bar->displayText() << " ==\n";
            continue;
        }
        if (auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(view)) {
            // A row reads as its texts, left to right.
            std::string line;
            ui::forEachView(cell, true, [&](const ui::ViewPtr& v) {
                // The disclosure indicator is decoration, not text.
                if (dynamic_cast<ui::Label*>(v.get()) && v->typeName() != "DisclosureIndicator" &&
                    !shownText(*v).empty() && !insideA<ui::Button>(*v))
                    line += (line.empty() ? "" : " | ") + shownText(*v);
            });
            out << "- " << (line.empty() ? "(row)" : line) << "\n";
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
            if (field->text().empty())
                out << "<" << field->placeholder() << ">\n";
            else
                out << "<" << (field->isSecureTextEntry() ? std::string(field->text().size(), '*') : field->text())
                    << ">\n";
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
            if (image->currentImage() && r.width * r.height >= window.frame().width * window.frame().height / 2)
                out << "(picture " << image->currentImage()->name << ")\n";
            continue;
        }
        std::string text = view->displayText();
        if (!text.empty()) out << text << "\n";
    }
    if (!alerts.empty()) {
        auto& alert = alerts.back();
        out << "+-- alert: " << alert->title() << "\n";
        if (!alert->message().empty()) out << "| " << alert->message() << "\n";
        out << "|";
        for (int i = 0; i < alert->numberOfButtons(); ++i) out << " " << i << ":[" << alert->buttonTitleAtIndex(i) << "]";
        out << "\n";
    }
    return title.str() + out.str();
}

}  // namespace frontend
