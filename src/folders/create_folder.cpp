// Finding the folder of a name under a parent, or creating it: the entry
// checks, the rights, the two searches, and the call's common end.

#include <cstdint>
#include <string>

#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "folders/folder_creation.h"
#include "folders/folder_support.h"
#include "folders/folders.h"

namespace folders {

// Runs one FolderCreation, keeps whether its wait was cancelled for later reading, and returns the
// folder's number or 0.
int32_t Folders::CreateFolder(const std::string& name, int32_t parent, bool isPublic, const std::string& library,
                              int32_t sourceFolder, const std::string& sourceLibrary) {
    FolderCreation creation(p_, *this, name, parent, isPublic, library, sourceFolder, sourceLibrary);
    const int32_t folder = creation.Run();
    waitCancelled_ = creation.WaitWasCancelled();
    return folder;
}

// Returns the number of the folder named name_, under parent_ or at the root when parent_ is 0, in
// library_. It looks for an existing folder first and creates one only when no search finds it.
// The loop searches and claims again when a claim is lost, after a wait, or when creation sets
// startOver_. Every exit goes through CommonEnd except the entry checks, a thrown error (handled
// by ErrorHandler) and a folder found under the parent before connecting.
int32_t FolderCreation::Run() {
    auto& s = p_.session;
    if (!p_.CheckFusion("CreateFolder")) return 0;
    if (!s.ConnectedLibrary) {
        p_.WriteLog("Error: Library object not set - cannot continue");
        p_.Separator();
        return 0;
    }
    // A name made only of spaces counts as missing.
    if (core::TrimSpace(name_).empty()) {
        p_.WriteLog("Folder Name is not specified");
        p_.Separator();
        return 0;
    }

    try {
        entryLibrary_ = s.ConnectedLibrary->Name();
        // A refusal still runs CommonEnd, so the entry library is reconnected, and result_ is
        // returned as it stands.
        if (!CheckRights()) {
            CommonEnd();
            return result_;
        }

        // The parent folder is read through the library list; nothing has
        // been connected yet, so a find here returns at once.
        if (parent_ != 0) {
            if (int32_t found = FindInParent(); found != 0) return found;
        }

        if (!p_.ConnectLibrary(library_)) {
            p_.WriteLog("Error: Unable to connect to library " + library_);
            CommonEnd();
            return result_;
        }
        for (;;) {
            // A root folder is found by its name from the DM's save on, long
            // before it is complete: the marks are read after the search, so
            // that the claim of the computer making it is seen.
            int32_t found = parent_ == 0 ? FindBySql() : 0;
            // A creation of this folder that an earlier call left half-done
            // is completed, not begun again beside it.
            if (int32_t resumed = ResumeInterruptedCreation(); resumed != 0) {
                // A negative resumed value ends the loop with result 0.
                result_ = resumed > 0 ? resumed : 0;
                break;
            }
            if (parent_ != 0) found = FindBySql();
            // One another computer is still making is waited for, and taken
            // over should that computer not finish it, as under a parent.
            if (found != 0 && !MadeUnderClaim(found)) {
                result_ = found;
                break;
            }
            // Failed ends the loop with result_ unchanged; Lost searches again at once; Wait waits
            // and then searches again. Any other claim goes on to create the folder.
            const Claim claim = ClaimFolder();
            if (claim == Claim::Failed) break;
            if (claim == Claim::Lost) continue;
            if (claim == Claim::Wait) {
                // A false return from WaitForOthers ends the loop without a folder number.
                if (!WaitForOthers()) break;
                if (parent_ != 0) {
                    if (int32_t found = FindInParent(); found != 0) {
                        result_ = found;
                        break;
                    }
                }
                continue;
            }
            // Another computer may have finished the folder between the
            // search and the claim.
            if (int32_t found = LookAgain(); found != 0) {
                // The claim's mark is dropped because the folder now exists and will not be
                // created here.
                DropMark();
                result_ = found;
                break;
            }
            if (OpenNewFolder()) {
                // Source columns are read only when a profile is open and both a source library
                // and a source folder were given.
                if (s.CurrentProfile && !sourceLibrary_.empty() && sourceFolder_ != 0) ReadSourceColumns();
                if (FillProfileColumns()) CompleteNewFolder();
            }
            // A creation that set startOver_ clears the per-attempt state and runs the whole
            // search and claim again; otherwise the loop ends here.
            if (!startOver_) break;
            startOver_ = false;
            ReleaseScratch(s);
            madeByDm_ = false;
            folderNumber_ = 0;
            result_ = 0;
            sourceColumns_.clear();
        }
        CommonEnd();
        return result_;
    } catch (const std::exception&) {
        ErrorHandler();
        return 0;
    }
}

bool FolderCreation::CheckRights() {
    auto& connected = p_.session.ConnectedLibrary;
    const std::string connectedName = connected->Name();
    if (connectedName != library_ && !core::Program::HasRight(connected, "User.SaveToRemoteLibrary")) {
        p_.WriteLog("Error: " + connected->UserId() + " does not have rights to save folders to the (remote) Library " +
                    library_ + " from library " + connectedName);
        p_.Separator();
        return false;
    }
    // An empty library_ means the connected library. This is set after the rights check, where an
    // empty name differs from the connected name and so also required the remote right.
    if (library_.empty()) library_ = connectedName;

    // When library_ names no known library, the folder rights are skipped and the call goes on.
    if (auto lib = p_.FindLibrary(library_)) {
        const bool manageRoot = core::Program::HasRight(lib, "User.ManageRootFolders");
        const bool create = core::Program::HasRight(lib, "User.CreateFolder");
        // Creating needs User.CreateFolder; a public folder also needs User.ManageRootFolders.
        if (!create || (isPublic_ && !manageRoot)) {
            p_.WriteLog("Error: " + lib->UserId() + " does not have rights to manage folders in library " +
                        lib->Name());
            p_.Separator();
            return false;
        }
    }
    return true;
}

int32_t FolderCreation::FindInParent() {
    auto& s = p_.session;
    const std::string parentText = std::to_string(parent_);
    p_.ShowStatus("Checking for existence of folder " + Quoted(name_) + " in library " + library_);
    p_.Separator();

    // The parent is opened from the first library whose name equals library_ exactly; with no
    // match, CurrentFolder is left as it was.
    if (s.DmLibraries) {
        const int32_t count = s.DmLibraries->Count();
        for (int32_t i = 1; i <= count; ++i) {
            auto lib = core::Require(s.DmLibraries->Item(i));
            if (lib->Name() == library_) {
                s.CurrentFolder = lib->GetFolder(parent_);
                break;
            }
        }
    }

    int32_t found = 0;
    if (!s.CurrentFolder) {
        p_.WriteLog("Note: Unable to open folder object for parent folder #" + parentText);
        p_.Separator();
    } else {
        auto subfolders = core::Require(s.CurrentFolder->Subfolders());
        const int32_t count = subfolders->Count();
        const std::string wanted = core::Upper(name_);
        // Names compare ignoring case, and the search stops at the first match.
        for (int32_t i = 1; i <= count && found == 0; ++i) {
            auto sub = core::Require(subfolders->Item(i));
            if (core::Upper(sub->Name()) == wanted) found = sub->DocNumber();
        }
    }
    // CurrentFolder is released on every path, found or not.
    s.CurrentFolder.reset();

    if (found != 0) {
        p_.WriteLog("Folder " + Quoted(name_) + " already exists as item #" + std::to_string(found) +
                    " in parent folder #" + parentText);
        p_.Separator();
        return found;
    }
    p_.WriteLog("Folder " + Quoted(name_) + " does not exist in parent folder #" + parentText);
    p_.Separator();
    return 0;
}

int32_t FolderCreation::FindBySql() {
    auto& s = p_.session;
    const std::string folderName = core::StripQuotes(name_);
    // A local item's FOLDER_ITEM.LIBRARY is 0 or NULL in some libraries and
    // the SYSTEM_ID of the library's own REMOTE_LIBRARIES row in others.
    // Unread, the folder would pass for none and be made a second time.
    const std::string dependent = "the folder " + Quoted(name_);
    if (parent_ != 0) {
        p_.RunRead("SELECT DOCNUMBER FROM [OWNER].FOLDER_ITEM WHERE PARENT = " + std::to_string(parent_) +
                       " AND NODE_TYPE = 'F' AND DISPLAYNAME = '" + folderName +
                       "' AND (LIBRARY IS NULL OR LIBRARY = 0 OR LIBRARY = (SELECT SYSTEM_ID FROM "
                       "[OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" +
                       core::DoubleApostrophes(library_) + "'))",
                   dependent);
    } else {
        const std::string libraryName = core::DoubleApostrophes(s.ConnectedLibrary->Name());
        // Root search: folders whose profile is named name_ and has type F, or type X with
        // application FOLDER, excluding any folder already filed as a folder item in the connected
        // library; newest first.
        p_.RunRead(
            "SELECT F.DOCNUMBER FROM [OWNER].FOLDER F WHERE F.DOCNUMBER IN (SELECT P.DOCNUMBER FROM "
            "[OWNER].PROFILE P LEFT OUTER JOIN [OWNER].APPS A ON A.SYSTEM_ID = P.APPLICATION WHERE P.DOCNAME = '" +
            folderName +
            "' AND (P.ITEM_TYPE = 'F' OR ( P.ITEM_TYPE = 'X' AND A.APPLICATION = 'FOLDER'))) AND F.DOCNUMBER NOT "
            "IN (SELECT FI.DOCNUMBER FROM [OWNER].FOLDER_ITEM FI LEFT OUTER JOIN [OWNER].REMOTE_LIBRARIES RL ON "
            "RL.SYSTEM_ID = FI.LIBRARY WHERE FI.NODE_TYPE = 'F' AND (FI.LIBRARY IS NULL OR FI.LIBRARY = 0 OR "
            "RL.LIBRARY_NAME = '" +
            libraryName + "')) ORDER BY F.DOCNUMBER DESC",
            dependent);
    }
    auto& sql = core::Require(s.PcdSql);
    const int32_t rows = sql->RowCount();
    int32_t found = 0;
    // Only the first row is used, read as the leading number of its first column's text, which for
    // a root search is the highest DOCNUMBER.
    if (rows != 0) found = dm::Variant(dm::LeadingNumber(sql->ColumnValue(1).ToText())).ToLong();
    sql->ReleaseResults();
    // Several root folders sharing a name are reported, and the descending order makes the newest
    // one win.
    if (parent_ == 0 && rows > 1) {
        p_.WriteLog("Notice: There are " + std::to_string(rows) + " folders named '" + name_ +
                    "' - I will use the most recently created one");
        p_.Separator();
    }
    if (found != 0) {
        p_.WriteLog("Folder " + Quoted(name_) + " already exists as item #" + std::to_string(found) +
                    (parent_ != 0 ? " in parent folder #" + std::to_string(parent_) : " as a parent folder"));
        p_.Separator();
    }
    return found;
}

int32_t FolderCreation::LookAgain() {
    // Under a parent, the subfolder list is checked first, and the SQL search still runs when the
    // list finds nothing.
    if (parent_ != 0) {
        if (int32_t found = FindInParent(); found != 0) return found;
    }
    return FindBySql();
}

void FolderCreation::CommonEnd() {
    // LeaveMark is called only while markId_ is nonzero; the entry library is reconnected only
    // when it was recorded.
    if (markId_ != 0) core::PassOver([&] { LeaveMark(); });
    p_.Separator();
    ReleaseScratch(p_.session);
    // ConnectLibrary logs its own failures.
    if (!entryLibrary_.empty()) core::PassOver([&] { p_.ConnectLibrary(entryLibrary_); });
}

void FolderCreation::ErrorHandler() {
    const CaughtError error = CurrentError();
    p_.Separator();
    p_.WriteLog("CreateFolder:");
    p_.ReportError(error.number, error.source, error.description);
    p_.Separator();
    p_.WriteLog("Error: Unable to create folder " + Quoted(name_));
    // result_ is zeroed before CommonEnd, and Run returns 0 after this handler.
    result_ = 0;
    CommonEnd();
}

double FolderCreation::TimeOfDay() {
    const auto t = platform::ToLocal(p_.platform.clock.Now());
    // Seconds since local midnight, e.g. 01:02:03.45 gives 3723.45.
    return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

void FolderCreation::TimingNote(double start) {
    const double elapsed = TimeOfDay() - start;
    // Nothing is logged for a start of 0, or for an elapsed time of a second or less, e.g. start
    // 3600.0 and now 3600.8.
    if (start != 0 && elapsed > 1) {
        p_.WriteLog("Note: Process took " + dm::FormatWhole(elapsed) + " second(s).");
        p_.Separator();
    }
}

}  // namespace folders
