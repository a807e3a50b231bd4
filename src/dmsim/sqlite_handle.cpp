/*
 * Wraps the SQLite C API. A connection opens a database and owns a most-recently-used cache of
 * prepared statements, keyed by their SQL text. Exec, Query and QueryValue draw on this cache:
 * each one binds parameters, steps the statement and resets it so the cached entry can be used
 * again. SqliteStatement binds variant values to positions counted from 1 and reads columns back
 * into the same variant. Each failing SQLite code becomes an SqliteError carrying the primary
 * code, the extended code and the connection's message.
 */
#include "dmsim/sqlite_handle.h"

#include <sqlite3.h>

#include <cstdlib>

namespace dmsim {

namespace {

// Upper bound on cached statements; preparing a 65th distinct text evicts the least recently used
// one.
constexpr size_t kCacheSize = 64;

// Deleter for statements handed out by Prepare: it finalizes the SQLite statement before deleting
// the wrapper, and ignores a null pointer.
void FinalizeStatement(SqliteStatement* s) {
    if (!s) return;
    sqlite3_finalize(s->Get());
    delete s;
}

}  // namespace

int64_t AsInt(const SqlValue& v) {
    if (auto i = std::get_if<int64_t>(&v)) return *i;
    // Reals truncate toward zero, so 2.9 gives 2 and -2.9 gives -2.
    if (auto d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
    // strtoll reads an optional sign and leading digits, so "42abc" gives 42 and "abc" gives 0.
    if (auto s = std::get_if<std::string>(&v)) return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

std::string AsText(const SqlValue& v) {
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        // %.15g keeps up to 15 significant digits, so 0.1 prints as 0.1 rather than its binary
        // expansion, and 1e20 prints as 1e+20.
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return "";
}

// clear_bindings sets every parameter back to NULL, so a parameter the next Bind leaves out does
// not keep an earlier value.
void SqliteStatement::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void SqliteStatement::Bind(const std::vector<SqlValue>& params) {
    // SQLite parameter positions start at 1, so params[0] binds to ?1.
    int index = 1;
    for (const auto& p : params) {
        int rc = SQLITE_OK;
        if (auto i = std::get_if<int64_t>(&p)) {
            rc = sqlite3_bind_int64(stmt_, index, *i);
        } else if (auto d = std::get_if<double>(&p)) {
            rc = sqlite3_bind_double(stmt_, index, *d);
        } else if (auto s = std::get_if<std::string>(&p)) {
            // SQLITE_TRANSIENT makes SQLite copy the text, since the string belongs to the caller;
            // the explicit size lets embedded zero bytes through.
            rc = sqlite3_bind_text(stmt_, index, s->data(), static_cast<int>(s->size()),
                                   SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(stmt_, index);
        }
        if (rc != SQLITE_OK) {
            throw SqliteError(rc, sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
        }
        ++index;
    }
}

bool SqliteStatement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error is built before the reset so that it carries this step's code and message; the
    // reset leaves the cached statement reusable after the throw.
    SqliteError error(rc, sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    throw error;
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

SqlValue SqliteStatement::Column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(stmt_, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, index);
        case SQLITE_NULL:
            return std::monostate{};
        // Text and blob columns both come back as strings; the byte count is read after
        // column_text so that it matches the text form, and the explicit size keeps embedded
        // zeros.
        default: {
            const auto* text = sqlite3_column_text(stmt_, index);
            int size = sqlite3_column_bytes(stmt_, index);
            return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
        }
    }
}

SqliteConnection::SqliteConnection(const std::string& path, Missing missing) {
    // NOMUTEX gives the connection no mutex of its own, so one thread at a time must use it.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (missing == Missing::kCreate) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can return a handle even when opening fails; its message is taken before the
        // handle is closed, and db_ is then nulled.
        std::string message = db_ ? sqlite3_errmsg(db_) : "cannot open database";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(rc, rc, message + ": " + path);
    }
    sqlite3_extended_result_codes(db_, 1);
}

SqliteConnection::~SqliteConnection() {
    // Cached statements are finalized first, because close_v2 defers the real close while any
    // statement is still unfinalized.
    ClearCache();
    sqlite3_close_v2(db_);
}

void SqliteConnection::BackupTo(const std::string& schema, const std::string& file) {
    // The target uses the default Missing::kCreate, so an absent file is created; the target
    // closes when this method returns or throws.
    SqliteConnection target(file);
    sqlite3_backup* backup = sqlite3_backup_init(target.Handle(), "main", db_, schema.c_str());
    if (!backup) target.Throw(sqlite3_errcode(target.Handle()));
    // A step count of -1 copies every page in one step; finish always runs to release the backup
    // object, and the step's code alone decides success.
    int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) target.Throw(rc);
}

void SqliteConnection::Throw(int code) const {
    throw SqliteError(code, sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

void SqliteConnection::ExecScript(const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw SqliteError(rc, sqlite3_extended_errcode(db_), text);
    }
}

SqliteStatement& SqliteConnection::Cached(std::string_view sql) {
    // The index keys are views into the sql strings held by list entries; list nodes never move,
    // so the views stay valid.
    auto found = index_.find(sql);
    if (found != index_.end()) {
        // splice moves the entry to the front without invalidating the iterator stored in index_.
        cache_.splice(cache_.begin(), cache_, found->second);
        SqliteStatement& s = *cache_.front().stmt;
        s.Reset();
        return s;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) Throw(rc);
    cache_.push_front(CacheEntry{std::string(sql), std::make_unique<SqliteStatement>(db_, stmt)});
    // The key views the entry's own copy of the text, not the caller's view, which may not outlive
    // this call.
    index_.emplace(cache_.front().sql, cache_.begin());
    // Eviction runs after the new entry is at the front, so the statement returned is never the
    // one evicted.
    if (cache_.size() > kCacheSize) {
        auto& last = cache_.back();
        index_.erase(last.sql);
        sqlite3_finalize(last.stmt->Get());
        cache_.pop_back();
    }
    return *cache_.front().stmt;
}

std::unique_ptr<SqliteStatement, void (*)(SqliteStatement*)> SqliteConnection::Prepare(
    std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // Only the first statement of the text is prepared; whatever tail points to afterwards is not
    // used.
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) Throw(rc);
    return {new SqliteStatement(db_, stmt), &FinalizeStatement};
}

void SqliteConnection::ClearCache() {
    // The index is cleared first, as its keys view strings owned by the entries about to be
    // destroyed.
    index_.clear();
    for (auto& entry : cache_) sqlite3_finalize(entry.stmt->Get());
    cache_.clear();
}

int64_t SqliteConnection::Exec(std::string_view sql, const std::vector<SqlValue>& params) {
    SqliteStatement& s = Cached(sql);
    s.Bind(params);
    while (s.Step()) {
    }
    // changes64 reports the rows touched by the last INSERT, UPDATE or DELETE on this connection,
    // so for other statements it repeats an earlier count.
    int64_t changes = sqlite3_changes64(db_);
    s.Reset();
    return changes;
}

SqlRows SqliteConnection::Query(std::string_view sql, const std::vector<SqlValue>& params) {
    SqliteStatement& s = Cached(sql);
    s.Bind(params);
    SqlRows result;
    int n = s.ColumnCount();
    // Column names are read before stepping, so a query with no rows still reports its columns.
    for (int i = 0; i < n; ++i) result.columns.emplace_back(sqlite3_column_name(s.Get(), i));
    while (s.Step()) {
        std::vector<SqlValue> row;
        row.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(s.Column(i));
        result.rows.push_back(std::move(row));
    }
    s.Reset();
    return result;
}

SqlValue SqliteConnection::QueryValue(std::string_view sql, const std::vector<SqlValue>& params) {
    SqliteStatement& s = Cached(sql);
    s.Bind(params);
    SqlValue value;
    // Only the first row is read, and ColumnCount is asked only when a row exists; the reset below
    // abandons any remaining rows.
    if (s.Step() && s.ColumnCount() > 0) value = s.Column(0);
    s.Reset();
    return value;
}

}  // namespace dmsim
