// The point of no return: the new document stands complete in the target.
// A Move is checked first; then earlier copies of the document make way and
// the new document takes over the number it is to keep. The source of a Move
// goes last of all.

#include <set>
#include <string>

#include "core/dm_calls.h"
#include "core/activity_marks.h"
#include "core/program.h"
#include "transfer/date_values.h"
#include "core/sql_text.h"
#include "folders/folders.h"
#include "forms/main_window.h"
#include "removal/removal.h"
#include "transfer/transfer.h"

namespace transfer {

// A Move gives up the source only when every version of it reached the
// target; otherwise the new document is rolled back and the source stays.
// Versions whose lost files a recurring failure leaves out are the one
// exception: the copy stands without them, and the source stays as well.
bool DocumentTransfer::VerifyMove() {
    if (!p_.Options().Move()) return true;
    if (!Connect(v_.TargetLibrary)) return false;
    const std::string m = Num(v_.TargetDocNumber);
    const int32_t inTarget = Scalar("SELECT COUNT(*) FROM [OWNER].VERSIONS WHERE DOCNUMBER = " + m).ToLong();
    const int32_t lost = LostVersionsLeftOut() ? static_cast<int32_t>(v_.LostVersionFiles.size()) : 0;
    const bool complete = ProfileExists(v_.TargetDocNumber) && v_.VersionsNotProcessed == lost &&
                          v_.VersionsFailed == 0 &&
                          static_cast<int32_t>(v_.VersionRows.size()) + lost == v_.SourceVersionCount &&
                          v_.VersionsWritten + lost == v_.SourceVersionCount &&
                          inTarget + lost >= v_.SourceVersionCount;
    if (complete) return true;
    Fail("Error: Document #" + Num(v_.DocNumber) + " will NOT be moved: " + Num(v_.VersionsWritten) + " of its " +
         Num(v_.SourceVersionCount) + " version(s) reached document #" + m + " in library " + v_.TargetLibrary +
         " - it stays in library " + v_.SourceLibrary);
    return false;
}

bool DocumentTransfer::EditedAfterSource(int32_t copy) {
    const std::string& t = v_.TargetLibrary;
    Read("SELECT LAST_EDIT_DATE FROM [OWNER].PROFILE WHERE DOCNUMBER = " + Num(copy));
    auto& sql = p_.session.PcdSql;
    const bool found = sql->RowCount() > 0;
    const dm::Variant copyEdited = sql->ColumnValue(1);
    sql->ReleaseResults();
    if (!found) return false;
    if (!v_.SourceLastEditDate.IsBlank() && !v_.SourceLastEditDate.ToText().empty()) {
        if (MinuteBoundaries(v_.SourceLastEditDate, copyEdited) <= 0) return false;
    } else if (!StampedAfterItsRun(copy, copyEdited)) {
        return false;
    }
    p_.WriteLog("Document #" + Num(copy) + " in library " + t + " was edited more recently than document #" +
                Num(v_.DocNumber) + " in library " + v_.SourceLibrary);
    p_.Separator();
    v_.TransferResult = -1;
    v_.TargetDocNumber = copy;
    return true;
}

// A source without a content edit date leaves its copy the DM's stamp of the
// run that made it, no later than that run's record of the copy: only a
// date after that record is an edit. A copy without such a record cannot
// tell, and counts as edited, so that an edit is never replaced.
bool DocumentTransfer::StampedAfterItsRun(int32_t copy, const dm::Variant& copyEdited) {
    const double edited = DaySerial(copyEdited.ToText());
    if (edited < 0) return false;
    const double made =
        DaySerial(Scalar("SELECT MAX(" + ExactDateColumn(p_.facts.DatabaseEngine, "A.START_DATE") + ") FROM " +
                         "[OWNER].ACTIVITYLOG A LEFT OUTER JOIN [OWNER].REMOTE_LIBRARIES RL ON RL.SYSTEM_ID = " +
                         "A.REF_LIBRARY WHERE A.DOCNUMBER = " + Num(copy) + " AND A.ACTIVITY_TYPE IN (0, 24) AND " +
                         "A.REF_DOCUMENT = " + Num(v_.DocNumber) + " AND RL.LIBRARY_NAME = '" +
                         core::DoubleApostrophes(v_.SourceLibrary) + "' AND " + core::LatestArrival("A"))
                      .ToText());
    return made < 0 || WholeSecond(edited) > WholeSecond(made);
}

// Whichever way an earlier copy was found (the source's record, a mark, the
// name), one edited in the target after its source is the archive's own
// work: it stays, and the document is done with it. A copy its mark names
// that the source does not record yet (the run that made it was cut short)
// is recorded now, so that no later run builds a second copy beside it.
bool DocumentTransfer::KeepEditedEarlierCopies() {
    if (!Connect(v_.TargetLibrary)) return false;
    for (int32_t copy : v_.ReplacedCopies) {
        // FindEarlierCopy judged the one the source records.
        if (copy == v_.EarlierCopy || !EditedAfterSource(copy)) continue;
        if (copy == v_.OutdatedCopy && !WriteTransferEntries(true, EarlierCopyEntries())) return false;
        v_.TransferResult = -1;
        v_.TargetDocNumber = copy;
        return false;
    }
    return true;
}

// An earlier copy makes way only for a copy that holds all it holds: each
// of its versions whose file is not empty, by label, with a file that is not
// empty either; never judged by their count. One the new copy lacks (the
// source lost its file, or the version) keeps the earlier copy, and the new
// one goes.
bool DocumentTransfer::KeepEarlierCopiesTheNewOneLacks() {
    if (v_.ReplacedCopies.empty()) return true;
    if (!Connect(v_.TargetLibrary)) return false;
    const auto held = VersionFiles(v_.TargetDocNumber);
    for (int32_t copy : v_.ReplacedCopies) {
        std::string lacking;
        for (const auto& [label, size] : VersionFiles(copy)) {
            const auto found = held.find(label);
            if (size > 0 && (found == held.end() || found->second <= 0)) {
                lacking += (lacking.empty() ? "" : ", ") + label;
            }
        }
        if (lacking.empty()) continue;
        Fail("Error: Document #" + Num(copy) + " in library " + v_.TargetLibrary + " holds version(s) " + lacking +
             " of document #" + Num(v_.DocNumber) + " of library " + v_.SourceLibrary + " that its new copy #" +
             Num(v_.TargetDocNumber) + " lacks or holds without a file - document #" + Num(copy) + " in library " +
             v_.TargetLibrary + " stays as its copy");
        return false;
    }
    return FileWhereEarlierCopiesAre();
}

// Nor does it give up a filing: each folder it is filed in that the new copy
// lacks, compared by the names from a root folder down to it, gets the new
// copy as well (an archivist may have filed the earlier copy there, or a run
// cut short may have taken the source out of it). A folder the new copy
// cannot be filed into keeps the earlier copy, and the new one goes.
bool DocumentTransfer::FileWhereEarlierCopiesAre() {
    const std::string& t = v_.TargetLibrary;
    const int32_t m = v_.TargetDocNumber;
    std::set<std::string> held;
    bool heldRead = false;
    for (int32_t copy : v_.ReplacedCopies) {
        if (copy == m || !ProfileExists(copy)) continue;
        const auto filings = FolderPaths(copy);
        if (filings.empty()) continue;
        if (!heldRead) {
            for (const auto& filing : FolderPaths(m)) held.insert(filing.paths.begin(), filing.paths.end());
            heldRead = true;
        }
        std::string unfiled;
        for (const auto& filing : filings) {
            bool holds = false;
            for (const auto& named : filing.paths) holds = holds || held.count(named) > 0;
            if (holds) continue;
            std::string path = "\"";
            if (filing.paths.empty()) {
                path += '#';
                path += Num(filing.folder);
            } else {
                path += *filing.paths.begin();
            }
            path += '"';
            p_.WriteLog("Filing document #" + Num(m) + " into folder " + path + " in library " + t +
                        ", where its earlier copy #" + Num(copy) + " is filed");
            p_.Separator();
            bool filed = false;
            core::GoOn(p_, [&] { filed = folders_.AddFolderItem(m, filing.folder, "D", t, t); });
            if (!Connect(t)) return false;
            if (filed) {
                held.insert(filing.paths.begin(), filing.paths.end());
            } else {
                unfiled += (unfiled.empty() ? "" : ", ") + path;
            }
        }
        if (unfiled.empty()) continue;
        Fail("Error: Document #" + Num(copy) + " in library " + t + " is filed in folder(s) " + unfiled +
             " that its new copy #" + Num(m) + " of document #" + Num(v_.DocNumber) + " of library " +
             v_.SourceLibrary + " could not be filed into - document #" + Num(copy) + " in library " + t +
             " stays as its copy");
        return false;
    }
    return true;
}

bool DocumentTransfer::ReplaceEarlierCopies() {
    if (!Connect(v_.TargetLibrary)) return false;
    v_.PastPointOfNoReturn = true;
    const std::string& t = v_.TargetLibrary;
    const std::string a = Num(v_.TargetDocNumber);
    for (int32_t copy : v_.ReplacedCopies) {
        if (!ProfileExists(copy)) continue;
        p_.WriteLog("Replacing document #" + Num(copy) + " in library " + t + " by document #" + a);
        p_.Separator();
        // Relations other documents hold to the earlier copy point at the
        // source rather than going with it: they stand whatever becomes of
        // the new copy, and a Move points them at it once it is recorded.
        const std::string source = "(SELECT SYSTEM_ID FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" +
                                   core::DoubleApostrophes(v_.SourceLibrary) + "')";
        if (!WriteOrFail("UPDATE [OWNER].RELATED SET ITEM2 = " + Num(v_.DocNumber) + ", REMOTE_LIBRARY = " + source +
                             " WHERE ITEM2 = " + Num(copy) + " AND (REMOTE_LIBRARY = 0 OR REMOTE_LIBRARY = -1) AND " +
                             "ITEM1 <> " + Num(copy) + " AND EXISTS " + source,
                         "the relations to document #" + Num(copy))) {
            return false;
        }
        const bool removed = removal_.RemoveDocument(t, copy, t);
        if (removed && Connect(t) && !ProfileExists(copy)) {
            v_.ParkedNames.erase(copy);
            continue;
        }
        // The new document stands; the old one keeps what is left of it.
        ++v_.EarlierCopiesKept;
        p_.WriteLog("Error: Document #" + Num(copy) + " was NOT removed from library " + t + " - document #" +
                    Num(v_.DocNumber) + " of library " + v_.SourceLibrary + " stays as document #" + a +
                    " - the library holds two copies of it, #" + Num(copy) + " and #" + a);
        p_.Separator();
        if (v_.WantedNumber == copy) v_.WantedNumber = 0;
        if (!Connect(t)) return false;
    }
    return RenumberTarget();
}

bool DocumentTransfer::RenumberTarget() {
    const int32_t wanted = v_.WantedNumber;
    const int32_t current = v_.TargetDocNumber;
    if (wanted <= 0 || wanted == current) return true;
    const std::string& t = v_.TargetLibrary;
    // The renumbering removes whatever holds the number: it runs only onto
    // a free number.
    if (ProfileExists(wanted)) {
        p_.WriteLog("Note: Document #" + Num(wanted) + " is taken in library " + t + " - document #" +
                    Num(v_.DocNumber) + " keeps the number " + Num(current));
        p_.Separator();
        return true;
    }
    v_.RenumberedTo = wanted;
    const bool moved = removal_.ChangeDocNumber(current, wanted);
    if (!Connect(t)) return false;
    // Whatever the answer, the rows decide where the document stands; rows
    // a failed move left under the other number join it there.
    const bool atCurrent = ProfileExists(current);
    const bool atWanted = ProfileExists(wanted);
    if (atWanted && !atCurrent) {
        if (HasRowsUnder(current)) MoveRows(current, wanted);
        v_.TargetDocNumber = wanted;
        return true;
    }
    if (atCurrent && !atWanted) {
        if (HasRowsUnder(wanted)) MoveRows(wanted, current);
        p_.WriteLog("Error: Document #" + Num(current) + " could not be moved to #" + Num(wanted) + " in library " + t +
                    " - it keeps the number " + Num(current) + (moved ? " although the move was reported done" : ""));
        p_.Separator();
        v_.RenumberedTo = 0;
        return true;
    }
    // Under neither number or under both: nothing to go on with.
    v_.PastPointOfNoReturn = false;
    Fail("Error: Document #" + Num(current) + " could not be moved to #" + Num(wanted) + " in library " + t +
         " - cannot continue");
    return false;
}

bool DocumentTransfer::HasRowsUnder(int32_t docNumber) {
    const std::string n = Num(docNumber);
    for (const char* table : {"VERSIONS", "COMPONENTS", "ACTIVITYLOG", "FOLDER_ITEM"}) {
        if (Scalar(std::string("SELECT COUNT(*) FROM [OWNER].") + table + " WHERE DOCNUMBER = " + n).ToLong() > 0) {
            return true;
        }
    }
    return false;
}

// The rows of the new document that stand under one number join it under
// the other; both numbers are this call's own.
void DocumentTransfer::MoveRows(int32_t from, int32_t to) {
    const std::string f = Num(from);
    const std::string n = Num(to);
    p_.WriteLog("Moving the rows of document #" + f + " to document #" + n + " in library " + v_.TargetLibrary);
    p_.Separator();
    const std::string statements[] = {
        "UPDATE [OWNER].FOLDER_ITEM SET DOCNUMBER = " + n + " WHERE DOCNUMBER = " + f +
            " AND (LIBRARY = 0 OR LIBRARY IS NULL)",
        "UPDATE [OWNER].FOLDER_ITEM SET PARENT = " + n + " WHERE PARENT = " + f +
            " AND (PARENT_LIBRARY = 0 OR PARENT_LIBRARY IS NULL)",
        "UPDATE [OWNER].NEEDS_INDEXING SET DOCNUMBER = " + n + " WHERE DOCNUMBER = " + f,
        "UPDATE [OWNER].ACTIVITYLOG SET DOCNUMBER = " + n + " WHERE DOCNUMBER = " + f,
        "UPDATE [OWNER].COMPONENTS SET DOCNUMBER = " + n + " WHERE DOCNUMBER = " + f,
        "UPDATE [OWNER].VERSIONS SET DOCNUMBER = " + n + " WHERE DOCNUMBER = " + f,
        "UPDATE [OWNER].PROJECT SET PROFILE_ID = " + n + " WHERE PROFILE_ID = " + f,
        "UPDATE [OWNER].RELATED SET ITEM1 = " + n + " WHERE ITEM1 = " + f,
        "UPDATE [OWNER].RELATED SET ITEM2 = " + n + " WHERE ITEM2 = " + f +
            " AND (REMOTE_LIBRARY = 0 OR REMOTE_LIBRARY = -1)",
    };
    for (const auto& statement : statements) {
        p_.RunSQL(statement);
        p_.session.PcdSql->ReleaseResults();
    }
}

bool DocumentTransfer::RemoveMovedSource() {
    const std::string n = Num(v_.DocNumber);
    const std::string& s = v_.SourceLibrary;
    p_.WriteLog("Document #" + n + " was moved to " + v_.TargetLibrary + " and will be removed from library " + s +
                " (if it exists)");
    if (!RelateTargetToCopy()) return false;
    if (!Connect(s)) return false;
    // Check-out rows moved aside go with the document.
    if (v_.CheckOutRowsMovedAside) {
        p_.RunSQL("UPDATE [OWNER].CHECKOUT SET DOCNUMBER = DOCNUMBER * -1 WHERE DOCNUMBER = " + Num(-v_.DocNumber));
        p_.session.PcdSql->ReleaseResults();
        v_.CheckOutRowsMovedAside = false;
    }
    const bool removed = RemoveForced(s, v_.DocNumber, s) && Connect(s) && !ProfileExists(v_.DocNumber);
    if (!removed) {
        Fail("Error: Document #" + n + " was NOT removed from library " + s + " - the move of it to document #" +
             Num(v_.TargetDocNumber) + " in library " + v_.TargetLibrary + " is not complete");
        return false;
    }
    v_.SourceRemoved = true;
    return true;
}

}  // namespace transfer
