/*
 * Handles the login-password reply. The server's info is shown for every dictionary reply, and
 * only status 1 also stores the new password for the login form and logs an analytics event with
 * the current user id.
 */
#include "code/content/PersonMsg/ModifyPersonPassViewController.h"

#include "code/content/PersonMsg/LoginViewController.h"
#include "code/utility/account/AccountController.h"
#include "code/utility/net/Reply.h"
#include "services/analytics.h"

ModifyPersonPassViewController::ModifyPersonPassViewController()
    : ModifyPassViewController({"密码修改", "请输入旧登录密码", "请输入新登录密码", "再次输入新登录密码",
                                "User/changepass"}) {}

void ModifyPersonPassViewController::handleReply(const nlohmann::ordered_json& reply, const std::string& newPass) {
    reply::showInfo(reply);
    if (reply::status(reply) != 1) return;
    // The login form would otherwise offer the password that no longer works.
    LoginViewController::setLastLoginPassword(newPass);
    services::Analytics::shared().event("modifyPass", AccountController::currentUserIdText());
}
