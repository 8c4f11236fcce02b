#pragma once
// The console commands that belong to a kind of view (a wheel's `pick`, a switch's `switch`). The
// view's own file registers the command once, at start-up; a view on show declares it in its
// description (Description::commands) and runs it (View::runConsoleCommand). The console lists the
// command in its help and hands it to the views that declare it: the one being edited first, then
// those on show, front-most first, until one takes it.
//
//     namespace {
//     const ui::ConsoleCommand::Registration kStep{{
//         .name = "step",
//         .help = "  step NAME up|down  press the stepper that shows NAME\n",
//         .after = "switch",
//         .unanswered = [](const std::string& args, std::ostream& out) { out << "no stepper shows\n"; },
//     }};
//     }
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ui {

struct ConsoleCommand {
    std::string name;
    // Its lines in the console's help, each ending in "\n" ("" for a command another one's lines
    // already tell of).
    std::string help;
    // The command whose help lines it follows; listed last when there is none such.
    std::string after;
    // What the console says when no view takes the command (none on show declares it, or none of
    // those that do took it), given the rest of the line.
    std::function<void(const std::string& args, std::ostream& out)> unanswered;

    // Every command registered, in the order registered.
    static std::vector<ConsoleCommand>& all() {
        static std::vector<ConsoleCommand> commands;
        return commands;
    }
    static const ConsoleCommand* find(const std::string& name) {
        auto& list = all();
        auto it = std::find_if(list.begin(), list.end(), [&](const ConsoleCommand& c) { return c.name == name; });
        return it == list.end() ? nullptr : &*it;
    }
    // Registers at start-up, as a constant at namespace scope in the view's file.
    struct Registration {
        explicit Registration(ConsoleCommand command) { all().push_back(std::move(command)); }
    };
};

}  // namespace ui
