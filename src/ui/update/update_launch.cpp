/*
 * Creates the update dialog and starts it; delete-on-close is set first, so the returned pointer
 * dies with the window.
 */
#include "ui/update/update_launch.h"

#include "ui/update/update_dialog.h"

namespace zorvane::ui {

QDialog* OpenUpdateDialog(const AppState& app, const Settings& settings, QWidget* parent) {
    auto* dialog = new UpdateDialog(app, settings, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->start();
    return dialog;
}

}  // namespace zorvane::ui
