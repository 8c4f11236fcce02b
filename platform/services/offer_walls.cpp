/*
 * Simulates the offer-wall clients: each network's client keeps the entry points app code calls,
 * records every call in a list tests can read, and funnels showing, closing and completing offers
 * through the shared base class. The base show marks the wall shown for one user and, when a
 * presenter is installed, hands it a presentation whose close and complete actions call back into
 * the client. completeOffer decides whether the completion can be credited, passes it to the
 * reportCompletion hook and then lets the subclass react through didCompleteOffer; close likewise
 * ends in didClose. The presenter is a process-wide value guarded by its own mutex.
 */
#include "services/offer_walls.h"

#include <mutex>

#include "sys/log.h"
#include "sys/notification_center.h"

namespace services {

namespace {
std::mutex gPresenterMutex;
// Copied out under the mutex by wallPresenter, so presenter functions run without the lock held.
WallPresenter gPresenter;

// Turns a string or a number into text, so a numeric user id in the extra data works like a string
// one; any other value gives an empty id.
std::string textOf(const nlohmann::ordered_json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return v.dump();
    return "";
}
}  // namespace

void setWallPresenter(WallPresenter presenter) {
    std::lock_guard lock(gPresenterMutex);
    gPresenter = std::move(presenter);
}

WallPresenter wallPresenter() {
    std::lock_guard lock(gPresenterMutex);
    // A copy is returned, so replacing the presenter while one of its calls runs leaves that
    // call's functions intact.
    return gPresenter;
}

// ---- common ----

void OfferWallClient::record(const std::string& name, nlohmann::ordered_json args) {
    calls_.push_back({name, std::move(args)});
}

std::vector<OfferWallClient::Call> OfferWallClient::callsNamed(const std::string& name) const {
    std::vector<Call> out;
    for (auto& c : calls_)
        if (c.name == name) out.push_back(c);
    return out;
}

std::optional<OfferWallClient::Call> OfferWallClient::lastCall(const std::string& name) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->name == name) return *it;
    return std::nullopt;
}

bool OfferWallClient::takeRefusal() {
    // A one-shot flag: reading it clears it, so only the next attempt to show fails.
    bool r = refuseNext_;
    refuseNext_ = false;
    return r;
}

bool OfferWallClient::showInPlace(const std::string& userId) {
    if (takeRefusal()) {
        sys::warningLogf("%s: the wall could not be shown", network_.c_str());
        return false;
    }
    // The user stored here is the one later completions are credited to, whatever the subclass's
    // own user field holds by then.
    shown_ = true;
    shownUserId_ = userId;
    sys::debugLogf("%s: wall shown", network_.c_str());
    return true;
}

bool OfferWallClient::show(const std::string& userId, const ui::ViewPtr& host, bool fullScreen) {
    if (!showInPlace(userId)) return false;
    // The presenter is optional: without a present function the wall counts as shown with nothing
    // displayed; its close and complete actions call back into this client.
    if (auto p = wallPresenter(); p.present)
        p.present(WallPresentation{network_, channel_, userId, host, fullScreen, [this] { close(); },
                                   [this](long long points, OfferReportDone done) {
                                       completeOffer(points, std::move(done));
                                   }});
    return true;
}

void OfferWallClient::close() {
    // Closing a wall that is not shown does nothing, so a repeated close neither records nor runs
    // didClose twice.
    if (!shown_) return;
    shown_ = false;
    record("close");
    sys::debugLogf("%s: wall closed", network_.c_str());
    // The presenter dismisses its view before the subclass's didClose runs the client's own close
    // notice.
    if (auto p = wallPresenter(); p.dismiss) p.dismiss(network_);
    didClose();
}

bool OfferWallClient::completeOffer(long long points, OfferReportDone done) {
    // A completion only counts while the wall is shown; otherwise it returns false and records
    // nothing.
    if (!shown_) return false;
    record("completeOffer", {{"points", points}});
    // No user gives NoUser and no hook gives NoNetwork, both reported at once on the calling
    // thread; otherwise the hook receives the completion and takes over the done callback. In
    // every case didCompleteOffer runs afterwards, even when nothing is credited.
    if (shownUserId_.empty()) {
        sys::debugLogf("%s: offer completed by nobody logged in, nothing to credit", network_.c_str());
        if (done) done({OfferReport::NoUser, ""});
    } else if (!reportCompletion) {
        sys::warningLogf("%s: offer completed, but no network to tell", network_.c_str());
        if (done) done({OfferReport::NoNetwork, ""});
    } else {
        reportCompletion(OfferCompletion{network_, channel_, shownUserId_, points}, std::move(done));
    }
    didCompleteOffer(points);
    return true;
}

void OfferWallClient::resetForTests() {
    calls_.clear();
    shown_ = false;
    refuseNext_ = false;
    shownUserId_.clear();
    // The hook is cleared with the rest, so a test installs its network again after a reset.
    reportCompletion = nullptr;
}

// ---- O2Omobi, channel 0 ----

O2OmobiClient& O2OmobiClient::shared() {
    static O2OmobiClient instance;
    return instance;
}

void O2OmobiClient::setup(const std::string& appId, const std::string& appSecret) {
    record("setup", {{"appId", appId}, {"appSecret", appSecret}});
    // Configured only when both id and secret are non-empty; a later setup with either empty
    // unconfigures it.
    configured_ = !appId.empty() && !appSecret.empty();
}

void O2OmobiClient::setPointsCallback(std::function<void(unsigned long)> callback) {
    record("setPointsCallback");
    pointsCallback_ = std::move(callback);
}

void O2OmobiClient::setLogging(bool on) { record("setLogging", {{"on", on}}); }

void O2OmobiClient::setExtraData(const nlohmann::ordered_json& extra) {
    record("setExtraData", {{"extra", extra}});
    // Extra data that is not an object is kept as an empty object, so the user id lookup below can
    // always use find.
    extra_ = extra.is_object() ? extra : nlohmann::ordered_json::object();
}

bool O2OmobiClient::showPointsWall(const ui::ViewPtr& host) {
    record("showPointsWall");
    if (!configured_) {
        sys::warningLog("O2Omobi: not set up, the wall is not shown");
        return false;
    }
    // The user comes from the extra data's user_id; without one the wall still opens with an empty
    // user, and its completions credit nobody.
    auto it = extra_.find("user_id");
    return show(it == extra_.end() ? "" : textOf(*it), host);
}

void O2OmobiClient::didCompleteOffer(long long points) {
    // The callback only hears of positive points, converted to unsigned long.
    if (pointsCallback_ && points > 0) pointsCallback_(static_cast<unsigned long>(points));
}

void O2OmobiClient::resetForTests() {
    OfferWallClient::resetForTests();
    configured_ = false;
    pointsCallback_ = nullptr;
    extra_ = nlohmann::ordered_json::object();
}

// ---- YouMi, channel 1 ----

YouMiClient& YouMiClient::shared() {
    static YouMiClient instance;
    return instance;
}

void YouMiClient::setUseInAppStore(bool on) { record("setUseInAppStore", {{"on", on}}); }

void YouMiClient::start(const std::string& appId, const std::string& appSecret) {
    record("start", {{"appId", appId}, {"appSecret", appSecret}});
    started_ = !appId.empty() && !appSecret.empty();
}

void YouMiClient::enableWall() {
    record("enableWall");
    enabled_ = true;
}

void YouMiClient::setFullScreenWindow(std::weak_ptr<ui::View> window) {
    // Only whether a window was given is recorded; the window itself is held weakly.
    record("setFullScreenWindow", {{"given", !window.expired()}});
    window_ = std::move(window);
}

void YouMiClient::setUserId(const std::string& userId) {
    record("setUserId", {{"userId", userId}});
    userId_ = userId;
}

bool YouMiClient::showWall(bool flag, std::function<void()> shown, std::function<void()> dismissed) {
    record("showWall", {{"flag", flag}});
    if (!started_ || !enabled_) {
        sys::warningLog("YouMi: not started, the wall is not shown");
        return false;
    }
    // Shown full-screen on the window while it is alive; an expired window locks to a null host.
    if (!show(userId_, window_.lock(), true)) return false;
    // The dismissed callback is stored only after a successful show, and shown runs synchronously.
    dismissed_ = std::move(dismissed);
    if (shown) shown();
    return true;
}

void YouMiClient::didClose() {
    // Moved out and cleared before the call, so each show's dismissal runs once and a callback
    // that shows the wall again can store a new one.
    auto d = std::move(dismissed_);
    dismissed_ = nullptr;
    if (d) d();
}

void YouMiClient::resetForTests() {
    OfferWallClient::resetForTests();
    started_ = enabled_ = false;
    window_.reset();
    userId_.clear();
    dismissed_ = nullptr;
}

// ---- DianRu, channel 2 ----

DianRuClient& DianRuClient::shared() {
    static DianRuClient instance;
    return instance;
}

void DianRuClient::initAdWall(std::weak_ptr<DianRuDelegate> delegate) {
    record("initAdWall", {{"delegate", !delegate.expired()}});
    delegate_ = std::move(delegate);
}

bool DianRuClient::showAdWall(const ui::ViewPtr& host) {
    record("showAdWall");
    auto d = delegate_.lock();
    if (!d) {
        sys::warningLog("DianRu: no delegate, the wall is not shown");
        return false;
    }
    // The delegate is asked for its key and user on every show; a missing key refuses, while an
    // empty user still shows the wall.
    std::string key = d->dianruApplicationKey();
    std::string userId = d->dianruUserId();
    record("askedDelegate", {{"applicationKey", key}, {"userId", userId}});
    if (key.empty()) {
        sys::warningLog("DianRu: no application key, the wall is not shown");
        return false;
    }
    return show(userId, host);
}

void DianRuClient::didClose() {
    if (auto d = delegate_.lock()) d->dianruWallClosed();
}

void DianRuClient::resetForTests() {
    OfferWallClient::resetForTests();
    delegate_.reset();
}

// ---- Adwo, channel 3 ----

AdwoClient& AdwoClient::shared() {
    static AdwoClient instance;
    return instance;
}

void AdwoClient::registerResponseEvent(int event, std::function<void()> handler) {
    record("registerResponseEvent", {{"event", event}});
    // Only the present and dismiss ids are kept; any other event is recorded and ignored, and
    // registering one again replaces its handler.
    if (event == kEventPresent) onPresent_ = std::move(handler);
    if (event == kEventDismiss) onDismiss_ = std::move(handler);
}

void AdwoClient::setKeywords(std::vector<std::string> keywords) {
    record("setKeywords", {{"keywords", keywords}});
    keywords_ = std::move(keywords);
}

void AdwoClient::fire(int event) {
    // Any event other than present runs the dismiss handler.
    auto h = event == kEventPresent ? onPresent_ : onDismiss_;
    if (h) h();
}

bool AdwoClient::presentWall(const std::string& publisherId, const ui::ViewPtr& host) {
    record("presentWall", {{"publisherId", publisherId}});
    // An empty publisher id or a pending refusal fails before any event fires.
    if (publisherId.empty() || takeRefusal()) {
        sys::warningLog("Adwo: presentation refused");
        return false;
    }
    // A failure code set beforehand applies to this presentation only: it becomes the error code
    // and is cleared. With an error the wall is not shown, yet the present event still fires and
    // the call returns true.
    errorCode_ = failCode_;
    failCode_ = 0;
    if (errorCode_ == 0) {
        std::string userId;
        // The user comes from a keyword starting with "userId=", 7 characters long; when several
        // match, the last one wins.
        for (auto& k : keywords_)
            if (k.rfind("userId=", 0) == 0) userId = k.substr(7);
        show(userId, host);
    }
    fire(kEventPresent);
    return true;
}

void AdwoClient::didClose() { fire(kEventDismiss); }

void AdwoClient::resetForTests() {
    OfferWallClient::resetForTests();
    onPresent_ = onDismiss_ = nullptr;
    keywords_.clear();
    errorCode_ = failCode_ = 0;
}

// ---- Waps, channel 4 ----

WapsClient& WapsClient::shared() {
    static WapsClient instance;
    return instance;
}

void WapsClient::setUserId(const std::string& userId) {
    record("setUserId", {{"userId", userId}});
    userId_ = userId;
}

void WapsClient::connect(const std::string& appId, const std::string& pid) {
    record("connect", {{"appId", appId}, {"pid", pid}});
    // Only the app id decides whether the client is connected; the pid may be empty.
    connected_ = !appId.empty();
}

bool WapsClient::showOffers(const ui::ViewPtr& host, bool showNavBar, bool autoJudge) {
    record("showOffers", {{"showNavBar", showNavBar}, {"autoJudge", autoJudge}});
    if (!connected_) {
        sys::warningLog("Waps: not connected, the offers are not shown");
        return false;
    }
    return show(userId_, host);
}

void WapsClient::didClose() {
    // The close is announced through the default notification center, with this client as the
    // sender.
    sys::NotificationCenter::defaultCenter().post(kOfferClosedNotification, nullptr, this);
}

void WapsClient::resetForTests() {
    OfferWallClient::resetForTests();
    connected_ = false;
    userId_.clear();
}

// ---- DianJoy, the hosted wall ----

DianJoyClient& DianJoyClient::shared() {
    static DianJoyClient instance;
    return instance;
}

void DianJoyClient::setWallDelegate(std::weak_ptr<DianJoyDelegate> delegate) {
    // Works on the shared instance, so it can be called without an instance in hand.
    auto& c = shared();
    c.record("setWallDelegate", {{"delegate", !delegate.expired()}});
    c.delegate_ = std::move(delegate);
}

std::shared_ptr<DianJoyDelegate> DianJoyClient::wallDelegate() { return shared().delegate_.lock(); }

void DianJoyClient::start() {
    auto& c = shared();
    c.record("start");
    c.started_ = true;
}

// Only records what the delegate answered; nothing is kept for later use.
void DianJoyClient::noteDelegateAnswers(const std::string& applicationId, const std::string& userId) {
    record("askedDelegate", {{"applicationId", applicationId}, {"userId", userId}});
}

bool DianJoyClient::openWall(const std::string& userId) {
    record("openWall", {{"userId", userId}});
    if (!started_) {
        sys::warningLog("DianJoy: not started, the wall is not shown");
        return false;
    }
    // Shown in place only: no presenter is asked to display this wall.
    return showInPlace(userId);
}

void DianJoyClient::reportHidden() {
    record("hidden");
    // Notifies the delegate only; the wall's shown state is left as it is.
    if (auto d = delegate_.lock()) d->dianJoyWallHidden();
}

void DianJoyClient::resetForTests() {
    OfferWallClient::resetForTests();
    started_ = false;
    delegate_.reset();
}

// Channels 1 to 4 select their clients; 0 and any other number give the channel-0 client, and the
// hosted wall has no channel here.
OfferWallClient& offerWallClient(int channel) {
    switch (channel) {
        case 1: return YouMiClient::shared();
        case 2: return DianRuClient::shared();
        case 3: return AdwoClient::shared();
        case 4: return WapsClient::shared();
        default: return O2OmobiClient::shared();
    }
}

std::vector<OfferWallClient*> allWallClients() {
    return {&O2OmobiClient::shared(), &YouMiClient::shared(), &DianRuClient::shared(), &AdwoClient::shared(),
            &WapsClient::shared(), &DianJoyClient::shared()};
}

void resetOfferWallsForTests() {
    O2OmobiClient::shared().resetForTests();
    YouMiClient::shared().resetForTests();
    DianRuClient::shared().resetForTests();
    AdwoClient::shared().resetForTests();
    WapsClient::shared().resetForTests();
    DianJoyClient::shared().resetForTests();
    // The presenter is cleared last, after every client has been reset.
    setWallPresenter({});
}

}  // namespace services
