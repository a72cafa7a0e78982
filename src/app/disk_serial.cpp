#include "app/disk_serial.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zorvane {
namespace {

namespace fs = std::filesystem;

std::string Trim(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string ReadFirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return Trim(line);
}

std::string DeviceNumber(dev_t device) {
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// Root on overlay, btrfs or similar has an anonymous device number; the mount
// table still names the block device behind it.
dev_t RootDevice(const DiskSerialSources& sources) {
    struct stat st {};
    if (stat("/", &st) == 0 && major(st.st_dev) != 0) return st.st_dev;
    std::ifstream in(sources.mountInfo);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, number, root, mountPoint;
        fields >> id >> parent >> number >> root >> mountPoint;
        if (mountPoint != "/") continue;
        std::string field;
        while (fields >> field && field != "-") {
        }
        std::string type, source;
        fields >> type >> source;
        struct stat dev {};
        if (source.rfind("/dev/", 0) == 0 && stat(source.c_str(), &dev) == 0 &&
            S_ISBLK(dev.st_mode))
            return dev.st_rdev;
    }
    return 0;
}

std::string UdevSerial(const DiskSerialSources& sources, const std::string& number) {
    std::ifstream in(sources.udevData + "/b" + number);
    std::string line, serial;
    while (std::getline(in, line)) {
        if (line.rfind("E:ID_SERIAL_SHORT=", 0) == 0) return Trim(line.substr(18));
        if (line.rfind("E:ID_SERIAL=", 0) == 0) serial = Trim(line.substr(12));
    }
    return serial;
}

// SCSI unit serial number page: 4 header bytes, then the serial.
std::string VpdSerial(const fs::path& page) {
    std::ifstream in(page, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() <= 4) return {};
    std::string serial = bytes.substr(4);
    serial.erase(std::remove_if(serial.begin(), serial.end(),
                                [](unsigned char c) { return c < 0x20 || c > 0x7E; }),
                 serial.end());
    return Trim(serial);
}

std::string SerialOfDisk(const DiskSerialSources& sources, const fs::path& disk, int depth) {
    std::error_code ec;
    if (depth > 4) return {};
    // Device-mapper (LVM, LUKS) and md devices: ask the first disk underneath.
    const fs::path slaves = disk / "slaves";
    if (fs::is_directory(slaves, ec) && !fs::is_empty(slaves, ec)) {
        std::vector<fs::path> below;
        for (const auto& entry : fs::directory_iterator(slaves, ec)) below.push_back(entry.path());
        std::sort(below.begin(), below.end());
        for (const auto& entry : below) {
            fs::path target = fs::canonical(entry, ec);
            if (ec) continue;
            if (fs::exists(target / "partition", ec)) target = target.parent_path();
            if (std::string serial = SerialOfDisk(sources, target, depth + 1); !serial.empty())
                return serial;
        }
        return {};
    }
    if (std::string serial = UdevSerial(sources, ReadFirstLine(disk / "dev")); !serial.empty())
        return serial;
    for (const char* file : {"serial", "device/serial"})
        if (std::string serial = ReadFirstLine(disk / file); !serial.empty()) return serial;
    return VpdSerial(disk / "device/vpd_pg80");
}

}  // namespace

std::string ReadBlockDeviceSerial(const DiskSerialSources& sources, dev_t device) {
    std::error_code ec;
    fs::path node = fs::canonical(fs::path(sources.sysfs) / "dev/block" / DeviceNumber(device), ec);
    if (ec) return {};
    if (fs::exists(node / "partition", ec)) node = node.parent_path();
    return SerialOfDisk(sources, node, 0);
}

std::string ReadDiskSerial(const DiskSerialSources& sources) {
    const dev_t root = RootDevice(sources);
    return root == 0 ? std::string() : ReadBlockDeviceSerial(sources, root);
}

}  // namespace zorvane
