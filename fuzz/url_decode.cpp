// The percent and form decoders and the legacy code page conversions that outside text
// (hrefs, list files, form answers, account names) goes through.

#include <cstdlib>
#include <string>

#include "foundation/text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvane;
    const std::string_view text = fuzz::TextOf(data, size);
    PercentDecodeUtf8(text);
    EscapeNonAscii(text);
    EscapePathSpecials(text);

    std::string form(text);
    FormUrlDecode(form);
    form = std::string(text);
    FormUrlEncode(form);
    FormUrlDecode(form);
    // What the form encoder writes, its decoder reads back unchanged.
    if (form != text) std::abort();

    const std::size_t most = size == 0 ? 0 : data[0];
    if (ToLegacy(text, most).bytes.size() > most) std::abort();
    LegacyToWide(text);
    return 0;
}
