// The update descriptor the cloud serves, and the version it names.

#include "update/update_descriptor.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvane;
    const std::string_view text = fuzz::TextOf(data, size);
    UpdateDescriptor descriptor;
    if (ReadDescriptor(text, descriptor) == 0) {
        IsNewerVersion(descriptor.version, "2.2.2.0");
        IsNewerVersion("2.2.2.0", descriptor.version);
    }
    DescriptorValue(text, "md5");
    ParseVersion(text);
    return 0;
}
