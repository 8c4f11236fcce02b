#pragma once
// Reads the screen the way a person looks at it: what is visible in the key window (alerts on
// top), found by the text it shows. The console front end and the test harness both use it.
#include <memory>
#include <string>
#include <vector>

#include "ui/view.h"
#include "ui/window.h"

namespace frontend {

// Visible views of the window in paint order (back to front), alerts last. A view is visible when
// it and its ancestors are not hidden, not fully transparent, and it overlaps the window.
std::vector<std::shared_ptr<ui::View>> visibleViews(ui::Window& window);

// The text a person reads off a view: a label's text, a button's title (or, without one, the words
// drawn in its picture, else the picture's name), a text field's text (dots when secret, the
// placeholder while empty), an alert's title; "" when it shows none.
std::string shownText(const ui::View& view);

// Every name a person may call a view by: its shown text, a button's picture name, a text field's
// placeholder (which names the field even when it is filled).
std::vector<std::string> namesOf(const ui::View& view);

// Visible views that answer to exactly `text` (namesOf), front-most first.
std::vector<std::shared_ptr<ui::View>> findByText(ui::Window& window, const std::string& text);
// Visible views with a name that contains `text`, front-most first.
std::vector<std::shared_ptr<ui::View>> findContaining(ui::Window& window, const std::string& text);

// The front-most view under the window point that takes taps: what a tap on that text would hit.
std::shared_ptr<ui::View> tappableAncestor(const std::shared_ptr<ui::View>& view);

// The screen as text: the navigation title, then each visible text, button, field and table row
// in reading order (a table's rows out of sight after its visible ones, marked, with the drag that
// brings them in), the page a paging view shows and how to turn it, then the alert on top with its
// buttons.
std::string describeScreen(ui::Window& window);

}  // namespace frontend
