/*
 * Runs SQL statements on the connected library through the session's SQL object, logging each
 * statement and its outcome. ExecuteSQL checks the session, rewrites the statement for the owner,
 * the DM version and the database engine, then runs it. It returns false only when the statement
 * could not be run at all, so a database error code still yields true. Accepted adds the engine's
 * judgement of the error code, and RunSQL, RunSQLAccepted and RunRead each build on that: RunSQL
 * throws inside checked work, RunSQLAccepted answers false, and RunRead throws a DmError naming
 * the dependent work.
 */
#include <cstdlib>

#include "core/checked_work.h"
#include "core/date_text.h"
#include "core/log_format.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "forms/main_window.h"

namespace core {

namespace {

// Written to the log on every unreachable-interface failure, but shown in a message box only while
// the RegisterAPI warning setting reads 0.
const char* const kServerInterfaceAdvice =
    "Error: Cannot load the DOCSFusion Server Interface. The DOCSFusion server may not be started."
    "\r\n"
    "This is a known DodiDida issue described in SD012671. Use the REGSVR32.EXE utility and register the "
    "PCDSERVERIFPS.DLL file in the following location:"
    "\r\n"
    "C:\\PROGRAM FILES\\DODIDIDA\\DOCSFUSION\\PCDSERVERIFPS.DLL";

// A statement as a log line shows it: its first 400 characters.
std::string Shown(const std::string& statement) {
    // substr returns the whole text when it is shorter than 400, so " ..." is added only when
    // something was cut: a 450-character statement shows its first 400 characters followed by "
    // ...".
    std::string shown = statement.substr(0, 400);
    if (shown.size() < statement.size()) shown += " ...";
    return shown;
}

}  // namespace

bool Program::RunSQL(const std::string& statement) {
    const bool ran = ExecuteSQL(statement);
    // No throw for an empty statement, outside checked work (checkedDepth_ of 0), or when Accepted
    // approves the error code the SQL object holds after the run.
    if (statement.empty() || checkedDepth_ == 0 || Accepted(ran)) return ran;
    // Checked work goes no further on a refused statement.
    CountFailure(statement);
    // The code and the report are taken before results are released, and the release comes before
    // the throw, so the log line and the exception both describe this statement.
    const std::string lib = ConnectedLibraryName();
    auto& sql = session.PcdSql;
    // Code 0 when there is no SQL object.
    const int32_t code = sql ? sql->ErrorCode() : 0;
    const std::string error = SqlErrorReport();
    if (sql) sql->ReleaseResults();
    WriteLog("Error: Library " + lib + " refused: " + Shown(statement) + " - " + error);
    Separator();
    throw RefusedStatement(code, "Dorvane", "Library " + lib + " refused a statement");
}

bool Program::ExecuteSQL(const std::string& statement) {
    // An empty statement counts as run, with no session check and no log line.
    if (statement.empty()) return true;
    // CheckFusion may end the program when the session is unusable; false here means nothing ran.
    if (!CheckFusion("RunSQL")) return false;

    // Kept outside the try so the final log line shows the statement as far as it had been
    // rewritten when a call raised.
    std::string work = statement;
    try {
        // Logs the text between separators, shows it only when DisplayErrors allows, and answers
        // false so each check can return lost(...) directly.
        auto lost = [this](const std::string& text) {
            Separator();
            WriteLog(text);
            Separator();
            if (DisplayErrors()) platform.ui.MessageBox(text, platform::mb::Critical, AppTitle());
            return false;
        };
        auto& sql = session.PcdSql;
        if (!sql) return lost("Error: psql Object connection has been lost!");
        std::string lib = session.ConnectedLibrary ? session.ConnectedLibrary->Name() : "";
        if (lib.empty()) return lost("Error: Library Name appears to have been lost");
        sql->ReleaseResults();

        // The order is fixed: owner substitution first, then the item-type rewrite for DM versions
        // whose leading number is below 10 (a version text starting "9" qualifies), then the
        // engine's dialect.
        work = SubstituteOwner(work, facts.SqlOwner);
        if (dm::LeadingNumber(build.DmVersion) < 10) work = RewriteItemType(work);
        work = IsOracle(facts.DatabaseEngine)
                   ? RewriteForOracle(work, Options().AlternateDateFormat())
                   : RewriteForSqlServer(work, facts.DatabaseVersion);

        WriteLog("Executing " + facts.DatabaseEngineName + " SQL Instruction on " + lib);
        WriteLog(work);

        // Execute returns 0 for success.
        int32_t status = sql->Execute(work);
        const std::string success = "SQL Instruction Executed Successfully on " + lib;
        if (status == 0) {
            // A nonzero RowsAffected is reported first; only when it is 0 is RowCount tried.
            // std::abs logs the magnitude, so -3 is shown as 3.
            int32_t affected = sql->RowsAffected();
            if (affected != 0) {
                WriteLog(success + " with " + std::to_string(std::abs(affected)) + " row(s) processed.");
            } else if (int32_t rows = sql->RowCount(); rows != 0) {
                WriteLog(success + " with " + std::to_string(std::abs(rows)) + " row(s) returned.");
                sql->ColumnInfo(1);
            } else {
                WriteLog(success);
            }
            // Compares the first 15 characters of the rewritten text, upper-cased: "select
            // count(*) from t" matches, "SELECT COUNT( *)" does not. The count is logged as a
            // whole number.
            if (Upper(work.substr(0, 15)) == "SELECT COUNT(*)") {
                Separator();
                WriteLog("Results: " + dm::FormatWhole(dm::LeadingNumber(sql->ColumnValue(1).ToText())));
            } else if (sql->ColumnCount() == 1 && sql->RowCount() == 1) {
                Separator();
                WriteLog("Results: " + sql->ColumnValue(1).ToText());
            }
        } else {
            int32_t code = sql->ErrorCode();
            // Codes that the engine counts as accepted are logged as a success.
            if (StatementAccepted(facts.DatabaseEngine, code)) {
                WriteLog(success + ".");
            } else if (code == dm::kServerInterfaceUnreachable || status == dm::kServerInterfaceUnreachable) {
                Separator();
                WriteLog(kServerInterfaceAdvice);
                auto& reg = platform.registry;
                // The setting is read as a number; at 0 the box is shown once and -1 is saved, so
                // later failures only log.
                if (dm::LeadingNumber(reg.GetSetting(kProductName, "Warning", "RegisterAPI", "0")) == 0) {
                    if (DisplayErrors()) {
                        platform.ui.MessageBox(kServerInterfaceAdvice, platform::mb::Critical, AppTitle());
                    }
                    reg.SaveSetting(kProductName, "Warning", "RegisterAPI", "-1");
                }
            } else {
                // The driver text is cleaned, and the parentheses are left out when it is empty.
                std::string text = CleanDriverText(sql->ErrorText());
                Separator();
                WriteLog("SQL Error #" + std::to_string(code) + (text.empty() ? "" : " (" + text + ")") +
                         " encountered in library " + lib);
            }
        }
        Separator();
        // Reached after an SQL error too; only a raised DM or rewrite error makes ExecuteSQL
        // return false.
        return true;
    } catch (const dm::DmError& e) {
        WriteLog("RunSQL:");
        ReportError(e);
    } catch (const SqlRewriteError& e) {
        WriteLog("RunSQL:");
        ReportError(5, "Dorvane", e.what());
    }
    Separator();
    WriteLog("Error: Unable to execute SQL Instruction \r\n" + work);
    Separator();
    return false;
}

// True only when the statement ran, an SQL object exists, and StatementAccepted approves its
// current error code for the engine.
bool Program::Accepted(bool ran) {
    auto& sql = session.PcdSql;
    return ran && sql && StatementAccepted(facts.DatabaseEngine, sql->ErrorCode());
}

bool Program::CountFailure(const std::string& statement) {
    // Outside checked work nothing is counted and the answer is false.
    if (checkedDepth_ == 0) return false;
    ++workFailures_;
    // Told again by the line of the work it failed.
    lastRefusal_ = Shown(statement) + " - " + SqlErrorReport();
    // Only the latest refusal and its library are kept; each failure overwrites the previous one.
    lastRefusalLibrary_ = ConnectedLibraryName();
    return true;
}

bool Program::RunSQLAccepted(const std::string& statement) {
    // Unlike RunSQL, this never throws for a refusal; an empty statement counts as accepted.
    if (statement.empty()) return true;
    if (Accepted(ExecuteSQL(statement))) return true;
    CountFailure(statement);
    return false;
}

void Program::RunRead(const std::string& statement, const std::string& dependent) {
    if (RunSQLAccepted(statement)) return;
    auto& sql = session.PcdSql;
    const int32_t code = sql ? sql->ErrorCode() : 0;
    // The statement and the library's error go with the error: a log
    // without verbose lines holds them nowhere else.
    const std::string cause = Shown(statement) + " - " + SqlErrorReport();
    // Results are released before the throw, after the code and cause have been captured.
    if (sql) sql->ReleaseResults();
    throw dm::DmError(code, "Dorvane",
                      "Library " + ConnectedLibraryName() + " refused a read that " + dependent + " depends on: " +
                          cause);
}

// Builds "SQL Error #code (text)", for example "SQL Error #42 (bad column)", and drops the
// parentheses when the cleaned text is empty. The fixed phrase covers a missing object or a zero
// code.
std::string Program::SqlErrorReport() {
    auto& sql = session.PcdSql;
    if (!sql || sql->ErrorCode() == 0) return "the statement could not be run";
    const std::string text = CleanDriverText(sql->ErrorText());
    return "SQL Error #" + std::to_string(sql->ErrorCode()) + (text.empty() ? "" : " (" + text + ")");
}

// Oracle returns SYSDATE already formatted as text; other engines return GETUTCDATE. Any failure,
// or a DmError, yields "". Only DmError is caught here.
std::string Program::DatabaseTime() {
    const bool oracle = IsOracle(facts.DatabaseEngine);
    auto& sql = session.PcdSql;
    try {
        if (!RunSQL(oracle ? "SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS') FROM DUAL" : "SELECT GETUTCDATE()") ||
            !sql) {
            return "";
        }
        const std::string time = Trim(sql->ColumnValue(1).ToText());
        // Results are released after the single value has been read.
        sql->ReleaseResults();
        return time;
    } catch (const dm::DmError&) {
        return "";
    }
}

std::string Program::DatabaseTimeValue(const std::string& time) {
    // Uses the same mask that DatabaseTime's Oracle query produces, so its text can be fed back
    // in. Apostrophes are doubled on both paths.
    if (IsOracle(facts.DatabaseEngine)) return "TO_DATE('" + DoubleApostrophes(time) + "', 'YYYY-MM-DD HH24:MI:SS')";
    // Other engines first convert the text with ServerDateText; TRY_CAST then gives NULL rather
    // than an error for text it cannot read.
    return "TRY_CAST('" + DoubleApostrophes(ServerDateText(time)) + "' AS DATETIME)";
}

}  // namespace core
