#include "ui/page_script.h"

#include <duktape.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "sys/log.h"
#include "sys/settings.h"

namespace ui {

namespace {

// The coarse monotonic clock: a few nanoseconds a reading, precise to a few milliseconds, which is
// all a limit of a second needs. It is read very often.
std::int64_t nowNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The engine's user data. A plain struct whose first member is the time check, because the engine
// calls it through the user-data pointer (see the build's duk_config.h).
struct Budget {
    int (*outOfTime)(void* self);
    std::size_t used;
    std::size_t limit;
    std::int64_t deadline;
    bool running;
    bool timedOut;
    const sys::Clock* clock;  // nullptr: the coarse monotonic clock
    void* owner;              // the PageScript::Heap
};
static_assert(std::is_standard_layout_v<Budget>);

std::int64_t now(const Budget* b) {
    return b->clock ? std::chrono::duration_cast<std::chrono::nanoseconds>(b->clock->now().time_since_epoch()).count()
                    : nowNanoseconds();
}

bool pastDeadline(Budget* b, std::int64_t grace = 0) {
    if (!b->running) return false;
    // Once out of time, stay out of time until the run has unwound: the engine keeps throwing
    // through every catch and finally of the script.
    if (!b->timedOut && now(b) >= b->deadline + grace) b->timedOut = true;
    return b->timedOut;
}

// How long past the deadline a built-in call may go on allocating. A script is normally stopped
// between two instructions; refusing its allocations at once would only make the engine collect
// its garbage again and again while it unwinds.
constexpr std::int64_t kAllocationGrace = 50'000'000;

// Asked by the engine every few dozen instructions.
int outOfTime(void* self) { return pastDeadline(static_cast<Budget*>(self)) ? 1 : 0; }

// Every block carries its size in front, so the budget knows what a free gives back.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::size_t& sizeOf(void* block) { return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader); }

void* budgetAlloc(void* udata, duk_size_t size) {
    auto* b = static_cast<Budget*>(udata);
    if (size == 0) return nullptr;
    // A built-in function busy for long between two instructions (a join, a sort) is stopped at
    // its next allocation.
    if (size > b->limit - b->used || pastDeadline(b, kAllocationGrace)) return nullptr;
    char* base = static_cast<char*>(std::malloc(size + kHeader));
    if (!base) return nullptr;
    b->used += size;
    *reinterpret_cast<std::size_t*>(base) = size;
    return base + kHeader;
}

void budgetFree(void* udata, void* ptr) {
    if (!ptr) return;
    auto* b = static_cast<Budget*>(udata);
    b->used -= sizeOf(ptr);
    std::free(static_cast<char*>(ptr) - kHeader);
}

void* budgetRealloc(void* udata, void* ptr, duk_size_t size) {
    if (!ptr) return budgetAlloc(udata, size);
    if (size == 0) {
        budgetFree(udata, ptr);
        return nullptr;
    }
    auto* b = static_cast<Budget*>(udata);
    std::size_t old = sizeOf(ptr);
    if (size > old && (size - old > b->limit - b->used || pastDeadline(b, kAllocationGrace))) return nullptr;
    char* base = static_cast<char*>(std::realloc(static_cast<char*>(ptr) - kHeader, size + kHeader));
    if (!base) return nullptr;
    b->used = b->used - old + size;
    *reinterpret_cast<std::size_t*>(base) = size;
    return base + kHeader;
}

[[noreturn]] void fatal(void*, const char* message) {
    // Only reached by an error outside a protected call, which this file never makes.
    sys::errorLogf("page script: fatal engine error: %s", message ? message : "");
    std::abort();
}

// window, location and document.location; `go` is the native navigation, kept out of the page's
// reach in this closure. The engine's own objects go: a page gets the language and nothing of the
// engine (no finalizers to run when the page goes, no Proxy traps to run inside the engine's
// own steps).
constexpr const char* kPageObjects = R"JS((function (g, go, href) {
    delete g.Duktape;
    delete g.Proxy;
    delete g.CBOR;
    function set(v) { go(String(v)); }
    var loc = {};
    Object.defineProperty(loc, 'href', { get: function () { return href; }, set: set, enumerable: true });
    Object.defineProperty(loc, 'toString', { value: function () { return href; } });
    Object.defineProperty(g, 'window', { value: g, enumerable: true });
    Object.defineProperty(g, 'location', { get: function () { return loc; }, set: set, enumerable: true });
    var doc = {};
    Object.defineProperty(doc, 'location', { get: function () { return loc; }, set: set, enumerable: true });
    Object.defineProperty(g, 'document', { value: doc, enumerable: true });
}))JS";

}  // namespace

struct PageScript::Heap {
    Budget budget{};
    duk_context* ctx = nullptr;
    std::string url;
    Navigate navigate;
    std::shared_ptr<const sys::Clock> clock;
    // What is left of the page's time, in nanoseconds of its clock, and when the run under way began.
    std::int64_t remaining = 0;
    std::int64_t started = 0;

    ~Heap() {
        if (!ctx) return;
        // Whatever of the page might still run as its engine goes is out of time at once.
        budget.running = true;
        budget.timedOut = true;
        duk_destroy_heap(ctx);
    }

    void startClock() {
        started = now(&budget);
        budget.deadline = started + remaining;
        budget.running = true;
    }

    // Charges the run's time to the page; a page whose time is spent is stopped.
    void stopClock() {
        budget.running = false;
        remaining = budget.timedOut ? 0 : remaining - (now(&budget) - started);
        if (remaining <= 0) budget.timedOut = true;
    }

    static duk_ret_t go(duk_context* ctx) {
        duk_memory_functions funcs;
        duk_get_memory_functions(ctx, &funcs);
        auto* heap = static_cast<Heap*>(static_cast<Budget*>(funcs.udata)->owner);
        const char* url = duk_get_string(ctx, 0);
        if (url && heap->navigate) heap->navigate(url);
        return 0;
    }
};

PageScript::Limits PageScript::Limits::fromSettings() {
    Limits l;
    auto& s = sys::Settings::shared();
    double seconds = s.getDouble("script_time_limit", l.seconds);
    if (seconds > 0) l.seconds = seconds;
    double megabytes = s.getDouble("script_memory_limit", static_cast<double>(l.bytes) / (1 << 20));
    if (megabytes > 0) l.bytes = static_cast<std::size_t>(megabytes * (1 << 20));
    return l;
}

PageScript::PageScript(std::string pageURL, Navigate navigate, Limits limits) : heap_(std::make_unique<Heap>()) {
    heap_->url = pageURL.empty() ? "about:blank" : std::move(pageURL);
    heap_->navigate = std::move(navigate);
    heap_->clock = std::move(limits.clock);
    heap_->remaining = static_cast<std::int64_t>(limits.seconds * 1e9);
    heap_->budget.clock = heap_->clock.get();
    heap_->budget.outOfTime = &outOfTime;
    heap_->budget.limit = limits.bytes;
    heap_->budget.owner = heap_.get();
    heap_->ctx = duk_create_heap(budgetAlloc, budgetRealloc, budgetFree, &heap_->budget, fatal);
    if (!heap_->ctx) {
        sys::warningLog("page script: no engine within the memory budget; the page runs no scripts");
        return;
    }
    duk_context* ctx = heap_->ctx;
    // Our own set-up runs without the page's time limit: on a busy machine it could eat into it.
    bool ok = duk_safe_call(
                  ctx,
                  [](duk_context* c, void* udata) -> duk_ret_t {
                      duk_push_string(c, kPageObjects);
                      duk_push_string(c, "page");
                      duk_compile(c, DUK_COMPILE_EVAL);
                      duk_call(c, 0);
                      duk_push_global_object(c);
                      duk_push_c_function(c, &Heap::go, 1);
                      duk_push_string(c, static_cast<Heap*>(udata)->url.c_str());
                      duk_call(c, 3);
                      return 0;
                  },
                  heap_.get(), 0, 1) == DUK_EXEC_SUCCESS;
    if (!ok) {
        sys::warningLogf("page script: the page objects failed: %s", duk_safe_to_string(ctx, -1));
        duk_destroy_heap(ctx);
        heap_->ctx = nullptr;
        return;
    }
    duk_pop(ctx);
}

PageScript::~PageScript() = default;

bool PageScript::isStopped() const { return heap_->budget.timedOut; }

std::string PageScript::evaluate(const std::string& source) {
    std::string out;
    run(Kind::Program, source, &out, nullptr);
    return out;
}

bool PageScript::runHandler(const std::string& body) {
    bool returnedFalse = false;
    run(Kind::Handler, "function (event) {\n" + body + "\n}", nullptr, &returnedFalse);
    return !returnedFalse;
}

namespace {
constexpr const char* kOutOfTime = "RangeError: execution timeout";

// What one protected run compiles and calls, and what it found. Everything that touches the engine
// happens inside a protected call: even pushing the source can fail once the page has taken its
// whole budget.
struct RunArgs {
    const std::string* source;
    bool handler;
    bool returnedFalse;
};

// Compiles and runs the source, then leaves its completion value as text, or undefined when it is
// not a plain value: turning an object into text would run the page's code.
duk_ret_t compileAndCall(duk_context* ctx, void* udata) {
    auto* args = static_cast<RunArgs*>(udata);
    duk_push_lstring(ctx, args->source->data(), args->source->size());
    duk_push_string(ctx, args->handler ? "onclick" : "script");
    duk_compile(ctx, args->handler ? DUK_COMPILE_FUNCTION : DUK_COMPILE_EVAL);
    // A program runs with the global object as `this`; a handler is called plainly.
    duk_push_global_object(ctx);
    duk_call_method(ctx, 0);
    args->returnedFalse = duk_is_boolean(ctx, -1) && !duk_get_boolean(ctx, -1);
    if (duk_is_number(ctx, -1) || duk_is_boolean(ctx, -1))
        duk_to_string(ctx, -1);
    else if (!duk_is_string(ctx, -1))
        duk_push_undefined(ctx);
    return 1;
}

// The value a run threw, as a browser's console names it ("TypeError: x is not a function"). An
// error's name and message are read as properties, which may be the page's own getters: this runs
// on the page's time like the script itself, and only plain texts are taken.
duk_ret_t describeThrown(duk_context* ctx, void*) {
    if (duk_is_string(ctx, 0)) return 1;
    if (duk_is_number(ctx, 0) || duk_is_boolean(ctx, 0)) {
        duk_to_string(ctx, 0);
        return 1;
    }
    if (!duk_is_error(ctx, 0)) {
        duk_push_string(ctx, duk_is_object(ctx, 0) ? "Error: uncaught object" : "Error: uncaught exception");
        return 1;
    }
    // Only engine calls here: the engine unwinds an error with longjmp, past any C++ object.
    duk_get_prop_string(ctx, 0, "name");
    if (!duk_is_string(ctx, -1)) {
        duk_pop(ctx);
        duk_push_string(ctx, "Error");
    }
    duk_get_prop_string(ctx, 0, "message");
    if (duk_is_string(ctx, -1) && duk_get_length(ctx, -1) > 0) {
        duk_push_string(ctx, ": ");
        duk_insert(ctx, -2);
        duk_concat(ctx, 3);
    } else {
        duk_pop(ctx);
    }
    return 1;
}

std::string textAt(duk_context* ctx, duk_idx_t index) {
    duk_size_t size = 0;
    const char* s = duk_get_lstring(ctx, index, &size);
    return s ? std::string(s, size) : std::string();
}
}  // namespace

bool PageScript::run(Kind kind, const std::string& source, std::string* out, bool* returnedFalse) {
    duk_context* ctx = heap_->ctx;
    if (!ctx) {
        lastError_ = "Error: no script engine";
        return false;
    }
    Budget& budget = heap_->budget;
    // The error that stopped the page stays the last one.
    if (budget.timedOut) return false;
    if (budget.running) {
        // The page's own calls never reach back here; a nested run would share the deadline.
        lastError_ = "Error: a script is already running";
        return false;
    }
    heap_->startClock();
    RunArgs args{&source, kind == Kind::Handler, false};
    bool ok = duk_safe_call(ctx, compileAndCall, &args, 0, 1) == DUK_EXEC_SUCCESS;
    if (ok) {
        if (out) *out = textAt(ctx, -1);
        if (returnedFalse) *returnedFalse = args.returnedFalse;
        duk_pop(ctx);
    } else {
        // The thrown value is named while the page's time still runs: it may be the page's code.
        bool named = duk_safe_call(ctx, describeThrown, nullptr, 1, 1) == DUK_EXEC_SUCCESS;
        lastError_ = budget.timedOut ? kOutOfTime : named ? textAt(ctx, -1) : "Error";
        duk_pop(ctx);
    }
    // Whatever a failed run left unreachable is given back at once, still on the page's time.
    if (!ok) duk_gc(ctx, 0);
    heap_->stopClock();
    if (budget.timedOut) {
        lastError_ = kOutOfTime;
        sys::warningLog("page script: the page's time is spent; it runs no more scripts");
    } else if (!ok) {
        sys::warningLogf("page script: %s", lastError_.c_str());
    }
    return ok;
}

}  // namespace ui
