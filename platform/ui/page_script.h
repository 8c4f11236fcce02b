#pragma once
// The scripts of one page shown in a web view, run by an embedded JavaScript engine (Duktape).
// A page sees only what the application's pages use: `window` (the global object), `location`
// with `href` (setting it, or `location` itself, asks the web view to navigate) and
// `document.location`. Each page gets a fresh engine, so nothing of one page leaks into the next.
//
// A page cannot freeze the application or exhaust its memory. Its scripts share one time budget
// for as long as the page is shown (setting "script_time_limit", seconds): the inline scripts, the
// handlers, the links that run scripts and whatever the application evaluates in it all draw on
// it, and once it is spent the page runs no more scripts. The page's engine has a memory budget
// (setting "script_memory_limit", megabytes); an allocation past it fails inside the script as an
// error. The engine is asked only for plain values: a result or a thrown value is read as text
// while the page's time still runs, and nothing of the page runs once its time is up or it goes.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "sys/clock.h"

namespace ui {

class PageScript {
public:
    struct Limits {
        double seconds = 1;  // for all the page's scripts together
        std::size_t bytes = 16u << 20;
        // The clock the page's time is read from; none: the machine's monotonic clock.
        std::shared_ptr<const sys::Clock> clock;

        Limits() = default;
        Limits(double seconds, std::size_t bytes, std::shared_ptr<const sys::Clock> clock = nullptr)
            : seconds(seconds), bytes(bytes), clock(std::move(clock)) {}
        // The settings' values, or the defaults above.
        static Limits fromSettings();
    };
    // Called when the page sets location.href; the web view decides when and whether it loads.
    using Navigate = std::function<void(const std::string& url)>;

    // pageURL is what location.href reads ("about:blank" when empty).
    PageScript(std::string pageURL, Navigate navigate, Limits limits = Limits::fromSettings());
    ~PageScript();
    PageScript(const PageScript&) = delete;
    PageScript& operator=(const PageScript&) = delete;

    // Runs source as a program of the page. The completion value as text when it is a string, a
    // number or a boolean; "" for anything else, an error, or a page whose scripts were stopped.
    std::string evaluate(const std::string& source);
    // Runs an event-handler attribute (onclick="...") as the body of a function. False when it
    // returned false, which cancels the element's default action.
    bool runHandler(const std::string& body);

    // The latest uncaught error, as a browser's console shows it ("RangeError: ..."); "" while
    // there has been none.
    const std::string& lastError() const { return lastError_; }
    // The page's time is spent: it runs no more scripts.
    bool isStopped() const;

    struct Heap;

private:
    enum class Kind { Program, Handler };
    // Compiles and runs; leaves the result (or nothing) in out.
    bool run(Kind kind, const std::string& source, std::string* out, bool* returnedFalse);

    std::unique_ptr<Heap> heap_;
    std::string lastError_;
};

}  // namespace ui
