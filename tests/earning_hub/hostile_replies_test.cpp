// Replies no server of ours would send: far too large, compressed or not. The application keeps
// running, its memory stays bounded, and the request fails as a lost connection does.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include "earning_hub/hub_support.h"
#include "services/offer_walls.h"

namespace {

using hubtest::adlistData;
using hubtest::entries;

const std::string kHead = R"({"status":1,"info":")", kTail = R"(","data":null})";

// An envelope whose info is `size` bytes of "A", gzip-compressed without ever being whole.
std::string gzipBomb(size_t size) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    const std::string chunk(1 << 20, 'A');
    auto feed = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            char buf[1 << 16];
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(kHead, Z_NO_FLUSH);
    for (size_t done = 0; done < size; done += chunk.size()) feed(chunk, Z_NO_FLUSH);
    feed(kTail, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// What the two replies may add to the peak. A sanitizer's shadow memory and quarantine multiply
// every byte, though far from the gigabytes a reply held whole and laid out as text would take.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kAllowedMiB = 1024;
#else
constexpr long kAllowedMiB = 120;
#endif

long peakResidentMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

struct Case {
    const char* name;
    test::Reply reply;
};

std::vector<Case> oversizedReplies() {
    test::Reply bomb = test::Reply::text(gzipBomb(200u << 20), "application/json; charset=utf-8");
    bomb.headers.emplace_back("Content-Encoding", "gzip");
    return {{"a gzip bomb (200 MB of text in about 200 KB)", bomb},
            {"a plain 10 MB reply",
             test::Reply::text(kHead + std::string(10u << 20, 'A') + kTail, "application/json; charset=utf-8")}};
}

TEST(OversizedReplies, TheUpdateCheckAndTheSignInFailAsALostConnection) {
    const auto cases = oversizedReplies();
    const long before = peakResidentMiB();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hubtest::Hub t;
        t.start([&](test::FakeServer& s) {
            s.script("Public/enterapp", c.reply);
            s.script("Public/adlist", test::Reply::envelope(1, "", adlistData(entries(6, "autosign"), 6)));
            s.script("User/sign", c.reply);
        });
        // The update check (a load on its own thread): the network alert, no update alert.
        t.h->runUntilIdle();
        ASSERT_EQ(t.h->alerts().size(), 1u);
        EXPECT_EQ(t.h->alerts()[0].title, "网络错误");
        EXPECT_EQ(t.h->alerts()[0].message, "请检查您的网络或稍后重试");
        t.h->tapAlertButton("确定");

        // A user action: the daily sign-in.
        t.tapRow(0);
        services::O2OmobiClient::shared().close();
        t.h->tapAlertButton("立即签到");
        EXPECT_EQ(t.h->server().requestCountTo("User/sign"), 1u);
        auto alerts = t.h->alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "网络错误");
        t.h->tapAlertButton("确定");
    }
    // Neither reply was held whole, let alone laid out as text.
    EXPECT_LT(peakResidentMiB() - before, kAllowedMiB) << "MiB more at the peak";
}

}  // namespace
