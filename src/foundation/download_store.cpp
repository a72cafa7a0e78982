#include "foundation/download_store.h"

#include "foundation/sqlite_db.h"

namespace zorvane {

bool DownloadSelect(const std::string& dbPath, std::string_view account, DownloadBatch& out) {
    DbOperation op(dbPath);
    if (!op.opened()) return false;
    DownloadBatch rows;
    const auto onRow = [&](sqlite3_stmt* row) {
        rows.insert_or_assign(sqlite3_column_int64(row, 0),
                              DownloadRecord{ColumnText(row, 2), ColumnText(row, 3),
                                             ColumnText(row, 4), ColumnText(row, 5)});
    };
    const DbStatus status =
        op.read(DbTable::Download, kReadPause,
                "select Id, Account, FileFullPath, Format, Name, FileLocalPath from downloadlist "
                "where Account = ?",
                onRow, account);
    if (status != DbStatus::Ok && status != DbStatus::MissingTable) return false;
    for (auto& [id, record] : rows) out.insert_or_assign(id, std::move(record));
    return true;
}

bool DownloadDelete(const std::string& dbPath, std::int64_t id) {
    DbOperation op(dbPath);
    return op.opened() && op.writeOne(DbTable::Download, kCommitPause,
                                      "delete from downloadlist where Id = ?", id) == DbStatus::Ok;
}

}  // namespace zorvane
