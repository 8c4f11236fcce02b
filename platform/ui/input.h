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
    // Hit-tests the point: the hit view gets touchesBegan/Ended (a control fires touch-up-inside);
    // tap recognizers on it or its ancestors fire when their delegates agree, except over a control
    // that owns its taps (buttons).
    static bool tapAt(Point p, Window* window = nullptr);
    // Taps the centre of the view's frame in its window (whatever lies on top there gets the tap).
    static bool tap(const std::shared_ptr<View>& view);
    // A drag from one point to the other in steps: scrolls the innermost scroll view under `from`;
    // elsewhere the hit view gets the touches.
    static bool drag(Point from, Point to, int steps = 8, Window* window = nullptr);
    // Typing goes to the first responder.
    static bool typeText(const std::string& text, Window* window = nullptr);
    static bool deleteBackward(Window* window = nullptr);
    // Empties the text being edited, as selecting all and deleting does.
    static bool deleteAll(Window* window = nullptr);
    static bool pressReturn(Window* window = nullptr);
    // Taps a button of the topmost alert by index or title.
    static bool tapAlertButton(int index);
    static bool tapAlertButton(const std::string& title);
};

}  // namespace ui
