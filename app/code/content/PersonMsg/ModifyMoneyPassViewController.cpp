/*
 * Gives the shared password screen the withdrawal-password texts and endpoint, and reads its
 * reply: a refusal shows the server's info and stays, while success opens an alert with this
 * screen as delegate.
 */
#include "code/content/PersonMsg/ModifyMoneyPassViewController.h"

#include "code/utility/net/Reply.h"
#include "ui/navigation_controller.h"

ModifyMoneyPassViewController::ModifyMoneyPassViewController()
    : ModifyPassViewController({"提现密码修改", "请输入旧提现密码", "请输入新提现密码", "再次输入新提现密码",
                                "User/changepaypass"}) {}

void ModifyMoneyPassViewController::handleReply(const nlohmann::ordered_json& reply, const std::string&) {
    if (reply::status(reply) != 1) {
        reply::showInfo(reply);
        return;
    }
    ui::AlertView::make("", reply::info(reply), weakSelf(this), "确定")->show();
}

// The one-button confirmation is the only alert that reaches here, so any index pops.
void ModifyMoneyPassViewController::alertView_clickedButtonAtIndex(ui::AlertView&, int) {
    if (auto nav = navigationController()) nav->popViewController(true);
}
