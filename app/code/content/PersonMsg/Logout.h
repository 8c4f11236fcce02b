#pragma once
#include <functional>
#include <memory>

#include "ui/alert_view.h"
#include "ui/view.h"

// Logging out on the server, as the personal centre and the older settings menu do it: Public/logout
// with no body under the progress overlay over `view`. A reply that is not a dictionary changes
// nothing; any status but 1 shows the reply's info and keeps the login. Status 1 runs
// `beforeClearing` (while the account is still known), clears the login state and the account
// record, and shows the reply's info in an alert with no title and "确定", tagged `alertTag`, to
// `delegate`, whose answer goes on from there. True when the user was logged out.
bool logOutOnServer(const std::shared_ptr<ui::View>& view, int alertTag, std::weak_ptr<ui::AlertViewDelegate> delegate,
                    const std::function<void()>& beforeClearing = {});
