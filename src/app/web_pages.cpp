#include "app/web_pages.h"

#include "foundation/text.h"

namespace zorvane {
namespace {

std::string Encoded(std::string text) {
    FormUrlEncode(text);
    return text;
}

}  // namespace

std::string RegistrationPageUrl(const Settings& settings) {
    return "http://" + settings.webHost + "/user.php?act=register";
}

std::string WebHomeUrl(const Settings& settings) {
    return "http://" + settings.webHost + "/";
}

std::string WebPageUrl(const Settings& settings, const AppState& app, WebPage page) {
    return "http://" + settings.webHost + "/gotopage.php?user=" + Encoded(app.userName) +
           "&token=" + Encoded(app.sessionToken) +
           (page == WebPage::Feedback ? "&page=bbs" : "&page=f");
}

}  // namespace zorvane
