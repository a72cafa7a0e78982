#include "session/web_pages.h"

namespace zorvane {

std::string RegistrationPageUrl(const Settings& settings) {
    return "http://" + settings.webHost + "/user.php?act=register";
}

}  // namespace zorvane
