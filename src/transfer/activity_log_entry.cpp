/*
 * Writes one activity-log row for a document in a named library, connecting to that library for
 * the write and then reconnecting the library that was connected before. ActivityDescription keeps
 * a long description within the ACTIVITY_DESC column width, which CachedDigits reads once and
 * keeps in the library's cache row. AddActivityLogEntry resolves the reference library's id and
 * draws a fresh SYSTEMKEY. Inside one transaction it may delete older entries of the same kind,
 * then inserts the new row. It commits only when exactly one row was inserted.
 */
#include "transfer/activity_log_entry.h"

#include "core/program.h"
#include "core/sql_text.h"
#include "core/sql_transaction.h"
#include "core/text.h"
#include "forms/main_window.h"

namespace transfer {

namespace {

// Descriptions up to this length are only trimmed and never need the column-width query.
constexpr size_t kShortDescription = 20;

// Column 1 of the current row as plain digits; 0 for an empty or
// non-numeric value.
std::string Digits(core::Program& p) {
    return dm::FormatWhole(dm::LeadingNumber(p.session.PcdSql->ColumnValue(1).ToText()));
}

// A fact of the connected library that stays as it is while the program
// runs, read by the statement the first time: its digits, kept in the
// library's cache row (a library outside the session's list has none).
// Only a value above 0 is kept.
std::string CachedDigits(core::Program& p, int column, const std::string& statement) {
    const int row = p.LibraryArray.FindRow(p.ConnectedLibraryName());
    // A cached cell that is not empty answers without touching the database.
    if (row > 0 && !p.LibraryArray.Cell(row, column).empty()) return p.LibraryArray.Cell(row, column);
    p.RunSQL(statement);
    const std::string digits = Digits(p);
    // Results are released before the cache write, so the next statement starts from a clean
    // result set.
    p.session.PcdSql->ReleaseResults();
    // A 0 answer (empty or non-numeric read) is not cached, so the next call asks the database
    // again.
    if (row > 0 && dm::LeadingNumber(digits) > 0) p.LibraryArray.Cell(row, column) = digits;
    return digits;
}

}  // namespace

std::string ActivityDescription(core::Program& p, const std::string& description) {
    if (description.size() <= kShortDescription) return core::Trim(description);
    const double width = dm::LeadingNumber(
        CachedDigits(p, core::LibraryCache::kActivityDescWidth,
                     "SELECT COL_LENGTH FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'ACTIVITYLOG' AND COLNAME = "
                     "'ACTIVITY_DESC'"));
    // E.g. width 60 and an 80-character description give its first 60 characters, trimmed; a width
    // of 0 or one not below the size returns the description whole and untrimmed.
    if (width > 0 && width < static_cast<double>(description.size())) {
        return core::Trim(description.substr(0, static_cast<size_t>(width)));
    }
    return description;
}

bool AddActivityLogEntry(core::Program& p, const std::string& library, const std::string& refLibrary,
                         int32_t docNumber, int32_t refDocument, int32_t activityType,
                         const std::string& description) {
    // Restored at the end; when empty, no library is reconnected and the result is answered as it
    // stands.
    const std::string remembered = p.ConnectedLibraryName();
    bool result = false;
    try {
        if (!p.ConnectLibrary(library)) {
            p.WriteLog("Error: unable to connect to library " + library);
            p.ReportError(0, "", "");
        } else {
            auto& sql = p.session.PcdSql;
            const std::string connected = p.ConnectedLibraryName();
            const bool engineOracle = core::IsOracle(p.facts.DatabaseEngine);

            // True for a copy whose description starts with "COPIED FROM #" in any case, or for
            // any transferred-in entry.
            const bool receivingSide =
                (core::Upper(description).rfind("COPIED FROM #", 0) == 0 && activityType == kActivityCopy) ||
                activityType == kActivityTransferredIn;
            const std::string refName = receivingSide && connected == refLibrary ? connected : refLibrary;

            // Stays "0" when the reference library is the connected one.
            std::string refLibraryId = "0";
            if (refName != connected) {
                p.RunSQL("SELECT SYSTEM_ID FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" +
                         core::DoubleApostrophes(refName) + "'");
                // Only a warning: Digits then reads 0, so the entry is written with REF_LIBRARY 0.
                if (sql->RowCount() == 0) {
                    p.WriteLog("Warning: Unable to identify the Ref_Library for this Activitylog transaction");
                    p.Separator();
                }
                refLibraryId = Digits(p);
                sql->ReleaseResults();
            }

            const int32_t key = sql->GetNextKey("SYSTEMKEY");
            // A key of 0 writes nothing and leaves the result false.
            if (key == 0) {
                p.WriteLog(
                    "Error: Unable to retrieve System_ID for inserting new row - cannot continue.\r\n"
                    "(Note: If you are using Windows XP, this is a known DodiDida issue described in SD017875)");
                p.Separator();
            } else {
                p.ShowStatus("Adding activitylog entry for document #" + std::to_string(docNumber) + " code " +
                             std::to_string(activityType) + " description \"" + description + "\" in library " +
                             connected);
                p.Separator();

                // The program user's PEOPLE key, cached per library; it fills both AUTHOR and
                // TYPIST.
                const std::string userKey =
                    CachedDigits(p, core::LibraryCache::kOwnUserKey,
                                 "SELECT SYSTEM_ID FROM [OWNER].PEOPLE WHERE USER_ID = '" +
                                     core::DoubleApostrophes(p.session.ConnectedLibrary->UserId()) + "'");
                const std::string text = ActivityDescription(p, description);

                // The older entries of this kind make way for the new one in
                // one unit: a crash in between must not leave the document
                // with neither.
                core::SqlTransaction unit(p);
                // Unless every audit is kept, earlier rows of the same type, document and
                // reference library are removed, so at most one such entry remains after the
                // commit.
                if (!p.Options().KeepAllAudits()) {
                    p.RunSQL("DELETE FROM [OWNER].ACTIVITYLOG WHERE ACTIVITY_TYPE = " + std::to_string(activityType) +
                             " AND DOCNUMBER = " + std::to_string(docNumber) + " AND REF_LIBRARY = " + refLibraryId);
                    sql->ReleaseResults();
                }
                // The same expression fills START_DATE and, where the column exists, START_TIME.
                const std::string now = engineOracle ? "SYSDATE" : "GETUTCDATE()";
                const bool startTime = p.facts.HasActivityStartTime;
                p.RunSQL("INSERT INTO [OWNER].ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, ACTIVITY_DESC, ACTIVITY_TYPE, "
                         "REF_DOCUMENT, REF_LIBRARY, AUTHOR, TYPIST, PAGES, KEYSTROKES, START_DATE" +
                         std::string(startTime ? ", START_TIME" : "") + ")" + (engineOracle ? " " : "") +
                         " VALUES (" + std::to_string(key) + ", " + std::to_string(docNumber) + ", '" +
                         core::DoubleApostrophes(text) + "', " + std::to_string(activityType) + ", " +
                         std::to_string(refDocument) + ", " + refLibraryId + ", " + userKey + ", " + userKey +
                         ", 0, 0, " + now + (startTime ? ", " + now : "") + ")");
                // Any count other than exactly one row rolls the delete back too.
                result = sql->RowsAffected() == 1;
                sql->ReleaseResults();
                if (result) {
                    // The answer is the commit's own result, so a failed commit reports false.
                    result = unit.Commit();
                } else {
                    unit.Rollback();
                }
            }
        }
    } catch (const dm::DmError& e) {
        // A database error anywhere above is logged and reported, and the connection is still
        // restored below.
        p.Separator();
        p.WriteLog("AddActivityLogEntry:");
        p.ReportError(e);
        result = false;
    }
    if (remembered.empty()) return result;
    try {
        if (!p.ConnectLibrary(remembered)) {
            p.WriteLog("Error: unable to connect to library " + remembered);
            p.ReportError(0, "", "");
            // A failed reconnect answers false even when the entry itself was committed.
            return false;
        }
    } catch (const dm::DmError& e) {
        p.ReportError(e);
        return false;
    }
    return result;
}

}  // namespace transfer
