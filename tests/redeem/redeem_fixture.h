#pragma once
// The redeem tab and the payout form as a person meets them: logged in, the fourth tab, a kind's
// row; fields found by their placeholders, entries chosen with the console's picker commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "code/content/PersonMsg/wealthCenter/applyMoneyViewController.h"
#include "code/content/Setting/RedeemViewController.h"
#include "code/utility/account/AccountController.h"
#include "services/analytics.h"
#include "support/logged_in_app.h"
#include "support/payout_cases.h"

namespace redeemtest {

using Json = nlohmann::ordered_json;

inline const char* const kSignKey = "0123456789abcdef0123456789";
inline constexpr int kRedeemTab = 3;

// Logged in as account 1001 from every start.
class RedeemTest : public test::AppTest {
protected:
    static test::HarnessOptions options() {
        test::HarnessOptions o;
        o.settings["pay_sign_key"] = kSignKey;
        o.settings["bundle_version"] = test::kPayoutVersion;
        return o;
    }
    void SetUp() override { start(options()); }
    void start(const test::HarnessOptions& o) {
        AppTest::start(o);
        logIn();
    }

    std::shared_ptr<RedeemViewController> redeemTab() {
        h->tapTab(kRedeemTab);
        h->advance(1);
        auto tab = h->topScreenAs<RedeemViewController>();
        EXPECT_TRUE(tab) << h->screenText();
        return tab;
    }
    // The redeem tab, then the kind's row: the form, once its push is done.
    std::shared_ptr<applyMoneyViewController> openForm(const std::string& kind) {
        if (!redeemTab()) return nullptr;
        h->tap(kind);
        h->advance(1);
        auto form = h->topScreenAs<applyMoneyViewController>();
        EXPECT_TRUE(form) << h->screenText();
        return form;
    }
    std::shared_ptr<ui::TextField> field(const std::string& placeholder) { return test::payoutField(*h, placeholder); }
    void fill(const std::string& placeholder, const std::string& text) { test::fillPayoutField(*h, placeholder, text); }
    void pick(const std::string& rowLabel, const std::string& entry) { test::pickPayoutEntry(*h, rowLabel, entry); }
    // The case's form opened from the redeem tab and filled in, not yet submitted.
    std::shared_ptr<applyMoneyViewController> fillCase(const test::PayoutCase& c, const std::string& password) {
        auto form = openForm(c.kind);
        if (form) test::fillPayoutForm(*h, c, password);
        return form;
    }

    std::string alertText() const {
        auto a = h->topAlert();
        return a ? a->title + "|" + a->message : "<no alert>";
    }
};

}  // namespace redeemtest
