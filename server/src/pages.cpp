/*
 * Holds the fixed HTML pages served under the API prefix, keyed by the path that follows
 * "/index.php/". Lookups go through find_page, which the server's dispatch tries before its
 * endpoint table, so a path listed here is always answered as a page and never reaches an
 * endpoint. Each page is one string literal assembled at compile time, so the pointers handed out
 * stay valid for the whole run of the program.
 */
#include <map>

#include "api.h"

namespace tobrin::server {
namespace {

// Builds the page head by putting adjacent literals side by side, so `title` must itself be a
// string literal. Styling is kept inline because the server sends these pages with a policy of
// default-src 'none' that allows only inline styles.
#define PAGE_HEAD(title)                                                                 \
    "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"               \
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"           \
    "<title>" title                                                                      \
    "</title><style>body{font-family:sans-serif;margin:12px;line-height:1.6;color:#333}" \
    "h1{font-size:18px;color:#f90}h2{font-size:15px;margin-bottom:2px}li{margin:6px 0}</style></head><body>"
// Closes what PAGE_HEAD opened; every page ends with it.
#define PAGE_TAIL "</body></html>\n"

// std::less<> makes the comparator transparent, so find can take a std::string_view without first
// building a std::string. Relative links between pages resolve against the prefix:
// "../Content/lists/pid/2" on "Page/promote" leads to "/index.php/Content/lists/pid/2", which is
// another key here.
const std::map<std::string, const char*, std::less<>> kPages = {
    {"Page/agreement",
     PAGE_HEAD(
         "服务条款") "<h1>Tobrin服务条款</h1>"
                     "<p>欢迎使用Tobrin。注册即表示您同意以下条款：</p><ol>"
                     "<li>每个手机号只能注册一个Tobrin帐号，帐号和密码通过短信发送到注册手机。</li>"
                     "<li>积分通过完成任务、每日签到等方式获得，禁止以任何作弊手段获取积分，一经发现将冻结帐号。</li>"
                     "<li>100积分=1元等值货币，兑换申请将在1到3个工作日内处理；10元以上的提现扣除5%手续费。</li>"
                     "<li>请妥善保管您的登录密码和提现密码，因个人保管不善造成的损失由用户自行承担。</li>"
                     "<li>Tobrin有权根据运营需要调整积分规则，调整前将在通知公告中公布。</li></ol>" PAGE_TAIL},
    {"Page/about",
     PAGE_HEAD("关于程序") "<h1>关于Tobrin</h1>"
                           "<p>Tobrin是一款做任务赚积分的应用：完成合作平台的任务、每日签到、参与幸运抽奖即可获得积分，"
                           "积分可以兑换Q币、话费，或提现到支付宝、财付通。</p>" PAGE_TAIL},
    {"Page/connect", PAGE_HEAD("联系客服") "<h1>联系客服</h1>"
                                           "<p>如有任何问题，请在工作日9:00至18:00联系我们的客服。</p>"
                                           "<p>客服邮箱：support@tobrin.invalid</p>" PAGE_TAIL},
    // The promotion page: its button hands the application a share path through the page bridge
    // that the application installs (window.myjs).
    {"Page/promote",
     PAGE_HEAD("推广有奖") "<h1>推广有奖</h1>"
                           "<p>邀请好友注册Tobrin，好友在“资料设置”中把您填写为邀请人，即可获得10积分奖励。</p>"
                           "<script>function sharePromotion() {"
                           " if (window.myjs) myjs.runOnAndroidJavaScript('Tobrin推广/邀请好友'); }</script>"
                           "<p><button onclick=\"sharePromotion()\">生成推广链接</button></p>"
                           "<p><a href=\"../Content/lists/pid/2\">推广教程</a></p>" PAGE_TAIL},
    {"Content/lists/pid/1",
     PAGE_HEAD(
         "通知公告") "<h1>通知公告</h1><ul>"
                     "<li><h2>每日签到送积分</h2>每天签到可获得1积分，连续7天额外赠送10分，连续30天额外赠送60分。</li>"
                     "<li><h2>幸运抽奖上线</h2>每次抽奖消耗20积分，最高可抽中2000积分。</li>"
                     "<li><h2>兑换说明</h2>兑换申请将在1到3个工作日内处理，请耐心等待。</li></ul>" PAGE_TAIL},
    {"Content/lists/pid/2",
     PAGE_HEAD("推广教程") "<h1>推广教程</h1><ol>"
                           "<li>把您的Tobrin号告诉好友。</li>"
                           "<li>好友注册后在“资料设置”中把您填写为邀请人，好友即可获得10积分奖励。</li>"
                           "<li>您邀请的用户显示在“推广明细”中，每周邀请最多的用户将登上英雄榜。</li></ol>" PAGE_TAIL},
    {"Content/lists/pid/3",
     PAGE_HEAD("常见问题") "<h1>常见问题</h1><ul>"
                           "<li><h2>忘记了登录密码怎么办？</"
                           "h2>在登录页点击“忘记密码”，输入注册手机号，新密码将通过短信发送给您。</li>"
                           "<li><h2>忘记了提现密码怎么办？</h2>在“个人设置”中选择“找回提现密码”。</li>"
                           "<li><h2>完成任务后积分没有到帐？</"
                           "h2>合作平台确认任务后积分才会到帐，请稍后在“我的信息”中刷新。</li></ul>" PAGE_TAIL},
};

}  // namespace

// Matches the whole path exactly and is case-sensitive, so "Page/about/" or "page/about" returns
// nullptr and falls through to the endpoint lookup.
const char* find_page(std::string_view path) {
    auto it = kPages.find(path);
    return it == kPages.end() ? nullptr : it->second;
}

}  // namespace tobrin::server
