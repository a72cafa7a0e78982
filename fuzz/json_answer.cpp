// A command's answer as the box may send it, and the numbers read out of it.

#include <climits>

#include "fuzz_input.h"
#include "protocol/json_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvane;
    const std::string_view text = fuzz::TextOf(data, size);
    const JsonAnswer answer(text);
    for (const char* name : {"RESULT", "STATUS", "TOTAL", "token", "url", "NEWVERSION"}) {
        if (const auto value = answer.text(name)) {
            TextToInt(*value);
            NumberInRange(*value, 0, INT_MAX);
        }
    }
    for (const auto& [name, value] : answer.members()) {
        TextToInt(value);
        NumberInRange(value, INT_MIN, INT_MAX);
    }
    TextToInt(text);
    NumberInRange(text, LLONG_MIN, LLONG_MAX);
    return 0;
}
