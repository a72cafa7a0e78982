#include "imaging/thumbnail_maker.h"

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "imaging/image_probe.h"
#include "imaging/thumbnail_layout.h"
#include "imaging/vips_support.h"

namespace zorvane {
namespace {

struct AreaUnref {
    void operator()(VipsArrayDouble* array) const { vips_area_unref(VIPS_AREA(array)); }
};
using VipsArrayDoublePtr = std::unique_ptr<VipsArrayDouble, AreaUnref>;

constexpr int kRgbBands = 3;

// A drawn canvas: 8-bit RGB rows packed one after the other.
struct Canvas {
    GMemoryPtr pixels;
    PixelSize size;
    double xres = 0;  // pixels per millimetre, as libvips keeps resolutions
    double yres = 0;
};

// Runs one libvips operation, which writes its output through the pointer it is given;
// null when the operation failed.
template <class Operation>
VipsImagePtr Run(Operation operation) {
    VipsImage* out = nullptr;
    const int status = operation(&out);
    VipsImagePtr image(out);
    if (status != 0) image.reset();
    return image;
}

// 8-bit sRGB without alpha: a transparent picture lies on white.
VipsImagePtr OpaqueRgb(VipsImage* picture) {
    VipsImagePtr rgb = Run([&](VipsImage** out) {
        return vips_colourspace(picture, out, VIPS_INTERPRETATION_sRGB, nullptr);
    });
    if (rgb && vips_image_hasalpha(rgb.get())) {
        const VipsArrayDoublePtr white(vips_array_double_newv(3, 255.0, 255.0, 255.0));
        rgb = Run([&](VipsImage** out) {
            return vips_flatten(rgb.get(), out, "background", white.get(), nullptr);
        });
    }
    if (!rgb) return nullptr;
    rgb = Run([&](VipsImage** out) { return vips_cast_uchar(rgb.get(), out, nullptr); });
    if (!rgb || vips_image_get_bands(rgb.get()) != kRgbBands) return nullptr;
    return rgb;
}

// Scales the whole picture to `layout.scaled` with bicubic interpolation and keeps the
// canvas' part of it. The canvas always lies inside the scaled picture, so no fill shows.
// The result is computed as it is read.
VipsImagePtr Drawn(VipsImage* picture, const ThumbnailLayout& layout) {
    const VipsImagePtr rgb = OpaqueRgb(picture);
    if (!rgb) return nullptr;
    const double hscale = static_cast<double>(layout.scaled.width) / rgb->Xsize;
    const double vscale = static_cast<double>(layout.scaled.height) / rgb->Ysize;
    const VipsImagePtr scaled = Run([&](VipsImage** out) {
        return vips_resize(rgb.get(), out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_CUBIC,
                           nullptr);
    });
    if (!scaled || PixelSize{scaled->Xsize, scaled->Ysize} != layout.scaled) return nullptr;
    return Run([&](VipsImage** out) {
        return vips_extract_area(scaled.get(), out, layout.cut, layout.cut, layout.canvas.width,
                                 layout.canvas.height, nullptr);
    });
}

// The drawn canvas in memory, with the source's resolution.
std::optional<Canvas> Draw(VipsImage* picture, const ThumbnailLayout& layout) {
    const VipsImagePtr canvas = Drawn(picture, layout);
    if (!canvas) return std::nullopt;
    size_t length = 0;
    GMemoryPtr pixels(vips_image_write_to_memory(canvas.get(), &length));
    if (!pixels) return std::nullopt;
    return Canvas{std::move(pixels), layout.canvas, picture->Xres, picture->Yres};
}

// Wraps `pixels` as a fresh picture that carries the resolution and none of the source's
// metadata (an EXIF orientation would make viewers turn the thumbnail).
VipsImagePtr Fresh(const void* pixels, const Canvas& canvas, int bands) {
    const size_t length = size_t(canvas.size.width) * canvas.size.height * bands;
    const VipsImagePtr bare(vips_image_new_from_memory(
        pixels, length, canvas.size.width, canvas.size.height, bands, VIPS_FORMAT_UCHAR));
    if (!bare) return nullptr;
    return Run([&](VipsImage** out) {
        return vips_copy(bare.get(), out, "xres", canvas.xres, "yres", canvas.yres, nullptr);
    });
}

bool SaveJpeg(const Canvas& canvas, const std::string& path) {
    const VipsImagePtr image = Fresh(canvas.pixels.get(), canvas, kRgbBands);
    return image && vips_jpegsave(image.get(), path.c_str(), nullptr) == 0;
}

// BT.601 luma in thousandths: exact integers, so white stays 255 and nothing needs clamping.
// Stored without compression: the grey picture is a work file that never leaves this
// machine, and deflating it took longer than the small thumbnail.
void SaveGray(const Canvas& canvas, const std::string& path) {
    const auto* rgb = static_cast<const std::uint8_t*>(canvas.pixels.get());
    const size_t stride = size_t(canvas.size.width) * kRgbBands;
    std::vector<std::uint8_t> luma(size_t(canvas.size.width) * canvas.size.height);
    for (int y = 0; y < canvas.size.height; ++y) {
        const std::uint8_t* pixel = rgb + y * stride;
        std::uint8_t* gray = luma.data() + size_t(y) * canvas.size.width;
        for (int x = 0; x < canvas.size.width; ++x, pixel += kRgbBands)
            gray[x] = static_cast<std::uint8_t>((299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) /
                                                1000);
    }
    if (const VipsImagePtr image = Fresh(luma.data(), canvas, 1))
        vips_pngsave(image.get(), path.c_str(), "compression", 0, nullptr);
}

PixelSize SizeOf(const VipsImage* image) {
    return {image->Xsize, image->Ysize};
}

void MakeAll(const std::string& source, const ThumbnailFiles& files) {
    const bool turned = IsQuarterTurned(source);
    VipsImagePtr picture = LoadImage(source);
    if (!picture) return;
    const PixelSize size = SizeOf(picture.get());
    const ThumbnailLayout big = BigThumbnailLayout(size, turned);
    if (!big.drawable()) return;
    if (const int shrink = JpegShrinkFactor(size, big.scaled); shrink > 1)
        picture = LoadImage(source, shrink);
    if (!picture) return;
    const std::optional<Canvas> canvas = Draw(picture.get(), big);
    if (!canvas) return;
    // The grey picture runs beside the JPEGs.
    std::jthread gray([&] { SaveGray(*canvas, files.gray); });
    if (!SaveJpeg(*canvas, files.big)) {
        gray.join();
        unlink(files.gray.c_str());
        return;
    }
    const VipsImagePtr saved = LoadImage(files.big);
    if (!saved) return;
    const ThumbnailLayout small = SmallThumbnailLayout(SizeOf(saved.get()));
    if (!small.drawable()) return;
    // "big.jpg" is ours and carries only its resolution, so the small one is saved as it
    // is drawn.
    if (const VipsImagePtr smaller = Drawn(saved.get(), small))
        vips_jpegsave(smaller.get(), files.small.c_str(), nullptr);
}

}  // namespace

void MakeThumbnails(const std::string& source, const ThumbnailFiles& files) {
    for (const std::string* path : {&files.big, &files.small, &files.gray}) unlink(path->c_str());
    if (StartVips()) MakeAll(source, files);
    vips_error_clear();
}

}  // namespace zorvane
