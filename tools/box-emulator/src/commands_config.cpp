// The box's own settings: storage size, identity, maintenance and its Wi-Fi access point.

#include "box_call.h"
#include "wire_text.h"

namespace zorvane::emulator {
namespace {

// Values only, no RESULT: the client reads nothing else.
nlohmann::json StorageSize(BoxCall& call) {
    const auto& storage = ObjectAt(call.box, "storage");
    return {{"TOTALSIZE", TextAt(storage, "total", "0")},
            {"AVAILABLE", TextAt(storage, "available", "0")},
            {"USED", TextAt(storage, "used", "0")}};
}

// NEWVERSION appears only when the state holds a value other than null for "newVersion"; the other
// three members are in the answer even when their state values are absent.
nlohmann::json HostName(BoxCall& call) {
    auto answer = Result("0");
    answer["HOSTNAME"] = PercentEscape(TextAt(call.box, "hostName"));
    answer["SERIALNUMBER"] = PercentEscape(TextAt(call.box, "serial"));
    answer["VERSION"] = PercentEscape(TextAt(call.box, "version"));
    const auto newVersion = call.box.find("newVersion");
    if (newVersion != call.box.end() && !newVersion->is_null()) {
        answer["NEWVERSION"] = PercentEscape(AsText(*newVersion));
    }
    return answer;
}

// Nothing is restarted or switched off; the call leaves only a number in the state that a test can
// read. A missing or non-integer counter starts from 0, so it becomes 1, and 4 becomes 5.
nlohmann::json Count(BoxCall& call, const char* counter) {
    auto& value = call.box[counter];
    value = (value.is_number_integer() ? value.get<long long>() : 0) + 1;
    call.changed = true;
    return Result("0");
}

nlohmann::json Reboot(BoxCall& call) {
    return Count(call, "reboots");
}
nlohmann::json PowerOff(BoxCall& call) {
    return Count(call, "powerOffs");
}

// Both members are checked before either is stored, so a bad request cannot leave a new SSID
// beside an old password.
nlohmann::json Wireless(BoxCall& call) {
    const auto ssid = Member(call.request, "SSID");
    const auto password = Member(call.request, "PASSWORD");
    if (!ssid || !password) return Result(kBadRequest);
    auto& wifi = ObjectAt(call.box, "wifi");
    wifi["ssid"] = StateText(*ssid);
    wifi["password"] = StateText(*password);
    call.changed = true;
    return Result("0");
}

// Accepts the texts "0" and "1" only and stores them as text, which GetConfig returns as
// WIFISTATUS.
nlohmann::json Wifi(BoxCall& call) {
    const auto status = Member(call.request, "STATUS");
    if (!status || (*status != "0" && *status != "1")) return Result(kBadRequest);
    ObjectAt(call.box, "wifi")["status"] = *status;
    call.changed = true;
    return Result("0");
}

// A member whose state value is null is left out, as a box that lacks it would answer.
nlohmann::json GetConfig(BoxCall& call) {
    const auto& wifi = ObjectAt(call.box, "wifi");
    auto answer = Result("0");
    // Three cases: a name absent from the state answers the fallback, a null drops the member, and
    // anything else is answered as text. Testing for null first matters, because absence and null
    // mean different things here.
    const auto put = [&](const char* member, const char* name, const std::string& fallback) {
        const auto value = wifi.find(name);
        if (value == wifi.end() || !value->is_null()) answer[member] = TextAt(wifi, name, fallback);
    };
    put("WIFISTATUS", "status", "0");
    put("SSID", "ssid", "");
    put("PASSWORD", "password", "");
    // Without an "ip" of its own the access point answers the box's address.
    put("IP", "ip", TextAt(call.box, "address"));
    put("UPGRADESTATUS", "upgradeStatus", "0");
    return answer;
}

}  // namespace

// Keys must match the command text exactly. Assignment through [] means a later registration under
// the same key replaces the earlier one.
void AddConfigCommands(CommandTable& table) {
    table["LOCALSTORAGE/SIZE"] = StorageSize;
    table["SETCFG/GETHOSTNAME"] = HostName;
    table["SETCFG/REBOOT"] = Reboot;
    table["SETCFG/POWEROFF"] = PowerOff;
    table["SETCFG/WIRELESS"] = Wireless;
    table["SETCFG/WIFI"] = Wifi;
    table["GETCFG/GETCONFIG"] = GetConfig;
}

}  // namespace zorvane::emulator
