/*
 * Opens a library's database for the emulator. An in-memory SQLite connection attaches the
 * library's file under the owner's name and is set up to read SQL more as SQL Server does. It then
 * gets the added SQL functions, a catalogue view and a TsqlExecutor. Exec sends writes through
 * that executor's trigger guard, while reads and the key counters go straight to the connection.
 * Callbacks can wait for the open transaction to end, and a frozen clock gives one time to every
 * step inside its scope.
 */
#include "dmsim/library_db.h"

#include <sqlite3.h>

#include "dmsim/sql_functions.h"
#include "dmsim/tsql_executor.h"

namespace dmsim {

namespace {

// A locked database waits this long before the statement fails.
constexpr int kBusyTimeoutMs = 30000;

// An absolute path is kept as it is; a relative one such as lib/a.db becomes siteDir/lib/a.db.
std::filesystem::path Resolve(const std::filesystem::path& siteDir, const std::string& p) {
    std::filesystem::path path(p);
    return path.is_absolute() ? path : siteDir / path;
}

}  // namespace

// Doubles each embedded double quote, so a"b becomes "a""b", which reads as one identifier.
std::string QuoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Without a clock the system clock is used. In create mode any missing parent folders are made.
// Otherwise a database file that is missing, or whose existence cannot be checked, throws before
// any connection is opened.
LibraryDb::LibraryDb(LibrarySpec spec, const std::filesystem::path& siteDir, ClockFn clock, LibraryFile file)
    : spec_(std::move(spec)),
      databaseFile_(Resolve(siteDir, spec_.file)),
      docServerDir_(Resolve(siteDir, spec_.docServer)),
      clock_(clock ? std::move(clock) : ClockFn([] { return std::chrono::system_clock::now(); })) {
    const bool create = file == LibraryFile::kCreateWhenMissing;
    if (create && databaseFile_.has_parent_path()) {
        std::filesystem::create_directories(databaseFile_.parent_path());
    }
    std::error_code ec;
    if (!create && !std::filesystem::exists(databaseFile_, ec)) {
        throw SqliteError(SQLITE_CANTOPEN, SQLITE_CANTOPEN,
                          "the database of library " + spec_.name + " does not exist: " + databaseFile_.string());
    }
    // The attached file takes the main connection's opening flags: without
    // leave to create, a file removed since the check above is not made.
    connection_ = std::make_unique<SqliteConnection>(
        ":memory:", create ? SqliteConnection::Missing::kCreate : SqliteConnection::Missing::kFail);
    sqlite3* handle = connection_->Handle();
    // While another connection holds a lock, statements wait up to 30 seconds instead of failing
    // at once.
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    // "NAME" always names a column or table, as in SQL Server; SQLite would
    // otherwise take an unknown one for a string.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The owner is quoted because a schema name cannot be bound as a parameter, while the file
    // path is bound.
    std::string owner = QuoteName(spec_.owner);
    connection_->Exec("ATTACH DATABASE ? AS " + owner, {databaseFile_.string()});
    // Temporary tables and indices live in memory instead of temporary files.
    connection_->ExecScript("PRAGMA temp_store = MEMORY");
    // A new file takes WAL mode once; an existing one keeps it.
    auto mode = AsText(connection_->QueryValue("PRAGMA " + owner + ".journal_mode"));
    if (!EqualsNoCase(mode, "wal")) {
        connection_->ExecScript("PRAGMA " + owner + ".journal_mode = WAL");
    }
    // synchronous is a per-connection setting, so it is set on every open, unlike the WAL journal
    // mode, which the file keeps.
    connection_->ExecScript("PRAGMA " + owner + ".synchronous = NORMAL");
    // SQLite's LIKE ignores ASCII case by default; a case-sensitive library turns that off for
    // this connection.
    if (spec_.caseSensitive) connection_->ExecScript("PRAGMA case_sensitive_like = ON");
    RegisterSqlFunctions(*this);
    CreateCatalogueView();
    // Created last: until tsql_ is set, Exec goes straight to the connection.
    tsql_ = std::make_unique<TsqlExecutor>(*this);
}

// The executor is released before the connection, the reverse of the order in which they were
// made.
LibraryDb::~LibraryDb() {
    tsql_.reset();
    connection_.reset();
}

// A TEMP view lives only on this connection and is never written to the library file. It leaves
// out SQLite's own sqlite_ objects and the emulator's dmsim_ triggers; the backslash escape makes
// the underscore literal instead of a LIKE wildcard. A trigger's parent_obj is the hash of its
// table, so it equals that table's id, and views get sysstat 2.
void LibraryDb::CreateCatalogueView() {
    // The SQL Server catalogue the program probes: sysstat & 15 is 3 for a
    // user table and 8 for a trigger; ids agree with object_id().
    connection_->ExecScript(
        "CREATE TEMP VIEW sysobjects AS SELECT dm_object_hash(name) AS id, name, "
        "CASE type WHEN 'table' THEN 'U' WHEN 'trigger' THEN 'TR' ELSE 'V' END AS xtype, "
        "CASE type WHEN 'table' THEN 'U' WHEN 'trigger' THEN 'TR' ELSE 'V' END AS type, "
        "CASE type WHEN 'table' THEN 3 WHEN 'trigger' THEN 8 ELSE 2 END AS sysstat, "
        "CASE type WHEN 'trigger' THEN dm_object_hash(tbl_name) ELSE 0 END AS parent_obj, "
        "1 AS uid FROM " +
        QuoteName(spec_.owner) +
        ".sqlite_master WHERE type IN ('table', 'trigger', 'view') "
        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "AND NOT (type = 'trigger' AND name LIKE 'dmsim\\_%' ESCAPE '\\')");
}

// Outside a transaction the change is already committed, so done runs now and undone is dropped.
// Inside one, both wait for TransactionEnded.
void LibraryDb::AfterCommit(std::function<void()> done, std::function<void()> undone) {
    if (!InOpenTransaction()) {
        done();
        return;
    }
    afterCommit_.emplace_back(std::move(done), std::move(undone));
}

// The list is moved out and emptied before any callback runs, so a callback that calls AfterCommit
// again adds to a fresh list instead of the one being walked. The clear leaves the moved-from
// vector empty. Empty functions are skipped.
void LibraryDb::TransactionEnded(bool committed) {
    auto waiting = std::move(afterCommit_);
    afterCommit_.clear();
    for (auto& [done, undone] : waiting) {
        if (committed && done) done();
        if (!committed && undone) undone();
    }
}

bool LibraryDb::InOpenTransaction() const {
    // SQLite reports autocommit 0 exactly while a transaction is open.
    return sqlite3_get_autocommit(connection_->Handle()) == 0;
}

// Joins owner and name unquoted, so both must read as plain identifiers; QuoteName is used where
// they might not.
std::string LibraryDb::Table(std::string_view name) const {
    return spec_.owner + "." + std::string(name);
}

int64_t LibraryDb::Exec(std::string_view sql, const std::vector<SqlValue>& params) {
    if (!tsql_) return connection_->Exec(sql, params);
    // The DM's own writes fire the library's triggers too.
    int64_t changes = 0;
    tsql_->Triggers().Guard([&] { changes = connection_->Exec(sql, params); });
    return changes;
}

SqlRows LibraryDb::Query(std::string_view sql, const std::vector<SqlValue>& params) {
    return connection_->Query(sql, params);
}

SqlValue LibraryDb::QueryValue(std::string_view sql, const std::vector<SqlValue>& params) {
    return connection_->QueryValue(sql, params);
}

// Names are compared case-insensitively, so versions finds VERSIONS. Only tables count, not views
// or triggers.
bool LibraryDb::TableExists(std::string_view name) {
    auto v = connection_->QueryValue("SELECT COUNT(*) FROM " + QuoteName(spec_.owner) +
                                         ".sqlite_master WHERE type = 'table' AND name = ? "
                                         "COLLATE NOCASE",
                                     {std::string(name)});
    return AsInt(v) > 0;
}

// One UPDATE with RETURNING raises and reads the counter in a single statement, so no other write
// comes between the two. Example: LASTKEY 41 becomes 42, and 42 is returned.
int32_t LibraryDb::NextKey(std::string_view counter) {
    auto rows = connection_->Query("UPDATE " + Table(kKeyTable) +
                                       " SET LASTKEY = LASTKEY + 1 WHERE NAME = ? "
                                       "RETURNING LASTKEY",
                                   {std::string(counter)});
    // An unknown counter name updates no row and answers 0.
    if (rows.rows.empty()) return 0;
    int64_t key = AsInt(rows.rows.front().front());
    // A key outside 1 to INT32_MAX also answers 0, so 0 always means that no key was given.
    return key > 0 && key <= INT32_MAX ? static_cast<int32_t>(key) : 0;
}

// Lifts the system and version counters to at least the largest id already stored. Example:
// LASTKEY 10 and a largest SYSTEM_ID of 25 give 25, so the next NextKey is 26. MAX(LASTKEY, ?)
// never lowers a counter, and all reads and both updates run in one transaction.
void LibraryDb::RaiseKeysAboveUsedIds() {
    InTransaction([&] {
        int64_t maxSystemId = 0;
        auto tables = connection_->Query("SELECT name FROM " + QuoteName(spec_.owner) +
                                         ".sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        for (const auto& row : tables.rows) {
            std::string table = AsText(row[0]);
            auto columns = connection_->Query("PRAGMA " + QuoteName(spec_.owner) + ".table_info(" +
                                              QuoteName(table) + ")");
            for (const auto& column : columns.rows) {
                // The second column of table_info is the column name; SYSTEM_ID is found in any
                // case, in every table that has it.
                if (EqualsNoCase(AsText(column[1]), "SYSTEM_ID")) {
                    auto v = connection_->QueryValue("SELECT MAX(SYSTEM_ID) FROM " +
                                                     QuoteName(spec_.owner) + "." +
                                                     QuoteName(table));
                    maxSystemId = std::max(maxSystemId, AsInt(v));
                }
            }
        }
        int64_t maxVersionId = AsInt(
            connection_->QueryValue("SELECT MAX(VERSION_ID) FROM " + Table("VERSIONS")));
        std::string update = "UPDATE " + Table(kKeyTable) +
                             " SET LASTKEY = MAX(LASTKEY, ?) WHERE NAME = ?";
        connection_->Exec(update, {maxSystemId, std::string(kSystemKeyCounter)});
        connection_->Exec(update, {maxVersionId, std::string(kVersionsCounter)});
    });
}

// Inside a FrozenClock scope every call answers the same moment.
TimePoint LibraryDb::Now() const { return frozenNow_ ? *frozenNow_ : clock_(); }

std::string LibraryDb::NowText() const { return FormatUtc(Now()); }

// Only the outermost FrozenClock takes the time and later clears it; nested ones leave the outer
// moment in place.
LibraryDb::FrozenClock::FrozenClock(LibraryDb& db) : db_(db), outer_(!db.frozenNow_) {
    if (outer_) db_.frozenNow_ = db_.clock_();
}

LibraryDb::FrozenClock::~FrozenClock() {
    if (outer_) db_.frozenNow_.reset();
}

std::string LibraryDb::DocServerLoc() const {
    // Absolute, so that the stored paths work from any working folder.
    std::error_code ec;
    // On failure the path falls back to the resolved folder, which may still be relative.
    std::filesystem::path dir = std::filesystem::absolute(docServerDir_, ec);
    std::string loc = (ec ? docServerDir_ : dir.lexically_normal()).string();
    // A trailing slash is added when missing, so a file name can be appended directly.
    if (loc.empty() || loc.back() != '/') loc += '/';
    return loc;
}

// tsql_ is set at the end of the constructor and released first in the destructor.
TsqlExecutor& LibraryDb::Tsql() { return *tsql_; }

}  // namespace dmsim
