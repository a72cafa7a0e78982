#pragma once

// The box list: the unbound boxes discovery found, one line per box by its serial, for the
// user to pick the one to bind. Ends accepted with serial() chosen, or rejected; with no
// box found it shows a picture that says so instead of the list.

#include <string>

#include "session/box_directory.h"
#include "ui/skin/skinned_window.h"

class QListWidget;

namespace zorvane::ui {

class BoxListDialog : public SkinnedWindow {
    Q_OBJECT
public:
    explicit BoxListDialog(const FoundBoxes& unboundBoxes, QWidget* parent = nullptr);

    // The chosen box's serial, once the dialog was accepted.
    const std::string& serial() const { return serial_; }

private:
    void choose();

    QListWidget* list_ = nullptr;
    std::string serial_;
};

}  // namespace zorvane::ui
