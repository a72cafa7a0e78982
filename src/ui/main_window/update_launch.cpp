#include "ui/main_window/update_launch.h"

namespace zorvane::ui {

QDialog* OpenUpdateDialog(const AppState&, const Settings&, QWidget*) {
    return nullptr;
}

}  // namespace zorvane::ui
