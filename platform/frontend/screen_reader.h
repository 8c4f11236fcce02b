#pragma once
// Reads the screen the way a person looks at it: what is visible in the key window (alerts on
// top), found by the text it shows. Each view says how it reads (ui::View::describe); this walks
// the screen and puts the readings together. The console front end and the test harness both use it.
#include <memory>
#include <string>
#include <vector>

#include "ui/view.h"
#include "ui/window.h"

namespace frontend {

// Visible views of the window in paint order (back to front), alerts last. A view is visible when
// it and its ancestors are not hidden, not fully transparent, it overlaps the window and the
// bounds of every ancestor that clips, and no opaque view over the whole window lies in front of it.
std::vector<std::shared_ptr<ui::View>> visibleViews(ui::Window& window);

// How the view reads where it is (its description; empty for a view in no window).
ui::Description descriptionOf(const ui::View& view);

// Every name a person may call a view by (its description's names, empty ones left out).
std::vector<std::string> namesOf(const ui::View& view);

// The views that declare the console command `name` (ui::Description::commands), in the order they
// are asked: the one taking the typing first, then those on show, front-most first.
std::vector<std::shared_ptr<ui::View>> viewsAnswering(ui::Window& window, const std::string& name);

// Visible views that answer to exactly `text` (namesOf), front-most first.
std::vector<std::shared_ptr<ui::View>> findByText(ui::Window& window, const std::string& text);
// Visible views with a name that contains `text`, front-most first.
std::vector<std::shared_ptr<ui::View>> findContaining(ui::Window& window, const std::string& text);

// Views in the window that answer to `text` (exactly, else in part) but do not show: scrolled out
// of sight, clipped away, or under a full-screen view. Front-most first.
std::vector<std::shared_ptr<ui::View>> findOutOfSight(ui::Window& window, const std::string& text);

// The view a tap on `view` is for: the nearest of it and its ancestors that takes taps (a button
// for its title, a row for a text in it), else the view itself.
std::shared_ptr<ui::View> tappableAncestor(const std::shared_ptr<ui::View>& view);

// The screen as text: the headings (the navigation title), then each visible view's line in
// reading order (a view's `after` lines once the listing has left it), then the footers (which
// page shows, the alert on top with its buttons).
std::string describeScreen(ui::Window& window);

}  // namespace frontend
