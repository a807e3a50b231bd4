/*
 * Builds the SQL text for the NEEDS_ARCHIVING queue (namespace queue_sql) and runs it through
 * QueueRows, which turns each statement the library refuses into an Error line counted in
 * run.QueueFailures. A run counts the pending rows, locks a batch under its lock-owner name, reads
 * back the locked SIDs, keeps their LOCK_TIME fresh, releases other computers' stale locks, and
 * ends each row by deleting, parking or unlocking it. Target names are matched trimmed and
 * case-insensitively. ReadSpellings caches the stored spellings so the rows are found through an
 * index; Spelled hands them out only for the same target and library. Releases run as one
 * transaction of three statements.
 */
#include "core/queue_rows.h"

#include <algorithm>
#include <limits>

#include "core/dm_calls.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "core/sql_transaction.h"
#include "core/text.h"
#include "forms/main_window.h"

namespace core {

namespace queue_sql {

namespace {

const std::string kTable = "[OWNER].NEEDS_ARCHIVING";
// The head of every unlock: the row is pending again (STATUS 0), with no owner and no lock time.
// Callers append the WHERE part, and UnlockRows first appends ", RETRY_COUNT = n".
const std::string kUnlock = "UPDATE " + kTable + " SET STATUS = 0, LOCKED_BY = '', LOCK_TIME = NULL";

// The database's own clock. On SQL Server it is UTC, which the stale-lock warning states; every
// lock time is written and compared through this one expression.
std::string Now(int32_t databaseEngine) { return IsOracle(databaseEngine) ? "SYSDATE" : "GETUTCDATE()"; }

// The target's rows, by one rule in every statement on them: the name
// without blanks on either side and regardless of letter case, whatever the
// library's collation or engine. With the target's spellings the rows are
// found through an index first.
std::string TargetIs(const Target& target) {
    // For a target named ARCHIVE this is UPPER(LTRIM(RTRIM(TARGET_LIBRARY))) = UPPER(...) over the
    // name as a literal. That makes "archive " and "ARCHIVE" the same target.
    const std::string condition = "UPPER(LTRIM(RTRIM(TARGET_LIBRARY))) = UPPER(" + SqlLiteral(target.name) + ")";
    // Without spellings only the expression remains, which is evaluated for each row rather than
    // looked up.
    if (target.spellings.empty()) return condition;
    std::string list;
    for (const auto& spelling : target.spellings) {
        if (!list.empty()) list += ", ";
        list += SqlLiteral(spelling);
    }
    // The IN list only narrows the search. The trimmed comparison after it still decides, so a
    // spelling that is not equal to the name finds no row.
    return "TARGET_LIBRARY IN (" + list + ") AND " + condition;
}

// The rows this computer holds locked for a target.
std::string OwnLocked(const std::string& lockOwner, const Target& target) {
    // Locked rows have STATUS -1, as BatchLockStatement sets. The stored owner is trimmed but
    // lockOwner is not, so an owner name with blanks around it would match none of its own rows.
    return "WHERE STATUS = -1 AND LTRIM(RTRIM(LOCKED_BY)) = " + SqlLiteral(lockOwner) + " AND " + TargetIs(target);
}

}  // namespace

// One row per distinct stored spelling that the target rule accepts; ReadSpellings collects them.
std::string TargetSpellings(const std::string& target) {
    // A group stands for every spelling the server holds equal to it, and
    // the rule gives all of them the same answer.
    return "SELECT TARGET_LIBRARY FROM " + kTable + " GROUP BY TARGET_LIBRARY HAVING " + TargetIs(target);
}

std::string CountAll() { return "SELECT COUNT(*) FROM " + kTable; }

// Pending rows (STATUS 0 or NULL) that are unowned or already owned by this computer. A blank
// owner and a NULL owner both count as unowned. Parked rows are STATUS 0 but carry kParkingOwner,
// so they qualify only for a lock owner of that very name.
std::string QualifyingRows(const std::string& lockOwner, const Target& target) {
    return "WHERE (STATUS = 0 OR STATUS IS NULL) AND (LTRIM(RTRIM(LOCKED_BY)) = '' OR "
           "LTRIM(RTRIM(LOCKED_BY)) IS NULL OR LTRIM(RTRIM(LOCKED_BY)) = " +
           SqlLiteral(lockOwner) + ") AND " + TargetIs(target);
}

std::string CountQualifying(const std::string& lockOwner, const Target& target) {
    return CountAll() + " " + QualifyingRows(lockOwner, target);
}

// Takes a plain name, so only the trimmed, case-free comparison applies, with no spellings.
std::string CountOfTarget(const std::string& target) { return CountAll() + " WHERE " + TargetIs(target); }

// Statuses that are neither pending (0, NULL) nor locked (-1), one group per status. Parked rows
// are STATUS 0 and are not among them.
std::string UnknownStatusRows(const Target& target) {
    return "SELECT STATUS, COUNT(*) FROM " + kTable + " WHERE " + TargetIs(target) +
           " AND STATUS IS NOT NULL AND STATUS <> 0 AND STATUS <> -1 GROUP BY STATUS";
}

std::string BatchLockStatement(int32_t databaseEngine, const std::string& lockOwner, const Target& target,
                               const std::string& batchSizeText, bool descending) {
    const std::string set = "UPDATE " + kTable + " SET STATUS = -1, LOCKED_BY = " + SqlLiteral(lockOwner) +
                            ", LOCK_TIME = " + Now(databaseEngine) + " ";
    // The whole-number text that goes into the statement is parsed again into size. The range
    // check therefore tests exactly the number the database will see.
    const std::string n = dm::FormatWhole(dm::LeadingNumber(batchSizeText));
    // A batch larger than any count of rows holds them all.
    const double size = dm::LeadingNumber(n);
    // A size of 0, a negative size or one beyond int32 puts no limit on the batch. For example,
    // batch text "0" locks every qualifying row of the target.
    if (size <= 0 || size > std::numeric_limits<int32_t>::max()) return set + QualifyingRows(lockOwner, target);
    // Oracle gets no ORDER BY, so the database picks the rows and `descending` has no effect.
    if (IsOracle(databaseEngine)) return set + QualifyingRows(lockOwner, target) + " AND ROWNUM <= " + n;
    // SQL Server picks the first n qualifying rows by SID and joins them back on SID and the
    // stored TARGET_LIBRARY. Only those rows are locked, not the same document's rows for other
    // targets.
    return set + "FROM (SELECT TOP " + n + " * FROM " + kTable + " " + QualifyingRows(lockOwner, target) +
           " ORDER BY SID" + (descending ? " DESC" : " ASC") +
           ") AS NA WHERE NEEDS_ARCHIVING.SID = NA.SID AND NEEDS_ARCHIVING.TARGET_LIBRARY = NA.TARGET_LIBRARY";
}

// Every row of the target with this owner, whatever its status; the unlock then puts them all back
// to pending.
std::string OwnRows(const std::string& lockOwner, const Target& target) {
    return "WHERE LTRIM(RTRIM(LOCKED_BY)) = " + SqlLiteral(lockOwner) + " AND " + TargetIs(target);
}

std::string ResetOwnRows(const std::string& lockOwner, const Target& target) {
    return kUnlock + " " + OwnRows(lockOwner, target);
}

std::string CountOwnLocked(const std::string& lockOwner, const Target& target) {
    return CountAll() + " " + OwnLocked(lockOwner, target);
}

// DISTINCT gives each document once, even when it is queued under several spellings of the target.
std::string ReadOwnLocked(const std::string& lockOwner, const Target& target, bool descending) {
    return "SELECT DISTINCT SID FROM " + kTable + " " + OwnLocked(lockOwner, target) +
           (descending ? " ORDER BY SID DESC" : " ORDER BY SID");
}

// Moves this computer's lock times to now, so StaleLocks on other computers does not take its rows
// while it works.
std::string RefreshOwnLocks(int32_t databaseEngine, const std::string& lockOwner, const Target& target) {
    return "UPDATE " + kTable + " SET LOCK_TIME = " + Now(databaseEngine) + " " + OwnLocked(lockOwner, target);
}

// The explicit IS NULL is needed because NULL <> owner is unknown in SQL. Without it, locks with
// no owner would count as nobody's.
std::string LockedElsewhere(const std::string& lockOwner, const Target& target) {
    return "WHERE STATUS = -1 AND " + TargetIs(target) + " AND (LOCKED_BY IS NULL OR LTRIM(RTRIM(LOCKED_BY)) <> " +
           SqlLiteral(lockOwner) + ")";
}

// For 240 minutes, Oracle compares with SYSDATE - 240/1440 (a day has 1440 minutes), and SQL
// Server with DATEADD(minute, -240, GETUTCDATE()).
std::string StaleLocks(int32_t databaseEngine, const std::string& lockOwner, const Target& target,
                       int32_t staleMinutes) {
    const std::string minutes = std::to_string(staleMinutes);
    const std::string before = IsOracle(databaseEngine) ? "SYSDATE - " + minutes + "/1440"
                                                        : "DATEADD(minute, -" + minutes + ", GETUTCDATE())";
    // A time that is no date would never age: it counts as stale. Oracle's
    // DATE column holds dates only.
    if (IsOracle(databaseEngine)) return LockedElsewhere(lockOwner, target) + " AND LOCK_TIME < " + before;
    return LockedElsewhere(lockOwner, target) + " AND (LOCK_TIME < " + before +
           " OR (LOCK_TIME IS NOT NULL AND TRY_CAST(LOCK_TIME AS DATETIME) IS NULL))";
}

// Another computer's lock with no time would never compare as older than anything. It gets the
// current time, so it ages from now and turns stale after the full age. ReleaseStaleLocks runs
// this first.
std::string StampUntimedLocks(int32_t databaseEngine, const std::string& lockOwner, const Target& target) {
    return "UPDATE " + kTable + " SET LOCK_TIME = " + Now(databaseEngine) + " " + LockedElsewhere(lockOwner, target) +
           " AND LOCK_TIME IS NULL";
}

// One group per other owner: its name, its stale rows and the earliest lock time, which the
// warning shows as "since".
std::string StaleLockOwners(int32_t databaseEngine, const std::string& lockOwner, const Target& target,
                            int32_t staleMinutes) {
    return "SELECT LOCKED_BY, COUNT(*), MIN(LOCK_TIME) FROM " + kTable + " " +
           StaleLocks(databaseEngine, lockOwner, target, staleMinutes) + " GROUP BY LOCKED_BY";
}

std::string StaleRowsOf(int32_t databaseEngine, const std::string& lockOwner, const Target& target,
                        int32_t staleMinutes, const std::string& staleOwner) {
    // An empty staleOwner selects the rows whose owner is NULL or blank.
    const std::string owner = staleOwner.empty() ? "(LOCKED_BY IS NULL OR LTRIM(RTRIM(LOCKED_BY)) = '')"
                                                 : "LTRIM(RTRIM(LOCKED_BY)) = " + SqlLiteral(staleOwner);
    // The age is tested again: a computer that came back meanwhile keeps
    // what it refreshed.
    return StaleLocks(databaseEngine, lockOwner, target, staleMinutes) + " AND " + owner;
}

std::string ReleaseStaleLocks(int32_t databaseEngine, const std::string& lockOwner, const Target& target,
                              int32_t staleMinutes, const std::string& staleOwner) {
    return kUnlock + " " + StaleRowsOf(databaseEngine, lockOwner, target, staleMinutes, staleOwner);
}

// No age test here: this counts every row other computers still hold once the stale ones are
// released.
std::string LockedElsewhereByOwner(const std::string& lockOwner, const Target& target) {
    return "SELECT LOCKED_BY, COUNT(*) FROM " + kTable + " " + LockedElsewhere(lockOwner, target) +
           " GROUP BY LOCKED_BY";
}

// Each part is added with a leading " AND ", and substr(5) drops the first one. For example, owner
// PC1 and SID 12 with no target give "WHERE LOCKED_BY = <PC1 literal> AND SID = 12". LOCKED_BY is
// compared as stored here, not trimmed. With no part set the answer is "", and callers then touch
// no row.
std::string MatchCondition(const RowMatch& rows) {
    std::string condition;
    if (!rows.target.name.empty()) {
        condition += " AND " + TargetIs(rows.target);
    }
    if (!rows.lockedBy.empty()) condition += " AND LOCKED_BY = " + SqlLiteral(rows.lockedBy);
    if (rows.sid) condition += " AND SID = " + std::to_string(*rows.sid);
    if (condition.empty()) return "";
    return "WHERE " + condition.substr(5);
}

// Only a row still locked (-1) answers, so the count returned belongs to a lock that is still
// held.
std::string ReadHeldRetries(const RowMatch& rows) {
    const std::string condition = MatchCondition(rows);
    if (condition.empty()) return "";
    return ReadRetries(condition) + " AND STATUS = -1";
}

std::string ReadRetries(const std::string& condition) { return "SELECT RETRY_COUNT FROM " + kTable + " " + condition; }

std::string DeleteRows(const std::string& condition) { return "DELETE FROM " + kTable + " " + condition; }

// The row looks pending but is owned by kParkingOwner, so no lock batch of another owner takes it
// again.
std::string ParkRows(const std::string& condition) {
    return "UPDATE " + kTable + " SET STATUS = 0, LOCKED_BY = '" + kParkingOwner + "', LOCK_TIME = NULL " + condition;
}

// With retries of 3 the statement sets RETRY_COUNT = 3; without retries it leaves the count alone.
std::string UnlockRows(const std::string& condition, std::optional<double> retries) {
    if (!retries) return kUnlock + " " + condition;
    return kUnlock + ", RETRY_COUNT = " + dm::FormatWhole(*retries) + " " + condition;
}

namespace {

// In a subquery over the queue as `alias`: a row of the same document and
// target as the statement's own row.
std::string SameDocumentAs(const std::string& alias) {
    // Compares the target trimmed and case-free, so a row under another spelling of the target is
    // the same document.
    return alias + ".SID = NEEDS_ARCHIVING.SID AND UPPER(LTRIM(RTRIM(" + alias +
           ".TARGET_LIBRARY))) = UPPER(LTRIM(RTRIM(NEEDS_ARCHIVING.TARGET_LIBRARY)))";
}

// The locked rows of a release ("WHERE ..."). Its condition names the
// columns bare, which in a subquery are those of the subquery's own table.
std::string LockedOf(const std::string& released) {
    // rfind(..., 0) == 0 tests for a leading "WHERE ". For example, "WHERE SID = 12" becomes
    // "WHERE STATUS = -1 AND SID = 12", and a condition without the prefix is taken whole.
    const std::string condition = released.rfind("WHERE ", 0) == 0 ? released.substr(6) : released;
    return "WHERE STATUS = -1 AND " + condition;
}

}  // namespace

// Before DeleteJoined removes a locked row that has a pending twin, its retry count moves to the
// twin, but only upward. `carried` is the given count, or else the locked row's own count. For
// example, releasing with retries 3 raises a twin at 1 to 3 and leaves a twin at 5 alone. COALESCE
// counts a NULL count as 0.
std::string JoinRetries(const std::string& released, std::optional<double> retries) {
    const std::string carried = retries ? dm::FormatWhole(*retries) : std::string("R.RETRY_COUNT");
    const std::string lockedRows = "FROM " + kTable + " R " + LockedOf(released) + " AND " + SameDocumentAs("R");
    // The documents of the locked rows first: the pending rows are found
    // through the index of the document numbers.
    return "UPDATE " + kTable + " SET RETRY_COUNT = (SELECT MAX(" + carried + ") " + lockedRows +
           ") WHERE SID IN (SELECT SID FROM " + kTable + " " + LockedOf(released) +
           ") AND (STATUS = 0 OR STATUS IS NULL) AND (LTRIM(RTRIM(LOCKED_BY)) = '' OR LOCKED_BY IS NULL) AND EXISTS "
           "(SELECT * " +
           lockedRows + " AND " + carried + " > COALESCE(NEEDS_ARCHIVING.RETRY_COUNT, 0))";
}

// Deletes the released locked rows whose document is already pending again for the same target.
// The twin stays queued and carries the higher count; UnlockRows then unlocks what is left.
std::string DeleteJoined(const std::string& released) {
    return "DELETE FROM " + kTable + " " + LockedOf(released) + " AND EXISTS (SELECT * FROM " + kTable + " P WHERE " +
           SameDocumentAs("P") +
           " AND (P.STATUS = 0 OR P.STATUS IS NULL) AND (LTRIM(RTRIM(P.LOCKED_BY)) = '' OR P.LOCKED_BY IS NULL))";
}

// NOT IN against PROFILE is the slow test that RemoveOrphans skips for large libraries. Without
// it, only rows that have no SID are removed.
std::string DeleteOrphans(bool checkDocumentsExist) {
    if (checkDocumentsExist) {
        return "DELETE FROM " + kTable + " WHERE (SID IS NULL OR SID NOT IN (SELECT DOCNUMBER FROM [OWNER].PROFILE)) ";
    }
    return "DELETE FROM " + kTable + " WHERE (SID IS NULL)";
}

std::string DeleteAll() { return "DELETE FROM " + kTable; }

std::string NotQueuedFor(const std::string& target) {
    // One row without a number in the list would make NOT IN true for no
    // document at all.
    return "DOCNUMBER NOT IN (SELECT DISTINCT SID FROM " + kTable + " WHERE TARGET_LIBRARY = " + SqlLiteral(target) +
           " AND SID IS NOT NULL)";
}

// One pending, unowned row with retry count 0 for each PROFILE row the condition selects.
std::string QueueProfiles(const std::string& target, const std::string& condition) {
    return "INSERT INTO " + kTable + " (SID, STATUS, LOCKED_BY, RETRY_COUNT, TARGET_LIBRARY, TABLE_NAME) "
           "SELECT DOCNUMBER, 0, '', 0, " + SqlLiteral(target) + ", 'PROFILE' FROM [OWNER].PROFILE " + condition;
}

std::string QueueListedDocuments(const std::string& target, const std::string& docNumbers) {
    // docNumbers goes into the statement as it is. For example, "12, 15" gives "... AND DOCNUMBER
    // IN (12, 15)".
    return QueueProfiles(target, "WHERE " + NotQueuedFor(target) + " AND DOCNUMBER IN (" + docNumbers + ")");
}

std::string AllRowsBySid() {
    return "SELECT SID, TARGET_LIBRARY, RETRY_COUNT, LOCKED_BY, STATUS FROM " + kTable + " ORDER BY SID";
}

std::string DeleteRow(int32_t sid, const std::string& target) {
    return "DELETE FROM " + kTable + " WHERE SID = " + std::to_string(sid) + " AND TARGET_LIBRARY = " + SqlLiteral(target);
}

std::string DeleteUnnumberedRows(const std::string& target) {
    return "DELETE FROM " + kTable + " WHERE SID IS NULL AND TARGET_LIBRARY = " + SqlLiteral(target);
}

// Clears the owner, the retries and the status, but leaves LOCK_TIME as it is.
std::string ResetRow(int32_t sid, const std::string& target) {
    return "UPDATE " + kTable + " SET LOCKED_BY = '', RETRY_COUNT = 0, STATUS = 0 WHERE SID = " +
           std::to_string(sid) + " AND TARGET_LIBRARY = " + SqlLiteral(target);
}

}  // namespace queue_sql

// Every queue refusal passes through here. Release detects failures by comparing run.QueueFailures
// before and after, and a run fails when the count is not 0.
void QueueRows::Failure(const std::string& doing, const std::string& reason, const std::string& library) {
    ++p_.run.QueueFailures;
    p_.WriteLog("Error: Unable to " + doing + (library.empty() ? "" : " in library " + library) + " - " + reason);
    p_.Separator();
}

std::string QueueRows::Refusal() {
    // The report is taken before the results are released.
    const std::string reason = p_.SqlErrorReport();
    // A failed statement changed nothing and read nothing, whatever the
    // object still holds.
    if (auto& sql = p_.session.PcdSql) sql->ReleaseResults();
    return reason;
}

// On success the results stay in PcdSql for the caller to read and release. On failure the refusal
// is already logged and counted.
bool QueueRows::Execute(const std::string& statement, const std::string& doing) {
    if (p_.RunSQLAccepted(statement)) return true;
    Failure(doing, Refusal(), p_.ConnectedLibraryName());
    return false;
}

// A refused count answers 0, just like an empty queue. Callers tell the two apart only through
// run.QueueFailures.
int32_t QueueRows::ReadCount(const std::string& statement, const std::string& doing) {
    if (!Execute(statement, doing)) return 0;
    auto& sql = p_.session.PcdSql;
    const int32_t count = sql->ColumnValue(1).ToLong();
    sql->ReleaseResults();
    return count;
}

std::vector<QueueRows::Group> QueueRows::ReadGroups(const std::string& statement, bool withThird,
                                                    const std::string& doing) {
    if (!Execute(statement, doing)) return {};
    return TakeGroups(withThird);
}

// The rows are walked while NextRow succeeds, after a first test of RowCount. Names are trimmed,
// and the third column is read only when asked for.
std::vector<QueueRows::Group> QueueRows::TakeGroups(bool withThird) {
    std::vector<Group> groups;
    auto& sql = p_.session.PcdSql;
    for (bool more = sql->RowCount() > 0; more; more = sql->NextRow()) {
        groups.push_back({Trim(sql->ColumnValue(1).ToText()), sql->ColumnValue(2).ToLong(),
                          withThird ? sql->ColumnValue(3).ToText() : ""});
    }
    sql->ReleaseResults();
    return groups;
}

// For statements whose answer nobody reads: the results are released at once.
void QueueRows::Run(const std::string& statement, const std::string& doing) {
    if (Execute(statement, doing)) p_.session.PcdSql->ReleaseResults();
}

// The number of rows the statement changed, or 0 when it was refused.
int32_t QueueRows::Change(const std::string& statement, const std::string& doing) {
    if (!Execute(statement, doing)) return 0;
    auto& sql = p_.session.PcdSql;
    const int32_t changed = sql->RowsAffected();
    sql->ReleaseResults();
    return changed;
}

// Three statements in one transaction: carry the retries over to pending twins, delete the locked
// rows that have such a twin, then unlock the rest. Once one is refused, the later ones are
// skipped and the unit is rolled back, so no row is half released. For example, one twin deleted
// and four rows unlocked answer 5.
int32_t QueueRows::Release(const std::string& condition, std::optional<double> retries, const std::string& doing) {
    SqlTransaction unit(p_);
    if (!unit.Begun()) {
        Failure(doing, unit.Refusal(), p_.ConnectedLibraryName());
        return 0;
    }
    const int32_t failuresBefore = p_.run.QueueFailures;
    const auto failed = [&] { return p_.run.QueueFailures != failuresBefore; };
    // The rows this changes are pending twins, not released ones, so its count is not part of the
    // answer.
    Run(queue_sql::JoinRetries(condition, retries), doing);
    const int32_t joined = failed() ? 0 : Change(queue_sql::DeleteJoined(condition), doing);
    const int32_t released = failed() ? 0 : Change(queue_sql::UnlockRows(condition, retries), doing);
    if (failed()) {
        unit.Rollback();
        return 0;
    }
    if (!unit.Commit()) {
        Failure(doing, unit.Refusal(), p_.ConnectedLibraryName());
        return 0;
    }
    return joined + released;
}

// The cached spellings apply only to the target they were read for, and only in a library whose
// name is equal ignoring case. Otherwise the target goes out by name alone.
queue_sql::Target QueueRows::Spelled(const std::string& library, const std::string& target) const {
    if (!spelled_ || spelled_->name != target || Upper(library) != Upper(spelledLibrary_)) return target;
    return *spelled_;
}

namespace {

std::string RowsFor(const std::string& target) { return "queue rows for library " + target; }

std::string RowOf(int32_t sid, const std::string& target) {
    return "the queue row of document #" + std::to_string(sid) + " for library " + target;
}

}  // namespace

// A refused read leaves any earlier cache in place; Spelled still rejects it for another target.
void QueueRows::ReadSpellings(const std::string& target) {
    if (!Execute(queue_sql::TargetSpellings(target), "read how the queue names library " + target)) return;
    auto& sql = p_.session.PcdSql;
    // The name itself goes first: rows queued under it later are found too.
    std::vector<std::string> spellings{target};
    for (bool more = sql->RowCount() > 0; more; more = sql->NextRow()) {
        dm::Variant v = sql->ColumnValue(1);
        // Blank values are skipped; an exact duplicate is kept once.
        if (v.IsBlank()) continue;
        std::string spelling = v.ToText();
        if (std::find(spellings.begin(), spellings.end(), spelling) == spellings.end()) {
            spellings.push_back(std::move(spelling));
        }
    }
    sql->ReleaseResults();
    // The library is recorded so that Spelled never uses these spellings in another library.
    spelledLibrary_ = p_.ConnectedLibraryName();
    spelled_.emplace(target, std::move(spellings));
}

int32_t QueueRows::CountAll() { return ReadCount(queue_sql::CountAll(), "count the queue rows"); }

int32_t QueueRows::CountQualifying(const std::string& lockOwner, const std::string& target) {
    return ReadCount(queue_sql::CountQualifying(lockOwner, Spelled(p_.ConnectedLibraryName(), target)),
                     "count the pending " + RowsFor(target));
}

int32_t QueueRows::CountOfTarget(const std::string& target) {
    return ReadCount(queue_sql::CountOfTarget(target), "count the " + RowsFor(target));
}

QueueRows::UnknownStatus QueueRows::CountUnknownStatus(const std::string& target) {
    UnknownStatus unknown;
    // Only told, never acted on: a count refused is a warning, and the turn
    // goes on.
    if (!p_.RunSQLAccepted(queue_sql::UnknownStatusRows(Spelled(p_.ConnectedLibraryName(), target)))) {
        unknown.read = false;
        p_.WriteLogAndStandardError("Warning: Unable to count the " + RowsFor(target) + " by their STATUS in library " +
                                    p_.ConnectedLibraryName() + " - " + Refusal());
        p_.Separator();
        return unknown;
    }
    for (const auto& group : TakeGroups(false)) {
        unknown.rows += group.rows;
        // For example, rows of status 2 and 7 give byStatus "2: 3, 7: 1" and rows 4.
        unknown.byStatus += (unknown.byStatus.empty() ? "" : ", ") + group.name + ": " + std::to_string(group.rows);
    }
    return unknown;
}

int32_t QueueRows::LockOwnerWidth() {
    // The width the installation gives the column.
    constexpr int32_t kInstalledWidth = 32;
    auto& sql = p_.session.PcdSql;
    double width = 0;
    // A dictionary that cannot be read tells nothing; the lock itself would
    // report a name that does not fit.
    const bool read = p_.RunSQLAccepted(
        "SELECT COL_LENGTH FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'NEEDS_ARCHIVING' AND COLNAME = 'LOCKED_BY'");
    // The results are released even after a refused read, as long as the SQL object exists.
    if (sql) {
        if (read && sql->RowCount() > 0) width = dm::LeadingNumber(sql->ColumnValue(1).ToText());
        sql->ReleaseResults();
    }
    if (width <= 0 || width > std::numeric_limits<int32_t>::max()) return kInstalledWidth;
    return static_cast<int32_t>(width);
}

int32_t QueueRows::LockBatch(const std::string& lockOwner, const std::string& target,
                             const std::string& batchSizeText, bool descending) {
    const queue_sql::Target spelled = Spelled(p_.ConnectedLibraryName(), target);
    const std::string doing = "lock the " + RowsFor(target);
    if (!Execute(queue_sql::BatchLockStatement(p_.facts.DatabaseEngine, lockOwner, spelled, batchSizeText, descending),
                 doing)) {
        return 0;
    }
    auto& sql = p_.session.PcdSql;
    const int32_t locked = sql->RowsAffected();
    sql->ReleaseResults();
    // When the update changed no row, the answer is the count of rows this computer already holds
    // locked for the target. Rows held from before therefore still form a batch.
    if (locked != 0) return locked;
    return ReadCount(queue_sql::CountOwnLocked(lockOwner, spelled), "count the locked " + RowsFor(target));
}

void QueueRows::ResetOwnRows(const std::string& lockOwner, const std::string& target) {
    Release(queue_sql::OwnRows(lockOwner, Spelled(p_.ConnectedLibraryName(), target)), std::nullopt,
            "release this computer's " + RowsFor(target));
}

void QueueRows::RefreshOwnLocks(const std::string& lockOwner, const std::string& target) {
    Run(queue_sql::RefreshOwnLocks(p_.facts.DatabaseEngine, lockOwner, Spelled(p_.ConnectedLibraryName(), target)),
        "renew the locks of the " + RowsFor(target));
}

// Reads the SIDs this computer holds locked, at most as many as the first answer announced, and
// stops early on a cancel. The status line is updated every 100 SIDs.
std::vector<int32_t> QueueRows::ReadBack(const std::string& lockOwner, const std::string& target, bool descending) {
    auto& status = p_.MainWindow.LabelStatus;
    auto& sql = p_.session.PcdSql;
    status.SetCaption("Resetting NEEDS_ARCHIVING rows");
    std::vector<int32_t> sids;
    const bool read = Execute(queue_sql::ReadOwnLocked(lockOwner, Spelled(p_.ConnectedLibraryName(), target), descending),
                              "read the locked " + RowsFor(target));
    const int32_t announced = read ? sql->RowCount() : 0;
    status.SetCaption("Fetching " + std::to_string(announced) + " NEEDS_ARCHIVING rows");
    p_.MonitorHeartbeat();
    if (announced <= 0) {
        if (read) sql->ReleaseResults();
        return sids;
    }
    while (true) {
        dm::Variant v = sql->ColumnValue(1);
        // A row without a number is no document.
        if (!v.IsBlank()) {
            sids.push_back(v.ToLong());
            if (sids.size() % 100 == 0) {
                status.SetCaption("Fetching Needs_Archiving row " + std::to_string(sids.size()));
                p_.MonitorHeartbeat();
            }
        }
        if (p_.run.CancelRequestedFlag) break;
        // The cancel is checked after each row. Reaching the announced count ends the read even if
        // more rows would follow.
        if (!sql->NextRow() || static_cast<int32_t>(sids.size()) >= announced) break;
    }
    sql->ReleaseResults();
    return sids;
}

std::string QueueRows::ReleaseStaleLocks(const std::string& lockOwner, const std::string& target,
                                         int32_t staleMinutes) {
    const int32_t engine = p_.facts.DatabaseEngine;
    const queue_sql::Target spelled = Spelled(p_.ConnectedLibraryName(), target);
    auto name = [](const std::string& owner) { return owner.empty() ? std::string("(no name)") : owner; };

    // Runs first so that untimed locks start aging now, before the stale owners are listed.
    Run(queue_sql::StampUntimedLocks(engine, lockOwner, spelled), "time the untimed locks of the " + RowsFor(target));
    // For example, 240 gives "4 hour(s)" and 90 gives "90 minute(s)".
    const std::string age = staleMinutes % 60 == 0 ? std::to_string(staleMinutes / 60) + " hour(s)"
                                                   : std::to_string(staleMinutes) + " minute(s)";
    for (const auto& stale : ReadGroups(queue_sql::StaleLockOwners(engine, lockOwner, spelled, staleMinutes), true,
                                        "find the stale locks of the " + RowsFor(target))) {
        // Each owner is released in a transaction of its own. Its age is tested again inside, so a
        // computer that refreshed meanwhile keeps its rows.
        const int32_t released =
            Release(queue_sql::StaleRowsOf(engine, lockOwner, spelled, staleMinutes, stale.name), std::nullopt,
                    "release the stale locks of computer " + name(stale.name) + " on the " + RowsFor(target));
        if (released <= 0) continue;
        p_.WriteLog("Warning: Released " + std::to_string(released) + " queue row(s) for library " + target +
                    " locked by computer " + name(stale.name) + " since " + stale.third +
                    " (UTC): locked longer than the stale-lock age of " + age);
        p_.Separator();
    }
    int32_t skipped = 0;
    std::string holders;
    for (const auto& held : ReadGroups(queue_sql::LockedElsewhereByOwner(lockOwner, spelled), false,
                                       "count the " + RowsFor(target) + " locked by other computers")) {
        skipped += held.rows;
        holders += (holders.empty() ? "" : ", ") + name(held.name) + ": " + std::to_string(held.rows);
    }
    // "" when no other computer holds a row; otherwise the line names each holder with its row
    // count.
    if (skipped == 0) return "";
    return "Skipping " + std::to_string(skipped) + " queue row(s) for library " + target +
           " locked by other computers (" + holders + ")";
}

void QueueRows::RemoveOrphans() {
    p_.ShowStatus("Preparing Needs_Archiving table");
    p_.Separator();
    const int32_t documents = ReadCount("SELECT COUNT(*) FROM [OWNER].PROFILE", "count the documents");
    // Testing every row against PROFILE takes too long in a large library.
    Run(queue_sql::DeleteOrphans(documents < 1000000), "delete the queue rows of documents that no longer exist");
}

int32_t QueueRows::UnlockOwnRows(const std::string& library, const std::string& lockOwner,
                                 const std::string& target) {
    return ReleaseQueueRows(library, {Spelled(library, target), lockOwner, std::nullopt}, Ending::Unlock,
                            "this computer's " + RowsFor(target));
}

int32_t QueueRows::UnlockAllOwnRows(const std::string& library, const std::string& lockOwner) {
    // An empty target name puts no target test in the condition: this computer's rows for every
    // target are unlocked.
    return ReleaseQueueRows(library, {"", lockOwner, std::nullopt}, Ending::Unlock, "this computer's queue rows");
}

int32_t QueueRows::EndDone(const std::string& library, const std::string& target, int32_t sid,
                           const std::string& lockOwner) {
    // A finished document's row is deleted outright; EndFailed goes through the retry count
    // instead.
    return ReleaseQueueRows(library, {Spelled(library, target), lockOwner, sid}, Ending::Delete, RowOf(sid, target));
}

int32_t QueueRows::EndFailed(const std::string& library, const std::string& target, int32_t sid,
                             const std::string& lockOwner) {
    return ReleaseQueueRows(library, {Spelled(library, target), lockOwner, sid}, Ending::Failure,
                            RowOf(sid, target));
}

// The retry count of the row if this computer still holds it locked in the connected library.
// Nothing when the row is not held or cannot be read.
std::optional<int32_t> QueueRows::HeldRow(const std::string& target, int32_t sid, const std::string& lockOwner) {
    const std::string statement =
        queue_sql::ReadHeldRetries({Spelled(p_.ConnectedLibraryName(), target), lockOwner, sid});
    // A row that cannot be read is not held: it is left alone.
    if (statement.empty() || !Execute(statement, "confirm " + RowOf(sid, target))) return std::nullopt;
    auto& sql = p_.session.PcdSql;
    std::optional<int32_t> retries;
    // A held row always answers here, even when its count is unreadable text; only a missing row
    // answers nothing.
    if (sql->RowCount() > 0) retries = static_cast<int32_t>(dm::LeadingNumber(sql->ColumnValue(1).ToText()));
    sql->ReleaseResults();
    return retries;
}

int32_t QueueRows::DeleteEchoRows(const std::string& library, const std::string& source, int32_t sid) {
    // An empty owner puts no owner test in the condition: the document's rows queued for `source`
    // go, whoever holds them.
    return ReleaseQueueRows(library, {source, "", sid}, Ending::Delete, RowOf(sid, source));
}

// Connects to `library` for the change, and afterwards reconnects the library that was connected
// on entry, even after a DM error. If the queue table does not exist there, the answer is 0 and
// nothing is logged.
int32_t QueueRows::ReleaseQueueRows(const std::string& library, const queue_sql::RowMatch& rows, Ending ending,
                                    const std::string& what) {
    // SID 0 names no document, so nothing is touched.
    if (rows.sid && *rows.sid == 0) return 0;
    const std::string remembered = p_.ConnectedLibraryName();
    const std::string doing = (ending == Ending::Delete ? "delete " : "unlock ") + what;
    int32_t result = 0;
    try {
        const std::string c = queue_sql::MatchCondition(rows);
        if (c.empty()) {
            // Matches nothing rather than every row.
        } else if (!p_.ConnectLibrary(library)) {
            // ConnectLibrary logs why.
            Failure(doing, "the library cannot be connected", library);
        } else if (p_.facts.QueueTableExists) {
            auto& sql = p_.session.PcdSql;
            enum class Action { Delete, Park, Unlock } action =
                ending == Ending::Delete ? Action::Delete : Action::Unlock;
            std::optional<double> retries;
            // Unreadable retries are kept as they are: the row is unlocked all
            // the same, so it is not left locked.
            if (ending == Ending::Failure && Execute(queue_sql::ReadRetries(c), "read the retries of " + what)) {
                retries = dm::LeadingNumber(sql->ColumnValue(1).ToText());
                sql->ReleaseResults();
                const double limit = p_.Options().RetryLimit();
                if (limit > 0 && *retries >= limit) {
                    // A refused read counts as names that need not be unique:
                    // the row is deleted, and the log says why.
                    bool unique = false;
                    GoOn(p_, "ReleaseQueueRows", [&] {
                        auto props = p_.session.ConnectedLibrary->Properties();
                        auto item = props ? props->Item("DOCSParms.UniqueDocNames") : nullptr;
                        unique = item && item->Value().IsBooleanTrue();
                    });
                    // Where the library requires unique document names, the row is parked rather
                    // than deleted, so no new run takes it.
                    action = unique ? Action::Park : Action::Delete;
                }
            }
            switch (action) {
                case Action::Park:
                    p_.ShowStatus("Placing System Lock on NEEDS_ARCHIVING row(s)" + c);
                    p_.Separator();
                    result = Change(queue_sql::ParkRows(c), "park " + what);
                    break;
                case Action::Delete:
                    p_.WriteLog("Deleting NEEDS_ARCHIVING rows " + c);
                    p_.Separator();
                    result = Change(queue_sql::DeleteRows(c), "delete " + what);
                    break;
                case Action::Unlock:
                    p_.ShowStatus("Unlocking NEEDS_ARCHIVING row(s) " + c);
                    p_.Separator();
                    // The failure just met is counted, and Release carries the new count to any
                    // pending twin.
                    if (retries) *retries += 1;
                    result = Release(c, retries, "unlock " + what);
                    break;
            }
        }
    } catch (const dm::DmError& e) {
        Failure(doing, "error #" + std::to_string(e.Number()) + " was generated by " + e.Source() + ": " +
                           e.Description(),
                library);
    }
    // ConnectLibrary logs its own failures.
    if (!remembered.empty()) PassOver([&] { p_.ConnectLibrary(remembered); });
    return result;
}

}  // namespace core
