#include "announced_box.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

namespace zorvane {

int ReadAnnouncedBoxes(const std::string& statePath, std::vector<AnnouncedBox>& out) {
    std::ifstream in(statePath, std::ios::binary);
    if (!in) return -1;
    try {
        const auto state = nlohmann::json::parse(in);
        std::vector<AnnouncedBox> boxes;
        for (const auto& box : state.at("boxes")) {
            boxes.push_back({box.at("serial").get<std::string>(),
                             box.at("address").get<std::string>(),
                             box.at("friendlyName").get<std::string>(),
                             "5a7e3c1d-" + box.at("boundTag").get<std::string>() + "-" +
                                 box.at("uuidSuffix").get<std::string>()});
        }
        out = std::move(boxes);
        return 0;
    } catch (const nlohmann::json::exception& e) {
        std::cerr << "box-announcer: " << statePath << ": " << e.what() << "\n";
        return -1;
    }
}

}  // namespace zorvane
