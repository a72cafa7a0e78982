#include "imaging/thumbnail_layout.h"

#include <algorithm>
#include <cstdint>

namespace zorvane {
namespace {

constexpr int kBigSide = 800;
constexpr int kSmallSide = 360;
constexpr int kCutMargin = 2;
constexpr int kMostAspect = 6;

// side * target / limitedSide, half up, in exact integers.
int ScaleSide(int side, int target, int limitedSide) {
    const std::int64_t twice = 2 * std::int64_t{side} * target + limitedSide;
    return static_cast<int>(twice / (2 * std::int64_t{limitedSide}));
}

// Cuts the margin off every side once the canvas is `threshold` wide or wider.
ThumbnailLayout Cut(PixelSize scaled, PixelSize canvas, int threshold) {
    if (canvas.width < threshold) return {scaled, canvas, 0};
    return {scaled, {canvas.width - 2 * kCutMargin, canvas.height - 2 * kCutMargin}, kCutMargin};
}

}  // namespace

ThumbnailLayout BigThumbnailLayout(PixelSize source, bool quarterTurned) {
    PixelSize scaled = source;
    PixelSize canvas;
    if (quarterTurned) {
        if (source.height > kBigSide)
            scaled = {ScaleSide(source.width, kBigSide, source.height), kBigSide};
        canvas = {std::min(scaled.width, kMostAspect * scaled.height), scaled.height};
    } else {
        if (source.width > kBigSide)
            scaled = {kBigSide, ScaleSide(source.height, kBigSide, source.width)};
        canvas = {scaled.width, std::min(scaled.height, kMostAspect * scaled.width)};
    }
    return Cut(scaled, canvas, kBigSide);
}

ThumbnailLayout SmallThumbnailLayout(PixelSize big) {
    PixelSize scaled = big;
    if (big.width > kSmallSide) scaled = {kSmallSide, ScaleSide(big.height, kSmallSide, big.width)};
    return Cut(scaled, scaled, kSmallSide);
}

int JpegShrinkFactor(PixelSize source, PixelSize scaled) {
    if (scaled.width <= 0 || scaled.height <= 0) return 1;
    const double shrink = std::min(static_cast<double>(source.width) / scaled.width,
                                   static_cast<double>(source.height) / scaled.height);
    int factor = 1;
    while (factor < 8 && shrink >= 4.0 * factor) factor *= 2;
    return factor;
}

}  // namespace zorvane
