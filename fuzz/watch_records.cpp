// inotify read buffers: records as read() may return them, in two reads.

#include "backup/watch_records.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvane;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    WatchRecordParser parser;
    parser.Parse(bytes, cut);
    parser.Parse(bytes + cut, size - cut);
    parser.ExpirePending();
    return 0;
}
