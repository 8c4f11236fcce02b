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
#include "ui/alert_view.h"
#include "ui/application.h"
#include "ui/date_picker.h"
#include "ui/picker_view.h"
#include "ui/navigation_controller.h"
#include "ui/rising_panel.h"
#include "ui/scroll_view.h"
#include "ui/switch.h"
#include "ui/text_view.h"
#include "ui/toolbar.h"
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

void printCommands(std::ostream& out) {
    ui::Size screen = ui::Screen::main().bounds().size();
    out << "commands:\n"
           "  tap TEXT          tap what shows TEXT: a text, a button's title or picture name, a field's\n"
           "                    placeholder (a part of a text will do when nothing shows it whole)\n"
           "  tapat X Y         tap at a point, in points from the top left of the "
        << screen.width << " x " << screen.height
        << " screen\n"
           "  drag X1 Y1 X2 Y2  drag from one point to another: scrolls a list, turns a page\n"
           "  type TEXT         type into the field being edited (tap the field first; an alert's\n"
           "                    field takes the typing at once)\n"
           "  clear             empty the field being edited, as selecting all and deleting does\n"
           "  backspace [N]     press the delete key once, or N times, in the field being edited\n"
           "  paste TEXT        paste into the field being edited (a paste is not typed: it goes in\n"
           "                    whole, where a number pad would type the digits alone)\n"
           "  caret N|end       put the caret of the text view being edited before character N\n"
           "  return            press the return key\n"
           "  pick TEXT         turn a wheel of the picker on show to the row TEXT (a date picker's\n"
           "                    year, month or day too: pick 1990年)\n"
           "  date YYYY-MM-DD   turn the date picker's wheels to that day\n"
           "  done, cancel      tap the done (完成, 确认) or cancel (取消) button of the picker or sheet\n"
           "                    on top\n"
           "  switch NAME on|off  slide the switch that shows NAME on or off\n"
           "  tab N             tap button N (0 to 3) of the bottom tab bar\n"
           "  alert N|TITLE     tap button N, or the button TITLE, of the alert on top\n"
           "  open SCREEN       push a screen by its class name (\"open ?\" lists them)\n"
           "  wait SECONDS      let time pass\n"
           "  memory-warning    the system's memory warning: below system 6 the screens not on show\n"
           "                    let their views go and build them again when they next show\n"
           "  show              print the screen again\n"
           "  help              this list\n"
           "  quit              leave\n";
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
// Turns the front-most wheel on show that has a row `text` to it, as a finger would: false when no
// wheel has one.
bool pickRow(ui::Window& window, const std::string& text) {
    auto views = visibleViews(window);
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto wheel = std::dynamic_pointer_cast<ui::PickerView>(*it);
        if (!wheel || wheel->rowWithText(text) < 0) continue;
        auto [from, to] = wheel->dragBringing(wheel->rowWithText(text));
        return ui::Input::drag(from, to, 8, &window);
    }
    return false;
}

// The days a date picker's wheels show: "1990年", "3月", "1日".
bool pickDate(ui::Window& window, const std::string& text, std::ostream& out) {
    int year = 0, month = 0, day = 0;
    char dash1 = 0, dash2 = 0;
    std::istringstream in(text);
    if (!(in >> year >> dash1 >> month >> dash2 >> day) || dash1 != '-' || dash2 != '-') {
        out << "usage: date YYYY-MM-DD\n";
        return false;
    }
    if (!std::dynamic_pointer_cast<ui::DatePicker>(ui::RisingPanel::topPanel())) {
        out << "no date picker shows\n";
        return false;
    }
    for (const std::string& row : {std::to_string(year) + "年", std::to_string(month) + "月", std::to_string(day) + "日"})
        if (!pickRow(window, row)) {
            out << "the date picker has no " << row << "\n";
            return false;
        }
    return true;
}

// A tap on the button of the panel on top.
bool tapPanelButton(bool done) {
    auto panel = ui::RisingPanel::topPanel();
    auto button = panel ? (done ? panel->doneButton() : panel->cancelButton()) : nullptr;
    return button && ui::Input::tap(button);
}

// Slides the switch that shows NAME (its on or off text) to the side asked for.
bool setSwitch(ui::Window& window, const std::string& args, std::ostream& out) {
    auto space = args.find_last_of(' ');
    std::string name = space == std::string::npos ? "" : args.substr(0, space);
    std::string side = space == std::string::npos ? args : args.substr(space + 1);
    if (side != "on" && side != "off") {
        out << "usage: switch NAME on|off\n";
        return false;
    }
    std::shared_ptr<ui::Switch> found;
    auto views = visibleViews(window);
    for (auto it = views.rbegin(); it != views.rend() && !found; ++it)
        if (auto sw = std::dynamic_pointer_cast<ui::Switch>(*it); sw && (name.empty() || name == sw->onText() || name == sw->offText()))
            found = sw;
    if (!found) {
        out << "no switch shows \"" << name << "\"\n";
        return false;
    }
    if (found->isOn() != (side == "on")) ui::Input::tap(found);
    return true;
}

bool placeCaret(ui::Window& window, const std::string& where, std::ostream& out) {
    auto text = std::dynamic_pointer_cast<ui::TextView>(window.firstResponder());
    if (!text) {
        out << "no text view is being edited\n";
        return false;
    }
    long long length = static_cast<long long>(ui::utf8Length(text->text()));
    long long target = length;
    if (where != "end") {
        if (where.empty() || where.find_first_not_of("0123456789") != std::string::npos) {
            out << "usage: caret N|end\n";
            return false;
        }
        target = std::min(length, std::stoll(where));
    }
    long long at = static_cast<long long>(text->selectedRange().location);
    return ui::Input::moveCaret(static_cast<int>(target - at), &window);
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

// The innermost scroll view that moves `view`.
std::shared_ptr<ui::ScrollView> scrollerOf(const ui::View& view) {
    for (auto a = view.superview(); a; a = a->superview())
        if (auto s = std::dynamic_pointer_cast<ui::ScrollView>(a); s && s->isScrollEnabled()) return s;
    return nullptr;
}

// The drag that moves the scroll view's content towards `view` by half the visible area, with the
// way the finger goes.
std::string dragBringing(const ui::View& view, const ui::ScrollView& scroller, const ui::Window& window) {
    const ui::Rect v = ui::intersection(scroller.frameInWindow(), windowBounds(window));
    const ui::Rect f = view.frameInWindow();
    const ui::Size content = scroller.contentSize();
    const bool across = content.width > scroller.frame().width && content.height <= scroller.frame().height;
    if (across) {
        const std::string y = number(v.y + v.height / 2), left = number(v.x + v.width * 0.25), right = number(v.x + v.width * 0.75);
        return f.x + f.width / 2 < v.x + v.width / 2 ? "drag right: drag " + left + " " + y + " " + right + " " + y
                                                     : "drag left: drag " + right + " " + y + " " + left + " " + y;
    }
    const std::string x = number(v.x + v.width / 2), high = number(v.y + v.height * 0.25), low = number(v.y + v.height * 0.75);
    return f.y + f.height / 2 < v.y + v.height / 2 ? "drag down: drag " + x + " " + high + " " + x + " " + low
                                                   : "drag up: drag " + x + " " + low + " " + x + " " + high;
}

// What a person calls the view that lies over another, and what takes it away.
struct Cover {
    std::string name, remedy;
};

Cover coverOf(const std::shared_ptr<ui::View>& hit, const ui::View& found, ui::Window& window, const Hooks& hooks) {
    auto tabBar = hooks.tabButton ? hooks.tabButton(0) : nullptr;
    for (auto v = hit; v; v = v->superview()) {
        if (std::dynamic_pointer_cast<ui::NavigationBar>(v)) return {"the navigation bar", ""};
        if (tabBar && tabBar->superview() == v) return {"the tab bar", ""};
        if (std::dynamic_pointer_cast<ui::StatusBar>(v)) return {"the status bar", ""};
        if (std::dynamic_pointer_cast<ui::Toolbar>(v)) return {"the toolbar", ""};
        if (std::dynamic_pointer_cast<ui::AlertView>(v) || v == window.alertLayer()) {
            auto alerts = ui::AlertView::visibleAlerts();
            std::string title = alerts.empty() ? std::string() : alerts.back()->title();
            return {"the alert \"" + title + "\"", "answer it first (alert N or alert TITLE)"};
        }
    }
    if (auto panel = ui::RisingPanel::topPanel(); panel && !found.isDescendantOf(panel.get()))
        return {"the picker or sheet on show", "done or cancel closes it"};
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
        return what + " is off-screen, " + side + "; " + dragBringing(found, *scroller, window) + "\n";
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
        if (auto p = reachablePoint(window, *scroller, *scroller); p) drag = dragBringing(found, *scroller, window);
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
            if (auto bar = std::dynamic_pointer_cast<ui::NavigationBar>(v); bar && bar->leftView())
                if (auto names = namesOf(*bar->leftView()); !names.empty()) back = names.front();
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
    } else if (verb == "caret") {
        placeCaret(*window, rest(in), out);
    } else if (verb == "pick") {
        std::string text = rest(in);
        if (!pickRow(*window, text)) out << "no picker shows a row \"" << text << "\"\n";
    } else if (verb == "date") {
        pickDate(*window, rest(in), out);
    } else if (verb == "done" || verb == "cancel") {
        if (!tapPanelButton(verb == "done")) out << "no picker or sheet shows\n";
    } else if (verb == "switch") {
        setSwitch(*window, rest(in), out);
    } else if (verb == "return") {
        ui::Input::pressReturn(window.get());
    } else if (verb == "tab") {
        int n = -1;
        if (!(in >> n))
            out << "usage: tab N\n";
        else
            tapTab(*window, n, hooks, out);
    } else if (verb == "alert") {
        std::string which = rest(in);
        bool ok = !which.empty() && which.find_first_not_of("0123456789") == std::string::npos
                      ? ui::Input::tapAlertButton(std::stoi(which))
                      : ui::Input::tapAlertButton(which);
        if (!ok) out << "no alert button " << which << "\n";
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
