// The payloads of the per-user socket's engine requests and answers.

#include "app/engine_protocol.h"

#include <cstdlib>
#include <string>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvane;
    const std::string_view text = fuzz::TextOf(data, size);
    if (size > 0) IsEngineRequest(text[0]);

    EngineStatus status;
    if (DecodeStatus(text, status)) {
        // A status read is one the encoder writes and the decoder reads back the same.
        EngineStatus again;
        if (!DecodeStatus(EncodeStatus(status), again) || again.paused != status.paused ||
            again.remaining != status.remaining || again.percent != status.percent ||
            again.task != status.task)
            std::abort();
    }
    std::string user, folder;
    if (DecodeFolder(text, user, folder) && EncodeFolder(user, folder) != text) std::abort();
    FolderAnswer answer;
    std::string entry;
    if (DecodeFolderAnswer(text, answer, entry) && EncodeFolderAnswer(answer, entry) != text)
        std::abort();
    return 0;
}
