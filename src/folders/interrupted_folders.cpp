// Folders whose creation a killed run left half-done, found by their marks
// (folder_marks.h) and completed when the folder is next asked for; marks of
// folders that stand complete go. A mark names the run that wrote it
// ("Folder from #12 by PC1"): only the run of that name takes it up, or any
// once the mark is older than the stale-lock age; marks that name no run
// (left by a run that gave up, or by a computer another waited for in vain)
// are anyone's. The run that takes a mark up signs it first, so that no
// other does as well.

#include <limits>
#include <string>
#include <vector>

#include "core/activity_marks.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "folders/folder_creation.h"
#include "folders/folder_marks.h"
#include "folders/folder_support.h"
#include "folders/folders.h"

namespace folders {

namespace {

// Drops an abandoned mark, unless another run has signed or numbered it
// since it was read. One that stays is met again by the next call.
void DropAsRead(core::Program& p, const FolderMark& mark) {
    RunAndRelease(p, "DELETE FROM [OWNER].ACTIVITYLOG WHERE SYSTEM_ID = " + std::to_string(mark.SystemId) +
                         " AND ACTIVITY_DESC = " + core::SqlLiteral(mark.Text) +
                         " AND DOCNUMBER = " + std::to_string(mark.DocNumber));
}

// Signs an abandoned mark over to this run: true when it did, false when
// another computer changed the mark first. A refusal is no sign of another
// computer: taken for one, the call would make the folder a second time
// beside the one the mark names. It ends the call, and the mark stays
// anyone's.
bool TakeOver(core::Program& p, const std::string& statement, const std::string& folder) {
    auto& sql = core::Require(p.session.PcdSql);
    if (!p.RunSQLAccepted(statement)) {
        const int32_t code = sql->ErrorCode();
        sql->ReleaseResults();
        throw dm::DmError(code, "Dorvane",
                          "Library " + p.ConnectedLibraryName() + " refused the take-over of the creation of folder " +
                              folder);
    }
    const bool taken = sql->RowsAffected() == 1;
    sql->ReleaseResults();
    return taken;
}

}  // namespace

std::string FolderCreation::UnsignedMarkText() const { return kMarkPrefix + std::to_string(sourceFolder_); }

std::string FolderCreation::MarkText() const {
    const std::string owner = MarkOwner(p_);
    return owner.empty() ? UnsignedMarkText() : UnsignedMarkText() + kMarkOwnerSeparator + owner;
}

bool FolderCreation::WriteMark() {
    // A claim without its ticket yet: the others wait for it.
    markId_ = core::WriteActivityMark(p_, -static_cast<int64_t>(key_), MarkText(), {parent_, kTicketPending},
                                      {{"BILLED_ON", LibraryNow(p_)}});
    if (markId_ != 0) return true;
    p_.WriteLog("Error: Unable to record the creation of folder " + Quoted(name_) + " in library " + library_ +
                " - cannot continue");
    return false;
}

void FolderCreation::DropMark() {
    if (markId_ == 0 || core::Upper(p_.ConnectedLibraryName()) != core::Upper(library_)) return;
    // A mark another computer has signed is its creation now.
    core::PassOver([&] {
        RunAndRelease(p_, "DELETE FROM [OWNER].ACTIVITYLOG WHERE SYSTEM_ID = " + std::to_string(markId_) +
                              " AND ACTIVITY_DESC = " + core::SqlLiteral(MarkText()));
    });
    markId_ = 0;
}

void FolderCreation::LeaveMark() {
    if (markId_ == 0 || core::Upper(p_.ConnectedLibraryName()) != core::Upper(library_)) return;
    if (!madeByDm_) {
        DropMark();
        return;
    }
    // Whatever the DM made is found through it by the next call for the
    // folder, on any computer.
    RunAndRelease(p_, "UPDATE [OWNER].ACTIVITYLOG SET ACTIVITY_DESC = " + core::SqlLiteral(UnsignedMarkText()) +
                          " WHERE SYSTEM_ID = " + std::to_string(markId_) +
                          " AND ACTIVITY_DESC = " + core::SqlLiteral(MarkText()));
    markId_ = 0;
}

bool FolderCreation::TakeOverMark(int32_t markId, const std::string& text) {
    return TakeOver(p_,
                    "UPDATE [OWNER].ACTIVITYLOG SET ACTIVITY_DESC = " + core::SqlLiteral(MarkText()) +
                        ", BILLED_ON = " + LibraryNow(p_) + " WHERE SYSTEM_ID = " + std::to_string(markId) +
                        " AND ACTIVITY_DESC = " +
                        core::SqlLiteral(text),
                    Quoted(name_));
}

int32_t FolderCreation::ResumeInterruptedCreation() {
    const std::vector<FolderMark> marks = ReadFolderMarks(p_, "", "the folder " + Quoted(name_));

    const std::string unsignedText = UnsignedMarkText();
    // A mark of an earlier version made from this call's source folder.
    auto sameSource = [&](const FolderMark& m) {
        return !m.NamesFolder() && m.Key == sourceFolder_ && m.UnsignedText() == unsignedText;
    };
    // A mark that may be this folder's: a claim on it (its key), or, from
    // earlier versions, a claim under the same parent or one made from its
    // source folder.
    auto mayBeThis = [&](const FolderMark& m) {
        if (!m.Claims()) return sameSource(m);
        return m.Parent == parent_ && (!m.NamesFolder() || m.Key == key_);
    };
    auto namedSo = [&](int32_t folder) {
        return Count(p_, "SELECT COUNT(*) FROM [OWNER].PROFILE P WHERE P.DOCNUMBER = " + std::to_string(folder) +
                             " AND " + NamedAs(name_)) > 0;
    };

    makers_.clear();
    for (size_t k = 0; k < marks.size(); ++k) {
        const FolderMark& mark = marks[k];
        if (!Abandoned(mark)) {
            if (mark.Claims() && mayBeThis(mark)) makers_.push_back(mark);
            continue;
        }
        int32_t folder = mark.DocNumber;
        if (folder != 0) {
            // Folders made from no source folder share one key, and folders
            // under one parent one place: only the name tells them apart.
            const bool isThis = mayBeThis(mark) && StandsAsFolder(folder) &&
                                ((!mark.Claims() && sourceFolder_ != 0) || namedSo(folder));
            if (!isThis) {
                ClearOtherFoldersMark(mark);
                continue;
            }
            if (!TakeOverMark(mark.SystemId, mark.Text)) continue;
        } else {
            if (!mayBeThis(mark)) {
                ClearOtherFoldersMark(mark);
                continue;
            }
            // What the DM made after this mark. From older versions, before
            // the next mark of this folder, whoever wrote that one; a claim
            // makes its folder alone, while later claims wait.
            int32_t next = 0;
            for (size_t j = k + 1; j < marks.size() && next == 0 && !mark.Claims(); ++j) {
                if (mayBeThis(marks[j])) next = marks[j].SystemId;
            }
            folder = FolderMadeAfter(mark.SystemId, next, false);
            if (folder == 0) {
                // Killed before the DM made anything. A claim of an earlier
                // version under this parent may be another name's, whose
                // folder the DM may have made.
                if (sameSource(mark) || mark.NamesFolder() ||
                    (mark.Claims() && FolderMadeAfter(mark.SystemId, 0, true) == 0)) {
                    DropAsRead(p_, mark);
                }
                continue;
            }
            // Numbered and signed in one statement: the run that wrote it,
            // should it come back from its save, sees its folder taken.
            if (!TakeOver(p_,
                          "UPDATE [OWNER].ACTIVITYLOG SET DOCNUMBER = " + std::to_string(folder) +
                              ", ACTIVITY_DESC = " + core::SqlLiteral(MarkText()) + ", BILLED_ON = " +
                              LibraryNow(p_) + " WHERE SYSTEM_ID = " +
                              std::to_string(mark.SystemId) + " AND ACTIVITY_DESC = " + core::SqlLiteral(mark.Text) +
                              " AND DOCNUMBER = 0",
                          Quoted(name_))) {
                continue;
            }
        }

        const std::string n = std::to_string(folder);
        const auto waited = waitedOut_.find(mark.SystemId);
        p_.WriteLog("Folder #" + n + " in library " + library_ + " is the folder " + Quoted(name_) + " whose creation " +
                    (waited != waitedOut_.end() ? "computer " + waited->second.writer + " did not finish"
                                                : std::string("an interrupted run left unfinished")) +
                    " - completing it");
        p_.Separator();
        markId_ = mark.SystemId;
        madeByDm_ = true;
        creationTime_ = mark.Time;
        auto& s = p_.session;
        core::GoOn(p_, "CreateFolder", [&] { s.CurrentFolder = s.ConnectedLibrary->GetFolder(folder); });
        if (!s.CurrentFolder) {
            p_.WriteLog("Error: Unable to open folder #" + n + " in library " + library_ + " - cannot continue");
            return -1;
        }
        return FinishNewFolder() ? result_ : -1;
    }
    return 0;
}

bool FolderCreation::MadeUnderClaim(int32_t folder) const {
    for (const FolderMark& m : makers_) {
        if (m.DocNumber == folder || (m.DocNumber == 0 && m.Ticket != kTicketPending)) return true;
    }
    return false;
}

bool FolderCreation::Abandoned(const FolderMark& mark) const {
    const std::string writer = core::Upper(core::Trim(mark.Writer()));
    return writer.empty() || writer == core::Upper(MarkOwner(p_)) || mark.Stale || WaitedOut(mark);
}

bool FolderCreation::StandsAsFolder(int32_t folder) {
    return Count(p_, "SELECT COUNT(*) FROM [OWNER].FOLDER WHERE DOCNUMBER = " + std::to_string(folder)) > 0;
}

void FolderCreation::ClearOtherFoldersMark(const FolderMark& mark) {
    const int32_t folder = mark.DocNumber;
    if (folder == 0) {
        // A claim left before the DM made anything (a computer killed while
        // it waited, say): it goes.
        if (mark.Claims() && FolderMadeAfter(mark.SystemId, 0, true) == 0) DropAsRead(p_, mark);
        return;
    }
    if (!StandsAsFolder(folder)) {
        DropAsRead(p_, mark);
        return;
    }
    // Its mark goes once the folder is filed under its parent, the last step
    // of its creation, and the DM's own rows of the folder are cleared.
    const bool filed =
        Count(p_, "SELECT COUNT(*) FROM [OWNER].FOLDER_ITEM FI LEFT OUTER JOIN [OWNER].REMOTE_LIBRARIES RL ON "
                  "RL.SYSTEM_ID = FI.LIBRARY WHERE FI.DOCNUMBER = " + std::to_string(folder) +
                  " AND FI.NODE_TYPE = 'F' AND (FI.LIBRARY IS NULL OR FI.LIBRARY = 0 OR RL.LIBRARY_NAME = '" +
                  core::DoubleApostrophes(library_) + "')") > 0;
    if (filed && (mark.Time.empty() || ClearDmRows(folder, mark.Time))) DropAsRead(p_, mark);
}

int32_t FolderCreation::FolderMadeAfter(int32_t markId, int32_t nextMarkId, bool anyName) {
    auto& sql = core::Require(p_.session.PcdSql);
    // As for a document: the DM's own rows of the new folder carry the
    // program's user and keys drawn after the mark's. A folder the program
    // completed (its PATH), or that another creation's mark names, is not
    // the one this mark's run left. Bounded on both sides, the keys lead the
    // read through their index, past the log's older rows.
    p_.RunRead("SELECT DISTINCT A.DOCNUMBER FROM [OWNER].ACTIVITYLOG A, [OWNER].FOLDER F, [OWNER].PROFILE P WHERE "
               "F.DOCNUMBER = A.DOCNUMBER AND P.DOCNUMBER = A.DOCNUMBER AND A.SYSTEM_ID > " +
                   std::to_string(markId) + " AND A.SYSTEM_ID < " +
                   std::to_string(nextMarkId != 0 ? nextMarkId : std::numeric_limits<int32_t>::max()) +
                   " AND A.ACTIVITY_TYPE NOT IN (0, 24, 25) AND A.TYPIST = " + core::OwnUserKey(p_) +
                   (anyName ? std::string() : " AND " + NamedAs(name_)) +
                   " AND (F.PATH IS NULL OR F.PATH <> " + core::SqlLiteral(core::kProductName) +
                   ") AND NOT EXISTS (SELECT B.SYSTEM_ID FROM [OWNER].ACTIVITYLOG B WHERE B.DOCNUMBER = A.DOCNUMBER "
                   "AND B.ACTIVITY_TYPE = 0) ORDER BY A.DOCNUMBER",
               "the folder " + Quoted(name_));
    int32_t found = 0;
    if (sql->RowCount() > 0) found = sql->ColumnValue(1).ToLong();
    sql->ReleaseResults();
    return found;
}

}  // namespace folders
