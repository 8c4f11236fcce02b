/*
 * Lets any thread raise an alert: both overloads copy message and title into a task that
 * performOnMain runs on the main thread.
 */
#include "code/utility/app/Alert.h"

#include "sys/runloop.h"
#include "ui/alert_view.h"

namespace {
void showPrivateAlert(const std::string& message, const std::string& title) {
    ui::AlertView::make(title, message, {}, "确定")->show();
}
}  // namespace

void showAlert(const std::string& message) { showAlert(message, ""); }

void showAlert(const std::string& message, const std::string& title) {
    sys::performOnMain([message, title] { showPrivateAlert(message, title); });
}
