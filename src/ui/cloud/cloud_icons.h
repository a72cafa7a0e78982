#pragma once

// The cloud viewer's item pictures, drawn here: a folder closed and open, a folder the
// cloud does not keep (crossed out), a document and a document the cloud does not keep
// (a red cross).

#include <QIcon>

#include "backup/folder_lists.h"

namespace zorvane::ui {

enum class CloudIcon { ClosedFolder, OpenFolder, CrossedFolder, Document, RedCross };

// Which picture an item carries, on its item under this role (an int of CloudIcon).
inline constexpr int kCloudIconRole = Qt::UserRole + 1;

QPixmap CloudIconPicture(CloudIcon icon, int size);

// The picture of an entry, and for a kept folder the open folder while selected.
CloudIcon CloudIconOf(const CloudEntry& entry);
QIcon CloudEntryIcon(const CloudEntry& entry);

}  // namespace zorvane::ui
