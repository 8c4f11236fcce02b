// What the request layer costs over a bare libcurl POST: one user action through NetUtility
// (reachability test, indicator, overlay, run-loop wait, JSON parse, envelope test) against the
// same body POSTed with a reused libcurl easy handle to the same loopback server, in the same run.
// Rounds alternate between the two so that both see the same machine load.
//
//   request_bench [rounds=30] [requests-per-round=50]
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    const int perRound = argc > 2 ? std::atoi(argv[2]) : 50;

    sys::RunLoop::makeCurrentMain();
    test::FakeServer server;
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
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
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

    std::vector<double> layer, bare;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < perRound; ++i) layerOnce();
        auto t1 = Clock::now();
        for (int i = 0; i < perRound; ++i) bareOnce();
        auto t2 = Clock::now();
        sys::RunLoop::main().drain();
        layer.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / perRound);
        bare.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count() / perRound);
    }
    curl_easy_cleanup(easy);

    const double l = median(layer), b = median(bare);
    std::printf("requests: %d rounds x %d of each\n", rounds, perRound);
    std::printf("NetUtility user action: median %.1f us per request\n", l);
    std::printf("bare libcurl POST:      median %.1f us per request\n", b);
    std::printf("ratio: %.2f (goal <= 1.20) %s\n", l / b, l / b <= 1.2 ? "ok" : "OVER");
    return 0;
}
