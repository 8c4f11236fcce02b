// The advertising networks' side of the offer walls, run by the server for a demonstration.
#include "server_fixture.h"

namespace tobrin::server::testing {
namespace {

// Every test of this fixture gets a server that also listens on demo_networks_port. A plain
// ServerTest leaves that port at 0, as the next test checks.
class DemoNetworksTest : public ServerTest {
protected:
    void adjust(ServerOptions& o) override { o.demo_networks = true; }

    // complete posts to the demo networks' own port, not the main server's. The demo side is what
    // passes the completion on to the server as a signed postback.
    Reply complete(const std::string& body) {
        httplib::Client cli("127.0.0.1", server_->demo_networks_port());
        auto r = cli.Post("/complete", body, "application/x-www-form-urlencoded");
        Reply out;
        // If no reply arrives, the Reply stays default-built, so status checks fail instead of
        // dereferencing a null result.
        if (!r) return out;
        out.http = r->status;
        out.body = r->body;
        // Parsing with exceptions off gives a discarded value on a non-JSON body instead of
        // throwing.
        out.envelope = json::parse(r->body, nullptr, false);
        return out;
    }
};

TEST_F(ServerTest, DemoNetworksAreOffUnlessAskedFor) { EXPECT_EQ(server_->demo_networks_port(), 0); }

TEST_F(DemoNetworksTest, ACompletedOfferReachesTheServerAsASignedPostback) {
    Account a = new_user("13900000050");
    Reply r = complete(form({{"network", "dianru"}, {"user", a.account}, {"points", "10"}}));
    EXPECT_EQ(r.status(), 1) << r.body;
    // The same fields sent twice still credit twice: 10 + 10 gives the 20 coins checked below.
    Reply again = complete(form({{"network", "dianru"}, {"user", a.account}, {"points", "10"}}));
    EXPECT_EQ(again.status(), 1) << "each completion is a transaction of its own";
    json rec = record(a);
    EXPECT_EQ(rec["coin"], "20");
    Reply ledger = post("Coinlog/index", form({{"n", "1"}, {"perPage", "5"}}), a.cookie);
    // The newest ledger row carries the text for a completed task of the dianru network.
    EXPECT_EQ(ledger.envelope["data"]["data"][0]["content"], "完成点入任务奖励");
}

TEST_F(DemoNetworksTest, CompletionsThatCreditNobodyAreRefused) {
    Account a = new_user("13900000051");
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"nobody logged in", form({{"network", "youmi"}, {"user", ""}, {"points", "10"}})},
        {"unknown user", form({{"network", "youmi"}, {"user", "999999"}, {"points", "10"}})},
        {"unknown network", form({{"network", "nosuch"}, {"user", a.account}, {"points", "10"}})},
        {"no points", form({{"network", "youmi"}, {"user", a.account}, {"points", "0"}})},
        {"too many points", form({{"network", "youmi"}, {"user", a.account}, {"points", "100000"}})},
    };
    // Each case must be refused with status 0 and a non-empty message, and the balance must stay
    // "0" afterwards.
    for (const auto& c : cases) {
        Reply r = complete(c.body);
        EXPECT_EQ(r.status(), 0) << c.name << ": " << r.body;
        EXPECT_FALSE(r.info().empty()) << c.name;
    }
    EXPECT_EQ(record(a)["coin"], "0");
}

}  // namespace
}  // namespace tobrin::server::testing
