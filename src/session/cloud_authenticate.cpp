#include "session/cloud_authenticate.h"

#include "foundation/credential_cipher.h"
#include "foundation/digest.h"
#include "foundation/text.h"
#include "protocol/curl_handle.h"

namespace zorvane {

std::string CloudLoginUrl(const Settings& settings) {
    return "http://" + settings.cloudHost + ":" + std::to_string(settings.cloudPort) +
           "/zavurevira/cas.json";
}

void SplitRelayUrl(const std::string& url, std::string& host, int& port) {
    const std::size_t slashes = url.find("//");
    const std::size_t start = slashes == std::string::npos ? 0 : slashes + 2;
    const std::size_t colon = url.find(':', start);
    host = url.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    port = colon == std::string::npos ? 80 : TextToInt(url.substr(colon + 1));
}

int CloudAuthenticate(AppState& app, const Settings& settings, CloudSession& relay) {
    constexpr std::size_t kFieldLimit = 511;
    const std::string legacyPassword = WideToLegacyString(app.password, kFieldLimit);
    app.passwordDigest = Md5TextHex(legacyPassword);
    app.passwordCipher =
        CredentialEncrypt(CredentialSetKey(settings.credentialKey), legacyPassword);

    int code = 1;
    relay = CloudSession{};
    if (CloudLogin(CloudLoginUrl(settings), WideToLegacyString(app.userName, kFieldLimit),
                   app.passwordDigest, app.localAddress, relay, code) != 0)
        return kCloudUnreachable;
    if (code != 0 && code != kCloudAlreadyBound) return code;
    if (!IsHttpUrl(relay.url)) return kCloudRelayRefused;

    app.sessionToken = relay.token;
    app.commandUrl = relay.url + "/message/";
    SplitRelayUrl(relay.url, app.boxHost, app.boxPort);
    return code;
}

}  // namespace zorvane
