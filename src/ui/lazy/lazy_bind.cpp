// The desktop program links neon, GUPnP and GIO through stubs (make_stubs.sh): linked as
// usual, those libraries and the dozen they bring in (libsoup, GObject, libxml2 with ICU,
// libmount ...) are mapped and relocated before main(), for a login dialog that needs none
// of them. Each is loaded instead by the first call of one of its functions, on whichever
// thread makes it: the box search's loop after the dialog has shown, the first WebDAV
// transfer after the login. Nothing changes for the code that calls them.

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" {
extern void* zorvane_lazy_slots[];
extern const char* const zorvane_lazy_symbols[];
extern const char* const zorvane_lazy_libraries[];
extern const unsigned char zorvane_lazy_library_of[];
extern const int zorvane_lazy_symbol_count;

void* zorvane_lazy_bind(long stub);
}

namespace {

// As the dynamic loader ends a program whose library is missing at start.
[[noreturn]] void CannotBind(const char* what) {
    std::fprintf(stderr, "zorvane: %s\n", what ? what : "a library could not be loaded");
    std::abort();
}

}  // namespace

// Called by zorvane_lazy_first_call: loads the library of `stub`, points every slot of
// that library at its function and answers the one of `stub`.
void* zorvane_lazy_bind(long stub) {
    static std::mutex lock;
    static bool loaded[256];
    const int library = zorvane_lazy_library_of[stub];
    std::lock_guard guard(lock);
    if (!loaded[library]) {
        // Global, as a linked library is: what it loads in turn finds it.
        void* handle = dlopen(zorvane_lazy_libraries[library], RTLD_NOW | RTLD_GLOBAL);
        if (!handle) CannotBind(dlerror());
        for (int i = 0; i < zorvane_lazy_symbol_count; ++i) {
            if (zorvane_lazy_library_of[i] != library) continue;
            void* function = dlsym(handle, zorvane_lazy_symbols[i]);
            if (!function) CannotBind(dlerror());
            std::atomic_ref(zorvane_lazy_slots[i]).store(function, std::memory_order_release);
        }
        loaded[library] = true;
    }
    return std::atomic_ref(zorvane_lazy_slots[stub]).load(std::memory_order_acquire);
}
