#pragma once
// The settings menu reached as a person reaches it: logged in, the mine tab, the header's
// settings button.
#include "account_fixture.h"
#include "code/content/PersonMsg/PersonSettingViewController.h"

namespace accounttest {

class SettingsTest : public AccountTest {
public:
    void SetUp() override {
        AccountTest::SetUp();
        loginFromCentre(record());
        ASSERT_EQ(h->topScreen(), centre()) << h->screenText();
        h->tap("mine_setinfo_normal");
        h->advance(1);
        ASSERT_TRUE(menu()) << h->screenText();
    }
    std::shared_ptr<PersonSettingViewController> menu() {
        for (auto& screen : h->stack(1))
            if (auto m = std::dynamic_pointer_cast<PersonSettingViewController>(screen)) return m;
        return nullptr;
    }
    // A row of the menu, tapped; the screen it pushes, once its animation is done.
    void tapRow(const std::string& name) {
        h->tap(name);
        h->advance(1);
    }
    void dismissAll() {
        while (h->topAlert()) h->tapAlertButton(0);
    }
};

}  // namespace accounttest
