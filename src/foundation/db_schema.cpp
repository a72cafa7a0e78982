#include "foundation/db_schema.h"

#include <span>
#include <string>
#include <vector>

#include "foundation/digest.h"
#include "foundation/sqlite_db.h"

namespace zorvane {
namespace {

constexpr char kMarkCurrentSql[] = "PRAGMA user_version = 1;";
static_assert(kBackupFormVersion == 1, "kMarkCurrentSql names the version");

Statement Prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    return Statement(raw);
}

bool TableExists(sqlite3* db, const char* table, int& rc) {
    const Statement statement =
        Prepare(db, "select count(*) from sqlite_master where type = 'table' and name = ?", rc);
    if (rc != SQLITE_OK) return false;
    BindValue(statement.get(), 1, std::string_view(table));
    rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) return false;
    rc = SQLITE_DONE;
    return sqlite3_column_int64(statement.get(), 0) > 0;
}

bool ReadFormVersion(sqlite3* db, int& version) {
    int rc = SQLITE_OK;
    const Statement statement = Prepare(db, "PRAGMA user_version;", rc);
    if (rc != SQLITE_OK || sqlite3_step(statement.get()) != SQLITE_ROW) return false;
    version = sqlite3_column_int(statement.get(), 0);
    return true;
}

bool CreateTable(sqlite3* db, const char* table, const char* tableSql,
                 std::span<const char* const> indexSql, const char* markSql = nullptr) {
    std::string error;
    const auto body = [&] {
        int rc = SQLITE_OK;
        if (TableExists(db, table, rc) || rc != SQLITE_DONE) return rc;
        rc = sqlite3_exec(db, tableSql, nullptr, nullptr, nullptr);
        for (const char* sql : indexSql) {
            if (rc != SQLITE_OK) break;
            rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK && markSql) rc = sqlite3_exec(db, markSql, nullptr, nullptr, nullptr);
        return rc;
    };
    return RunTransaction(db, kCommitPause, body, error) == DbStatus::Ok;
}

bool HasHighBytes(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

struct Rekey {
    std::int64_t id;
    std::string account, pathMd5;
};

// Inside the upgrade's transaction. Only rows still keyed as earlier releases keyed them
// change; a row whose new key another row of the account already holds (written while the
// file was not yet upgraded) gives way to it.
int RekeyFormerDigests(sqlite3* db) {
    int version = 0;
    if (!ReadFormVersion(db, version)) return sqlite3_errcode(db);
    if (version >= kBackupFormVersion) return SQLITE_DONE;

    int rc = SQLITE_OK;
    std::vector<Rekey> rekeys;
    {
        const Statement rows =
            Prepare(db, "select Id, Account, FileFullPath, PathMD5 from backuplist", rc);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            // Paths of ASCII bytes only have one key in both forms.
            const std::string path = ColumnText(rows.get(), 2);
            if (!HasHighBytes(path)) continue;
            const std::string stored = ColumnText(rows.get(), 3);
            std::string current = PathMd5(path);
            if (stored != current && stored == FormerPathMd5(path))
                rekeys.push_back({sqlite3_column_int64(rows.get(), 0), ColumnText(rows.get(), 1),
                                  std::move(current)});
        }
        if (rc != SQLITE_DONE) return rc;
    }

    const Statement giveWay =
        Prepare(db,
                "delete from backuplist where Id = ?1 and exists (select 1 from backuplist "
                "where Account = ?2 and PathMD5 = ?3 and Id <> ?1)",
                rc);
    if (rc != SQLITE_OK) return rc;
    const Statement rekey = Prepare(db, "update backuplist set PathMD5 = ? where Id = ?", rc);
    if (rc != SQLITE_OK) return rc;
    const auto step = [](sqlite3_stmt* statement) {
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        return result;
    };
    for (const Rekey& row : rekeys) {
        BindAll(giveWay.get(), row.id, row.account, row.pathMd5);
        if ((rc = step(giveWay.get())) != SQLITE_DONE) return rc;
        BindAll(rekey.get(), row.pathMd5, row.id);
        if ((rc = step(rekey.get())) != SQLITE_DONE) return rc;
    }
    return sqlite3_exec(db, kMarkCurrentSql, nullptr, nullptr, nullptr);
}

}  // namespace

bool CreateConfigTable(sqlite3* db) {
    return CreateTable(db, "config", kConfigTableSql, {});
}

bool CreateBackupTable(sqlite3* db) {
    return CreateTable(db, "backuplist", kBackupTableSql, kBackupIndexSql, kMarkCurrentSql);
}

bool CreateDownloadTable(sqlite3* db) {
    return CreateTable(db, "downloadlist", kDownloadTableSql, kDownloadIndexSql);
}

bool UpgradeStoredForms(sqlite3* db) {
    int version = 0;
    if (!ReadFormVersion(db, version)) return false;
    if (version >= kBackupFormVersion) return true;
    int rc = SQLITE_OK;
    if (!TableExists(db, "backuplist", rc)) return rc == SQLITE_DONE;
    std::string error;
    return RunTransaction(
               db, kCommitPause, [db] { return RekeyFormerDigests(db); }, error) == DbStatus::Ok;
}

}  // namespace zorvane
