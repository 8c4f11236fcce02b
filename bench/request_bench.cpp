// What the request layer costs over a bare libcurl POST: one user action through NetUtility
// (reachability test, indicator, overlay, run-loop wait, JSON parse, envelope test) against the
// same body POSTed with a reused libcurl easy handle to the same loopback server, in the same run.
// Requests alternate one by one so that both see the same machine load; the load helper (no
// overlay) is timed beside them. The bare requests carry the query "?bare" so the server can tell
// them apart (both kinds should reuse one connection each).
//
//   request_bench [rounds=30] [requests-per-round=20] [only=layer|bare|load]
//
// With a third argument only that kind runs, rounds x requests-per-round times after the warm-up
// and without timing: for counting instructions (valgrind --tool=callgrind, two runs of different
// sizes give the cost of one request) or system calls.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "code/utility/net/NetUtility.h"
#include "net/reachability.h"
#include "support/fake_server.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "ui/window.h"

namespace {

using Clock = std::chrono::steady_clock;

size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
    const int perRound = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::string only = argc > 3 ? argv[3] : "";

    sys::RunLoop::makeCurrentMain();
    test::FakeServer server(test::FakeServer::Options{.keepAliveSeconds = 5, .keepAliveMaxCount = 100000});
    server.script("User/sign", test::Reply::envelope(1, "签到成功", {{"coin", 1}}));
    sys::Settings::shared().set("base_url", server.baseUrl());
    net::Reachability::force(net::NetworkStatus::ReachableViaWiFi);

    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    auto view = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    window->addSubview(view);

    const std::string url = kURLBase() + "User/sign";
    const std::string post = "uid=12345&note=%E7%AD%BE%E5%88%B0";
    const std::string bareBody = post + "&ajax=1";

    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    std::string sink;
    const std::string bareUrl = url + "?bare";
    curl_easy_setopt(easy, CURLOPT_URL, bareUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bareBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(bareBody.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);

    auto layerOnce = [&] {
        auto reply = NetUtility::getDataWithURLStr_andPostStr_andView(url, post, view);
        if (!reply.is_object()) {
            std::fprintf(stderr, "layer request failed\n");
            std::exit(1);
        }
    };
    auto bareOnce = [&] {
        sink.clear();
        if (curl_easy_perform(easy) != CURLE_OK || sink.empty()) {
            std::fprintf(stderr, "bare request failed\n");
            std::exit(1);
        }
    };
    // Warm up both (connections, first-use allocations).
    for (int i = 0; i < 20; ++i) {
        layerOnce();
        bareOnce();
    }
    sys::RunLoop::main().drain();

    // The overlay's show and hide animations end 0.3 s after each request; between rounds the loop
    // runs until they have, as it does between a person's taps.
    auto settle = [] { sys::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(350)); };
    auto loadOnce = [&] { NetUtility::getDataWithURLStr_andPostStr(url, post); };
    if (!only.empty()) {
        const std::function<void()> once = only == "bare" ? std::function<void()>(bareOnce)
                                           : only == "load" ? std::function<void()>(loadOnce)
                                                            : std::function<void()>(layerOnce);
        for (int r = 0; r < rounds; ++r) {
            for (int i = 0; i < perRound; ++i) once();
            if (only == "layer") settle();
        }
        curl_easy_cleanup(easy);
        std::printf("%s: %d requests\n", only.c_str(), rounds * perRound);
        return 0;
    }
    // Requests alternate one by one, so both kinds see the same machine state.
    auto timed = [](auto&& f) {
        auto t0 = Clock::now();
        f();
        return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    };
    std::vector<double> layer, bare, load;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < perRound; ++i) {
            layer.push_back(timed(layerOnce));
            bare.push_back(timed(bareOnce));
            load.push_back(timed(loadOnce));
        }
        settle();
    }
    curl_easy_cleanup(easy);
    {
        std::set<std::string> lp, bp;
        for (auto& r : server.requests()) (r.query == "bare" ? bp : lp).insert(r.header("REMOTE_PORT"));
        std::printf("connections: layer %zu, bare %zu\n", lp.size(), bp.size());
    }

    const double l = median(layer), b = median(bare);
    std::printf("requests: %d rounds x %d of each\n", rounds, perRound);
    std::printf("NetUtility user action: median %.1f us per request\n", l);
    std::printf("bare libcurl POST:      median %.1f us per request\n", b);
    std::printf("(load helper, no overlay: median %.1f us per request)\n", median(load));
    std::printf("ratio: %.2f (goal <= 1.15) %s\n", l / b, l / b <= 1.15 ? "ok" : "OVER");
    return 0;
}
