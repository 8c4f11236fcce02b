#include "frontend/front_end.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "frontend/desktop_window.h"
#include "frontend/screen_reader.h"
#include "net/http.h"
#include "render/painter.h"
#include "sys/bundle.h"
#include "sys/device.h"
#include "sys/log.h"
#include "sys/paths.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "ui/application.h"
#include "ui/console_command.h"
#include "ui/image.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/text.h"

namespace frontend {

namespace {
std::shared_ptr<ui::Window> keyWindow() { return ui::Application::shared().keyWindow(); }

std::string rest(std::istringstream& in) {
    std::string s;
    std::getline(in >> std::ws, s);
    return s;
}

// The console's own commands with their help lines, in the order help lists them; the commands
// that views answer (ui::ConsoleCommand) go in after the one each names.
std::vector<std::pair<std::string, std::string>> ownCommands() {
    ui::Size screen = ui::Screen::main().bounds().size();
    std::ostringstream tapat;
    tapat << "  tapat X Y         tap at a point, in points from the top left of the " << screen.width << " x "
          << screen.height << " screen\n";
    return {
        {"tap",
         "  tap TEXT          tap what shows TEXT: a text, a button's title or picture name, a field's\n"
         "                    placeholder (a part of a text will do when nothing shows it whole)\n"},
        {"tapat", tapat.str()},
        {"drag", "  drag X1 Y1 X2 Y2  drag from one point to another: scrolls a list, turns a page\n"},
        {"type",
         "  type TEXT         type into the field being edited (tap the field first; an alert's\n"
         "                    field takes the typing at once)\n"},
        {"clear", "  clear             empty the field being edited, as selecting all and deleting does\n"},
        {"backspace", "  backspace [N]     press the delete key once, or N times, in the field being edited\n"},
        {"paste",
         "  paste TEXT        paste into the field being edited (a paste is not typed: it goes in\n"
         "                    whole, where a number pad would type the digits alone)\n"},
        {"return", "  return            press the return key\n"},
        {"tab", "  tab N             tap button N (0 to 3) of the bottom tab bar\n"},
        {"open", "  open SCREEN       push a screen by its class name (\"open ?\" lists them)\n"},
        {"wait", "  wait SECONDS      let time pass\n"},
        {"memory-warning",
         "  memory-warning    the system's memory warning: below system 6 the screens not on show\n"
         "                    let their views go and build them again when they next show\n"},
        {"show", "  show              print the screen again\n"},
        {"help", "  help              this list\n"},
        {"quit", "  quit              leave\n"},
    };
}

void printCommands(std::ostream& out) {
    out << "commands:\n";
    const auto own = ownCommands();
    const auto& views = ui::ConsoleCommand::all();
    std::vector<bool> listed(views.size(), false);
    // A command's help, then that of the views' commands that follow it.
    std::function<void(const std::string&, const std::string&)> list = [&](const std::string& name,
                                                                           const std::string& help) {
        out << help;
        for (size_t i = 0; i < views.size(); ++i)
            if (!listed[i] && views[i].after == name) {
                listed[i] = true;
                list(views[i].name, views[i].help);
            }
    };
    for (const auto& [name, help] : own) list(name, help);
    for (size_t i = 0; i < views.size(); ++i)
        if (!listed[i]) list(views[i].name, views[i].help);
}

// What `--help` prints: the front ends, the settings and where the data goes.
void printUsage(const Hooks& hooks, std::ostream& out) {
    auto& settings = sys::Settings::shared();
    out << "Usage: " << hooks.programName << " [--console | --screenshot FILE [COMMAND...]] [--NAME=VALUE...]\n"
        << "\n"
        << hooks.about << "\n"
        << "\n"
           "Front ends:\n"
           "  (none)                      a window with the phone screen (needs a display)\n"
           "  --console                   the screen as text, one command a line from standard input\n"
           "                              (\"help\" lists the commands)\n"
           "  --screenshot FILE [CMD...]  run console commands, then write the screen as a PNG\n"
           "  --help                      this text\n"
           "\n"
           "Settings: the flag --name=value, else the environment variable TOBRIN_NAME, else the\n"
           "config file, else the default:\n";
    for (const auto& known : sys::Settings::known()) {
        std::string flag = std::string("--") + known.key;
        std::replace(flag.begin(), flag.end(), '_', '-');
        out << "  " << flag << "=VALUE  (" << sys::Settings::envName(known.key) << ")\n      " << known.about;
        auto value = settings.value(known.key);
        if (known.secret)
            out << "; a secret: " << (value ? "set" : "not set");
        else if (value)
            out << "; now: " << (settings.getString(known.key).empty() ? "(empty)" : settings.getString(known.key));
        out << "\n";
    }
    out << "\n"
           "Data folder: "
        << sys::dataDir().string() << "\n"
        << hooks.dataFolderNote;
}

// A command went through when it says nothing back (help lists the commands, and fails nothing).
bool wentThrough(const std::string& command, const std::string& said) {
    std::istringstream in(command);
    std::string verb;
    in >> verb;
    return said.empty() || verb == "help";
}

int writeScreenshot(const std::string& path) {
    auto window = keyWindow();
    if (!window) {
        std::cerr << "no window to paint\n";
        return 1;
    }
    render::Painter painter(ui::Screen::main().scale());
    if (!painter.writePng(*window, path)) {
        std::cerr << "cannot write " << path << "\n";
        return 1;
    }
    return 0;
}
}  // namespace

namespace {
// A command that views answer: the first that declares it and takes it; else the command says why
// none did.
void runViewCommand(ui::Window& window, const ui::ConsoleCommand& command, const std::string& args, std::ostream& out) {
    for (const auto& view : viewsAnswering(window, command.name))
        if (view->runConsoleCommand(command.name, args, out)) return;
    if (command.unanswered) command.unanswered(args, out);
}

std::string number(double v) { return std::to_string(static_cast<long>(std::lround(v))); }

ui::Rect windowBounds(const ui::Window& window) { return {0, 0, window.frame().width, window.frame().height}; }

// The part of the view inside the window and inside every ancestor that clips.
ui::Rect visibleRect(const ui::View& view, const ui::Window& window) {
    ui::Rect r = ui::intersection(view.frameInWindow(), windowBounds(window));
    for (auto a = view.superview(); a && r.width > 0 && r.height > 0; a = a->superview())
        if (a->clipsToBounds()) r = ui::intersection(r, a->frameInWindow());
    return r;
}

// A finger on `found` touches it, what lies inside it, or (where it takes no touches itself) what
// it lies in; anything else there covers it.
bool touches(const ui::View& hit, const ui::View& found) { return hit.isDescendantOf(&found) || found.isDescendantOf(&hit); }

// A point where a finger reaches `found`: its centre when nothing covers that, else another point of
// what shows of it, else of what shows of the view the tap is for.
std::optional<ui::Point> reachablePoint(ui::Window& window, const ui::View& found, const ui::View& target) {
    for (const ui::View* area : {&found, &target}) {
        const ui::Rect r = visibleRect(*area, window);
        if (r.width <= 0 || r.height <= 0) continue;
        std::vector<ui::Point> points{{r.x + r.width / 2, r.y + r.height / 2}};
        constexpr int kSteps = 5;
        for (int j = 0; j < kSteps; ++j)
            for (int i = 0; i < kSteps; ++i)
                points.push_back({r.x + r.width * (i + 0.5) / kSteps, r.y + r.height * (j + 0.5) / kSteps});
        for (const ui::Point& p : points)
            if (auto hit = window.hitTest(p); hit && touches(*hit, found)) return p;
    }
    return std::nullopt;
}

// The innermost view that takes drags (a list) and moves `view`.
std::shared_ptr<ui::View> scrollerOf(const ui::View& view) {
    for (auto a = view.superview(); a; a = a->superview())
        if (a->acceptsDrag()) return a;
    return nullptr;
}

// The drag that moves the scroller's content towards `view`, with the way the finger goes.
std::string dragBringing(const ui::View& view, const ui::View& scroller) {
    auto path = scroller.dragRevealing(view);
    if (!path) return "";
    auto [from, to] = *path;
    const char* way = from.x < to.x ? "right" : from.x > to.x ? "left" : from.y < to.y ? "down" : "up";
    return std::string("drag ") + way + ": drag " + number(from.x) + " " + number(from.y) + " " + number(to.x) + " " +
           number(to.y);
}

// What a person calls the view that lies over another, and what takes it away.
struct Cover {
    std::string name, remedy;
};

Cover coverOf(const std::shared_ptr<ui::View>& hit, const ui::View& found, ui::Window& window, const Hooks& hooks) {
    auto tabBar = hooks.tabButton ? hooks.tabButton(0) : nullptr;
    const auto views = visibleViews(window);
    for (auto v = hit; v; v = v->superview()) {
        if (tabBar && tabBar->superview() == v) return {"the tab bar", ""};
        // The layer the alerts lie in is the alert on top.
        auto named = v;
        if (v == window.alertLayer())
            for (auto it = views.rbegin(); it != views.rend(); ++it)
                if ((*it)->isDescendantOf(v.get()) && !descriptionOf(**it).cover.empty()) {
                    named = *it;
                    break;
                }
        ui::Description d = descriptionOf(*named);
        if (!d.cover.empty() && !d.modal) return {d.cover, d.coverRemedy};
    }
    // The front-most view that lies over all else, unless what the tap is for lies in it.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (ui::Description d = descriptionOf(**it); d.modal) {
            if (!found.isDescendantOf(it->get())) return {d.cover, d.coverRemedy};
            break;
        }
    // Else the view laid over it, by the first text it shows.
    auto top = hit;
    while (top->superview() && !found.isDescendantOf(top->superview().get())) top = top->superview();
    for (const auto& v : visibleViews(window))
        if (v->isDescendantOf(top.get()))
            if (auto names = namesOf(*v); !names.empty()) return {"what shows \"" + names.front() + "\"", ""};
    return {"another view", ""};
}

// Why a tap cannot reach `found` (called `what`), and what brings it within reach.
std::string unreachable(ui::Window& window, const std::shared_ptr<ui::View>& view, const std::string& what,
                        const Hooks& hooks) {
    const ui::View& found = *view;
    // A row scrolled wholly out of its list reads as off-screen there, and is so here; one that
    // still shows in part has what lies over the rest named.
    auto scroller = scrollerOf(found);
    auto row = view;
    while (scroller && row->superview() && row->superview() != scroller) row = row->superview();
    const ui::Rect seen = visibleRect(*row, window);
    if (scroller && (seen.width <= 0 || seen.height <= 0) && reachablePoint(window, *scroller, *scroller)) {
        const ui::Rect v = visibleRect(*scroller, window), f = found.frameInWindow();
        const char* side = f.maxY() <= v.y ? "above" : f.y >= v.maxY() ? "below" : f.maxX() <= v.x ? "to the left" : "to the right";
        return what + " is off-screen, " + side + "; " + dragBringing(found, *scroller) + "\n";
    }
    const ui::Rect bounds = windowBounds(window);
    ui::Rect r = visibleRect(found, window);
    if (r.width <= 0 || r.height <= 0) r = found.frameInWindow();
    // Where it lies, or the nearest point of the window to it.
    const ui::Point at{std::clamp(r.x + r.width / 2, 0.0, bounds.width - 1), std::clamp(r.y + r.height / 2, 0.0, bounds.height - 1)};
    auto hit = window.hitTest(at);
    // A list that a finger reaches brings it in with a drag.
    std::string drag;
    if (scroller)
        if (auto p = reachablePoint(window, *scroller, *scroller); p) drag = dragBringing(found, *scroller);
    std::string out;
    if (hit && !touches(*hit, found)) {
        Cover cover = coverOf(hit, found, window, hooks);
        out = what + " is under " + cover.name;
        if (!cover.remedy.empty())
            out += "; " + cover.remedy;
        else if (!drag.empty())
            out += "; " + drag;
    } else {
        out = what + " is out of sight";
        if (!drag.empty()) out += "; " + drag;
    }
    return out + "\n";
}

// `tap TEXT`: taps what shows TEXT where a finger reaches it; else says what covers it or that
// nothing shows it.
void tapText(ui::Window& window, const std::string& text, const Hooks& hooks, std::ostream& out) {
    auto found = findByText(window, text);
    if (found.empty()) found = findContaining(window, text);
    for (const auto& f : found) {
        auto target = tappableAncestor(f);
        if (auto p = reachablePoint(window, *f, *target)) {
            ui::Input::tapAt(*p, &window);
            return;
        }
    }
    if (found.empty()) found = findOutOfSight(window, text);
    if (found.empty()) {
        out << "nothing shows \"" << text << "\"\n";
        return;
    }
    out << unreachable(window, found.front(), text, hooks);
}

// `tab N`: taps the tab bar's button N, or says why it cannot.
void tapTab(ui::Window& window, int n, const Hooks& hooks, std::ostream& out) {
    auto first = hooks.tabButton ? hooks.tabButton(0) : nullptr;
    if (!first) {
        out << "no tab bar shows yet\n";
        return;
    }
    auto button = hooks.tabButton(n);
    if (!button) {
        int last = 0;
        while (hooks.tabButton(last + 1)) ++last;
        out << "no tab " << n << ": the tab bar has tabs 0 to " << last << "\n";
        return;
    }
    if (!button->isVisibleInTree()) {
        // The screens that hide the bar are pushed over a tab's list; their bar's left button goes back.
        std::string back;
        for (const auto& v : visibleViews(window))
            if (auto d = descriptionOf(*v); !d.back.empty()) back = d.back;
        out << "this screen hides the tab bar; "
            << (back.empty() ? std::string("go back to the screen before it") : "tap " + back + " to go back") << "\n";
        return;
    }
    if (auto p = reachablePoint(window, *button, *button)) {
        ui::Input::tapAt(*p, &window);
        return;
    }
    out << unreachable(window, button, "the tab bar", hooks);
}
}  // namespace

void endProcess(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    std::exit(status);
#else
    std::_Exit(status);
#endif
}

void runUntilSettled(double limit) {
    auto& loop = sys::RunLoop::main();
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(limit));
    while (clock::now() < deadline) {
        loop.drain();
        // Everything that can still change the screen is one of the loop's own sources: a request
        // in flight (its socket), a background load (it posts to the loop when it ends) or a timer.
        bool busy = sys::runningSpawnedThreads() > 0 || net::activeTransfers() > 0 || loop.hasReadyWork();
        if (auto next = loop.nextTimerTime(); next && *next - sys::Clock::current().now() <= sys::seconds(1)) busy = true;
        if (!busy) return;
        loop.runOnce(std::chrono::duration_cast<sys::Clock::Duration>(deadline - clock::now()));
    }
}

namespace {
double clockSeconds() { return sys::toSeconds(sys::Clock::current().now().time_since_epoch()); }

// Seconds until the last animation in the key window that began at `since` or later has run its
// course; 0 when none runs. An endless one (a marquee) never ends and is not counted.
double animationLeft(double since) {
    auto window = keyWindow();
    if (!window) return 0;
    const double now = clockSeconds();
    double left = 0;
    std::function<void(const ui::View&)> visit = [&](const ui::View& view) {
        if (view.isHidden()) return;
        for (const auto& r : view.animations()) {
            if (r.finished || r.startedAt < since || r.animation.repeatsForever()) continue;
            const double runs = std::max(1.0, r.animation.repeatCount) * (r.animation.autoreverses ? 2 : 1);
            left = std::max(left, r.startedAt + r.delay + r.animation.duration * runs - now);
        }
        for (const auto& child : std::vector<std::shared_ptr<ui::View>>(view.subviews())) visit(*child);
    };
    visit(*window);
    return left;
}

// After a command begun at `since` (clockSeconds()): runs until the screen has settled and every
// animation the command set off has ended, so what it ends in (a wheel's prize) shows, for at most
// `limit` seconds. Returns the seconds an animation still has to run then, 0 when none.
double settleAfter(double since, double limit = 15) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(limit));
    for (;;) {
        const double remaining = std::chrono::duration<double>(deadline - clock::now()).count();
        runUntilSettled(std::max(0.0, remaining));
        const double left = animationLeft(since);
        if (left <= 0 || clock::now() >= deadline) return left;
        sys::RunLoop::main().runOnce(sys::seconds(std::min(left, std::max(0.0, remaining))));
    }
}

// What a front end says of an animation that outlasts its wait.
void sayStillRunning(double left, std::ostream& out) {
    if (left > 0) out << "(an animation is still running for " << number(std::ceil(left)) << " s: wait, then show)\n";
}
}  // namespace

bool runCommand(const std::string& line, const Hooks& hooks, std::ostream& out) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb.empty()) return true;
    auto window = keyWindow();
    if (verb == "quit" || verb == "exit") return false;
    if (verb == "show") return true;
    if (verb == "help") {
        printCommands(out);
        return true;
    }
    if (!window) {
        out << "no window\n";
        return true;
    }
    if (verb == "tap") {
        tapText(*window, rest(in), hooks, out);
    } else if (verb == "tapat") {
        double x = 0, y = 0;
        if (!(in >> x >> y) || !ui::Input::tapAt({x, y}, window.get())) out << "usage: tapat X Y\n";
    } else if (verb == "drag") {
        double x1, y1, x2, y2;
        if (!(in >> x1 >> y1 >> x2 >> y2) || !ui::Input::drag({x1, y1}, {x2, y2}, 8, window.get()))
            out << "usage: drag X1 Y1 X2 Y2\n";
    } else if (verb == "type") {
        if (!ui::Input::typeText(rest(in), window.get())) out << "no text field is being edited\n";
    } else if (verb == "clear") {
        if (!ui::Input::deleteAll(window.get())) out << "no text field is being edited\n";
    } else if (verb == "backspace") {
        int times = 1;
        if (!(in >> times)) times = 1;
        if (times < 1 || times > 10000) {
            out << "usage: backspace [N], N from 1 to 10000\n";
        } else {
            for (int i = 0; i < times; ++i)
                if (!ui::Input::deleteBackward(window.get())) {
                    out << "no text field is being edited\n";
                    break;
                }
        }
    } else if (verb == "paste") {
        if (!ui::Input::paste(rest(in), window.get())) out << "no text field is being edited\n";
    } else if (verb == "return") {
        ui::Input::pressReturn(window.get());
    } else if (verb == "tab") {
        int n = -1;
        if (!(in >> n))
            out << "usage: tab N\n";
        else
            tapTab(*window, n, hooks, out);
    } else if (verb == "open") {
        std::string name = rest(in);
        if (!hooks.openScreen || !hooks.openScreen(name)) {
            out << "no screen \"" << name << "\"";
            if (hooks.screenNames) {
                out << "; screens:";
                for (auto& n : hooks.screenNames()) out << " " << n;
            }
            out << "\n";
        }
    } else if (verb == "memory-warning") {
        ui::Application::shared().receiveMemoryWarning();
    } else if (verb == "wait") {
        double seconds = 0;
        in >> seconds;
        sys::RunLoop::main().runUntil([] { return false; }, sys::seconds(seconds));
    } else if (const ui::ConsoleCommand* command = ui::ConsoleCommand::find(verb)) {
        runViewCommand(*window, *command, rest(in), out);
    } else {
        out << "no command \"" << verb << "\"; ";
        printCommands(out);
    }
    return true;
}

int runConsole(const Hooks& hooks, std::istream& in, std::ostream& out) {
    out << (hooks.displayName.empty() ? "The" : hooks.displayName + ": the")
        << " screen as text; one command a line (help lists them).\n";
    double since = clockSeconds();
    for (;;) {
        sayStillRunning(settleAfter(since), out);
        if (auto window = keyWindow()) out << "----\n" << describeScreen(*window);
        out << "> " << std::flush;
        std::string line;
        if (!std::getline(in, line)) break;
        since = clockSeconds();
        if (!runCommand(line, hooks, out)) break;
    }
    out << "\n";
    return 0;
}

int runApplication(const std::vector<std::string>& args, Hooks hooks) {
    bool console = false, help = false;
    std::string screenshot;
    std::vector<std::string> commands;
    std::vector<std::string> settingArgs{hooks.programName};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--console") {
            console = true;
        } else if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--screenshot" && i + 1 < args.size()) {
            screenshot = args[++i];
            // The commands follow as separate arguments until the next flag.
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) commands.push_back(args[++i]);
        } else if ((a == "--data-dir" || a == "--resources-dir" || a == "--config") && i + 1 < args.size()) {
            settingArgs.push_back(a + "=" + args[++i]);
        } else {
            settingArgs.push_back(a);
        }
    }
    sys::Settings::shared().load(settingArgs);
    if (help) {
        // Reading the settings creates nothing; the help opens no window and makes no folder.
        printUsage(hooks, std::cout);
        return 0;
    }
    // Loading the fonts takes a while; it goes on beside the rest of the start until the first text
    // is measured.
    std::jthread fonts([] {
        // No exception may leave a thread; the first text measured loads the fonts again if need be.
        try {
            ui::prepareText();
        } catch (...) {
            sys::debugLog("loading the fonts failed");
        }
    });
    sys::RunLoop::makeCurrentMain();
    ui::Screen::main().loadSettings();
    ui::Image::setResourceDirectory(sys::Bundle::main().resourcesDir().string());
    // The status bar starts as the bundle says.
    if (auto hidden = sys::Bundle::main().objectForInfoDictionaryKey("UIStatusBarHidden"); hidden && hidden->is_boolean())
        ui::Application::shared().setStatusBarHidden(hidden->get<bool>());

    // The window opens before the launch: the launch waits for the home tab's list, turning the
    // main loop meanwhile, and the window is one of the loop's sources.
    std::unique_ptr<DesktopWindow> window;
    if (!console && screenshot.empty()) {
        window = DesktopWindow::open();
        if (!window) {
            std::cerr << "No display: run with --console for the text front end, or --screenshot FILE [commands] "
                         "for a picture.\n";
            return 1;
        }
    }

    if (hooks.launch) hooks.launch();
    fonts.join();

    if (!screenshot.empty()) {
        // A command that does not go through would leave the picture of some other screen: the
        // first one that fails ends the run without a picture.
        double since = clockSeconds();
        for (size_t i = 0; i < commands.size(); ++i) {
            settleAfter(since);
            since = clockSeconds();
            std::ostringstream said;
            runCommand(commands[i], hooks, said);
            std::cerr << said.str();
            if (!wentThrough(commands[i], said.str())) {
                std::cerr << "--screenshot: command " << i + 1 << " (\"" << commands[i]
                          << "\") failed; no screenshot written\n";
                return 1;
            }
        }
        sayStillRunning(settleAfter(since), std::cerr);
        return writeScreenshot(screenshot);
    }
    if (console) return runConsole(hooks, std::cin, std::cout);
    runDesktopWindow(std::move(window));
    return 0;
}

}  // namespace frontend
