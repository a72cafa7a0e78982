#include "session/account_tag.h"

#include <cstdio>

#include "foundation/digest.h"
#include "foundation/text.h"

namespace zorvane {

std::string AccountTag(std::string_view userName) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", ElfHash(WideToLegacyString(userName)));
    return std::string(hex, 4) + "-" + std::string(hex + 4, 4);
}

}  // namespace zorvane
