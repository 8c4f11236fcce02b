#pragma once
// The offer-wall clients of the advertising networks (the five channels' and the hosted wall's),
// each with the calls and callbacks the application uses. The wall itself is a simple screen of ours shown over the application: the
// user-interface layer installs a WallPresenter that puts a wall view up and takes it down; the
// view's close button calls WallPresentation::close. Without a presenter a wall is shown only in
// state (tests).
//
// Every client records the calls it received, in order, for tests; a test can make the next
// showing fail, close the wall, and complete an offer (which the client reports to its network,
// through the hook services/offer_network.h installs). Credentials are kept in the recorded calls in
// memory but are never written to the log. All of it runs on the main thread; callbacks are
// called synchronously from the call or the close that causes them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/view.h"

namespace services {

// What became of a completed offer, for the wall to tell the user.
struct OfferReport {
    enum Outcome {
        NoUser,       // the wall was opened for nobody: nothing to credit, the network is not told
        NoNetwork,    // this installation has no network to tell
        Told,         // the network took it and credits the user through the application's server
        Refused,      // the network answered that it credits nothing (info says why)
        Unreachable,  // the network did not answer
    } outcome = NoUser;
    std::string info;
};
using OfferReportDone = std::function<void(const OfferReport&)>;

// What the user-interface layer is asked to show.
struct WallPresentation {
    std::string network;  // "O2Omobi", "YouMi", "DianRu", "Adwo", "Waps", "DianJoy"
    int channel = 0;
    std::string userId;
    // What the application presents from (a screen's view, or the window), for the presenter.
    std::weak_ptr<ui::View> host;
    bool fullScreen = false;
    // The wall view's close button.
    std::function<void()> close;
    // The wall's offer list: the user completes an offer worth that many points; done gets what
    // became of it (on the main thread, maybe later).
    std::function<void(long long points, OfferReportDone done)> completeOffer;
};

struct WallPresenter {
    std::function<void(const WallPresentation&)> present;
    std::function<void(const std::string& network)> dismiss;
};
void setWallPresenter(WallPresenter presenter);
WallPresenter wallPresenter();

// An offer the user completed, as the wall reports it to its network.
struct OfferCompletion {
    std::string network;
    int channel = 0;
    std::string userId;
    long long points = 0;
};

class OfferWallClient {
public:
    struct Call {
        std::string name;
        nlohmann::ordered_json args;
    };
    virtual ~OfferWallClient() = default;

    const std::string& network() const { return network_; }
    int channel() const { return channel_; }

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsNamed(const std::string& name) const;
    std::optional<Call> lastCall(const std::string& name) const;

    bool isShown() const { return shown_; }
    // The user id the wall is open for (or was last opened for).
    const std::string& shownUserId() const { return shownUserId_; }
    // Closes the wall as its close button does; nothing when it is not shown.
    void close();
    // An offer completed in the open wall: reported to the network when the wall has a user (and
    // given to channel 0's points callback). False when no wall is shown.
    bool completeOffer(long long points, OfferReportDone done = {});
    std::function<void(const OfferCompletion&, OfferReportDone done)> reportCompletion;

    // The next showing fails as the network's client would report it.
    void refuseNextShow() { refuseNext_ = true; }

    virtual void resetForTests();

protected:
    OfferWallClient(std::string network, int channel) : network_(std::move(network)), channel_(channel) {}
    void record(const std::string& name, nlohmann::ordered_json args = nlohmann::ordered_json::object());
    // Puts the wall up unless a refusal is pending; false when refused.
    bool show(const std::string& userId, const ui::ViewPtr& host, bool fullScreen = false);
    // The same for a wall whose view the application lays out itself: nothing is presented.
    bool showInPlace(const std::string& userId);
    bool takeRefusal();
    virtual void didClose() {}
    virtual void didCompleteOffer(long long points) {}

private:
    std::string network_;
    int channel_;
    std::vector<Call> calls_;
    bool shown_ = false;
    bool refuseNext_ = false;
    std::string shownUserId_;
};

// Channel 0. Set up at launch with the built-in credentials; awarded points go to a callback.
class O2OmobiClient : public OfferWallClient {
public:
    static O2OmobiClient& shared();
    void setup(const std::string& appId, const std::string& appSecret);
    void setPointsCallback(std::function<void(unsigned long points)> callback);
    void setLogging(bool on);
    // The extra data given to the wall; its "user_id" entry names the user.
    void setExtraData(const nlohmann::ordered_json& extra);
    // Opens the points wall presented from host. False when refused or not set up.
    bool showPointsWall(const ui::ViewPtr& host);
    const nlohmann::ordered_json& extraData() const { return extra_; }
    void resetForTests() override;

protected:
    void didCompleteOffer(long long points) override;

private:
    O2OmobiClient() : OfferWallClient("O2Omobi", 0) {}
    bool configured_ = false;
    std::function<void(unsigned long)> pointsCallback_;
    nlohmann::ordered_json extra_ = nlohmann::ordered_json::object();
};

// Channel 1. Reports when its wall has opened and when it has closed.
class YouMiClient : public OfferWallClient {
public:
    static YouMiClient& shared();
    void setUseInAppStore(bool on);
    void start(const std::string& appId, const std::string& appSecret);
    void enableWall();
    void setFullScreenWindow(std::weak_ptr<ui::View> window);
    void setUserId(const std::string& userId);
    // Shows the wall (full screen over the given window); shown runs once it is up, dismissed when
    // it closes. Nothing happens without a start with both credentials and an enabled wall.
    bool showWall(bool flag, std::function<void()> shown, std::function<void()> dismissed);
    void resetForTests() override;

protected:
    void didClose() override;

private:
    YouMiClient() : OfferWallClient("YouMi", 1) {}
    bool started_ = false, enabled_ = false;
    std::weak_ptr<ui::View> window_;
    std::string userId_;
    std::function<void()> dismissed_;
};

// Channel 2. Asks its delegate for the application key and the user id; reports the close.
class DianRuDelegate {
public:
    virtual ~DianRuDelegate() = default;
    virtual std::string dianruApplicationKey() = 0;
    virtual std::string dianruUserId() = 0;
    virtual void dianruWallClosed() = 0;
};

class DianRuClient : public OfferWallClient {
public:
    static DianRuClient& shared();
    void initAdWall(std::weak_ptr<DianRuDelegate> delegate);
    // Asks the delegate for the key and the user id, then shows the wall presented from host.
    // Refused (false) when there is no delegate or the key is empty.
    bool showAdWall(const ui::ViewPtr& host);
    void resetForTests() override;

protected:
    void didClose() override;

private:
    DianRuClient() : OfferWallClient("DianRu", 2) {}
    std::weak_ptr<DianRuDelegate> delegate_;
};

// Channel 3. Reports response events: 1 when a presentation was attempted (the latest error code
// tells how it went), 2 when the wall was dismissed.
class AdwoClient : public OfferWallClient {
public:
    static constexpr int kEventPresent = 1;
    static constexpr int kEventDismiss = 2;
    static AdwoClient& shared();
    // One handler per event; registering again replaces it.
    void registerResponseEvent(int event, std::function<void()> handler);
    void setKeywords(std::vector<std::string> keywords);
    const std::vector<std::string>& keywords() const { return keywords_; }
    // False when the client refuses at once (no publisher id, or refuseNextShow). Otherwise
    // event 1 follows: with error code 0 the wall is up; with failNextPresentWith(code) it is not.
    bool presentWall(const std::string& publisherId, const ui::ViewPtr& host);
    int latestErrorCode() const { return errorCode_; }
    void failNextPresentWith(int errorCode) { failCode_ = errorCode; }
    void resetForTests() override;

protected:
    void didClose() override;

private:
    AdwoClient() : OfferWallClient("Adwo", 3) {}
    void fire(int event);
    std::function<void()> onPresent_, onDismiss_;
    std::vector<std::string> keywords_;
    int errorCode_ = 0;
    int failCode_ = 0;
};

// Channel 4. Reports the close as the notification "WAPS_OFFER_CLOSED" (sender: the client).
class WapsClient : public OfferWallClient {
public:
    static constexpr const char* kOfferClosedNotification = "WAPS_OFFER_CLOSED";
    static WapsClient& shared();
    void setUserId(const std::string& userId);
    void connect(const std::string& appId, const std::string& pid);
    // Shows the offers inside host (a navigation controller's view). False without a connect.
    bool showOffers(const ui::ViewPtr& host, bool showNavBar, bool autoJudge);
    void resetForTests() override;

protected:
    void didClose() override;

private:
    WapsClient() : OfferWallClient("Waps", 4) {}
    bool connected_ = false;
    std::string userId_;
};

// The hosted wall's network, DianJoy. Its wall is a view that the application lays into a screen
// of its own (services/wall_view.h). The wall view asks its delegate for the application id and
// the user id; the client tells the wall controller's delegate, one for the whole client, when the
// wall was hidden.
class DianJoyDelegate {
public:
    virtual ~DianJoyDelegate() = default;
    virtual std::string dianJoyApplicationId() = 0;
    virtual std::string dianJoyUserId() = 0;
    virtual void dianJoyWallHidden() = 0;
};

class DianJoyClient : public OfferWallClient {
public:
    static DianJoyClient& shared();
    // The wall controller's delegate. Held weakly: a report after it has gone reaches nothing.
    static void setWallDelegate(std::weak_ptr<DianJoyDelegate> delegate);
    static std::shared_ptr<DianJoyDelegate> wallDelegate();
    static void start();
    bool isStarted() const { return started_; }
    // What a wall view learnt from its delegate, kept with the calls.
    void noteDelegateAnswers(const std::string& applicationId, const std::string& userId);
    // The wall view has loaded for that user. False when the client was not started.
    bool openWall(const std::string& userId);
    // Tells the wall controller's delegate that the wall was hidden; closing the wall does so.
    void reportHidden();
    void resetForTests() override;

protected:
    void didClose() override { reportHidden(); }

private:
    DianJoyClient() : OfferWallClient("DianJoy", -1) {}
    bool started_ = false;
    std::weak_ptr<DianJoyDelegate> delegate_;
};

// Every client back to its first state, the presenter removed (tests).
void resetOfferWallsForTests();

// The client of offer-wall channel 0 to 4 (any other number: channel 0's).
OfferWallClient& offerWallClient(int channel);

// Every wall's client: the five channels and DianJoy's hosted wall.
std::vector<OfferWallClient*> allWallClients();

}  // namespace services
