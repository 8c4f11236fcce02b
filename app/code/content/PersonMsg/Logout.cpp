/*
 * Sends the logout request under the caller's view and clears the local login only when the server
 * answers status 1; every other outcome leaves the account as it was.
 */
#include "code/content/PersonMsg/Logout.h"

#include <optional>

#include "code/utility/account/AccountController.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"

bool logOutOnServer(const std::shared_ptr<ui::View>& view, int alertTag, std::weak_ptr<ui::AlertViewDelegate> delegate,
                    const std::function<void()>& beforeClearing) {
    auto reply = NetUtility::getDataWithURLStr_andPostStr_andView(kURLBase() + "Public/logout", std::nullopt, view);
    if (!reply.is_object()) return false;
    if (reply::status(reply) != 1) {
        reply::showInfo(reply);
        return false;
    }
    // Runs before AccountController::logout so the hook can still read the current user id, as the
    // personal centre's analytics event does.
    if (beforeClearing) beforeClearing();
    AccountController::logout();
    auto alert = ui::AlertView::make("", reply::info(reply), std::move(delegate), "确定");
    alert->setTag(alertTag);
    alert->show();
    return true;
}
