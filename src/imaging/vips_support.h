#pragma once

// How the imaging code holds libvips: one start per process, owned handles, and loading a
// file by its content.

#include <glib.h>
#include <vips/vips.h>

#include <memory>
#include <string>

namespace zorvane {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using VipsImagePtr = std::unique_ptr<VipsImage, GObjectUnref>;
using VipsSourcePtr = std::unique_ptr<VipsSource, GObjectUnref>;
using GMemoryPtr = std::unique_ptr<void, GFree>;

// Starts libvips the first time any thread asks; false when it cannot start. This is the
// module's one piece of process state: libvips itself is process-wide. The start also
// blocks the loaders libvips marks untrusted and the text matrix loader (users' files are
// decoded only by the photo formats: JPEG, PNG, GIF, TIFF, WebP, HEIF), and turns off the
// operation cache, which would hold users' files open and could answer a changed file with
// its old pixels. libvips gets at most four workers.
bool StartVips();

// Opens `path` for sequential reading, choosing the loader by the file's bytes: libvips
// would read a name ending in "[...]" as load options. A JPEG is decoded at 1/`jpegShrink`
// of its size (1, 2, 4 or 8); other formats ignore it. Null when the file is not an image.
VipsImagePtr LoadImage(const std::string& path, int jpegShrink = 1);

}  // namespace zorvane
