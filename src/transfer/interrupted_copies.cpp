// Copies of the document that a killed run left in the target, found by
// their marks (arrival_mark.h) before anything new is built: a half-built
// copy goes; a complete one that only kept its mark loses the mark.

#include <algorithm>
#include <utility>

#include "core/activity_marks.h"
#include "core/checked_work.h"
#include "core/dm_calls.h"
#include "core/excused.h"
#include "core/program.h"
#include "core/queue_rows.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "removal/removal.h"
#include "transfer/activity_log_entry.h"
#include "transfer/arrival_mark.h"
#include "transfer/date_values.h"
#include "transfer/transfer.h"

namespace transfer {

bool DocumentTransfer::RepairInterruptedCopies() {
    if (!Connect(v_.TargetLibrary)) return false;
    const auto marks = FindArrivalMarks(p_, v_.SourceLibrary, v_.DocNumber);
    const std::string& t = v_.TargetLibrary;
    const std::string n = Num(v_.DocNumber);
    for (const auto& mark : marks) {
        if (mark.DocNumber == 0) {
            // Killed around the profile's save: the DM may have made the
            // document before the mark learnt its number. The mark knows the
            // name it was given; one of an earlier build does not, and the
            // copy is looked for under the names the source gives it now.
            std::vector<std::string> names;
            if (mark.NameKey == 0) {
                if (!Connect(v_.SourceLibrary)) return false;
                Read("SELECT DOCNAME FROM [OWNER].PROFILE WHERE DOCNUMBER = " + n);
                const bool sourceFound = p_.session.PcdSql->RowCount() > 0;
                const std::string name = p_.session.PcdSql->ColumnValue(1).ToText();
                p_.session.PcdSql->ReleaseResults();
                if (!Connect(t)) return false;
                if (!sourceFound) {
                    p_.WriteLog("Warning: A run was interrupted while it created a copy of document #" + n +
                                " of library " + v_.SourceLibrary + " in library " + t +
                                ", and the document is gone from its library - a profile it left cannot be "
                                "identified");
                    p_.Separator();
                    DropArrivalMark(p_, mark.SystemId);
                    continue;
                }
                // Named as the copy would be, with or without the library's
                // name: the option may have changed since.
                names = {CopyName(name, false), CopyName(name, true)};
            }
            for (int32_t doc : DocumentsCreatedAfter(p_, mark, names)) {
                if (!RemoveInterruptedCopy(mark, doc)) return false;
            }
            DropArrivalMark(p_, mark.SystemId);
            continue;
        }
        const dm::Variant profileKey =
            Scalar("SELECT SYSTEM_ID FROM [OWNER].PROFILE WHERE DOCNUMBER = " + Num(mark.DocNumber));
        if (!profileKey.IsBlank() && profileKey.ToLong() < mark.SystemId) {
            // Written after the document it names was made: a mark an earlier
            // build carried along with a copy's history, no mark of a copy
            // of this source. Neither it nor that document is this run's.
            p_.WriteLog("Note: Document #" + Num(mark.DocNumber) + " in library " + t +
                        " carries a mark of a copy of document #" + n + " of library " + v_.SourceLibrary +
                        " that was not written for it - both are left as they are");
            p_.Separator();
            continue;
        }
        if (!profileKey.IsBlank() && IsCopyOfSource(mark.DocNumber)) {
            // Recorded here. One that lacks versions was being recorded as
            // the earlier copy it is: that is finished, and the transfer goes
            // on to build a complete one.
            if (mark.State == CopyState::Incomplete) {
                if (!RecordIncompleteCopy(mark)) return false;
                continue;
            }
            // Complete: the source's part is what is left, or only the end of
            // its queue row; unless the source was edited since the copy was
            // built, which is then built again and replaces it.
            if (v_.FinishOnly) {
                DropArrivalMark(p_, mark.SystemId);
                continue;
            }
            const auto unchanged = SourceUnchangedSince(mark);
            if (!unchanged) return false;
            if (!*unchanged) {
                // The mark stays until the copy is replaced (it goes with the
                // copy's rows): a new copy cut short leaves it to judge again.
                v_.OutdatedCopy = mark.DocNumber;
                if (std::find(v_.ReplacedCopies.begin(), v_.ReplacedCopies.end(), mark.DocNumber) ==
                    v_.ReplacedCopies.end()) {
                    v_.ReplacedCopies.push_back(mark.DocNumber);
                }
                continue;
            }
            v_.FinishOnly = true;
            v_.MarkState = mark.State;
            v_.TargetDocNumber = mark.DocNumber;
            v_.ArrivalMarkId = mark.SystemId;
            continue;
        }
        if (!RemoveInterruptedCopy(mark, mark.DocNumber)) return false;
        // Gone with the document's rows, unless its profile was gone already.
        DropArrivalMark(p_, mark.SystemId);
    }
    return true;
}

std::optional<bool> DocumentTransfer::SourceUnchangedSince(const ArrivalMark& mark) {
    if (!Connect(v_.SourceLibrary)) return std::nullopt;
    const int32_t engine = p_.facts.DatabaseEngine;
    Read("SELECT " + ExactDateColumn(engine, "LAST_EDIT_DATE") + ", " + ExactDateColumn(engine, "LAST_PRF_EDIT_DATE") +
         " FROM [OWNER].PROFILE WHERE DOCNUMBER = " + Num(v_.DocNumber));
    auto& sql = p_.session.PcdSql;
    const bool found = sql->RowCount() > 0;
    const SourceEdits now{sql->ColumnValue(1).ToText(), sql->ColumnValue(2).ToText()};
    sql->ReleaseResults();
    if (!Connect(v_.TargetLibrary)) return std::nullopt;
    // A Move that removed its source left only the mark.
    if (!found) return true;
    // Unchanged only when both edit dates are the ones the copy was built
    // from, to the precision the server keeps: a profile edit leaves the
    // content's date as it was, and an edit may come within the same second.
    if (SameEdits(mark, now)) return true;
    p_.WriteLog("Document #" + Num(v_.DocNumber) + " of library " + v_.SourceLibrary +
                " was edited since its copy #" + Num(mark.DocNumber) + " in library " + v_.TargetLibrary +
                " was made - it is copied anew");
    p_.Separator();
    return false;
}

bool DocumentTransfer::RecordIncompleteCopy(const ArrivalMark& mark) {
    const std::string& t = v_.TargetLibrary;
    p_.WriteLog("Document #" + Num(mark.DocNumber) + " in library " + t + " is a copy of document #" +
                Num(v_.DocNumber) + " of library " + v_.SourceLibrary +
                " without all its versions, left by an earlier run - recording it as such");
    p_.Separator();
    const int32_t kept = std::exchange(v_.TargetDocNumber, mark.DocNumber);
    const bool recorded = WriteTransferEntries(true, EarlierCopyEntries());
    v_.TargetDocNumber = kept;
    if (!recorded || !Connect(t)) return false;
    DropArrivalMark(p_, mark.SystemId);
    return true;
}

bool DocumentTransfer::RemoveInterruptedCopy(const ArrivalMark& mark, int32_t docNumber) {
    const std::string& t = v_.TargetLibrary;
    if (JudgeUnfinishedCopy(mark, docNumber) != Unfinished::Remove) return false;
    p_.WriteLog("Document #" + Num(docNumber) + " in library " + t + " is an incomplete copy of document #" +
                Num(v_.DocNumber) + " of library " + v_.SourceLibrary + " left by an interrupted run - removing it");
    p_.Separator();
    if (RemoveForced(t, docNumber, t, true) && Connect(t) && !ProfileExists(docNumber)) return true;
    Fail("Error: The incomplete copy #" + Num(docNumber) + " of document #" + Num(v_.DocNumber) + " in library " + t +
         " could not be removed - the document will be tried again later");
    return false;
}

// What stands decides, in the source and in the copy, as it does before an
// earlier copy makes way: an unfinished copy may hold the only file of a
// version the source has lost since, or the archive's own edit.
DocumentTransfer::Unfinished DocumentTransfer::JudgeUnfinishedCopy(const ArrivalMark& mark, int32_t copy) {
    auto& sql = p_.session.PcdSql;
    const int32_t engine = p_.facts.DatabaseEngine;
    auto editDates = [&](int32_t doc) {
        Read("SELECT " + ExactDateColumn(engine, "LAST_EDIT_DATE") + ", " +
             ExactDateColumn(engine, "LAST_PRF_EDIT_DATE") + " FROM [OWNER].PROFILE WHERE DOCNUMBER = " + Num(doc));
        const SourceEdits edits{sql->ColumnValue(1).ToText(), sql->ColumnValue(2).ToText()};
        sql->ReleaseResults();
        return edits;
    };
    if (!Connect(v_.SourceLibrary)) return Unfinished::Failed;
    const SourceEdits sourceNow = editDates(v_.DocNumber);
    const auto sourceFiles = VersionPaths(v_.DocNumber);
    if (!Connect(v_.TargetLibrary)) return Unfinished::Failed;
    const SourceEdits copyEdits = editDates(copy);
    const auto stamps = ReadRunStamps(p_, mark, copy);
    if (!stamps) {
        Refused("the dates of the unfinished copy #" + Num(copy));
        return Unfinished::Failed;
    }
    const CopyEdit edit = JudgeCopyEdit(mark, copyEdits, sourceNow, *stamps);
    if (edit != CopyEdit::None) return KeepEditedUnfinishedCopy(mark, copy, edit);
    const auto only = VersionsOnlyIn(VersionPaths(copy), sourceFiles);
    if (only.empty()) return Unfinished::Remove;
    std::string labels;
    for (const auto& label : only) labels += (labels.empty() ? "" : ", ") + label;
    Fail("Error: Document #" + Num(copy) + " in library " + v_.TargetLibrary + ", the copy of document #" +
         Num(v_.DocNumber) + " of library " + v_.SourceLibrary +
         " that an interrupted run left unfinished, holds version(s) " + labels +
         " that the source no longer holds with a file - it stays, and the document will be tried again later");
    return Unfinished::Kept;
}

DocumentTransfer::Unfinished DocumentTransfer::KeepEditedUnfinishedCopy(const ArrivalMark& mark, int32_t copy,
                                                                     CopyEdit edit) {
    const std::string& s = v_.SourceLibrary;
    const std::string& t = v_.TargetLibrary;
    const std::string n = Num(v_.DocNumber);
    const std::string c = Num(copy);
    // A removed edit is lost for good: a copy whose dates cannot tell stays
    // as an edited one does.
    const std::string what = "Document #" + c + " in library " + t + ", the copy of document #" + n + " of library " +
                             s + " that an interrupted run left unfinished, " +
                             (edit == CopyEdit::Edited ? "was edited after that run"
                                                       : "may have been edited after that run (its dates cannot tell)");
    // The copy it was to replace: two recorded copies would leave the
    // source's record naming the wrong one.
    const int32_t other =
        Scalar("SELECT MIN(A.DOCNUMBER) FROM [OWNER].ACTIVITYLOG A LEFT OUTER JOIN [OWNER].REMOTE_LIBRARIES RL ON "
               "RL.SYSTEM_ID = A.REF_LIBRARY WHERE A.DOCNUMBER <> " + c +
               " AND A.ACTIVITY_TYPE IN (0, 24) AND A.REF_DOCUMENT = " + n + " AND RL.LIBRARY_NAME = '" +
               core::DoubleApostrophes(s) + "' AND " + core::LatestArrival("A") +
               " AND A.DOCNUMBER IN (SELECT DOCNUMBER FROM [OWNER].PROFILE)")
            .ToLong();
    if (other > 0) {
        Fail("Error: " + what + ", and document #" + Num(other) + " stands there as its copy too - both stay, and " +
             "the document will be tried again later");
        return Unfinished::Kept;
    }
    if (!SecureKeptCopy(copy)) return Unfinished::Failed;
    // Recorded as a Copy's, whatever the mode: the source stays as it is. Its
    // mark says first that the copy lacks what the run did not finish, so
    // that a run that finishes its record keeps a Move's source.
    if (mark.SystemId != 0 && !NoteCopyState(p_, mark.SystemId, CopyState::Lacking)) {
        Refused("the mark of the copy of document #" + n);
        return Unfinished::Failed;
    }
    v_.TargetDocNumber = copy;
    if (!WriteTransferEntries(false, EntryKind::Copy)) return Unfinished::Failed;
    if (!Connect(t)) return Unfinished::Failed;
    DropArrivalMark(p_, mark.SystemId);
    p_.WriteLog("Error: " + what + " - it stays as it stands, recorded as the document's copy, without what the run " +
                "did not finish");
    p_.Separator();
    v_.TransferResult = -1;
    return Unfinished::Kept;
}

bool DocumentTransfer::SecureKeptCopy(int32_t copy) {
    const std::string& t = v_.TargetLibrary;
    const std::string c = Num(copy);
    v_.TargetDocNumber = copy;
    // Written as a transfer writes it; a failure there is passed over for
    // the restriction below, and told with it.
    const PassedOver stretch = PassOverFailures([&] {
        if (!Connect(v_.SourceLibrary)) return false;
        const std::string rights = core::Trim(
            Scalar("SELECT DEFAULT_RIGHTS FROM [OWNER].PROFILE WHERE DOCNUMBER = " + Num(v_.DocNumber)).ToText());
        // Only rights that read 0 leave the source open.
        v_.SourceSecurityValue = !rights.empty() && dm::LeadingNumber(rights) == 0 ? 0 : 1;
        v_.TrusteeRows.clear();
        return (v_.SourceSecurityValue == 0 || ReadTrustees()) && Connect(t) && WriteTargetSecurity();
    });
    if (stretch.answer && !stretch.failed) return true;
    const std::string& cause = stretch.cause;
    if (auto& sql = p_.session.PcdSql) sql->ReleaseResults();
    if (!Connect(t)) return false;
    const std::string user = core::PassOver([&] { return core::Require(p_.session.ConnectedLibrary)->UserId(); })
                                 .value_or("");
    const auto restricted =
        Write("UPDATE [OWNER].PROFILE SET DEFAULT_RIGHTS = 1 WHERE DOCNUMBER = " + c) &&
                Write("DELETE FROM [OWNER].SECURITY WHERE THING = (SELECT SYSTEM_ID FROM [OWNER].PROFILE WHERE "
                      "DOCNUMBER = " + c + ")")
            ? Write("INSERT INTO [OWNER].SECURITY (PERSONORGROUP, ACCESSRIGHTS, THING) SELECT PE.SYSTEM_ID, 255, "
                    "PR.SYSTEM_ID FROM [OWNER].PEOPLE PE, [OWNER].PROFILE PR WHERE PE.USER_ID = '" +
                    core::DoubleApostrophes(user) + "' AND PR.DOCNUMBER = " + c)
            : std::nullopt;
    const std::string what = "Error: The security of document #" + c + " in library " + t +
                             " could not be made that of its source, document #" + Num(v_.DocNumber) + " of library " +
                             v_.SourceLibrary + (cause.empty() ? "" : " (" + cause + ")");
    if (!restricted || *restricted != 1) {
        Fail(what + ", nor could it be restricted to " + user + " - it stays, and the document will be tried again");
        return false;
    }
    p_.WriteLog(what + " - it is restricted to " + user);
    p_.Separator();
    return true;
}

}  // namespace transfer

namespace transfer {

void DocumentTransfer::DropCopyMark(int32_t markId, int32_t copy) {
    const bool dropped = p_.RunSQLAccepted("DELETE FROM [OWNER].ACTIVITYLOG WHERE SYSTEM_ID = " + Num(markId));
    if (auto& sql = p_.session.PcdSql) sql->ReleaseResults();
    if (dropped) return;
    p_.WriteLog("Warning: Library " + p_.ConnectedLibraryName() + " refused to drop the mark of document #" + Num(copy) +
                " - " + std::string(core::ExcuseReason(core::Excused::kCopyMarkDrop)));
    p_.Separator();
}

void DocumentTransfer::DropGoneRecords() { removal_.DropGoneRecords(); }

void DocumentTransfer::TidyTarget(const std::string& sourceLibrary, const std::string& targetLibrary) {
    SweepAbandonedTempFolders();
    auto& sql = p_.session.PcdSql;
    struct Mark {
        int32_t id, copy, source;
    };
    std::vector<Mark> ended;
    // A read refused leaves the tidy to the next run, and says so.
    auto refused = [&](const char* what) {
        p_.WriteLog("Warning: Library " + p_.ConnectedLibraryName() + " refused to read " + what +
                    " - the marks of finished copies in library " + targetLibrary + " stay: " +
                    std::string(core::ExcuseReason(core::Excused::kCopyMarkDrop)));
        p_.Separator();
    };
    core::GoOn(p_, "TidyTarget", [&] {
        if (!p_.ConnectLibrary(targetLibrary)) return;
        // Numbered marks of complete copies only: a copy whose number the
        // mark never learnt, or one that lacks versions (its source may not
        // record it yet), is the next transfer's of its document to judge.
        if (!p_.RunSQLAccepted("SELECT SYSTEM_ID, DOCNUMBER, REF_DOCUMENT, ACTIVITY_DESC FROM [OWNER].ACTIVITYLOG "
                               "WHERE REF_DOCUMENT < 0 AND ACTIVITY_TYPE = 0 AND DOCNUMBER > 0 AND (PAGES IS NULL OR "
                               "PAGES <> " +
                               Num(static_cast<int32_t>(CopyState::Incomplete)) + ")")) {
            sql->ReleaseResults();
            refused("the marks of copies");
            return;
        }
        std::vector<std::pair<Mark, std::string>> rows;
        for (bool more = sql->RowCount() > 0; more; more = sql->NextRow()) {
            rows.push_back({{sql->ColumnValue(1).ToLong(), sql->ColumnValue(2).ToLong(), -sql->ColumnValue(3).ToLong()},
                            sql->ColumnValue(4).ToText()});
        }
        sql->ReleaseResults();
        // Marks of this source only; the description may take a read.
        std::vector<Mark> marks;
        for (const auto& [mark, description] : rows) {
            if (description == ActivityDescription(p_, ArrivalMarkText(sourceLibrary, mark.source))) marks.push_back(mark);
        }
        bool unread = false;
        for (const auto& mark : marks) {
            // Complete and recorded here: the copy stands, and the mark only
            // waited for the queue row's end.
            const bool read = p_.RunSQLAccepted(CountCopyRecords(mark.copy, sourceLibrary, mark.source));
            const bool recorded = read && sql->ColumnValue(1).ToLong() > 0;
            sql->ReleaseResults();
            unread = unread || !read;
            if (recorded) ended.push_back(mark);
        }
        if (unread) refused("the records of copies");
        if (ended.empty() || !p_.ConnectLibrary(sourceLibrary)) return;
        // Ended only when the source queues the document for the target no
        // more: a row still there, pending, locked or parked, keeps the mark.
        std::vector<Mark> gone;
        unread = false;
        for (const auto& mark : ended) {
            const bool read = p_.RunSQLAccepted("SELECT COUNT(*) FROM [OWNER].NEEDS_ARCHIVING " +
                                                core::queue_sql::MatchCondition({targetLibrary, "", mark.source}));
            const bool queued = !read || sql->ColumnValue(1).ToLong() > 0;
            sql->ReleaseResults();
            unread = unread || !read;
            if (!queued) gone.push_back(mark);
        }
        if (unread) refused("the queue");
        ended = gone;
        if (ended.empty() || !p_.ConnectLibrary(targetLibrary)) return;
        // Only the drops are excused: every other line of the tidy keeps
        // its form.
        core::ExcusedWork excused(p_, core::Excused::kCopyMarkDrop);
        for (const auto& mark : ended) {
            p_.WriteLog("Document #" + Num(mark.copy) + " in library " + targetLibrary +
                        " is the complete copy of document #" + Num(mark.source) + " of library " + sourceLibrary +
                        ", whose queue row has ended - its mark goes");
            p_.Separator();
            core::GoOn(p_, "TidyTarget", [&] { DropCopyMark(mark.id, mark.copy); });
        }
    });
    // Back to the source, whose queue the run reads next.
    core::PassOver([&] { p_.ConnectLibrary(sourceLibrary); });
}

}  // namespace transfer
