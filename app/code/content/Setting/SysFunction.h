#pragma once
#include <string>

// Shared operations of the settings screens.
class SysFunction {
public:
    // An alert with no title, the text as its message, no delegate and the single button "确定".
    // Shown on the main thread (at once when called there).
    static void AlertWithMessage(const std::string& message);
};
