#include "transfer/arrival_mark.h"

#include <algorithm>

#include "core/activity_marks.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "transfer/activity_log_entry.h"
#include "transfer/date_values.h"

namespace transfer {

namespace {

std::string Num(int64_t n) { return std::to_string(n); }

// ACTIVITY_POSTED of a mark: the copy's dates are still to be written, or
// the unit that wrote them recorded them.
constexpr char kDatesPending = 'P';
constexpr char kDatesRecorded = 'D';

}  // namespace

std::string ArrivalMarkText(const std::string& sourceLibrary, int32_t docNumber) {
    return "Arriving from #" + Num(docNumber) + " of " + sourceLibrary;
}

int32_t CopyNameKey(const std::string& name) {
    // FNV-1a over the name as the library compares it.
    uint32_t hash = 2166136261u;
    for (unsigned char c : core::Upper(core::Trim(name))) {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int32_t>(hash % 2147483646u) + 1;
}

int32_t WriteArrivalMark(core::Program& p, const std::string& sourceLibrary, int32_t docNumber,
                         const SourceEdits& edits, const std::string& copyName) {
    return core::WriteActivityMark(p, -static_cast<int64_t>(docNumber),
                                   ActivityDescription(p, ArrivalMarkText(sourceLibrary, docNumber)),
                                   {0, CopyNameKey(copyName)},
                                   {{"ELAPSED_TIME", DaySerialText(DaySerial(edits.Content))},
                                    {"TYPE_TIME", DaySerialText(DaySerial(edits.Profile))},
                                    {"ACTIVITY_POSTED", std::string("'") + kDatesPending + "'"}});
}

bool SameEdits(const ArrivalMark& mark, const SourceEdits& now) {
    return mark.EditsKnown && SameInstant(mark.ContentEdited, DaySerial(now.Content)) &&
           SameInstant(mark.ProfileEdited, DaySerial(now.Profile));
}

std::string DmRowsOfRun(core::Program& p, int32_t markId) {
    return "SYSTEM_ID > " + Num(markId) + " AND ACTIVITY_TYPE NOT IN (0, 24, 25) AND TYPIST = " + core::OwnUserKey(p);
}

std::optional<RunStamps> ReadRunStamps(core::Program& p, const ArrivalMark& mark, int32_t copy) {
    auto& sql = p.session.PcdSql;
    const int32_t engine = p.facts.DatabaseEngine;
    RunStamps run;
    auto later = [&](const std::string& text) { run.Latest = std::max(run.Latest, DaySerial(text)); };
    if (!p.RunSQLAccepted("SELECT " + ExactDateColumn(engine, "CREATION_DATE") +
                          " FROM [OWNER].PROFILE WHERE DOCNUMBER = " + Num(copy))) {
        sql->ReleaseResults();
        return std::nullopt;
    }
    if (sql->RowCount() > 0) later(sql->ColumnValue(1).ToText());
    sql->ReleaseResults();
    if (!p.RunSQLAccepted("SELECT COUNT(*), " + ExactDateColumn(engine, "MAX(START_DATE)") +
                          " FROM [OWNER].ACTIVITYLOG WHERE DOCNUMBER = " + Num(copy) + " AND " +
                          DmRowsOfRun(p, mark.SystemId))) {
        sql->ReleaseResults();
        return std::nullopt;
    }
    run.DmRows = sql->RowCount() > 0 && sql->ColumnValue(1).ToLong() > 0;
    if (run.DmRows) later(sql->ColumnValue(2).ToText());
    sql->ReleaseResults();
    return run;
}

CopyEdit JudgeCopyEdit(const ArrivalMark& mark, const SourceEdits& copy, const SourceEdits& sourceNow,
                       const RunStamps& run) {
    // A source's date may carry milliseconds; the DM's stamps are whole
    // seconds (WholeSecond).
    const double dated[] = {DaySerial(copy.Content), DaySerial(copy.Profile)};
    if (mark.DatesRecorded) {
        // What the run wrote or left, recorded with the write: past it no
        // call of the run stamps the copy.
        const double recorded[] = {mark.ContentEdited >= 0 ? mark.ContentEdited : mark.ContentLeft,
                                   mark.ProfileEdited >= 0 ? mark.ProfileEdited : mark.ProfileLeft};
        for (int i = 0; i < 2; ++i) {
            if (dated[i] < 0 && recorded[i] < 0) continue;
            if (dated[i] < 0 || recorded[i] < 0 || !SameInstant(dated[i], recorded[i])) return CopyEdit::Edited;
        }
        return CopyEdit::None;
    }
    if (mark.DatesPending) {
        // Still the DM's stamps of the run, whatever they equal: a stamp
        // may fall on the source's date.
        bool untold = false;
        for (int i = 0; i < 2; ++i) {
            if (dated[i] < 0) continue;
            if (run.Latest < 0) {
                untold = true;
            } else if (WholeSecond(dated[i]) > WholeSecond(run.Latest)) {
                return CopyEdit::Edited;
            }
        }
        return untold ? CopyEdit::Untold : CopyEdit::None;
    }
    // A mark of an earlier build: its run recorded a stamp it left once the
    // dates were written, and a date it wrote shows that it wrote them all.
    const auto written = [&](double source, double left) { return !mark.EditsKnown ? -1 : source >= 0 ? source : left; };
    const double marked[] = {written(mark.ContentEdited, mark.ContentLeft),
                             written(mark.ProfileEdited, mark.ProfileLeft)};
    const double source[] = {DaySerial(sourceNow.Content), DaySerial(sourceNow.Profile)};
    bool wroteDates = false;
    for (int i = 0; i < 2; ++i) {
        wroteDates = wroteDates || (dated[i] >= 0 && marked[i] >= 0 && SameInstant(dated[i], marked[i]));
    }
    bool edited = false, untold = false;
    for (int i = 0; i < 2; ++i) {
        if (dated[i] < 0) continue;
        if (marked[i] >= 0 && SameInstant(dated[i], marked[i])) continue;
        if (wroteDates && marked[i] >= 0) {
            edited = true;
        } else if (!mark.EditsKnown && !run.DmRows) {
            // Its run wrote the dates last, as its source had them then.
            if (source[i] >= 0 && WholeSecond(dated[i]) == WholeSecond(source[i])) continue;
            untold = true;
        } else if (run.Latest < 0) {
            untold = true;
        } else if (WholeSecond(dated[i]) > WholeSecond(run.Latest)) {
            edited = true;
        }
    }
    return edited ? CopyEdit::Edited : untold ? CopyEdit::Untold : CopyEdit::None;
}

namespace {

// A mark's date column: the source's serial, or -1 where it had none, or
// -2 - the serial of the copy's date the run left where it had none.
std::string MarkedDate(const std::string& source, const std::string& copy) {
    const double serial = DaySerial(source);
    if (serial >= 0) return DaySerialText(serial);
    const double left = DaySerial(copy);
    return left >= 0 ? DaySerialText(-2 - left) : DaySerialText(-1);
}

// Reads a mark's date column into the source's date and the copy's left.
void ReadMarkedDate(double raw, double& source, double& left) {
    if (raw <= -1.5) {
        source = -1;
        left = -2 - raw;
    } else {
        source = raw;
        left = -1;
    }
}

}  // namespace

std::string RecordDatesStatement(int32_t markId, const SourceEdits& source, const SourceEdits& left) {
    return "UPDATE [OWNER].ACTIVITYLOG SET ELAPSED_TIME = " + MarkedDate(source.Content, left.Content) +
           ", TYPE_TIME = " + MarkedDate(source.Profile, left.Profile) + ", ACTIVITY_POSTED = '" + kDatesRecorded +
           "' WHERE SYSTEM_ID = " + Num(markId);
}

bool NoteCopyState(core::Program& p, int32_t markId, CopyState state) {
    auto& sql = p.session.PcdSql;
    const bool accepted = p.RunSQLAccepted("UPDATE [OWNER].ACTIVITYLOG SET PAGES = " +
                                           Num(static_cast<int32_t>(state)) + " WHERE SYSTEM_ID = " + Num(markId));
    const bool changed = accepted && sql->RowsAffected() == 1;
    sql->ReleaseResults();
    return changed;
}

bool NumberArrivalMark(core::Program& p, int32_t markId, int32_t newDocNumber) {
    return core::NumberActivityMark(p, markId, newDocNumber);
}

std::vector<ArrivalMark> FindArrivalMarks(core::Program& p, const std::string& sourceLibrary, int32_t docNumber) {
    auto& sql = p.session.PcdSql;
    const std::string text = ActivityDescription(p, ArrivalMarkText(sourceLibrary, docNumber));
    p.RunSQL("SELECT SYSTEM_ID, DOCNUMBER, ELAPSED_TIME, TYPE_TIME, KEYSTROKES, PAGES, ACTIVITY_POSTED FROM "
             "[OWNER].ACTIVITYLOG "
             "WHERE ACTIVITY_TYPE = 0 AND REF_DOCUMENT = " +
             Num(-static_cast<int64_t>(docNumber)) + " AND ACTIVITY_DESC = '" + core::DoubleApostrophes(text) +
             "' ORDER BY SYSTEM_ID");
    std::vector<ArrivalMark> marks;
    if (sql->RowCount() > 0) {
        do {
            ArrivalMark mark;
            mark.SystemId = sql->ColumnValue(1).ToLong();
            mark.DocNumber = sql->ColumnValue(2).ToLong();
            mark.EditsKnown = !sql->ColumnValue(3).IsBlank() && !sql->ColumnValue(4).IsBlank();
            if (mark.EditsKnown) {
                ReadMarkedDate(sql->ColumnValue(3).ToDouble(), mark.ContentEdited, mark.ContentLeft);
                ReadMarkedDate(sql->ColumnValue(4).ToDouble(), mark.ProfileEdited, mark.ProfileLeft);
            }
            mark.NameKey = sql->ColumnValue(5).ToLong();
            mark.State = static_cast<CopyState>(sql->ColumnValue(6).ToLong());
            const std::string dates = core::Trim(sql->ColumnValue(7).ToText());
            mark.DatesRecorded = dates == std::string(1, kDatesRecorded);
            mark.DatesPending = dates == std::string(1, kDatesPending);
            marks.push_back(mark);
        } while (sql->NextRow());
    }
    sql->ReleaseResults();
    return marks;
}

void DropArrivalMark(core::Program& p, int32_t markId) { core::DropActivityMark(p, markId); }

std::string CountCopyRecords(int32_t targetDoc, const std::string& sourceLibrary, int32_t sourceDoc) {
    return "SELECT COUNT(*) FROM [OWNER].ACTIVITYLOG A LEFT OUTER JOIN [OWNER].REMOTE_LIBRARIES RL ON RL.SYSTEM_ID = "
           "A.REF_LIBRARY WHERE A.DOCNUMBER = " + std::to_string(targetDoc) +
           " AND A.ACTIVITY_TYPE IN (0, 24) AND A.REF_DOCUMENT = " + std::to_string(sourceDoc) +
           " AND RL.LIBRARY_NAME = '" + core::DoubleApostrophes(sourceLibrary) + "' AND " +
           core::LatestArrival("A");
}

std::vector<int32_t> DocumentsCreatedAfter(core::Program& p, const ArrivalMark& mark,
                                           const std::vector<std::string>& names) {
    auto& sql = p.session.PcdSql;
    std::string nameCondition;
    if (mark.NameKey == 0) {
        std::string list;
        for (const auto& docName : names) {
            const std::string name = core::Upper(core::Trim(docName));
            if (name.empty()) continue;
            list += (list.empty() ? "'" : ", '") + core::DoubleApostrophes(name) + "'";
        }
        nameCondition = list.empty() ? " AND (P.DOCNAME IS NULL OR P.DOCNAME = '')"
                                     : " AND UPPER(P.DOCNAME) IN (" + list + ")";
    }
    // The DM's own rows of a new profile carry the program's user and a key
    // drawn after the mark's; a copy that got as far as its own mark or its
    // arrival entry is no leftover of this kind.
    p.RunSQL("SELECT DISTINCT A.DOCNUMBER, P.DOCNAME FROM [OWNER].ACTIVITYLOG A, [OWNER].PROFILE P WHERE P.DOCNUMBER = "
             "A.DOCNUMBER AND A.SYSTEM_ID > " +
             Num(mark.SystemId) + " AND A.ACTIVITY_TYPE NOT IN (0, 24, 25) AND A.TYPIST = " + core::OwnUserKey(p) +
             nameCondition +
             " AND NOT EXISTS (SELECT B.SYSTEM_ID FROM [OWNER].ACTIVITYLOG B WHERE B.DOCNUMBER = A.DOCNUMBER AND "
             "B.ACTIVITY_TYPE IN (0, 24)) ORDER BY A.DOCNUMBER");
    std::vector<int32_t> found;
    if (sql->RowCount() > 0) {
        do {
            const int32_t number = sql->ColumnValue(1).ToLong();
            // The name the killed run gave the copy, whatever the source is
            // called now.
            const bool named = mark.NameKey == 0 || CopyNameKey(sql->ColumnValue(2).ToText()) == mark.NameKey;
            if (number > 0 && named && (found.empty() || found.back() != number)) found.push_back(number);
        } while (sql->NextRow());
    }
    sql->ReleaseResults();
    return found;
}

}  // namespace transfer
