// The program entry: reads the settings, brings the application up and runs its main loop in one of
// three front ends: the desktop window (default), the console (--console) or a headless screenshot
// (--screenshot FILE [commands...]).
#include <cstdio>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "code/ScreenCatalog.h"
#include "frontend/front_end.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    frontend::endProcess(frontend::runApplication(args, [] {
        auto delegate = std::make_shared<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        delegate->application_didFinishLaunchingWithOptions(nlohmann::ordered_json::object());
        frontend::Hooks hooks;
        // "tab N" taps the bottom bar's button N.
        hooks.tabButton = [delegate](int index) -> std::shared_ptr<ui::View> {
            auto bar = delegate->bottomView();
            return bar ? bar->viewWithTag(AppDelegate::kFirstTabTag + index) : nullptr;
        };
        hooks.openScreen = ScreenCatalog::open;
        hooks.screenNames = ScreenCatalog::names;
        return hooks;
    }));
}
