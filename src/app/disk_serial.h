#pragma once

// The serial number of the disk that holds the root file system. It is half of
// this PC's identity, which names the PC's backup folder on the box, so it must
// stay the same across boots and kernel updates: hardware serials only, never
// device names or file-system identifiers that a reinstall would change.

#include <sys/types.h>

#include <string>

namespace zorvane {

struct DiskSerialSources {
    std::string sysfs = "/sys";
    std::string udevData = "/run/udev/data";
    std::string mountInfo = "/proc/self/mountinfo";
};

// Blanks removed at both ends; empty when no disk reports a serial.
std::string ReadDiskSerial(const DiskSerialSources& sources = {});

// The serial of block device `device` (major:minor), following partitions to
// their disk and device-mapper devices to their first underlying disk.
std::string ReadBlockDeviceSerial(const DiskSerialSources& sources, dev_t device);

}  // namespace zorvane
