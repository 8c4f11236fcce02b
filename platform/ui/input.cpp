#include "ui/input.h"

#include <cmath>
#include <optional>
#include <vector>

#include "sys/runloop.h"
#include "ui/application.h"
#include "ui/gesture.h"
#include "ui/text.h"
#include "ui/window.h"

namespace ui {

namespace {
// How long a press inside a view that takes drags waits before it touches what is under it: long enough to
// tell a drag that scrolls from a press.
constexpr double kScrollTouchDelay = 0.15;

std::shared_ptr<Window> resolve(Window* w) {
    if (w) return std::static_pointer_cast<Window>(w->shared_from_this());
    return Application::shared().keyWindow();
}

// The view that takes the typing in the window, if any.
std::shared_ptr<View> responder(Window* window) {
    auto w = resolve(window);
    return w ? w->firstResponder() : nullptr;
}

// The innermost view that a drag from the view moves: it or the nearest ancestor that takes drags.
std::shared_ptr<View> draggedBy(const std::shared_ptr<View>& hit) {
    for (auto v = hit; v; v = v->superview())
        if (v->acceptsDrag()) return v;
    return nullptr;
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The press being held (main thread only).
struct Press {
    std::shared_ptr<View> hit;
    std::shared_ptr<View> dragged;  // what takes a drag from here, if anything
    std::vector<std::shared_ptr<GestureRecognizer>> recognized;
    Point start, last;
    bool touched = false;  // the hit view has had touchesBegan
    bool dragging = false;
    std::uint64_t delay = 0;  // the timer that touches the hit view later
};
std::optional<Press> gPress;

void stopDelay(Press& press) {
    if (press.delay) sys::RunLoop::current().cancelTimer(press.delay);
    press.delay = 0;
}

void touch(Press& press) {
    stopDelay(press);
    if (press.touched) return;
    press.touched = true;
    press.hit->touchesBegan(press.hit->convertFromWindow(press.start));
}
}  // namespace

bool Input::pointerDown(Point p, Window* window) {
    cancelPointer();
    auto w = resolve(window);
    auto hit = w ? w->hitTest(p) : nullptr;
    if (!hit) return false;
    Press press{hit, draggedBy(hit), {}, p, p};
    if (!hit->ownsTaps()) {
        for (auto v = hit; v; v = v->superview())
            for (auto& g : v->gestureRecognizers())
                if (g->handlesTap() && g->shouldReceiveTouch(*hit)) press.recognized.push_back(g);
    }
    gPress = std::move(press);
    if (!gPress->dragged) {
        touch(*gPress);
    } else {
        gPress->delay = sys::RunLoop::current().addTimer(sys::seconds(kScrollTouchDelay), [] {
            if (!gPress) return;
            gPress->delay = 0;
            touch(*gPress);
        });
    }
    return true;
}

void Input::pointerMove(Point p) {
    if (!gPress) return;
    Press& press = *gPress;
    press.last = p;
    if (!press.dragging && distance(p, press.start) >= kTapSlop) {
        press.dragging = true;
        if (press.dragged) {
            // The view that takes the drag takes the touch over: what it pressed is let go.
            stopDelay(press);
            if (press.touched) press.hit->touchesCancelled();
            press.touched = false;
            press.dragged->dragBegin();
        }
    }
    if (press.dragging && press.dragged)
        press.dragged->dragMove(p.x - press.start.x, p.y - press.start.y);
    else if (press.touched)
        press.hit->touchesMoved(press.hit->convertFromWindow(p));
}

void Input::pointerUp(Point p) {
    if (!gPress) return;
    // The pointer comes up where it is.
    if (!(p == gPress->last)) pointerMove(p);
    // Taken off first: what the release sets off may press again.
    Press press = std::move(*gPress);
    gPress.reset();
    stopDelay(press);
    if (press.dragging && press.dragged) {
        press.dragged->dragEnd();
        return;
    }
    touch(press);
    Point local = press.hit->convertFromWindow(p);
    if (press.dragging) {
        press.hit->touchesEnded(local);
        return;
    }
    bool cancel = false;
    for (auto& g : press.recognized) cancel = cancel || g->cancelsTouchesInView();
    if (cancel)
        press.hit->touchesCancelled();
    else
        press.hit->touchesEnded(local);
    for (auto& g : press.recognized) {
        auto gv = g->view();
        g->fire(gv ? gv->convertFromWindow(p) : p);
    }
}

bool Input::isPointerDown() { return gPress.has_value(); }

void Input::cancelPointer() {
    if (!gPress) return;
    Press press = std::move(*gPress);
    gPress.reset();
    stopDelay(press);
    if (press.dragging && press.dragged) press.dragged->dragEnd();
    if (press.touched) press.hit->touchesCancelled();
}

bool Input::scroll(Point at, double dx, double dy, Window* window) {
    auto w = resolve(window);
    if (!w || gPress) return false;
    auto dragged = draggedBy(w->hitTest(at));
    if (!dragged) return false;
    dragged->dragBegin();
    dragged->dragMove(dx, dy);
    dragged->dragEnd();
    return true;
}

bool Input::tapAt(Point p, Window* window) {
    if (!pointerDown(p, window)) return false;
    pointerUp(p);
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
    if (!pointerDown(from, window)) return false;
    if (steps < 1) steps = 1;
    double dx = to.x - from.x, dy = to.y - from.y;
    for (int i = 1; i < steps; ++i) pointerMove({from.x + dx * i / steps, from.y + dy * i / steps});
    pointerMove(to);
    pointerUp(to);
    return true;
}

bool Input::typeText(const std::string& text, Window* window) {
    auto r = responder(window);
    if (!r) return false;
    std::string typed = r->keysTyped(text);
    // One key press a character as a person sees it (a flag is one, though two code points): each
    // is a change of its own, which the input may refuse whole, never by halves.
    for (const std::string& character : characters(typed)) r->insertText(character);
    return true;
}

bool Input::paste(const std::string& text, Window* window) {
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

bool Input::moveCaret(int delta, Window* window) {
    auto r = responder(window);
    return r && r->moveCaret(delta);
}

}  // namespace ui
