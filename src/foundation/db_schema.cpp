#include "foundation/db_schema.h"

#include <span>
#include <string>

#include "foundation/sqlite_db.h"

namespace zorvane {
namespace {

bool TableExists(sqlite3* db, const char* table, int& rc) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v2(db,
                            "select count(*) from sqlite_master where type = 'table' and name = ?",
                            -1, &raw, nullptr);
    const Statement statement(raw);
    if (rc != SQLITE_OK) return false;
    BindValue(raw, 1, std::string_view(table));
    rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) return false;
    rc = SQLITE_DONE;
    return sqlite3_column_int64(raw, 0) > 0;
}

bool CreateTable(sqlite3* db, const char* table, const char* tableSql,
                 std::span<const char* const> indexSql) {
    std::string error;
    const auto body = [&] {
        int rc = SQLITE_OK;
        if (TableExists(db, table, rc) || rc != SQLITE_DONE) return rc;
        rc = sqlite3_exec(db, tableSql, nullptr, nullptr, nullptr);
        for (const char* sql : indexSql) {
            if (rc != SQLITE_OK) break;
            rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        }
        return rc;
    };
    return RunTransaction(db, kCommitPause, body, error) == DbStatus::Ok;
}

}  // namespace

bool CreateConfigTable(sqlite3* db) {
    return CreateTable(db, "config", kConfigTableSql, {});
}

bool CreateBackupTable(sqlite3* db) {
    return CreateTable(db, "backuplist", kBackupTableSql, kBackupIndexSql);
}

bool CreateDownloadTable(sqlite3* db) {
    return CreateTable(db, "downloadlist", kDownloadTableSql, kDownloadIndexSql);
}

}  // namespace zorvane
