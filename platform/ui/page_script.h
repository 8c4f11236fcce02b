#pragma once
// The scripts of one page shown in a web view, run by an embedded JavaScript engine (Duktape).
// A page sees only what the application's pages use: `window` (the global object), `location`
// with `href` (setting it, or `location` itself, asks the web view to navigate) and
// `document.location`. Each page gets a fresh engine, so nothing of one page leaks into the next.
//
// A page cannot freeze the application or exhaust its memory: each run has a time limit (setting
// "script_time_limit", seconds) and the page's engine a memory budget (setting
// "script_memory_limit", megabytes). A run past its time is stopped and the page runs no more
// scripts; an allocation past the budget fails inside the script as an error.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace ui {

class PageScript {
public:
    struct Limits {
        double seconds = 1;
        std::size_t bytes = 16u << 20;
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

    // Runs source as a program of the page. The completion value as text: "" for undefined, null,
    // an error, or a page whose scripts were stopped.
    std::string evaluate(const std::string& source);
    // Runs an event-handler attribute (onclick="...") as the body of a function. False when it
    // returned false, which cancels the element's default action.
    bool runHandler(const std::string& body);

    // The latest uncaught error, as a browser's console shows it ("RangeError: ..."); "" while
    // there has been none.
    const std::string& lastError() const { return lastError_; }
    // A run went past its time limit: this page runs no more scripts.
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
