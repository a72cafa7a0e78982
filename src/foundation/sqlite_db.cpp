#include "foundation/sqlite_db.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "foundation/db_schema.h"
#include "foundation/unique_fd.h"

namespace zorvane {

class CachedConnection {
public:
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    SqliteHandle db;  // declared before the statements so that they are finalized first
    std::map<std::string, Statement, std::less<>> statements;
    bool walReady = false;
    bool formsCurrent = false;
    bool inUse = false;

    sqlite3_stmt* statement(const char* sql, int& rc) {
        if (const auto it = statements.find(std::string_view(sql)); it != statements.end()) {
            rc = SQLITE_OK;
            return it->second.get();
        }
        sqlite3_stmt* raw = nullptr;
        rc = sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            return nullptr;
        }
        statements.emplace(sql, Statement(raw));
        return raw;
    }

    // WAL lets readers and the writer work side by side, and with synchronous=NORMAL a commit
    // costs no fsync. The scan commits five pages per row (table and four indexes); checkpoints
    // every 10,000 pages (a WAL of up to 40 MB) keep their fsyncs rare. A database that can't
    // switch yet is tried again on the next operation.
    void enableWal() {
        std::string mode;
        const auto capture = [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "";
            return 0;
        };
        sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL;", capture, &mode, nullptr);
        walReady =
            mode == "wal" &&
            sqlite3_exec(db.get(), "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=10000;",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

namespace {

constexpr std::size_t kConnectionsPerThread = 4;

bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool Succeeded(int rc) {
    return rc == SQLITE_OK || rc == SQLITE_DONE;
}

// Sleeps one pause unless the wait that began at `start` has lasted long enough.
bool PauseWithin(std::chrono::steady_clock::time_point start, DbPause pause) {
    if (std::chrono::steady_clock::now() - start >= kLockPatience) return false;
    std::this_thread::sleep_for(pause);
    return true;
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void Rollback(sqlite3* db) {
    if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK TRANSACTION;");
}

// The file is made before SQLite opens it so that it never exists with a wider mode (SQLite
// gives its -wal and -shm files the mode of the database).
bool CreatePrivateFile(const std::string& path, struct stat& info) {
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    return fd && ::fstat(fd.get(), &info) == 0;
}

bool CreateTableOf(sqlite3* db, DbTable table) {
    return table == DbTable::Config   ? CreateConfigTable(db)
           : table == DbTable::Backup ? CreateBackupTable(db)
                                      : CreateDownloadTable(db);
}

// Connections of one thread, least recently used first; closed when the thread ends.
class ConnectionCache {
public:
    CachedConnection* acquire(const std::string& path) {
        struct stat info {};
        const bool exists = ::stat(path.c_str(), &info) == 0;
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const auto& entry) { return entry->path == path; });
        if (it != entries_.end()) {
            if ((*it)->inUse) return nullptr;
            // A file removed or replaced since the connection was opened is opened afresh.
            if (!exists || info.st_dev != (*it)->device || info.st_ino != (*it)->inode) {
                entries_.erase(it);
            } else {
                std::rotate(it, it + 1, entries_.end());
                return prepare(*entries_.back());
            }
        }
        if (!exists && !CreatePrivateFile(path, info)) return nullptr;
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(
            path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        SqliteHandle db(raw);
        if (rc != SQLITE_OK) return nullptr;
        makeRoom();
        auto entry = std::make_unique<CachedConnection>();
        entry->path = path;
        entry->device = info.st_dev;
        entry->inode = info.st_ino;
        entry->db = std::move(db);
        entries_.push_back(std::move(entry));
        return prepare(*entries_.back());
    }

    void release(CachedConnection* connection, bool keep) {
        connection->inUse = false;
        if (keep) return;
        std::erase_if(entries_, [&](const auto& entry) { return entry.get() == connection; });
    }

private:
    std::vector<std::unique_ptr<CachedConnection>> entries_;

    static CachedConnection* prepare(CachedConnection& connection) {
        if (!connection.walReady) connection.enableWal();
        if (!connection.formsCurrent)
            connection.formsCurrent = UpgradeStoredForms(connection.db.get());
        connection.inUse = true;
        return &connection;
    }

    void makeRoom() {
        if (entries_.size() < kConnectionsPerThread) return;
        const auto idle = std::find_if(entries_.begin(), entries_.end(),
                                       [](const auto& entry) { return !entry->inUse; });
        if (idle != entries_.end()) entries_.erase(idle);
    }
};

thread_local ConnectionCache threadConnections;

}  // namespace

namespace {

// `exec` runs one statement and answers SQLITE_OK when it completed.
template <typename ExecFn>
DbStatus Transaction(sqlite3* db, DbPause pause, const std::function<int()>& body,
                     std::string& error, ExecFn exec) {
    // The write lock is taken before the statement runs: a statement must never run outside
    // the transaction just because another writer held the lock at that moment.
    const auto waitStart = std::chrono::steady_clock::now();
    int rc = SQLITE_OK;
    while ((rc = exec("BEGIN IMMEDIATE TRANSACTION;")) != SQLITE_OK) {
        if (!IsBusy(rc) || !PauseWithin(waitStart, pause)) {
            error = sqlite3_errmsg(db);
            return IsBusy(rc) ? DbStatus::Busy : DbStatus::Failed;
        }
    }
    rc = body();
    if (!Succeeded(rc)) {
        error = sqlite3_errmsg(db);
        Rollback(db);
        return DbStatus::Failed;
    }
    const auto commitStart = std::chrono::steady_clock::now();
    while ((rc = exec("COMMIT TRANSACTION;")) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        // The failed COMMIT rolled the transaction back: nothing was written, and every
        // further try would only report "cannot commit - no transaction is active".
        if (sqlite3_get_autocommit(db)) return DbStatus::Failed;
        if (!PauseWithin(commitStart, pause)) {
            Rollback(db);
            return DbStatus::Busy;
        }
    }
    return DbStatus::Ok;
}

}  // namespace

DbStatus RunTransaction(sqlite3* db, DbPause pause, const std::function<int()>& body,
                        std::string& error) {
    return Transaction(db, pause, body, error, [db](const char* sql) { return Exec(db, sql); });
}

void BindValue(sqlite3_stmt* statement, int index, std::string_view text) {
    // An empty view may carry no pointer, which SQLite would store as NULL.
    sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(),
                        SQLITE_STATIC, SQLITE_UTF8);
}

void BindValue(sqlite3_stmt* statement, int index, int number) {
    sqlite3_bind_int(statement, index, number);
}

void BindValue(sqlite3_stmt* statement, int index, std::int64_t number) {
    sqlite3_bind_int64(statement, index, number);
}

void BindValue(sqlite3_stmt* statement, int index, double number) {
    sqlite3_bind_double(statement, index, number);
}

std::string ColumnText(sqlite3_stmt* statement, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

DbKeepOpen::DbKeepOpen(const std::string& path, DbTable table) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && !CreatePrivateFile(path, info)) return;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    db_.reset(raw);
    // Held in WAL mode, the connection keeps its shared lock on the file between statements.
    if (rc != SQLITE_OK || Exec(raw, "PRAGMA journal_mode=WAL;") != SQLITE_OK) {
        db_.reset();
        return;
    }
    CreateTableOf(raw, table);
}

DbOperation::DbOperation(const std::string& path) : connection_(threadConnections.acquire(path)) {}

DbOperation::~DbOperation() {
    if (!connection_) return;
    sqlite3* db = connection_->db.get();
    Rollback(db);
    threadConnections.release(connection_, keep_ && sqlite3_get_autocommit(db));
}

int DbOperation::runBound(const char* sql, const Binder& bind, const RowReader* onRow) {
    int rc = SQLITE_OK;
    sqlite3_stmt* statement = connection_->statement(sql, rc);
    if (!statement) return rc;
    bind(statement);
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (onRow) (*onRow)(statement);
    }
    // Resetting keeps the failing step's message as the connection's error message.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc;
}

DbStatus DbOperation::readBound(DbTable table, DbPause pause, const char* sql, const Binder& bind,
                                const RowReader& onRow) {
    const auto waitStart = std::chrono::steady_clock::now();
    for (;;) {
        bool delivered = false;
        const RowReader reader = [&](sqlite3_stmt* statement) {
            delivered = true;
            onRow(statement);
        };
        const int rc = runBound(sql, bind, &reader);
        if (rc == SQLITE_DONE) return DbStatus::Ok;
        const std::string error = sqlite3_errmsg(connection_->db.get());
        // Only a read that has handed out no row yet can start over without doubling rows.
        const bool retry = IsBusy(rc) && !delivered;
        if (!retry || !PauseWithin(waitStart, pause)) {
            return settle(table, retry ? DbStatus::Busy : DbStatus::Failed, error);
        }
    }
}

// The first write to a new file meets no table: the table is made and the body, rolled
// back whole, runs once more.
DbStatus DbOperation::write(DbTable table, DbPause pause, const std::function<int()>& body) {
    const DbStatus status = writeOnce(table, pause, body);
    return status == DbStatus::MissingTable ? writeOnce(table, pause, body) : status;
}

DbStatus DbOperation::writeOnce(DbTable table, DbPause pause, const std::function<int()>& body) {
    std::string error;
    // BEGIN and COMMIT run from the connection's prepared statements: parsing them for
    // every row was a good part of a scan's cost.
    const DbStatus status =
        Transaction(connection_->db.get(), pause, body, error, [this](const char* sql) {
            const int rc = runBound(
                sql, [](sqlite3_stmt*) {}, nullptr);
            return rc == SQLITE_DONE ? SQLITE_OK : rc;
        });
    return status == DbStatus::Ok ? status : settle(table, status, error);
}

DbStatus DbOperation::settle(DbTable table, DbStatus status, const std::string& error) {
    if (error.find("no such table") != std::string::npos) {
        sqlite3* db = connection_->db.get();
        if (CreateTableOf(db, table)) return DbStatus::MissingTable;
        status = DbStatus::Failed;
    }
    if (status == DbStatus::Failed) keep_ = false;
    return status;
}

}  // namespace zorvane
