#pragma once
// Screens by class name, for the developer's "open" command of the console and for tests: the
// periphery screens that no tab leads to are reached this way, the others can be opened directly.
#include <memory>
#include <string>
#include <vector>

#include "ui/view_controller.h"

namespace ScreenCatalog {

// A new screen of the named class, or nullptr when the name is not in the catalogue or names a
// panel that rises over the current screen rather than a screen of its own.
std::shared_ptr<ui::ViewController> make(const std::string& className);

// Every class name the catalogue knows, in alphabetical order.
std::vector<std::string> names();

// Pushes a new screen of the named class on the current tab, as a screen of the application would.
// False when the name is unknown or the shell is not up yet (the guide shows).
bool open(const std::string& className);

}  // namespace ScreenCatalog
