// The box's list files ("folderlist.dat", "filelist.dat") and the hrefs of a share
// folder's listing (one a line, the first line the listing path).

#include "backup/folder_lists.h"

#include <string>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvane;
    const std::string_view text = fuzz::TextOf(data, size);
    ParseFolderList(text);
    ParseFileList(text);

    const std::vector<std::string_view> lines = fuzz::Split(text, '\n');
    const std::vector<std::string> hrefs(lines.begin() + 1, lines.end());
    ShareFolderNames(hrefs, lines.front());
    return 0;
}
