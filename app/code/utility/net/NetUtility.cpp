#include <functional>
#include "code/utility/net/NetUtility.h"

#include "AppDelegate.h"
#include "code/utility/JSON/JSONParser.h"
#include "code/utility/JSON/Values.h"
#include "code/utility/app/Alert.h"
#include "code/utility/app/AppUtility.h"
#include "code/utility/net/NetHttp.h"
#include "code/utility/net/Reply.h"
#include "sys/runloop.h"
#include "sys/settings.h"
#include "ui/alert_view.h"

const char* const NetUtility::kHudText = "  请稍候...  ";

namespace {

using Json = NetUtility::Json;

const char* const kNoNetworkTitle = "网络错误";
const char* const kNoNetworkMessage = "请检查您的网络或稍后重试";

// The alert of a request that finds no network: "确定" alone, no delegate, on the main thread.
void showNoNetworkAlert() { showAlert(kNoNetworkMessage, kNoNetworkTitle); }

// The application delegate pushes the login screen on the current tab, on the main thread.
void openLoginScreen() {
    sys::runOnMain([] {
        if (auto app = AppDelegate::shared()) app->didLogin();
    });
}

Json parse(const std::optional<std::string>& bytes) {
    if (!bytes) return nullptr;
    return JSONParser::parserData_isAllValues_valueForKey(*bytes, true);
}

// Entries of an object as form fields, in its key order, each value in its text form.
// A user action's transfer: the network test (alert and nothing sent when it fails), then the
// indicator and the progress overlay over `view` for as long as the transfer runs. nullopt when
// nothing was sent; otherwise what the transfer got (itself nullopt on a failed connection).
std::optional<std::optional<std::string>> sendUnderOverlay(
    const std::shared_ptr<ui::View>& view, const std::function<std::optional<std::string>(NetHttp&)>& send) {
    if (!NetUtility::isConnected()) {
        showNoNetworkAlert();
        return std::nullopt;
    }
    // The overlay turns the activity indicator on as it shows and off as it goes.
    HudDictPtr hud = NetUtility::addHudDictInView_andStr(view, NetUtility::kHudText);
    NetUtility::displayHudDict(hud);
    std::optional<std::string> bytes;
    {
        NetHttp http;
        bytes = send(http);
    }
    NetUtility::releaseHudDict(std::move(hud));
    return bytes;
}

void addFields(FormDataRequest& request, const Json& dict) {
    if (!dict.is_object()) return;
    for (const auto& [key, value] : dict.items()) request.addPostValue_forKey(values::asText(value), key);
}

Json sendFormPost(FormDataRequest& request) {
    request.startSynchronous();
    auto text = request.responseString();
    if (!text) return nullptr;
    return JSONParser::parserData_isAllValues_valueForKey(*text, true);
}

}  // namespace

std::string kURLBase() { return sys::Settings::shared().getString("base_url"); }

bool NetUtility::isConnected() { return NetHttp::isConnected(); }

Json NetUtility::getDataWithURLStr_andPostStr_andView(const std::string& url, const PostStr& postStr,
                                                      const std::shared_ptr<ui::View>& view) {
    auto bytes = sendUnderOverlay(view, [&](NetHttp& http) { return http.sendPostRequestWithURLStr_andPostStr(url, postStr); });
    if (!bytes) return nullptr;
    Json result = parse(*bytes);
    if (reply::isNoSession(result)) {
        reply::showInfo(result);
        openLoginScreen();
        return nullptr;
    }
    return result;
}

Json NetUtility::getDataWithURLStr_andPostStr(const std::string& url, const PostStr& postStr) {
    if (!isConnected()) return nullptr;
    AppUtility::showNetworkActivityIndicator(true);
    std::optional<std::string> bytes;
    {
        NetHttp http;
        bytes = http.sendPostRequestWithURLStr_andPostStr(url, postStr);
    }
    AppUtility::showNetworkActivityIndicator(false);

    Json result = parse(bytes);
    if (reply::isNoSession(result)) {
        openLoginScreen();
        return nullptr;
    }
    return result;
}

Json NetUtility::getDataWithURLStr_andPostDict_andView(const std::string& url, const Json& dict,
                                                       const std::shared_ptr<ui::View>& view) {
    if (!isConnected()) {
        showNoNetworkAlert();
        return nullptr;
    }
    AppUtility::showNetworkActivityIndicator(true);
    HudDictPtr hud = addHudDictInView_andStr(view, kHudText);
    displayHudDict(hud);

    FormDataRequest request(url);
    addFields(request, dict);
    request.setPostValue_forKey("1", "ajax");
    Json result = sendFormPost(request);

    releaseHudDict(std::move(hud));
    AppUtility::showNetworkActivityIndicator(false);
    return result;
}

// ---- The progress overlay ----
// Each step runs at once on the main thread (where user actions run, with no task to make) and is
// posted there from any other.

namespace {

void setUpHud(const ui::ProgressHUDPtr& hud, const std::string& text) {
    hud->setBackgroundColor(ui::Color::rgb255(233, 233, 233, 0.3));
    hud->setLabelText(text);
}

// The last overlay taken off a view, kept to cover that view again: building one (its panel,
// spinner and measured label) costs more than the request it covers. Main thread only.
struct SpareOverlay {
    std::weak_ptr<ui::View> view;
    ui::ProgressHUDPtr hud;
};
SpareOverlay& spareOverlay() {
    static auto* spare = new SpareOverlay;  // never destroyed: no view outlives the program's end
    return *spare;
}

// The spare overlay of `view`, made ready to show as a new one would be; nullptr when there is
// none (another view's, or one still on screen: a request inside another's gets its own).
ui::ProgressHUDPtr takeSpareOverlay(const std::shared_ptr<ui::View>& view, const std::string& text) {
    auto& spare = spareOverlay();
    if (!view || !spare.hud || spare.view.lock() != view) return nullptr;
    auto hud = std::move(spare.hud);
    spare = {};
    if (hud->superview() || hud->isShowing()) return nullptr;
    // Its old show and hide records would read as animations of this one.
    hud->removeAllAnimations();
    hud->setFrame(view->bounds());
    if (hud->labelText() != text) setUpHud(hud, text);
    return hud;
}

void showHud(const ui::ProgressHUDPtr& hud, const std::shared_ptr<ui::View>& root) {
    if (root) root->addSubview(hud);
    AppUtility::showNetworkActivityIndicator(true);
    hud->show(true);
}

void hideHud(ui::ProgressHUDPtr hud, const std::shared_ptr<ui::View>& root) {
    hud->hide(true);
    hud->removeFromSuperview();
    AppUtility::showNetworkActivityIndicator(false);
    // Its fade's end finds it shown again if it is reused first, and then leaves it alone.
    if (root) spareOverlay() = {root, std::move(hud)};
}

}  // namespace

HudDictPtr NetUtility::addHudDictInView_andStr(const std::shared_ptr<ui::View>& view, const std::string& text) {
    auto record = std::make_unique<HudDict>();
    record->HudRootView = view;
    if (sys::RunLoop::isMainThread()) {
        record->hud = takeSpareOverlay(view, text);
        if (record->hud) return record;
    }
    // The overlay object is made here; it is only touched (laid out, shown) on the main thread.
    record->hud = std::make_shared<ui::ProgressHUD>(view ? view->bounds() : ui::Rect{});
    if (sys::RunLoop::isMainThread())
        setUpHud(record->hud, text);
    else
        sys::runOnMain([hud = record->hud, text] { setUpHud(hud, text); });
    return record;
}

void NetUtility::displayHudDict(const HudDictPtr& hudDict) {
    if (!hudDict) return;
    if (sys::RunLoop::isMainThread())
        showHud(hudDict->hud, hudDict->HudRootView);
    else
        sys::runOnMain([hud = hudDict->hud, root = hudDict->HudRootView] { showHud(hud, root); });
}

void NetUtility::releaseHudDict(HudDictPtr hudDict) {
    if (!hudDict) return;
    auto hud = std::move(hudDict->hud);
    auto root = std::move(hudDict->HudRootView);
    hudDict.reset();
    if (sys::RunLoop::isMainThread())
        hideHud(std::move(hud), root);
    else
        sys::runOnMain([hud = std::move(hud), root = std::move(root)] { hideHud(hud, root); });
}

// ---- Operations no screen calls ----

Json NetUtility::getDataWithURLStr_andPostDict(const std::string& url, const Json& dict) {
    if (!isConnected()) {
        showNoNetworkAlert();
        return nullptr;
    }
    AppUtility::showNetworkActivityIndicator(true);
    FormDataRequest request(url);
    addFields(request, dict);
    request.setPostValue_forKey("1", "ajax");
    Json result = sendFormPost(request);
    AppUtility::showNetworkActivityIndicator(false);
    return result;
}

std::string NetUtility::fileNameForType(const std::string& type, int randomNumber) {
    if (type == "image/png") return std::to_string(randomNumber) + ".png";
    if (type == "image/jpeg") return std::to_string(randomNumber) + ".jpg";
    if (type == "audio/amr") return std::to_string(randomNumber) + ".amr";
    return "";
}

Json NetUtility::getDataWithURLStr_andPostStr_andType_andData_andDataKey(const std::string& url,
                                                                         const std::string& postStr,
                                                                         const std::string& type,
                                                                         const std::string& data,
                                                                         const std::string& dataKey) {
    FormDataRequest request(url);
    if (!postStr.empty()) request.addPostValue_forKey(postStr, "postData");
    if (!data.empty())
        request.addData_withFileName_andContentType_forKey(data, fileNameForType(type, AppUtility::getRand()), type,
                                                           dataKey);
    return sendFormPost(request);
}

Json NetUtility::getDataWithURLStr_andPostDict_andType_andData_andDataKey(const std::string& url, const Json& dict,
                                                                          const std::string& type,
                                                                          const std::string& data,
                                                                          const std::string& dataKey) {
    FormDataRequest request(url);
    addFields(request, dict);
    if (!data.empty())
        request.addData_withFileName_andContentType_forKey(data, fileNameForType(type, AppUtility::getRand()), type,
                                                           dataKey);
    return sendFormPost(request);
}

Json NetUtility::getDataWithURLStr_andQueryStr_andGetStr(const std::string& url, const PostStr& queryStr,
                                                         const PostStr&) {
    AppUtility::showNetworkActivityIndicator(true);
    std::string address = queryStr ? url + "?" + *queryStr : url;
    FormDataRequest request(escapeAddress(address));
    request.setRequestMethod("GET");
    request.startSynchronous();
    AppUtility::showNetworkActivityIndicator(false);
    return parse(request.responseData());
}

Json NetUtility::getDataWithURLStr_andQueryStr_andGetStr_andView(const std::string& url, const PostStr& queryStr,
                                                                 const PostStr& getStr,
                                                                 const std::shared_ptr<ui::View>& view) {
    auto bytes = sendUnderOverlay(
        view, [&](NetHttp& http) { return http.sendGetRequestWithURLStr_andQueryStr_andGetStr(url, queryStr, getStr); });
    return bytes ? parse(*bytes) : nullptr;
}
