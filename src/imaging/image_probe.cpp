#include "imaging/image_probe.h"

#include <libexif/exif-data.h>

#include <memory>

#include "imaging/vips_support.h"

namespace zorvane {
namespace {

struct ExifDataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataUnref>;

constexpr ExifShort kTurnedRight = 6;
constexpr ExifShort kTurnedLeft = 8;

}  // namespace

bool IsImageFile(const std::string& path) {
    if (!StartVips()) return false;
    const bool opened = LoadImage(path) != nullptr;
    vips_error_clear();
    return opened;
}

bool IsQuarterTurned(const std::string& path) {
    const ExifDataPtr data(exif_data_new_from_file(path.c_str()));
    if (!data) return false;
    const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2)
        return false;
    const ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value == kTurnedRight || value == kTurnedLeft;
}

}  // namespace zorvane
