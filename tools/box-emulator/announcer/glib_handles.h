/*
 * Deleters and unique_ptr aliases that give back a GObject reference, a g_malloc block or a GError
 * when its owner goes out of scope.
 */
#pragma once

// Owning handles for the GLib objects the announcer keeps.

#include <glib-object.h>

#include <memory>

namespace zorvane {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// Takes over a reference the caller already holds and adds none.
template <typename T>
using GObjectHandle = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};

using GOwnedText = std::unique_ptr<char, GFreeDeleter>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

using GErrorHandle = std::unique_ptr<GError, GErrorFree>;

}  // namespace zorvane
