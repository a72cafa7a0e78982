#include "ui/backup/cloud_events.h"

#include "ui/backup/backup_page.h"
#include "ui/text.h"

namespace zorvane::ui {

void CloudEvents::account(std::string_view userName) {
    link_.deliver([name = Q(userName)](BackupPage& page) { page.showCloudAccount(name); });
}

void CloudEvents::lastBackupTime(std::string_view text) {
    link_.deliver([time = Q(text)](BackupPage& page) { page.showCloudTime(time); });
}

void CloudEvents::capacity(const CapacityDisplay& display) {
    link_.deliver([display](BackupPage& page) { page.showCloudCapacity(display); });
}

}  // namespace zorvane::ui
