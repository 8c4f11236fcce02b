// The update check that entering the home page starts, and its alert.
#include "AppDelegate.h"

#include "code/utility/JSON/Values.h"
#include "code/utility/net/NetUtility.h"
#include "code/utility/net/Reply.h"
#include "net/form.h"
#include "sys/bundle.h"
#include "sys/runloop.h"
#include "ui/alert_view.h"

void AppDelegate::startUpdate() {
    const std::string body = "version=" + net::formEscape(sys::Bundle::main().bundleVersion()) + "&os=ios";
    NetUtility::Json reply = NetUtility::getDataWithURLStr_andPostStr(kURLBase() + "Public/enterapp", body);
    // Only an object is an update reply; anything else (no reply, an array) is not kept.
    if (!reply.is_object()) return;
    // Kept on the main thread, where the alert handler reads it.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    sys::performOnMain([weak, reply = std::move(reply)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        const bool newer = reply::status(reply) == 1;
        if (!self->_versionDict) self->_versionDict = std::move(reply);
        if (newer) self->updateAlert();
    });
}

void AppDelegate::updateAlert() {
    const std::string info = _versionDict ? reply::info(*_versionDict) : std::string();
    ui::AlertView::make("更新通知", info, weak_from_this(), "立即更新")->show();
}
