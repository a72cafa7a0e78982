#include "box_announcer.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "address_context.h"
#include "device_description.h"

namespace zorvane {

BoxAnnouncer::BoxAnnouncer(std::string folder) : folder_(std::move(folder)) {}

GUPnPContext* BoxAnnouncer::contextFor(const std::string& address) {
    if (auto found = contexts_.find(address); found != contexts_.end()) return found->second.get();

    GObjectHandle<GUPnPContext> context = NewAddressContext(address);
    if (!context) return nullptr;
    return contexts_.emplace(address, std::move(context)).first->second.get();
}

GObjectHandle<GUPnPRootDevice> BoxAnnouncer::announce(const AnnouncedBox& box) {
    GUPnPContext* context = contextFor(box.address);
    if (!context) return nullptr;

    const std::string folder = folder_ + "/" + box.address;
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0 ||
        WriteDeviceDescription(box, folder) != 0) {
        std::cerr << "box-announcer: cannot write the description into " << folder << "\n";
        return nullptr;
    }
    GError* raw = nullptr;
    GObjectHandle<GUPnPRootDevice> device(
        gupnp_root_device_new(context, DescriptionFileName(box).c_str(), folder.c_str(), &raw));
    GErrorHandle error(raw);
    if (!device) {
        std::cerr << "box-announcer: " << box.serial << ": " << error->message << "\n";
        return nullptr;
    }
    gupnp_root_device_set_available(device.get(), TRUE);
    std::cout << "announced " << box.serial << " uuid:" << box.uuid << " at "
              << gupnp_device_info_get_location(GUPNP_DEVICE_INFO(device.get())) << std::endl;
    return device;
}

// A device destroyed while still available sends its byebye at once and drops its pending
// search answers; making it unavailable first would send them late, after the byebye.
void BoxAnnouncer::withdraw(Announced& announced) {
    announced.device.reset();
    std::cout << "withdrew " << announced.box.serial << " uuid:" << announced.box.uuid << std::endl;
}

void BoxAnnouncer::apply(const std::vector<AnnouncedBox>& boxes) {
    std::vector<Announced> kept;
    for (auto& announced : announced_) {
        if (std::find(boxes.begin(), boxes.end(), announced.box) != boxes.end()) {
            kept.push_back(std::move(announced));
        } else {
            withdraw(announced);
        }
    }
    announced_ = std::move(kept);

    for (const auto& box : boxes) {
        const bool known = std::any_of(announced_.begin(), announced_.end(),
                                       [&](const Announced& a) { return a.box == box; });
        if (known) continue;
        if (auto device = announce(box)) announced_.push_back({box, std::move(device)});
    }
    writeLocations();
}

void BoxAnnouncer::withdrawAll() {
    for (auto& announced : announced_) withdraw(announced);
    announced_.clear();
    writeLocations();
}

void BoxAnnouncer::writeLocations() const {
    const std::string path = folder_ + "/locations";
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const auto& announced : announced_) {
            out << announced.box.serial << " " << announced.box.uuid << " "
                << gupnp_device_info_get_location(GUPNP_DEVICE_INFO(announced.device.get()))
                << "\n";
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::cerr << "box-announcer: cannot write " << path << "\n";
    }
}

}  // namespace zorvane
