#pragma once
#include <string>

#include "ui/control.h"

// The dark rounded button of the login and registration forms.
ui::ButtonPtr makeFormButton(ui::Rect frame, const std::string& title, ui::Color titleColor);
