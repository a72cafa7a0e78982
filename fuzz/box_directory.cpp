// What discovery saw: media servers' paths, serials and names as the network announced
// them (fields apart by zero bytes: the account tag, then path, serial and name of each).

#include "session/box_directory.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvane;
    const std::vector<std::string_view> fields = fuzz::Split(fuzz::TextOf(data, size), '\0');
    const std::string_view tag = fields.front();
    std::vector<BoxEntry> listing;
    for (std::size_t i = 1; i < fields.size(); i += 3) {
        BoxEntry entry;
        entry.path = fields[i];
        if (i + 1 < fields.size()) entry.serial = fields[i + 1];
        if (i + 2 < fields.size()) entry.friendlyName = fields[i + 2];
        OwnerOfBox(entry.path, tag);
        listing.push_back(std::move(entry));
    }
    FoundBoxes found;
    AddToFoundBoxes(listing, found);
    BoxEntry chosen;
    ChooseUserBox(found, tag, chosen);
    UnboundBoxSerials(found);
    if (!listing.empty()) ChooseListedBox(found, listing.front().serial, chosen);
    return 0;
}
