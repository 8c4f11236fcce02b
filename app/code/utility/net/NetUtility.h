#pragma once
// The request helpers every screen talks to the server through. Each blocks its caller until the
// reply or the failure (the caller's run loop keeps turning) and answers the parsed reply, or null
// when there is no reply to read. Failures never throw; the helpers show the alerts themselves.
// Read the reply with code/utility/net/Reply.h.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/view.h"

namespace ui {
class ProgressHUD;
}

// The server's base URL ("http://host/index.php/"), the setting base_url; every endpoint is it
// followed by a path such as "Public/login".
std::string kURLBase();

// The progress overlay over a view, with the view it covers. Owned by whoever holds the pointer
// that addHudDictInView_andStr answers; releaseHudDict takes it back.
struct HudDict {
    std::shared_ptr<ui::ProgressHUD> hud;
    std::shared_ptr<ui::View> HudRootView;
};
using HudDictPtr = std::unique_ptr<HudDict>;

class NetUtility {
public:
    using Json = nlohmann::ordered_json;
    // A form body ("a=1&b=%E4%B8%AD"), or nullopt for a request without fields.
    using PostStr = std::optional<std::string>;

    // The overlay's label: two spaces, "请稍候...", two spaces.
    static const char* const kHudText;

    // User actions: overlay over view, network alert when unreachable (nothing sent), the reply's
    // info alert and the login screen on an ended session (answer null).
    static Json getDataWithURLStr_andPostStr_andView(const std::string& url, const PostStr& postStr,
                                                     const std::shared_ptr<ui::View>& view);
    // Loads, on any thread: no overlay, silent when unreachable; the login screen without alert on
    // an ended session (answer null). A failed connection still shows the network alert.
    static Json getDataWithURLStr_andPostStr(const std::string& url, const PostStr& postStr);
    // The registration post: the object's entries as form fields in its key order, then ajax=1,
    // through the form-post client; no test for an ended session, no alert on a failed transfer.
    static Json getDataWithURLStr_andPostDict_andView(const std::string& url, const Json& dict,
                                                      const std::shared_ptr<ui::View>& view);

    static bool isConnected();

    // The progress overlay. All three may be called on any thread; the work is done on the main one.
    static HudDictPtr addHudDictInView_andStr(const std::shared_ptr<ui::View>& view, const std::string& text);
    static void displayHudDict(const HudDictPtr& hudDict);
    static void releaseHudDict(HudDictPtr hudDict);

    // ---- Operations no screen calls ----

    // The dictionary post without view or overlay.
    static Json getDataWithURLStr_andPostDict(const std::string& url, const Json& dict);
    // Multipart posts: text as the field "postData" (or the object's entries as fields) and the data
    // as a file part under dataKey; no network test, indicator, overlay or ajax field.
    static Json getDataWithURLStr_andPostStr_andType_andData_andDataKey(const std::string& url,
                                                                        const std::string& postStr,
                                                                        const std::string& type,
                                                                        const std::string& data,
                                                                        const std::string& dataKey);
    static Json getDataWithURLStr_andPostDict_andType_andData_andDataKey(const std::string& url, const Json& dict,
                                                                         const std::string& type,
                                                                         const std::string& data,
                                                                         const std::string& dataKey);
    // GETs of "<url>?<query>" (the third argument is ignored by the first).
    static Json getDataWithURLStr_andQueryStr_andGetStr(const std::string& url, const PostStr& queryStr,
                                                        const PostStr& getStr);
    static Json getDataWithURLStr_andQueryStr_andGetStr_andView(const std::string& url, const PostStr& queryStr,
                                                                const PostStr& getStr,
                                                                const std::shared_ptr<ui::View>& view);

    // The file name a multipart data part gets for its content type ("%d.png", "%d.jpg", "%d.amr").
    static std::string fileNameForType(const std::string& type, int randomNumber);

    // Device facts
    // What the login request reports about the device; each read afresh, none cached.
    static std::string gethardware();                  // "Simulator" for i386/x86_64, else the model
    static std::string getsoftware();                  // the system version
    static std::optional<std::string> macAddress();    // "%02X:..." of the interface standing for en0
    static std::string localIPAddress();               // first non-loopback IPv4, "" when none
    static std::string getIMEI();                      // md5(MAC text + bundle id), lower case; " " without a MAC
    static std::optional<std::string> getNetType();    // "没有网络连接", "使用3G网络", "使用WiFi网络"
    static std::optional<std::string> getUUID();       // persistent id (keychain item "UUID") from system 7 on
    static bool isJailBroken();
    static std::string getPhoneNumber();               // own number, else "SBFormattedPhoneNumber", else ""
    static std::string getFenBianLv();                 // "%dx%d": screen points times scale, in pixels
    // Address helpers no screen calls.
    static std::string myNumber();
    static std::string deviceIPAdress();
    // Where isJailBroken looks for the two paths ("" = the file system root); tests point it elsewhere.
    static void setJailbreakRoot(const std::string& root);
};
