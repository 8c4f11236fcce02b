#include "frontend/front_end.h"

namespace frontend {

// The window comes with the SDL front end; until then there is no display to use.
bool runDesktopWindow(const Hooks&) { return false; }

}  // namespace frontend
