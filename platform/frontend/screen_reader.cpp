#include "frontend/screen_reader.h"

#include <algorithm>
#include <functional>
#include <set>

namespace frontend {

namespace {
// Walks the window's views in paint order with whether each shows: `enter` is called for every
// view that is not hidden nor transparent and answers whether to go inside it, `leave` after what
// lies inside it. `clip` is the part of the window the ancestors leave visible.
// The views that others hide: each lies wholly under a view painted after it (not inside it) that
// is opaque and unfaded (a wall over the screen, a bar over a row scrolled beneath it).
std::set<const ui::View*> coveredViews(ui::Window& window) {
    struct Seen {
        const ui::View* view;
        ui::Rect rect;
        bool opaque;
    };
    std::vector<Seen> seen;  // paint order
    const ui::Rect bounds{0, 0, window.frame().width, window.frame().height};
    std::function<void(const std::shared_ptr<ui::View>&, const ui::Rect&, double)> visit =
        [&](const std::shared_ptr<ui::View>& view, const ui::Rect& clip, double alpha) {
            if (view->isHidden() || view->alpha() <= 0.01) return;
            alpha *= view->alpha() * view->stateOpacity();
            const ui::Rect inWindow = view->frameInWindow();
            const ui::Rect rect = ui::intersection(inWindow, clip);
            const bool opaque = alpha >= 0.99 && view->backgroundColor().a >= 0.99 && view->rotation() == 0 &&
                                view->cornerRadius() == 0;
            if (rect.width > 0 && rect.height > 0) seen.push_back({view.get(), rect, opaque});
            const ui::Rect childClip = view->clipsToBounds() ? ui::intersection(clip, inWindow) : clip;
            if (childClip.width <= 0 || childClip.height <= 0) return;
            for (const auto& child : std::vector<std::shared_ptr<ui::View>>(view->subviews())) visit(child, childClip, alpha);
        };
    for (const auto& child : std::vector<std::shared_ptr<ui::View>>(window.subviews())) visit(child, bounds, 1);
    auto inside = [](const ui::Rect& inner, const ui::Rect& outer) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
    };
    std::set<const ui::View*> covered;
    for (size_t j = 0; j < seen.size(); ++j) {
        if (!seen[j].opaque) continue;
        for (size_t i = 0; i < j; ++i)
            if (inside(seen[i].rect, seen[j].rect) && !seen[j].view->isDescendantOf(seen[i].view))
                covered.insert(seen[i].view);
    }
    return covered;
}

// Walks the window's views in paint order with whether each shows: `enter` is called for every
// view that is not hidden nor transparent and answers whether to go inside it, `leave` after what
// lies inside it. `clip` is the part of the window the ancestors leave visible. A view that an
// opaque view wholly covers does not show.
struct Walk {
    std::function<bool(const std::shared_ptr<ui::View>&, bool shows)> enter;
    std::function<void(const std::shared_ptr<ui::View>&, bool shows)> leave;
    // Set by the walk itself.
    mutable std::set<const ui::View*> covered_{};

    void operator()(ui::Window& window) const {
        const ui::Rect bounds{0, 0, window.frame().width, window.frame().height};
        covered_ = coveredViews(window);
        auto children = window.subviews();
        for (auto& child : children) visit(child, bounds);
    }
    void visit(const std::shared_ptr<ui::View>& view, const ui::Rect& clip) const {
        if (view->isHidden() || view->alpha() <= 0.01) return;
        const ui::Rect inWindow = view->frameInWindow();
        // A view with no size can still hold visible children (containers laid out by hand).
        const bool shows = inWindow.width > 0 && inWindow.height > 0 && ui::overlaps(inWindow, clip) &&
                           !covered_.count(view.get());
        if (enter(view, shows)) {
            const ui::Rect childClip = view->clipsToBounds() ? ui::intersection(clip, inWindow) : clip;
            if (childClip.width > 0 && childClip.height > 0) {
                auto children = view->subviews();
                for (auto& child : children) visit(child, childClip);
            }
        }
        if (leave) leave(view, shows);
    }
};

// The screen as the views see it while they describe themselves.
class Reading final : public ui::ScreenReading {
public:
    explicit Reading(ui::Window& window) : screen_{0, 0, window.frame().width, window.frame().height} {
        Walk{[&](const std::shared_ptr<ui::View>& v, bool shows) {
                 if (shows) shown_.insert(v.get());
                 return true;
             },
             {}}(window);
    }
    ui::Rect screen() const override { return screen_; }
    bool shows(const ui::View& view) const override { return shown_.count(&view) != 0; }
    std::vector<std::string> partsInside(const ui::View& view) const override {
        std::vector<std::string> parts;
        addParts(view, parts);
        return parts;
    }

private:
    void addParts(const ui::View& view, std::vector<std::string>& parts) const {
        for (const auto& child : view.subviews()) {
            if (child->isHidden() || child->alpha() <= 0) continue;
            ui::Description d = child->describe(*this);
            if (!d.part.empty()) parts.push_back(d.part);
            if (!d.whole) addParts(*child, parts);
        }
    }
    ui::Rect screen_;
    std::set<const ui::View*> shown_;
};

std::vector<std::shared_ptr<ui::View>> findWhere(ui::Window& window,
                                                 const std::function<bool(const std::string&)>& matches) {
    auto views = visibleViews(window);
    Reading reading(window);
    std::vector<std::shared_ptr<ui::View>> out;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto names = (*it)->describe(reading).names;
        if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return !n.empty() && matches(n); }))
            out.push_back(*it);
    }
    return out;
}

void addLine(std::string& to, const std::string& line) {
    if (!line.empty()) to += line + "\n";
}
}  // namespace

std::vector<std::shared_ptr<ui::View>> visibleViews(ui::Window& window) {
    std::vector<std::shared_ptr<ui::View>> out;
    Walk{[&](const std::shared_ptr<ui::View>& v, bool shows) {
             if (shows) out.push_back(v);
             return true;
         },
         {}}(window);
    return out;
}

ui::Description descriptionOf(const ui::View& view) {
    ui::Window* window = view.window();
    return window ? view.describe(Reading(*window)) : ui::Description{};
}

std::vector<std::string> namesOf(const ui::View& view) {
    std::vector<std::string> names = descriptionOf(view).names;
    std::erase(names, std::string());
    return names;
}

std::vector<std::shared_ptr<ui::View>> viewsAnswering(ui::Window& window, const std::string& name) {
    std::vector<std::shared_ptr<ui::View>> candidates, out;
    if (auto editing = window.firstResponder()) candidates.push_back(editing);
    auto views = visibleViews(window);
    candidates.insert(candidates.end(), views.rbegin(), views.rend());
    Reading reading(window);
    for (const auto& view : candidates) {
        if (std::find(out.begin(), out.end(), view) != out.end()) continue;
        auto commands = view->describe(reading).commands;
        if (std::find(commands.begin(), commands.end(), name) != commands.end()) out.push_back(view);
    }
    return out;
}

std::vector<std::shared_ptr<ui::View>> findByText(ui::Window& window, const std::string& text) {
    return findWhere(window, [&](const std::string& name) { return name == text; });
}

std::vector<std::shared_ptr<ui::View>> findContaining(ui::Window& window, const std::string& text) {
    return findWhere(window, [&](const std::string& name) { return name.find(text) != std::string::npos; });
}

std::vector<std::shared_ptr<ui::View>> findOutOfSight(ui::Window& window, const std::string& text) {
    Reading reading(window);
    std::vector<std::shared_ptr<ui::View>> all;
    std::function<void(const std::shared_ptr<ui::View>&)> collect = [&](const std::shared_ptr<ui::View>& view) {
        if (view->isHidden() || view->alpha() <= 0.01) return;
        all.push_back(view);
        for (const auto& child : std::vector<std::shared_ptr<ui::View>>(view->subviews())) collect(child);
    };
    for (const auto& child : std::vector<std::shared_ptr<ui::View>>(window.subviews())) collect(child);
    auto named = [&](const std::function<bool(const std::string&)>& matches) {
        std::vector<std::shared_ptr<ui::View>> out;
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (reading.shows(**it)) continue;
            auto names = (*it)->describe(reading).names;
            if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return !n.empty() && matches(n); }))
                out.push_back(*it);
        }
        return out;
    };
    auto out = named([&](const std::string& name) { return name == text; });
    if (out.empty()) out = named([&](const std::string& name) { return name.find(text) != std::string::npos; });
    return out;
}

std::shared_ptr<ui::View> tappableAncestor(const std::shared_ptr<ui::View>& view) {
    ui::Window* window = view ? view->window() : nullptr;
    if (!window) return view;
    Reading reading(*window);
    for (auto v = view; v; v = v->superview())
        if (v->describe(reading).takesTaps) return v;
    return view;
}

std::string describeScreen(ui::Window& window) {
    Reading reading(window);
    std::string headings, body, footers;
    // Views inside one that reads as a whole are read by it, not on their own.
    std::vector<const ui::View*> wholes;
    std::vector<std::string> afters;  // by depth of the walk
    Walk{[&](const std::shared_ptr<ui::View>& view, bool shows) {
             ui::Description d;
             if (wholes.empty()) d = view->describe(reading);
             if (wholes.empty() && shows) {
                 addLine(headings, d.heading);
                 addLine(body, d.line);
                 addLine(footers, d.footer);
             }
             afters.push_back(wholes.empty() && shows ? d.after : std::string());
             if (d.whole) wholes.push_back(view.get());
             return true;
         },
         [&](const std::shared_ptr<ui::View>& view, bool) {
             if (!wholes.empty() && wholes.back() == view.get()) wholes.pop_back();
             addLine(body, afters.back());
             afters.pop_back();
         }}(window);
    return headings + body + footers;
}

}  // namespace frontend
