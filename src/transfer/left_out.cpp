// The steps that a failure recurring on every attempt leaves out of the copy
// (core/excused.h), and the Move that keeps its source for them.

#include "core/checked_work.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "transfer/activity_log_entry.h"
#include "transfer/transfer.h"

namespace transfer {

// Runs one step of a document's copy so that, on an attempt that leaves out recurring failures, a
// failure counted during it is passed over rather than ending the copy. In that case the step is
// noted as left out, its leaveOut callback runs, and the connection goes back to the library it
// started in. PassOverFailures pushes a CheckedWork onto leavable_ for the run's span and
// afterwards hands it to work_ and to each enclosing step still stacked. The noted lines are
// logged by WriteLeftOutLines. RecordMoveAs rewrites the activity entries of a Move or Copy in
// both libraries.
bool DocumentTransfer::LeaveOutRecurring(core::LeftOut step, const std::function<bool()>& run,
                                         const std::function<void()>& leaveOut, const std::string& item,
                                         const bool* done) {
    // Without a work, or on an attempt that does not leave out recurring failures, the step runs
    // bare and its failure goes its usual way.
    if (!work_ || !attempt_.LeavesOutRecurring()) return run();
    // Read before the run because the step may connect elsewhere.
    const std::string connected = p_.ConnectedLibraryName();
    const PassedOver stretch = PassOverFailures(run);
    if (!stretch.failed) return stretch.answer;

    // A null done counts as not done; a step already done is neither noted nor handed to leaveOut.
    if (!done || !*done) {
        NoteLeftOut(item.empty() ? std::string(core::LeftOutWhat(step)) : item, stretch.cause);
        if (leaveOut) leaveOut();
    }
    if (auto& sql = p_.session.PcdSql) sql->ReleaseResults();
    // The next step starts where this one would have ended.
    if (!connected.empty() && core::Upper(p_.ConnectedLibraryName()) != core::Upper(connected)) {
        return Connect(connected);
    }
    // The failure is passed over, and the caller goes on as if the step succeeded.
    return true;
}

DocumentTransfer::PassedOver DocumentTransfer::PassOverFailures(const std::function<bool()>& run) {
    core::CheckedWork stretch(p_);
    bool answer = false;
    struct Inside {
        std::vector<core::CheckedWork*>& steps;
        // The destructor pops even when run throws, so by the loop below leavable_ holds only the
        // steps around this one.
        Inside(std::vector<core::CheckedWork*>& s, core::CheckedWork& step) : steps(s) { steps.push_back(&step); }
        ~Inside() { steps.pop_back(); }
    };
    // A DmError that the CheckedWork did not count is rethrown; a counted one ends here with
    // answer still false.
    try {
        Inside inside(leavable_, stretch);
        answer = run();
    } catch (const dm::DmError&) {
        // Counted where it was raised; told by the caller.
        if (!stretch.Failed()) throw;
    }
    if (!stretch.Failed()) return {false, answer, ""};
    if (work_) work_->PassOver(stretch);
    for (auto* around : leavable_) around->PassOver(stretch);
    return {true, answer, stretch.Cause()};
}

void DocumentTransfer::NoteLeftOut(const std::string& what, const std::string& cause) {
    ++v_.StepsLeftOut;
    // The attempt number is failures + 1, widened to int64_t so the addition cannot overflow:
    // failures 1 logs attempt 2.
    p_.WriteLog("Passing over a failure that recurred on attempt " + Num(int64_t{attempt_.failures} + 1) +
                ": the copy of document #" + Num(v_.DocNumber) + " goes without " + what);
    p_.Separator();
    v_.LeftOutLines.push_back("Error: Document #" + Num(v_.DocNumber) + " of library " + v_.SourceLibrary +
                              " is archived into library " + v_.TargetLibrary + " without " + what +
                              ", left out on attempt " + Num(int64_t{attempt_.failures} + 1) + ": " + cause);
}

void DocumentTransfer::WriteLeftOutLines(int32_t result) {
    // Logged only for a nonzero result, but cleared either way so the next document starts with
    // none.
    if (result != 0) {
        for (const auto& line : v_.LeftOutLines) {
            p_.WriteLog(line);
            p_.Separator();
        }
    }
    v_.LeftOutLines.clear();
}

bool DocumentTransfer::LostVersionsLeftOut() const {
    // Holds when every missed version is one whose file was lost and none failed: 3 lost files
    // with 3 missed gives true, with 4 missed it gives false.
    return attempt_.LeavesOutRecurring() && !v_.LostVersionFiles.empty() && v_.VersionsFailed == 0 &&
           v_.VersionsMissed() == static_cast<int32_t>(v_.LostVersionFiles.size());
}

bool DocumentTransfer::LeftOutSomething() const { return v_.StepsLeftOut > 0; }

bool DocumentTransfer::KeepMovedSource() {
    v_.MoveKeptSource = true;
    p_.WriteLog("Document #" + Num(v_.DocNumber) + " was NOT removed from library " + v_.SourceLibrary);
    p_.Separator();
    return RecordMoveAs(false);
}

bool DocumentTransfer::RecordAsMoved() { return RecordMoveAs(true); }

// The copy's entries in either library, a Move's turned into a Copy's or the
// other way round; the source's entry first: it is the one a later run reads.
bool DocumentTransfer::RecordMoveAs(bool moved) {
    const std::string n = Num(v_.DocNumber);
    const std::string m = Num(v_.TargetDocNumber);
    struct Entry {
        int32_t type;
        std::string text;
        bool prefix;  // the text is the description's beginning
    };
    // Connects to the library and rewrites the entry matching from into to; a failed connect or
    // write returns false, and the && below leaves the target untouched when the source fails.
    auto turn = [&](const std::string& library, const std::string& doc, const std::string& ref, const Entry& from,
                    const Entry& to) {
        if (!Connect(library)) return false;
        const std::string text = ActivityDescription(p_, to.text);
        return WriteOrFail("UPDATE [OWNER].ACTIVITYLOG SET ACTIVITY_TYPE = " + Num(to.type) + ", ACTIVITY_DESC = '" +
                               core::DoubleApostrophes(text) + "' WHERE DOCNUMBER = " + doc +
                               " AND REF_DOCUMENT = " + ref + " AND ACTIVITY_TYPE = " + Num(from.type) +
                               " AND ACTIVITY_DESC " + (from.prefix ? "LIKE '" : "= '") +
                               core::DoubleApostrophes(from.text) + (from.prefix ? "%'" : "'"),
                           "the entry of the copy of the source it keeps");
    };
    const Entry movedTo{kActivityTransferredOut, kMovedTo + v_.TargetLibrary, false};
    const Entry movedFrom{kActivityTransferredIn, "Moved from " + v_.SourceLibrary, false};
    const Entry copiedTo{kActivityCopy, "Copied to #" + m, false};
    const Entry copiedFrom{kActivityCopy, "Copied from #" + n, false};
    if (moved) {
        return turn(v_.SourceLibrary, n, m, copiedTo, movedTo) && turn(v_.TargetLibrary, m, n, copiedFrom, movedFrom);
    }
    // Turned back into a Copy, the move entries are matched by prefix with LIKE, so an entry
    // naming any library after the prefix is turned.
    return turn(v_.SourceLibrary, n, m, {kActivityTransferredOut, kMovedTo, true}, copiedTo) &&
           turn(v_.TargetLibrary, m, n, {kActivityTransferredIn, "Moved from ", true}, copiedFrom);
}

}  // namespace transfer
