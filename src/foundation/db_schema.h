#pragma once

// The tables of config.db, backuplist.db and downloadlist.db. The statement texts are kept
// exactly as earlier releases wrote them, so files shared with them hold the same schema.

#include <sqlite3.h>

namespace zorvane {

inline constexpr const char* kConfigTableSql =
    "Create  TABLE config(\t\t[KeyName] varchar(256) NOT NULL\t\t,[KeyValue] varchar(10240) NOT "
    "NULL\t\t,[KeyUser] varchar(64)\t\t);";

inline constexpr const char* kBackupTableSql =
    "Create  TABLE backuplist(\t\t[Id] INTEGER PRIMARY KEY NOT NULL\t\t,[Account] varchar(256) "
    "NOT NULL\t\t,[FileFullPath] VARCHAR(512) NOT NULL\t\t,[PathMD5] varchar(128) NOT "
    "NULL\t\t,[CreateTime] float NOT NULL\t\t,[ModifyTime] float NOT NULL\t\t,[FileMD5] "
    "VARCHAR(128) NOT NULL\t\t,[Success] INTEGER NOT NULL DEFAULT -1\t\t);";
inline constexpr const char* kBackupIndexSql[] = {
    "CREATE INDEX [index_backup_id] On [backuplist] ([Id] );",
    "CREATE INDEX [index_backup_Account] On [backuplist] ([Account] );",
    "CREATE INDEX [index_backup_PathMD5] On [backuplist] ([PathMD5] );",
    "CREATE INDEX [index_backup_FileMD5] On [backuplist] ([FileMD5] );",
};

inline constexpr const char* kDownloadTableSql =
    "Create  TABLE downloadlist(\t\t[Id] INTEGER PRIMARY KEY NOT NULL\t\t,[Account] varchar(256) "
    "NOT NULL\t\t,[FileFullPath] VARCHAR(512) NOT NULL\t\t,[Format] varchar(128) NOT "
    "NULL\t\t,[Name] varchar(512) NOT NULL\t\t,[FileLocalPath] VARCHAR(512) NOT NULL\t\t);";
inline constexpr const char* kDownloadIndexSql[] = {
    "CREATE INDEX [index_download_id] On [downloadlist] ([Id] );",
    "CREATE INDEX [index_download_account] On [downloadlist] ([Account] );",
};

// The forms of stored rows this release writes, kept as the file's user_version: 1 is
// backuplist keyed by the PathMd5 that keeps names outside the code page apart.
inline constexpr int kBackupFormVersion = 1;

// Each creates its table and indexes in one transaction on an open connection. A table that
// another connection created meanwhile counts as created. A new backuplist table is marked
// as holding the current forms.
bool CreateConfigTable(sqlite3* db);
bool CreateBackupTable(sqlite3* db);
bool CreateDownloadTable(sqlite3* db);

// Rewrites the backuplist rows that earlier releases keyed in a form this one reads
// differently, in one transaction, and marks the file. An up-to-date file (or one without
// that table) costs one read of its header. False when the file could not be read or
// brought up to date (for instance locked for longer than kLockPatience): the next opening
// tries again.
bool UpgradeStoredForms(sqlite3* db);

}  // namespace zorvane
