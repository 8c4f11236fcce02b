/*
 * Shows a titleless one-button alert of the message, run on the main thread.
 */
#include "code/content/Setting/SysFunction.h"

#include "sys/runloop.h"
#include "ui/alert_view.h"

void SysFunction::AlertWithMessage(const std::string& message) {
    sys::runOnMain([message] { ui::AlertView::make("", message, {}, "确定")->show(); });
}
