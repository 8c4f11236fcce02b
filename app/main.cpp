// The program entry: reads the settings, brings the application up and runs its main loop in one of
// three front ends: the desktop window (default), the console (--console) or a headless screenshot
// (--screenshot FILE [commands...]).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "AppSettings.h"
#include "code/ScreenCatalog.h"
#include "frontend/front_end.h"
#include "services/offer_network.h"
#include "sys/settings.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    AppSettings::define();
    // The delegate the launch makes, for the hooks that reach into it.
    auto app = std::make_shared<std::shared_ptr<AppDelegate>>();
    frontend::Hooks hooks;
    hooks.programName = "tobrin";
    hooks.about = "Tobrin, the task-reward phone application, on this computer.";
    hooks.dataFolderNote =
        "  made on first use; holds config.json (settings), user_defaults.json (the first-launch\n"
        "  flags and the last account name), keychain.json (the last login password, mode 0600),\n"
        "  analytics.jsonl (usage events) and Documents/. Delete user_defaults.json to see the\n"
        "  first-launch guide again.\n";
    hooks.displayName = "Tobrin";
    hooks.launch = [app] {
        // Where the offer walls tell their networks of completed offers.
        services::installOfferNetwork(sys::Settings::shared().getString("offer_network_url"));
        auto delegate = std::make_shared<AppDelegate>();
        *app = delegate;
        ui::Application::shared().setDelegate(delegate);
        delegate->application_didFinishLaunchingWithOptions(nlohmann::ordered_json::object());
    };
    // "tab N" taps the bottom bar's button N.
    hooks.tabButton = [app](int index) -> std::shared_ptr<ui::View> {
        auto bar = *app ? (*app)->bottomView() : nullptr;
        return bar ? bar->viewWithTag(AppDelegate::kFirstTabTag + index) : nullptr;
    };
    hooks.openScreen = ScreenCatalog::open;
    hooks.screenNames = ScreenCatalog::names;
    frontend::endProcess(frontend::runApplication(args, std::move(hooks)));
}
