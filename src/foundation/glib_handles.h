#pragma once

// Owning handles for GLib objects.

#include <glib-object.h>

#include <memory>

namespace zorvane {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename T>
using GObjectHandle = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

using GText = std::unique_ptr<char, GFree>;

struct GMainContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

using MainContextHandle = std::unique_ptr<GMainContext, GMainContextUnref>;

struct GMainLoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

using MainLoopHandle = std::unique_ptr<GMainLoop, GMainLoopUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

using GErrorHandle = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};

using GVariantHandle = std::unique_ptr<GVariant, GVariantUnref>;

}  // namespace zorvane
