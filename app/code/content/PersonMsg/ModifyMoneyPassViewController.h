#pragma once
#include "code/content/PersonMsg/ModifyPassViewController.h"
#include "ui/alert_view.h"

// Changes the withdrawal password. A change the server accepts is confirmed in an alert whose
// dismissal goes back to the settings menu; a refusal shows the server's message and stays.
class ModifyMoneyPassViewController : public ModifyPassViewController, public ui::AlertViewDelegate {
public:
    ModifyMoneyPassViewController();

    // ui::AlertViewDelegate (the confirmation)
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

protected:
    void handleReply(const nlohmann::ordered_json& reply, const std::string& newPass) override;
};
