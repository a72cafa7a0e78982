#include "session/web_pages.h"

#include <gtest/gtest.h>

namespace zorvane {
namespace {

TEST(WebPages, RegistrationIsOnTheSiteOfTheSettings) {
    Settings settings;
    settings.webHost = "www.zorvane.test";
    EXPECT_EQ(RegistrationPageUrl(settings), "http://www.zorvane.test/user.php?act=register");
}

}  // namespace
}  // namespace zorvane
