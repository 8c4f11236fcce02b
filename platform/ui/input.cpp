#include "ui/input.h"

#include <vector>

#include "ui/alert_view.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/gesture.h"
#include "ui/scroll_view.h"
#include "ui/window.h"

namespace ui {

namespace {
std::shared_ptr<Window> resolve(Window* w) {
    if (w) return std::static_pointer_cast<Window>(w->shared_from_this());
    return Application::shared().keyWindow();
}

// The view that takes the typing in the window, if any.
std::shared_ptr<View> responder(Window* window) {
    auto w = resolve(window);
    return w ? w->firstResponder() : nullptr;
}
}  // namespace

bool Input::tapAt(Point p, Window* window) {
    auto w = resolve(window);
    if (!w) return false;
    auto hit = w->hitTest(p);
    if (!hit) return false;
    auto* control = dynamic_cast<Control*>(hit.get());
    std::vector<std::shared_ptr<GestureRecognizer>> recognized;
    if (!(control && control->ownsTaps())) {
        for (auto v = hit; v; v = v->superview())
            for (auto& g : v->gestureRecognizers())
                if (g->handlesTap() && g->shouldReceiveTouch(*hit)) recognized.push_back(g);
    }
    Point local = hit->convertFromWindow(p);
    hit->touchesBegan(local);
    bool cancel = false;
    for (auto& g : recognized) cancel = cancel || g->cancelsTouchesInView();
    if (cancel)
        hit->touchesCancelled();
    else
        hit->touchesEnded(local);
    for (auto& g : recognized) {
        auto gv = g->view();
        g->fire(gv ? gv->convertFromWindow(p) : p);
    }
    return true;
}

bool Input::tap(const std::shared_ptr<View>& view) {
    if (!view) return false;
    Window* w = view->window();
    if (!w || !view->isVisibleInTree()) return false;
    Rect f = view->frameInWindow();
    return tapAt({f.x + f.width / 2, f.y + f.height / 2}, w);
}

bool Input::drag(Point from, Point to, int steps, Window* window) {
    auto w = resolve(window);
    if (!w) return false;
    auto hit = w->hitTest(from);
    if (!hit) return false;
    if (steps < 1) steps = 1;
    std::shared_ptr<ScrollView> scroller;
    for (auto v = hit; v && !scroller; v = v->superview())
        if (auto s = std::dynamic_pointer_cast<ScrollView>(v); s && s->isScrollEnabled()) scroller = s;
    double dx = to.x - from.x, dy = to.y - from.y;
    if (!scroller) {
        hit->touchesBegan(hit->convertFromWindow(from));
        for (int i = 1; i <= steps; ++i)
            hit->touchesMoved(hit->convertFromWindow({from.x + dx * i / steps, from.y + dy * i / steps}));
        hit->touchesEnded(hit->convertFromWindow(to));
        return true;
    }
    scroller->dragBegin();
    for (int i = 1; i <= steps; ++i) scroller->dragMove(dx * i / steps, dy * i / steps);
    scroller->dragEnd();
    return true;
}

bool Input::typeText(const std::string& text, Window* window) {
    auto r = responder(window);
    if (!r) return false;
    r->insertText(text);
    return true;
}

bool Input::deleteBackward(Window* window) {
    auto r = responder(window);
    if (!r) return false;
    r->deleteBackward();
    return true;
}

bool Input::deleteAll(Window* window) {
    auto r = responder(window);
    if (!r) return false;
    r->deleteAll();
    return true;
}

bool Input::pressReturn(Window* window) {
    auto w = resolve(window);
    auto r = w ? w->firstResponder() : nullptr;
    if (!r) return false;
    // The keyboard's return key offers a line break first (screens close the keyboard on "\n"; a
    // one-line field never keeps it), then reports the return to whatever still edits.
    r->insertText("\n");
    if (auto still = w->firstResponder()) still->returnKeyPressed();
    return true;
}

bool Input::tapAlertButton(int index) {
    auto alerts = AlertView::visibleAlerts();
    if (alerts.empty()) return false;
    // A tap on the button where it shows: an alert that is not on screen takes none.
    auto button = alerts.back()->buttonViewAtIndex(index);
    return button && button->window() && tap(button);
}

bool Input::tapAlertButton(const std::string& title) {
    auto alerts = AlertView::visibleAlerts();
    if (alerts.empty()) return false;
    return tapAlertButton(alerts.back()->buttonIndexForTitle(title));
}

}  // namespace ui
