#pragma once
// The document transfer: copies, transfers or moves one queued document of
// the source library into one target library, with its profile, versions and
// files, security, activity log, folders and related items.
//
// The new document is built in full before anything that already exists is
// given up: an earlier copy in the target is removed, and its number taken
// over, only once the new document stands complete; the source is changed
// (marked, taken out of its folders, removed by a Move) only after that.
// Until then every failure removes what this call created and puts the
// source back as it was.
//
// Whatever a killed run leaves half-done is found again: the new document
// carries a mark in the target's activity log (arrival_mark.h) from before
// the DM creates it until both libraries record the copy, and every
// transfer first removes the half-built copies such marks name.
//
// Steps live in files by concern: transfer_driver.cpp (entry, skip rules,
// earlier copy, end and rollback), copy_check.cpp, interrupted_copies.cpp,
// source_reading.cpp, source_versions.cpp, target_profile.cpp,
// target_versions.cpp, metadata_only.cpp, security_fixups.cpp,
// activity_log.cpp, folders_related.cpp and replacement.cpp (the point of
// no return).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/excused.h"
#include "dmclient/dm_interfaces.h"
#include "transfer/document_transfer.h"
#include "transfer/temp_folder.h"
#include "transfer/working_values.h"

namespace core {
class CheckedWork;
class Program;
}
namespace folders {
class Folders;
}
namespace removal {
class Removal;
}

namespace transfer {

// The statement that gives the new profile, document number docNumber of
// the connected target, an e-mail document's columns; empty when there are
// none. The e-mail dates go in the form every language of a SQL Server
// reads alike; Oracle takes them as they were read.
std::string EmailColumnsStatement(bool oracle, const std::vector<EmailColumn>& columns, int32_t docNumber);

// The comment of the program's own check-outs of a document's files.
inline std::string OwnCheckOutComment(const std::string& userId) { return "Checked out by " + userId; }

class DocumentTransfer : public IDocumentTransfer {
public:
    DocumentTransfer(core::Program& program, removal::Removal& removal, folders::Folders& folders)
        : p_(program), removal_(removal), folders_(folders) {}

    int32_t TransferDocument(const std::string& sourceLibrary, const std::string& targetLibrary,
                             int32_t docNumber, const Attempt& attempt = {}) override;
    int32_t FilingFailures() const override { return v_.FilingFailures; }
    void QueueRowEnded() override;
    void TidyTarget(const std::string& sourceLibrary, const std::string& targetLibrary) override;
    void DropGoneRecords() override;
    int32_t StepsLeftOut() const override { return v_.StepsLeftOut; }
    int32_t EarlierCopiesKept() const override { return v_.EarlierCopiesKept; }
    bool MoveKeptSource() const override { return v_.MoveKeptSource; }

private:
    // ---- Driver (transfer_driver.cpp) ------------------------------------------
    enum class Entry { Pass, Refused };
    Entry CheckTransferEntry();
    void RunSteps();
    // A step's answer, unless the step went past a statement the library
    // refused or a DM error it reported: that ends the transfer too.
    bool Go(bool ok);
    // The copy stands complete and recorded in the target, and only the
    // source's part of the transfer was cut short: that part, each step as
    // it would have run and none twice.
    void FinishRecordedCopy();
    // What an interrupted run left of the source's check-out state is put
    // back: its own check-outs go, the rows it moved aside come back, and
    // the status follows the check-outs that remain.
    bool PutBackCheckOuts();
    // The condition that picks the check-out rows this program's own
    // check-outs of the source wrote.
    std::string OwnCheckOuts() const;
    // A Move needs the right to remove its source before it builds anything.
    bool MaySourceBeRemoved();
    // Notes on the new document's mark what the copy lacks.
    bool NoteMarkState(CopyState state);
    // The end of a Move: the source goes, or stays, recorded as copied, when
    // its copy lacks anything.
    bool EndMove();

    // ---- What stands (copy_check.cpp) ------------------------------------------
    // Each component of a document's versions in the connected library: the
    // version's label (upper case) and the component's file ("" for none).
    struct VersionPath {
        std::string label;
        std::string path;
    };
    std::vector<VersionPath> VersionPaths(int32_t docNumber);
    // The versions of a document of the connected library by label (upper
    // case), each with the size of its file: -1 when it has none.
    std::map<std::string, int64_t> VersionFiles(int32_t docNumber);
    // The labels of the copy's versions whose file holds what would be lost
    // with the copy: the source holds no file under that label, and none
    // with the same content under any other.
    static std::vector<std::string> VersionsOnlyIn(const std::vector<VersionPath>& copy,
                                                   const std::vector<VersionPath>& source);
    // The folders a document of the connected library is filed in, one entry
    // each: the folder, and the names from a root folder down to it (upper
    // case, separated by "\"), one for each way up.
    struct FolderFiling {
        int32_t folder = 0;
        std::set<std::string> paths;
    };
    std::vector<FolderFiling> FolderPaths(int32_t docNumber);
    // The same names for a folder of the connected library, called name.
    std::set<std::string> FolderPathsOf(int32_t folder, const std::string& name);
    // The folders a document of the connected library stands in, as its
    // profile's parent folders list them: folders of other libraries too,
    // which the document's own library has no row of. Each in the list's
    // order, with its library, its name and its name paths, read where it
    // is; read is false where the DM refused it (its error is logged).
    struct ParentFiling {
        dm::FolderPtr folder;
        int32_t number = 0;
        std::string library;
        std::string name;
        std::set<std::string> paths;
        bool read = false;
    };
    // False when the connected library could not be connected again.
    bool ReadParentFilings(int32_t docNumber, const dm::FoldersPtr& parents, std::vector<ParentFiling>& filings);
    // The parent folders of the items of the connected library, and theirs
    // up to the roots: for each item, its folders with their names (upper
    // case).
    using FolderParents = std::map<int32_t, std::vector<std::pair<int32_t, std::string>>>;
    FolderParents ReadFolderParents(const std::set<int32_t>& items);
    // Whether the copy that stands in the target holds all of the source as
    // it stands: every version with its file (by label and size), a filing
    // in each of its folders (when folders are processed), a relation to
    // each document it is related to whose library the target knows. What
    // it lacks goes into lacks; false when that could not be read.
    bool CopyHoldsSource(std::vector<std::string>& lacks);

    // ---- Steps a recurring failure leaves out (left_out.cpp) -------------------
    // Runs a step, or one item of a step, whose failure the copy can stand
    // without (core/excused.h) and answers as it does. On an attempt that
    // does not leave recurring failures out it is checked like every other
    // step. On one that does, a failure in it (a refused statement, a DM
    // error raised, whoever caught it) is passed over: `leaveOut` drops what
    // it gathered for later steps, the library connected before it is
    // connected again, and the answer is true: the transfer goes on. An
    // Error line tells what the copy went without (`item`, else the step's
    // whole) and the cause, once the copy stands (WriteLeftOutLines); unless
    // `done` says that the item reached the copy all the same.
    bool LeaveOutRecurring(core::LeftOut step, const std::function<bool()>& run,
                           const std::function<void()>& leaveOut = {}, const std::string& item = "",
                           const bool* done = nullptr);
    // What a stretch run by PassOverFailures met.
    struct PassedOver {
        bool failed = false;  // a refusal or a DM error, passed over
        bool answer = false;  // what the stretch answered, where it ended
        std::string cause;    // the failure's, for the line that tells it
    };
    // Runs `run` as a stretch of its own: its refusals and DM errors do not
    // fail the work around it (nor the stretches that enclose it), and are
    // left to the caller to tell. A DM error no statement of it counted
    // still goes up.
    PassedOver PassOverFailures(const std::function<bool()>& run);
    // Notes what the copy goes without, told once it stands.
    void NoteLeftOut(const std::string& what, const std::string& cause);
    // Tells what the copy of a document that stands went without; a
    // document that failed gets only its failure lines.
    void WriteLeftOutLines(int32_t result);
    // From the attempt that leaves recurring failures out, a copy whose
    // versions are missing only because their files are lost stands without
    // them.
    bool LostVersionsLeftOut() const;
    // A failure that recurred left something out of the copy: a Move keeps
    // its source.
    bool LeftOutSomething() const;
    // A Move that keeps its source: the copy's entries say it was copied.
    bool KeepMovedSource();
    // The copy's entries as a Move's, before its source goes.
    bool RecordAsMoved();
    bool RecordMoveAs(bool moved);

    // ---- Copies a killed run left behind (interrupted_copies.cpp) -------------
    bool RepairInterruptedCopies();
    // A copy the mark's run made and did not finish goes, unless what stands
    // says it must stay: it holds versions the source no longer holds, or
    // it was edited after the run that left it, or its dates cannot tell.
    // False when the transfer has ended.
    bool RemoveInterruptedCopy(const ArrivalMark& mark, int32_t docNumber);
    enum class Unfinished { Remove, Kept, Failed };
    Unfinished JudgeUnfinishedCopy(const ArrivalMark& mark, int32_t copy);
    // Keeps an unfinished copy edited since (or that may have been) as an
    // edited earlier copy is kept: recorded as the document's copy, the
    // document done with it; unless another copy of the document stands
    // recorded beside it.
    Unfinished KeepEditedUnfinishedCopy(const ArrivalMark& mark, int32_t copy, CopyEdit edit);
    // Gives a copy kept unfinished its source's security, or where that
    // fails restricts it to the program's user (an Error line); false when
    // neither could be written.
    bool SecureKeptCopy(int32_t copy);
    // Drops a complete copy's mark in the connected library; a refusal is
    // a warning (core/excused.h).
    void DropCopyMark(int32_t markId, int32_t copy);
    // Whether the source is as it was when the complete copy its mark names
    // was built; nothing when that cannot be told.
    std::optional<bool> SourceUnchangedSince(const ArrivalMark& mark);
    // Finishes the recording of a copy that lacks versions and lets go of its
    // mark: an earlier copy like any other from then on.
    bool RecordIncompleteCopy(const ArrivalMark& mark);
    bool ApplySkipRules();
    bool RemoveTargetCopy();
    // The document of the target that a Move or Transfer of this call's
    // (gone) source document made, by the target's activity log: its number,
    // 0 for none, -1 when that cannot be told (the transfer has failed).
    int32_t ArrivedCopy();
    bool FindEarlierCopy();
    bool OpenSourceProfile();
    int32_t EndTransfer();
    void RollBackTransfer();
    // False when a part of the source's state could not be put back.
    bool RestoreSourceState();

    // ---- Source document (source_reading.cpp) ----------------------------------
    bool ReadSourceColumns();
    void CountPartialCopies();
    void ReadEmailColumns();
    void ReadDateColumns();
    void ReadPeopleLinks();
    bool ReadTrustees();
    void AddTrustee();

    // ---- Source versions (source_versions.cpp) ---------------------------------
    bool CollectVersionRows();
    bool CheckOutVersionFiles();
    void WarnMissingVersions();
    bool MakeTempDirectory();
    void RemoveTempFiles();
    void SweepAbandonedTempFolders();

    // ---- Target profile (target_profile.cpp) -----------------------------------
    // The name a copy of a document named sourceName gets in the connected
    // target: the name as it is or, with the library name appended, trimmed
    // and followed by " - " and the target library; where the target's name
    // column is too narrow, the source's part is shortened so that the
    // suffix stays. Empty when not even the suffix fits.
    std::string CopyName(const std::string& sourceName, bool appendLibraryName);
    // Gives the copy its name in the target, with a warning when it had to
    // be shortened; false when the target cannot hold it.
    bool NameTheCopy();
    bool RemoveSameNamedDocuments();
    bool ChooseTargetNumber();
    void GiveBackParkedNames();
    bool ChooseProfileForm();
    void EnableLookupEntries();
    bool CreateTargetProfile();
    bool FixTargetNumber();
    bool WriteEmailColumns();

    // ---- Target versions (target_versions.cpp, metadata_only.cpp) -------------
    bool OpenTargetProfile();
    bool AddTargetVersions();
    bool AddMetadataOnlyVersions();

    // ---- Security and closing fix-ups (security_fixups.cpp) --------------------
    bool WriteTargetSecurity();
    bool WritePeopleColumns();
    void RedisableLookupEntries();
    bool WriteDateColumns();
    bool MarkTargetReadOnly();
    bool MarkSourceReadOnly();
    void FinishTransfer();

    // ---- Activity log (activity_log.cpp) ---------------------------------------
    bool FetchActivityLog();
    bool CopyActivityLog();
    void NoteSkippedVersions();
    void NoteCreationTime();
    bool ClearDmActivity();
    // The entries a transfer writes: a Copy's, a Transfer's or a Move's.
    enum class EntryKind { Copy, Transfer, Move };
    EntryKind RunEntryKind() const;
    // The entries of an earlier copy recorded while the source stays: a
    // Move's are a Copy's.
    EntryKind EarlierCopyEntries() const;
    // Records the copy in both libraries, as the run's mode records it or
    // as kind says; when the target records it already, only the source,
    // and there only when it does not yet.
    bool WriteTransferEntries(bool targetRecorded = false, std::optional<EntryKind> kind = std::nullopt);
    // Turns the copy's entries that a Copy or a Move recorded in either
    // library into a Transfer's.
    bool RecordAsTransferred();

    // ---- Folders and related items (folders_related.cpp) -----------------------
    bool CollectFolderChain();
    // What the line of a folder left out names.
    static std::string FolderItem(const std::string& name);
    // The rows of folders left out, and of what hung under them only.
    void DropFolders(std::set<int32_t> dropped);
    // The source's relations of the document: the other item, and the
    // source's REMOTE_LIBRARIES row that names its library (0: the source
    // itself); those a run cut short already pointed at the copy included.
    struct SourceRelation {
        int32_t other = 0;
        int32_t remote = 0;
    };
    std::vector<SourceRelation> ReadSourceRelations();
    bool CollectRelatedItems();
    // What the line of a relation left out names.
    static std::string RelationItem(int32_t other);
    void FileIntoFolders();
    bool RemoveFromSourceFolders();
    bool RelinkRelatedItems();
    bool RelateTargetToCopy();

    // ---- Replacing earlier copies, the Move (replacement.cpp) ------------------
    bool VerifyMove();
    // Whether the target's copy was edited after its source, by a minute
    // boundary; then the transfer ends with it as the result.
    bool EditedAfterSource(int32_t copy);
    bool StampedAfterItsRun(int32_t copy, const dm::Variant& copyEdited);
    bool KeepEditedEarlierCopies();
    bool KeepEarlierCopiesTheNewOneLacks();
    bool FileWhereEarlierCopiesAre();
    bool ReplaceEarlierCopies();
    bool RenumberTarget();
    bool HasRowsUnder(int32_t docNumber);
    void MoveRows(int32_t from, int32_t to);
    bool RemoveMovedSource();

    // ---- Shared helpers --------------------------------------------------------
    // Connects a library; logs and answers false when it cannot.
    bool Connect(const std::string& library);
    bool Cancelled() const;
    // Whether a document of the connected target is, by the target's own
    // activity log, a copy of this call's source document.
    bool IsCopyOfSource(int32_t targetDoc);
    bool ProfileExists(int32_t docNumber);
    // Runs a read whose answer decides what the transfer builds or removes,
    // its results left to read (Program::RunRead): a refused one ends the
    // transfer, so that no copy is removed or made twice on its empty answer.
    void Read(const std::string& statement);
    // Column 1 of the first row of a read (Read), then released.
    dm::Variant Scalar(const std::string& statement);
    // Runs a statement that writes a document and releases its results: the
    // rows it changed; nothing when the library refused it.
    std::optional<int32_t> Write(const std::string& statement);
    // Write for a statement without which the document would stand
    // incomplete or wrong: a refusal ends the transfer (Refused).
    bool WriteOrFail(const std::string& statement, const std::string& what);
    // Logs that the connected library refused what ("the security of the
    // copy"), with the statement it refused last and its SQL error, and ends
    // the transfer with 0: the document is tried again.
    void Refused(const std::string& what);
    std::string Num(int64_t n) const { return std::to_string(n); }
    // A removal with "Overwrite read-only documents" forced on; an
    // unfinished copy of this transfer's takes its own files with it.
    bool RemoveForced(const std::string& library, int32_t docNumber, const std::string& refLibrary,
                      bool unfinishedCopy = false);
    // "YYYY-MM-DD HH:MM:SS" of the program's clock.
    std::string NowText() const;
    // Logs an error and ends the transfer with 0.
    void Fail(const std::string& text);

    core::Program& p_;
    removal::Removal& removal_;
    folders::Folders& folders_;
    TransferValues v_;
    // The checked work of the call in hand (core/checked_work.h).
    core::CheckedWork* work_ = nullptr;
    // The mark of the last document's complete copy: it stays until the run
    // has ended the document's queue row, so that a run cut short in between
    // finds the copy finished rather than building it again.
    std::string heldMarkLibrary_;
    int32_t heldMark_ = 0;
    int32_t heldCopy_ = 0;
    // Which attempt at the document the call is.
    Attempt attempt_;
    // The steps in hand that a recurring failure may leave out, innermost
    // last: one left out is passed over by those around it too.
    std::vector<core::CheckedWork*> leavable_;
    TempFolder tempFolder_;
    bool tempFoldersSwept_ = false;
};

}  // namespace transfer
