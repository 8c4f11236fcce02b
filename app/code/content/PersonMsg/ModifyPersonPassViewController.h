#pragma once
#include "code/content/PersonMsg/ModifyPassViewController.h"

// Changes the login password. The server's message shows whatever it says and the screen stays;
// once the change is made, the login form remembers the new password instead of the old one.
class ModifyPersonPassViewController : public ModifyPassViewController {
public:
    ModifyPersonPassViewController();

protected:
    void handleReply(const nlohmann::ordered_json& reply, const std::string& newPass) override;
};
