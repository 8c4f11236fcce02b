#pragma once
// The ways to run the application: the desktop window (default), the console (--console), or a
// headless screenshot (--screenshot FILE [commands...]). All drive the same input path.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ui/view.h"
#include "ui/window.h"

namespace frontend {

// What the application tells the front ends about itself.
struct Hooks {
    // How `--help` names the program ("Usage: NAME ...") and the sentence it says of it.
    std::string programName;
    std::string about;
    // What `--help` says of the data folder after its path: what the application keeps there.
    std::string dataFolderNote;
    // The name the console greets with.
    std::string displayName;
    // Brings the application up, once the screen, the resources and (for the desktop) the window
    // are ready.
    std::function<void()> launch;
    // The view that "tab N" taps (the application's own tab bar), or nullptr.
    std::function<std::shared_ptr<ui::View>(int)> tabButton;
    // "open NAME" pushes a screen by its class name on the current tab (a developer's menu); false
    // when there is no such screen. `screenNames` lists what "open" takes.
    std::function<bool(const std::string&)> openScreen;
    std::function<std::vector<std::string>()> screenNames;
};

// Reads the settings from the arguments (the application has defined its own keys before), sets up
// the main thread, the screen and the resources, calls hooks.launch, then runs the chosen front end.
// Returns the exit code.
int runApplication(const std::vector<std::string>& args, Hooks hooks);

// Ends the process with `status` once the front end is done. Every file is written as it changes, so
// nothing is left but teardown, which is skipped: it would only page in each library's clean-up code.
// (Under the sanitizers the process exits normally: they report at exit.)
[[noreturn]] void endProcess(int status);

// Runs the main loop until nothing is ready, no background load or request is running and no timer
// is due within a second (animations finish), or until `limit` seconds pass.
void runUntilSettled(double limit = 15);

// One console command against the key window. Returns false for "quit". Messages go to `out`:
// nothing when the command went through (help excepted), else why not and what to do.
bool runCommand(const std::string& line, const Hooks& hooks, std::ostream& out);

class DesktopWindow;
// The desktop window, opened before the application launched (so it shows and answers while the
// launch waits for its first page): runs the main loop until the window is closed.
void runDesktopWindow(std::unique_ptr<DesktopWindow> window);

// The console: prints the screen, reads a command, until "quit" or the end of the input.
int runConsole(const Hooks& hooks, std::istream& in, std::ostream& out);

}  // namespace frontend
