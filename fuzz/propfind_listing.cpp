// A PROPFIND answer's body as the box may send it, in two blocks as it may arrive, and
// the share folder names made of its hrefs.

#include "protocol/propfind_listing.h"

#include <neon/ne_uri.h>

#include "backup/folder_lists.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvane;
    static char scheme[] = "http", host[] = "127.0.0.1", path[] = "/webdav/photos/";
    ne_uri base{};
    base.scheme = scheme;
    base.host = host;
    base.port = 80;
    base.path = path;

    const std::string_view text = fuzz::TextOf(data, size);
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    PropfindListing listing(base);
    // An empty block ends the body.
    if ((cut == 0 || listing.feed(text.data(), cut) == 0) &&
        (cut == size || listing.feed(text.data() + cut, size - cut) == 0))
        listing.feed("", 0);
    ShareFolderNames(listing.hrefs(), path);
    return 0;
}
