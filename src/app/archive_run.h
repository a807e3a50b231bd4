#pragma once
// The archive run: the Go command. It takes the source library's queue
// target by target, locks a batch of rows under this computer's name, hands
// each document to the transfer and ends each queue row, in cycles with the
// loop delay and the pause window, until done or cancelled.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/process_lock.h"

namespace core {
class QueueRows;
}
namespace transfer {
class IDocumentTransfer;
}

namespace app {

class DorvaneForm;

class ArchiveRun {
public:
    explicit ArchiveRun(DorvaneForm& form) : form_(form) {}
    ~ArchiveRun();
    ArchiveRun(const ArchiveRun&) = delete;
    ArchiveRun& operator=(const ArchiveRun&) = delete;

    void SetTransfer(transfer::IDocumentTransfer* transfer) { transfer_ = transfer; }

    void Button_Go_Click();
    void Button_Exit_Click();
    bool CheckForPause();

    // The status an unattended run ends the program with: 0 every row it
    // took archived (rows it did not take stay queued) or nothing queued, 1
    // failed documents, folders a document could not be filed into, an
    // earlier copy that could not make way, a target it could not reach, or
    // any other Error line written since the last run ended (the start-up's
    // included), 2 it could not start, 5 another run under this computer
    // name works the queue.
    int ExitStatus() const { return exitStatus_; }

    // Counters of the last target processed, and of the whole run.
    int32_t DocsSucceeded = 0;
    int32_t DocsFailed = 0;
    int32_t DocsRemaining = 0;
    int32_t RunSucceeded = 0;
    int32_t RunFailed = 0;
    // Folders the run's archived documents could not be filed into.
    int32_t RunFilingFailures = 0;
    bool FirstPassDoneFlag = false;
    int32_t LoopCountdown = 0;
    // Rows the results list keeps: the latest documents of a run, so that
    // a long run does not grow by a row for every document.
    int ResultRowsKept = 1000;

private:
    enum class Turn { Next, EndWalk, EndRun };

    Turn TargetTurn(int entry);
    // One document of the turn's queue; false to leave the document loop.
    bool ProcessDocument(core::QueueRows& queue, int32_t docNumber, const std::string& target, Turn& turn);
    void EndOfRun();
    void WarningBox(const std::string& text);
    bool Cancelled() const;
    // Keeps this computer's locks of the target young while it works on
    // them, so that nobody takes them for a dead computer's.
    void RefreshLocks(core::QueueRows& queue, const std::string& target);
    void Failed(int status) { exitStatus_ = std::max(exitStatus_, status); }
    // A checked target the run could not connect: its summary names it.
    void Unreached(const std::string& target);
    // A checked target the run could not connect: told once, and named in
    // its summary; left out (unchecked for the rest of the run) when rows
    // are queued for it, else tidied and served at a later pass that finds
    // rows for it and reaches it.
    void LeaveOut(int entry, const std::string& target, bool uncheck = true);
    // Checks the left-out targets again: whatever ends the run or the
    // program, the stored choice of targets stays the user's.
    void PutBackLeftOut();
    void SetTargetChecked(int entry, bool checked);
    // What killed runs left in a target the run has just connected; its
    // removals cut short are told as the user's logging (logMethod) says.
    void TidyTarget(const std::string& target, int logMethod);
    // Whether the document still stands in the source.
    bool SourceStands(const std::string& source, int32_t docNumber);
    // The summary's sentences after its first: what the run left undone.
    std::string Undone() const;
    // One run per computer name works the site's queue: every run frees the
    // rows left under its name, so a second one would free the first one's.
    // False when another run holds the guard or it cannot be had (said in
    // the log and a box, or the end of an unattended program).
    bool TakeRunGuard();

    DorvaneForm& form_;
    transfer::IDocumentTransfer* transfer_ = nullptr;

    std::string startLibraryName_;
    std::vector<bool> rightsChecked_;
    // The names of the targets unchecked for this run because they could not
    // be connected; their check marks come back at its end, or at the
    // program's. One the user checks during the run is the user's again.
    std::vector<std::string> leftOut_;
    int libBoxWatch_ = 0;
    bool settingChecks_ = false;
    // The targets that had a turn in this run, or could not be reached: the
    // rows they leave queued are counted at its end.
    std::vector<std::string> runTargets_;
    // Checked targets it could not connect, in the order it met them; one
    // that answers at a later pass of a loop leaves the list.
    std::vector<std::string> unreachedTargets_;
    // Checked targets the run's start could not tidy (it could not reach
    // them, and nothing was queued for them): tidied once a turn reaches
    // them.
    std::vector<std::string> untidied_;
    // The DM's spelling of the source, as the copies' marks carry it; and
    // the user's verbose logging, which the start's quiet look holds off.
    std::string sourceSpelling_;
    int userLogMethod_ = 0;
    // Per source library, the documents a Move ended but left there,
    // whatever kept them.
    std::map<std::string, std::set<int32_t>> movesKept_;
    // The Error lines written while documents failed: a failed document
    // counts as one error in the summary, every other Error line as one.
    int64_t failedDocumentErrorLines_ = 0;
    // Per target, its rows of a STATUS no run takes, as its last turn counted
    // them.
    std::map<std::string, int32_t> unknownStatusRows_;
    struct Saved {
        std::string status;
        int pauseTime = 0;
        std::string batchSize;
        int loop = 0;
        int displayErrors = 0;
    } saved_;
    bool restoreOnEnd_ = false;
    int exitStatus_ = 0;
    // The log's count of Error and Warning lines when the run began.
    int64_t errorsAndWarningsBefore_ = 0;
    // The log's count of Error lines when the last run ended; 0 until then,
    // so that the first run answers for the start-up's.
    int64_t errorLinesBefore_ = 0;
    std::chrono::system_clock::time_point locksRefreshed_{};
    // Held from the start of a run to its end.
    std::unique_ptr<platform::IProcessLock> runGuard_;
};

}  // namespace app
