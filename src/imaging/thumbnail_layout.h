#pragma once

// The sizes of the thumbnails, decided from the source's size alone.

namespace zorvane {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The whole picture is scaled to `scaled` and drawn with its top-left corner at
// (-cut, -cut) on a white canvas of size `canvas`; what falls outside is lost.
struct ThumbnailLayout {
    PixelSize scaled;
    PixelSize canvas;
    int cut = 0;

    // A picture scaled to nothing, or a cut canvas with no pixels left, cannot be drawn.
    bool drawable() const {
        return scaled.width > 0 && scaled.height > 0 && canvas.width > 0 && canvas.height > 0;
    }
};

// "big.jpg": the limited side is at most 800 pixels: the width, or the height when the
// picture is shown turned by a quarter. The other side of the canvas stays within six
// times the limited one.
ThumbnailLayout BigThumbnailLayout(PixelSize source, bool quarterTurned);

// "small.jpg", from the size of the saved "big.jpg": at most 360 pixels wide.
ThumbnailLayout SmallThumbnailLayout(PixelSize big);

// The JPEG decoder's block shrink (1, 2, 4 or 8) for reaching `scaled` from `source`: it
// leaves at least a factor of two to the bicubic scaling, which keeps the result smooth.
int JpegShrinkFactor(PixelSize source, PixelSize scaled);

}  // namespace zorvane
