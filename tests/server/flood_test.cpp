// A registration flood, from one address or spread over many, against the server with its real
// password hashing: the others' writes are still answered within a second, and no request fails.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "server_fixture.h"

namespace tobrin::server::testing {
namespace {

class RegistrationFlood : public ServerTest {
protected:
    void adjust(ServerOptions& o) override {
        o.pbkdf2_iterations.reset();  // as configured: 100,000 rounds
        o.threads = ServerOptions{}.threads;
    }
};

TEST_F(RegistrationFlood, OthersAreAnsweredWithinASecond) {
    constexpr int kFlooders = 16, kEach = 6, kOrdinary = 10;
    // From one address, and from as many addresses as threads (each within its registration limit).
    for (bool spread : {false, true}) {
        SCOPED_TRACE(spread ? "16 addresses" : "one address");
        auto demo = server_->store().demo_account();
        ASSERT_TRUE(demo);
        Account d = login(Account{std::to_string(demo->account), demo->mobile, demo->password, demo->pay_password, ""});

        std::atomic<bool> done{false};
        std::atomic<int> sent{0};
        std::mutex mu;
        std::vector<Reply> flood;
        std::vector<std::thread> flooders;
        for (int t = 0; t < kFlooders; ++t)
            flooders.emplace_back([&, t] {
                for (int i = 0; i < kEach && !done; ++i) {
                    char mobile[12];
                    std::snprintf(mobile, sizeof mobile, "137%08d", (spread ? 10000 : 0) + t * 100 + i);
                    ++sent;
                    const std::string from = "127.0.1." + std::to_string(spread ? 1 + t : 1);
                    // A queued registration may wait long on a loaded or sanitized build; it must come,
                    // not come quickly: only the others' draws are held to a time.
                    Reply r = post_from(from, "Public/reg", form({{"mobile", mobile}}), "", 60000);
                    std::lock_guard lock(mu);
                    flood.push_back(r);
                }
            });
        while (sent < kFlooders) std::this_thread::sleep_for(std::chrono::milliseconds(1));

        for (int i = 0; i < kOrdinary; ++i) {
            auto start = std::chrono::steady_clock::now();
            Reply r = post("User/lottery", "ajax=1", d.cookie);
            auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            EXPECT_EQ(r.status(), 1) << i << ": " << r.body;
            EXPECT_LT(took.count(), 1000) << "draw " << i;
        }
        done = true;
        for (auto& t : flooders) t.join();

        int registered = 0;
        for (const Reply& r : flood) {
            if (r.http != 200 || r.envelope.is_null()) {
                ADD_FAILURE() << "a registration unanswered or failed: " << r.http << " " << r.body;
                continue;
            }
            if (r.status() == 1)
                ++registered;
            else
                EXPECT_EQ(r.info(), "注册过于频繁，请稍后再试") << r.body;
        }
        EXPECT_GT(registered, 0);
    }
}

}  // namespace
}  // namespace tobrin::server::testing
