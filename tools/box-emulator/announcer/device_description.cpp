#include "device_description.h"

#include <fstream>

namespace zorvane {
namespace {

std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A media server must list both services; clients that only read the device's fields
// never fetch them, the rest find valid (if bare) documents.
constexpr const char* kContentDirectoryScpd = R"(<?xml version="1.0" encoding="utf-8"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
  <specVersion><major>1</major><minor>0</minor></specVersion>
  <actionList/>
  <serviceStateTable>
    <stateVariable sendEvents="yes"><name>SystemUpdateID</name><dataType>ui4</dataType></stateVariable>
  </serviceStateTable>
</scpd>
)";

constexpr const char* kConnectionManagerScpd = R"(<?xml version="1.0" encoding="utf-8"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
  <specVersion><major>1</major><minor>0</minor></specVersion>
  <actionList/>
  <serviceStateTable>
    <stateVariable sendEvents="yes"><name>SourceProtocolInfo</name><dataType>string</dataType></stateVariable>
  </serviceStateTable>
</scpd>
)";

std::string Description(const AnnouncedBox& box) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
  <specVersion><major>1</major><minor>0</minor></specVersion>
  <URLBase>http://)" +
           XmlEscaped(box.address) + R"(:9100/</URLBase>
  <device>
    <deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>
    <friendlyName>)" +
           XmlEscaped(box.friendlyName) + R"(</friendlyName>
    <manufacturer>box-emulator</manufacturer>
    <modelName>vu</modelName>
    <serialNumber>)" +
           XmlEscaped(box.serial) + R"(</serialNumber>
    <UDN>uuid:)" +
           XmlEscaped(box.uuid) + R"(</UDN>
    <serviceList>
      <service>
        <serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>
        <serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId>
        <SCPDURL>/ContentDirectory.xml</SCPDURL>
        <controlURL>/ContentDirectory/control</controlURL>
        <eventSubURL>/ContentDirectory/event</eventSubURL>
      </service>
      <service>
        <serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>
        <serviceId>urn:upnp-org:serviceId:ConnectionManager</serviceId>
        <SCPDURL>/ConnectionManager.xml</SCPDURL>
        <controlURL>/ConnectionManager/control</controlURL>
        <eventSubURL>/ConnectionManager/event</eventSubURL>
      </service>
    </serviceList>
  </device>
</root>
)";
}

int WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return out ? 0 : -1;
}

}  // namespace

std::string DescriptionFileName(const AnnouncedBox& box) {
    return box.uuid + ".xml";
}

int WriteDeviceDescription(const AnnouncedBox& box, const std::string& folder) {
    if (WriteFile(folder + "/ContentDirectory.xml", kContentDirectoryScpd) != 0) return -1;
    if (WriteFile(folder + "/ConnectionManager.xml", kConnectionManagerScpd) != 0) return -1;
    return WriteFile(folder + "/" + DescriptionFileName(box), Description(box));
}

}  // namespace zorvane
