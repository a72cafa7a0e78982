#pragma once

// The update dialog's animation as one picture of four frames side by side: data
// flowing from the cloud into the box, one step further in each frame.

#include <QPixmap>
#include <QSize>

namespace zorvane::ui {

inline constexpr QSize kTransferFrameSize{360, 92};
inline constexpr int kTransferFrames = 4;

// kTransferFrames frames of kTransferFrameSize, left to right.
QPixmap TransferStrip();

}  // namespace zorvane::ui
