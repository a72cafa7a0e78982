#pragma once

// The SQLite layer under config.db, backuplist.db and downloadlist.db.
//
// Each thread keeps its last few connections open (one per file) with their prepared
// statements, so that a scan writing one row per transaction stays fast. Every operation
// still runs its own IMMEDIATE transaction, and lock conflicts are waited out by the
// operations' own pauses, never by a busy time-out of the library.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zorvane {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

using DbPause = std::chrono::milliseconds;

// Pauses between tries while another connection holds the lock.
inline constexpr DbPause kCommitPause{300};
inline constexpr DbPause kReadPause{200};

// How long one wait for a lock lasts before the operation reports failure and leaves the
// retry to its caller: a lock held that long belongs to a stuck process, not to a writer.
inline constexpr std::chrono::seconds kLockPatience{30};

enum class DbTable { Config, Backup, Download };

enum class DbStatus {
    Ok,
    Busy,          // another connection kept the lock for longer than kLockPatience
    MissingTable,  // the table was missing and has just been created; the statement did not run
    Failed,
};

// BEGIN IMMEDIATE TRANSACTION, `body`, then COMMIT until it holds. `body` returns the result
// code of its last step (SQLITE_DONE or SQLITE_OK on success). Anything but Ok leaves nothing
// written, and `error` holds the database's message.
DbStatus RunTransaction(sqlite3* db, DbPause pause, const std::function<int()>& body,
                        std::string& error);

// Text is bound as the caller's bytes, so file names that are not valid UTF-8 survive.
void BindValue(sqlite3_stmt* statement, int index, std::string_view text);
void BindValue(sqlite3_stmt* statement, int index, int number);
void BindValue(sqlite3_stmt* statement, int index, std::int64_t number);
void BindValue(sqlite3_stmt* statement, int index, double number);

template <typename... Args>
void BindAll([[maybe_unused]] sqlite3_stmt* statement, const Args&... args) {
    int index = 0;
    (BindValue(statement, ++index, args), ...);
}

std::string ColumnText(sqlite3_stmt* statement, int index);

using RowReader = std::function<void(sqlite3_stmt*)>;

class CachedConnection;

// One connection to `path` in WAL mode, open for the holder's lifetime, with `table` made if
// it is missing. SQLite checkpoints and removes the WAL when the last connection to a file
// closes, under an exclusive lock: each worker ending its thread would otherwise make one
// starting beside it wait a whole pause (and the next make the WAL again). Workers that
// start together on a new file would likewise all find the table missing, and all but the
// one making it wait.
class DbKeepOpen {
public:
    DbKeepOpen(const std::string& path, DbTable table);

private:
    SqliteHandle db_;
};

// One call of a store on this thread's connection to `path`; the file is created with mode
// 0600 when missing, and a connection opened afresh first brings rows stored in earlier
// forms up to date (UpgradeStoredForms). Afterwards the connection goes back to the thread's cache,
// or is closed when a failure may have left it unusable.
class DbOperation {
public:
    explicit DbOperation(const std::string& path);
    ~DbOperation();
    DbOperation(const DbOperation&) = delete;
    DbOperation& operator=(const DbOperation&) = delete;

    bool opened() const { return connection_ != nullptr; }

    // Steps `sql` to its end with `args` bound in order; SQLITE_DONE or the failing code.
    template <typename... Args>
    int run(const char* sql, const Args&... args) {
        return runBound(
            sql, [&](sqlite3_stmt* s) { BindAll(s, args...); }, nullptr);
    }

    // A select whose rows go to `onRow`, tried again every `pause` while the database is
    // locked; a missing table is created and yields MissingTable without rows.
    template <typename... Args>
    DbStatus read(DbTable table, DbPause pause, const char* sql, const RowReader& onRow,
                  const Args&... args) {
        return readBound(
            table, pause, sql, [&](sqlite3_stmt* s) { BindAll(s, args...); }, onRow);
    }

    // `body` inside one transaction (RunTransaction); a missing table is created and `body`
    // runs again on it.
    DbStatus write(DbTable table, DbPause pause, const std::function<int()>& body);

    template <typename... Args>
    DbStatus writeOne(DbTable table, DbPause pause, const char* sql, const Args&... args) {
        return write(table, pause, [&] { return run(sql, args...); });
    }

private:
    using Binder = std::function<void(sqlite3_stmt*)>;

    int runBound(const char* sql, const Binder& bind, const RowReader* onRow);
    DbStatus readBound(DbTable table, DbPause pause, const char* sql, const Binder& bind,
                       const RowReader& onRow);
    DbStatus writeOnce(DbTable table, DbPause pause, const std::function<int()>& body);
    DbStatus settle(DbTable table, DbStatus status, const std::string& error);

    CachedConnection* connection_;
    bool keep_ = true;
};

}  // namespace zorvane
