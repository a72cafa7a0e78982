#include "ui/backup/panel_events.h"

#include "ui/backup/backup_page.h"
#include "ui/text.h"

namespace zorvane::ui {

void PanelEvents::taskLine(std::string_view text) {
    link_.deliver(
        [kind = kind_, line = Q(text)](BackupPage& page) { page.panel(kind).showTask(line); });
}

void PanelEvents::progress(int percent, std::string_view line) {
    link_.deliver([kind = kind_, percent, text = Q(line)](BackupPage& page) {
        page.panel(kind).showProgress(percent, text);
    });
}

void PanelEvents::progressHidden() {
    link_.deliver([kind = kind_](BackupPage& page) { page.panel(kind).hideProgress(); });
}

void PanelEvents::restoreEnabled(bool enabled) {
    link_.deliver([enabled](BackupPage& page) { page.enableRestore(enabled); });
}

}  // namespace zorvane::ui
