#pragma once
#include <memory>
#include <string>

#include "ui/geometry.h"
#include "ui/view.h"

namespace ui {

class Window;

// The one input path for the test harness, the console and the desktop window. Points are in
// window coordinates; the window defaults to the application's key window. Each call answers
// whether the input reached anything.
struct Input {
    // The pointer (a finger; the mouse's left button) goes down, moves and comes up. One gesture
    // recogniser turns these into what the platform does with a touch:
    // - the view under the pointer is touched at once (a button shows its highlight while held);
    //   inside a view that takes drags (View::acceptsDrag: a scroll view) only after a moment, or
    //   at the release, so a drag that scrolls presses nothing;
    // - a release within kTapSlop points of the press is a tap: the view gets the end of the touch
    //   (a control fires touch-up-inside) and tap recognizers on it or its ancestors fire when
    //   their delegates agree, except over a view that owns its taps (View::ownsTaps: buttons);
    // - a move further than that is a drag: the innermost view under the press that takes drags
    //   follows the pointer (the touched view is let go); elsewhere the touched view follows the
    //   moves, and a release off a button taps nothing.
    // pointerDown answers whether the press touched anything; a press while another is held ends
    // that one first.
    static bool pointerDown(Point p, Window* window = nullptr);
    static void pointerMove(Point p);
    static void pointerUp(Point p);
    // Whether a press is held; cancelPointer() lets it go without a tap: a scroll view being
    // dragged settles, a touched view has its touch cancelled.
    static bool isPointerDown();
    static void cancelPointer();
    // The wheel: scrolls the innermost view that takes drags under the point by (dx, dy) points of finger
    // movement. Nothing while a press is held.
    static bool scroll(Point at, double dx, double dy, Window* window = nullptr);

    // A press and a release at the point.
    static bool tapAt(Point p, Window* window = nullptr);
    // Taps the centre of the view's frame in its window (whatever lies on top there gets the tap).
    static bool tap(const std::shared_ptr<View>& view);
    // A press at `from`, moves in steps, and a release at `to`.
    static bool drag(Point from, Point to, int steps = 8, Window* window = nullptr);
    // Typing goes to the first responder, on the keyboard it asks for, one key press a character:
    // the keys that keyboard lacks type nothing (a number pad types digits only).
    static bool typeText(const std::string& text, Window* window = nullptr);
    // A paste goes to the first responder whole, whatever its keyboard.
    static bool paste(const std::string& text, Window* window = nullptr);
    static bool deleteBackward(Window* window = nullptr);
    // Empties the text being edited, as selecting all and deleting does.
    static bool deleteAll(Window* window = nullptr);
    static bool pressReturn(Window* window = nullptr);
    // The arrow keys: moves the caret of the text being edited by `delta` characters (false when it
    // has none).
    static bool moveCaret(int delta, Window* window = nullptr);
};

}  // namespace ui
