/*
 * Builds the SQL text for activity-log marks, and writes, renumbers and deletes marks through the
 * program's statement runner. Each of the three writers calls ReleaseResults on the same SQL
 * object after its statement. The two that answer a result first check that exactly one row was
 * affected.
 */
#include "core/activity_marks.h"

#include "core/program.h"
#include "core/sql_text.h"

namespace core {

std::string OwnUserKey(Program& p) {
    // Apostrophes in the user id are doubled so the id stays a single SQL literal.
    return "(SELECT SYSTEM_ID FROM [OWNER].PEOPLE WHERE USER_ID = '" +
           DoubleApostrophes(p.session.ConnectedLibrary->UserId()) + "')";
}

std::string LatestArrival(const std::string& alias) {
    // The latest row is the highest SYSTEM_ID of the same DOCNUMBER that has type 24, or type 0
    // with a description starting with "Copied from" in any case.
    return alias + ".SYSTEM_ID = (SELECT MAX(LA.SYSTEM_ID) FROM [OWNER].ACTIVITYLOG LA WHERE LA.DOCNUMBER = " + alias +
           ".DOCNUMBER AND (LA.ACTIVITY_TYPE = 24 OR (LA.ACTIVITY_TYPE = 0 AND UPPER(LA.ACTIVITY_DESC) LIKE "
           "'COPIED FROM%')))";
}

int32_t WriteActivityMark(Program& p, int64_t refDocument, const std::string& text, MarkNumbers numbers,
                          const std::vector<MarkColumn>& columns, int32_t docNumber) {
    auto& sql = p.session.PcdSql;
    const int32_t key = sql->GetNextKey("SYSTEMKEY");
    // Without a key nothing is written and 0 is answered, just as for a failed insert.
    if (key == 0) return 0;
    // Oracle gets SYSDATE and any other engine GETUTCDATE(); START_TIME is filled only where the
    // library has that column.
    const std::string now = IsOracle(p.facts.DatabaseEngine) ? "SYSDATE" : "GETUTCDATE()";
    const bool startTime = p.facts.HasActivityStartTime;
    const std::string user = OwnUserKey(p);
    std::string names, values;
    for (const auto& column : columns) {
        names += ", " + column.name;
        values += ", " + column.value;
    }
    p.RunSQL("INSERT INTO [OWNER].ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, ACTIVITY_DESC, ACTIVITY_TYPE, REF_DOCUMENT, "
             "REF_LIBRARY, AUTHOR, TYPIST, PAGES, KEYSTROKES, START_DATE" +
             std::string(startTime ? ", START_TIME" : "") + names + ") VALUES (" +
             std::to_string(key) + ", " + std::to_string(docNumber) + ", '" + DoubleApostrophes(text) + "', 0, " +
             std::to_string(refDocument) +
             ", 0, " + user + ", " + user + ", " + std::to_string(numbers.pages) + ", " +
             std::to_string(numbers.keystrokes) + ", " + now + (startTime ? ", " + now : "") + values + ")");
    // Anything but exactly one affected row counts as not written.
    const bool written = sql->RowsAffected() == 1;
    sql->ReleaseResults();
    return written ? key : 0;
}

bool NumberActivityMark(Program& p, int32_t markId, int32_t docNumber) {
    auto& sql = p.session.PcdSql;
    p.RunSQL("UPDATE [OWNER].ACTIVITYLOG SET DOCNUMBER = " + std::to_string(docNumber) +
             " WHERE SYSTEM_ID = " + std::to_string(markId));
    const bool changed = sql->RowsAffected() == 1;
    sql->ReleaseResults();
    return changed;
}

void DropActivityMark(Program& p, int32_t markId) {
    p.RunSQL("DELETE FROM [OWNER].ACTIVITYLOG WHERE SYSTEM_ID = " + std::to_string(markId));
    p.session.PcdSql->ReleaseResults();
}

}  // namespace core
