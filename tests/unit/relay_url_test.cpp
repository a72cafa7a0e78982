// The box relay address the cloud answers a login with.

#include <gtest/gtest.h>

#include "session/cloud_authenticate.h"

namespace zorvane {
namespace {

TEST(RelayUrl, HostAndPortOnlyWithAPortThatExists) {
    struct Case {
        const char* url;
        bool usable;
        const char* host;
        int port;
    };
    for (const Case& c :
         {Case{"http://10.0.0.5:9100", true, "10.0.0.5", 9100},
          Case{"http://box.example", true, "box.example", 80},
          Case{"http://10.0.0.5:65535", true, "10.0.0.5", 65535},
          Case{"http://10.0.0.5:65536", false, "", 0}, Case{"http://10.0.0.5:0", false, "", 0},
          Case{"http://10.0.0.5:-9100", false, "", 0},
          Case{"http://10.0.0.5:99999999999999999999", false, "", 0}}) {
        std::string host;
        int port = 0;
        EXPECT_EQ(SplitRelayUrl(c.url, host, port), c.usable) << c.url;
        EXPECT_EQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
    }
}

}  // namespace
}  // namespace zorvane
