#include "imaging/vips_support.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>

namespace zorvane {

bool StartVips() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        if (VIPS_INIT("zorvane") != 0) return;
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoadMatrix", TRUE);
        vips_cache_set_max(0);
        // A picture decodes on one thread; beyond a few workers the rest only wait on it,
        // and their wake-ups cost more than they help. A VIPS_CONCURRENCY the user set holds.
        if (!g_getenv("VIPS_CONCURRENCY"))
            vips_concurrency_set(
                static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
        started = true;
    });
    return started;
}

VipsImagePtr LoadImage(const std::string& path, int jpegShrink) {
    VipsSourcePtr source(vips_source_new_from_file(path.c_str()));
    if (!source) return nullptr;
    const char* loader = vips_foreign_find_load_source(source.get());
    if (!loader) return nullptr;
    VipsImage* image = nullptr;
    if (std::string_view(loader).starts_with("VipsForeignLoadJpeg")) {
        vips_jpegload_source(source.get(), &image, "shrink", jpegShrink, "access",
                             VIPS_ACCESS_SEQUENTIAL, nullptr);
    } else {
        image =
            vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    }
    return VipsImagePtr(image);
}

}  // namespace zorvane
