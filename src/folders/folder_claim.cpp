// The claim to make a folder, so that computers that ask for one folder at
// the same moment make it once. The mark goes in first, its ticket is drawn
// only once the mark can be seen, and the marks of the same folder (its key)
// are read after that: of two claims, the later reader sees the other's
// mark, and a mark whose ticket is still to come is waited for, since it may
// come out lower. The lowest ticket makes the folder; a claim that meets a
// lower one, or a folder already numbered, takes its mark back and waits
// for that creation to end, then looks again. Every wait is logged with the
// folder and the computer waited for, ends at a cancel, and ends at the
// waiting limit with the other's claim taken over.
//
// The limit counts on the library's clock from the claim's last sign of
// life (folder_marks.h), so a computer that waits with its claim in hand
// shows it alive at each look and is never taken for dead while it runs,
// and a claim met already past the limit is taken over at once. The
// statement that takes a claim over carries it as it was read, still quiet:
// of the computers that wait out one dead claim, one takes it over and the
// others wait for that one. A computer that stood still past the limit
// (stopped, say) learns from its next look, at the latest from the one
// before the DM makes the folder, that its claim is gone, and makes nothing.

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "folders/folder_creation.h"
#include "folders/folder_marks.h"
#include "folders/folder_support.h"
#include "folders/folders.h"
#include "platform/clock.h"

namespace folders {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(250);

std::string Ids(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
    return text;
}

// What a statement that takes a dead claim over did: it changed the row,
// or changed none (another computer changed the mark since it was read), or
// the library refused it.
enum class TakeOver { Taken, Changed, Refused };

TakeOver TakeDeadClaim(core::Program& p, const std::string& statement) {
    auto& sql = core::Require(p.session.PcdSql);
    const bool accepted = p.RunSQLAccepted(statement);
    const int32_t changed = accepted ? sql->RowsAffected() : 0;
    sql->ReleaseResults();
    if (!accepted) return TakeOver::Refused;
    return changed != 0 ? TakeOver::Taken : TakeOver::Changed;
}

std::string Seconds(std::chrono::seconds limit) { return std::to_string(limit.count()); }

}  // namespace

bool FolderCreation::WaitedOut(const FolderMark& mark) const {
    const auto waited = waitedOut_.find(mark.SystemId);
    return waited != waitedOut_.end() && waited->second.text == mark.Text;
}

FolderCreation::Claim FolderCreation::ClaimFolder() {
    if (!WriteMark()) return Claim::Failed;
    auto& sql = core::Require(p_.session.PcdSql);
    const int32_t ticket = sql->GetNextKey("SYSTEMKEY");
    bool accepted = false;
    int32_t changed = 0;
    if (ticket > 0) {
        accepted = p_.RunSQLAccepted("UPDATE [OWNER].ACTIVITYLOG SET KEYSTROKES = " + std::to_string(ticket) +
                                     ", BILLED_ON = " + LibraryNow(p_) + " WHERE SYSTEM_ID = " +
                                     std::to_string(markId_) + " AND ACTIVITY_DESC = " + core::SqlLiteral(MarkText()));
        changed = accepted ? sql->RowsAffected() : 0;
        sql->ReleaseResults();
    }
    // A claim gone before its ticket came was taken for dead meanwhile.
    if (accepted && changed == 0) return LostClaim();
    if (changed != 1) {
        p_.WriteLog("Error: Unable to record the creation of folder " + Quoted(name_) + " in library " + library_ +
                    " - cannot continue");
        DropMark();
        return Claim::Failed;
    }
    ticket_ = ticket;

    const std::string owner = core::Upper(MarkOwner(p_));
    // Another computer's claim on this folder that is alive: its own run's
    // marks and those that name none are left by runs that ended, and one
    // this call waited out is dead even where the library kept it. A claim
    // of an earlier version names no folder, and may be this one.
    auto holdsUp = [&](const FolderMark& m) {
        const std::string writer = core::Upper(core::Trim(m.Writer()));
        return !writer.empty() && writer != owner && !m.Stale && !WaitedOut(m) &&
               (!m.NamesFolder() || m.Key == key_);
    };
    const auto limit = WaitingLimit(p_);
    // The claims without a ticket already logged, as each read then.
    std::set<std::pair<int32_t, std::string>> announced;
    for (;;) {
        const std::vector<FolderMark> marks = ReadFolderMarks(
            p_,
            " AND A.KEYSTROKES <> 0 AND A.PAGES = " + std::to_string(parent_) + " AND A.SYSTEM_ID <> " +
                std::to_string(markId_) +
                " AND (A.DOCNUMBER = 0 OR A.DOCNUMBER IN (SELECT P.DOCNUMBER FROM [OWNER].PROFILE P WHERE " +
                NamedAs(name_) + "))",
            "the folder " + Quoted(name_));
        waitFor_.clear();
        std::vector<FolderMark> pending;
        const FolderMark* first = nullptr;
        for (const FolderMark& m : marks) {
            if (!holdsUp(m)) continue;
            if (m.DocNumber == 0 && m.Ticket == kTicketPending) {
                pending.push_back(m);
            } else if (m.DocNumber != 0 || m.Ticket < ticket_) {
                waitFor_.push_back(m.SystemId);
                if (!first) first = &m;
            }
        }
        if (first) {
            DropMark();
            LogWait(*first);
            return Claim::Wait;
        }
        if (pending.empty()) return Claim::Make;
        // A claim whose ticket is still to come may come out lower.
        for (const FolderMark& m : pending) {
            if (!announced.emplace(m.SystemId, m.Text).second) continue;
            p_.WriteLog("Folder " + Quoted(name_) + " is claimed in library " + library_ + " by computer " +
                        core::Trim(m.Writer()) + ", whose claim has no ticket yet - waiting for it");
            p_.Separator();
        }
        if (Cancelled()) {
            DropMark();
            WaitCancelled();
            return Claim::Failed;
        }
        // One whose ticket has not come within the limit is a dead run's:
        // it made nothing, and goes, unless it changed or showed itself
        // alive since it was read.
        bool tookOver = false;
        for (const FolderMark& m : pending) {
            if (!m.Quiet) continue;
            const TakeOver done = TakeDeadClaim(
                p_, "DELETE FROM [OWNER].ACTIVITYLOG WHERE SYSTEM_ID = " + std::to_string(m.SystemId) +
                        " AND ACTIVITY_DESC = " + core::SqlLiteral(m.Text) +
                        " AND DOCNUMBER = 0 AND KEYSTROKES = " + std::to_string(kTicketPending) + " AND " +
                        QuietClaim(p_, "") + " = 1");
            if (done == TakeOver::Changed) continue;
            // A refused one is passed over by this call.
            if (done == TakeOver::Refused) waitedOut_[m.SystemId] = {core::Trim(m.Writer()), m.Text};
            p_.WriteLog("Warning: The claim of computer " + core::Trim(m.Writer()) + " on the folder " +
                        Quoted(name_) + " in library " + library_ + " got no ticket within " + Seconds(limit) +
                        " second(s) - taking its creation over");
            tookOver = true;
        }
        if (tookOver) {
            p_.Separator();
            continue;
        }
        p_.platform.clock.Sleep(kPollStep);
        p_.MonitorHeartbeat();
        // This computer waits with its claim in hand, and shows it alive.
        switch (RenewClaim()) {
            case Hold::Own:
                break;
            case Hold::Lost:
                return LostClaim();
            case Hold::Refused:
                p_.WriteLog("Error: Unable to record the creation of folder " + Quoted(name_) + " in library " +
                            library_ + " - cannot continue");
                DropMark();
                return Claim::Failed;
        }
    }
}

FolderCreation::Claim FolderCreation::LostClaim() {
    // The mark is the other computer's to clear or take up now.
    markId_ = 0;
    p_.WriteLog("Warning: Another computer took the claim on the folder " + Quoted(name_) + " in library " +
                library_ + " over while this computer stood still - looking for the folder again");
    p_.Separator();
    return Claim::Lost;
}

FolderCreation::Hold FolderCreation::RenewClaim() {
    if (markId_ == 0) return Hold::Own;
    auto& sql = core::Require(p_.session.PcdSql);
    const bool accepted = p_.RunSQLAccepted("UPDATE [OWNER].ACTIVITYLOG SET BILLED_ON = " + LibraryNow(p_) +
                                            " WHERE SYSTEM_ID = " + std::to_string(markId_) +
                                            " AND ACTIVITY_DESC = " + core::SqlLiteral(MarkText()));
    const int32_t changed = accepted ? sql->RowsAffected() : 0;
    sql->ReleaseResults();
    if (!accepted) return Hold::Refused;
    return changed != 0 ? Hold::Own : Hold::Lost;
}

void FolderCreation::LogWait(const FolderMark& mark) {
    const std::string writer = core::Trim(mark.Writer());
    if (mark.NamesFolder() || mark.DocNumber != 0) {
        p_.WriteLog("Folder " + Quoted(name_) + " is being created in library " + library_ + " by computer " + writer +
                    " - waiting for it");
    } else {
        p_.WriteLog("Folder " + Quoted(name_) + " may be the one computer " + writer + " is creating in library " +
                    library_ + " (its claim, of an earlier version, names no folder) - waiting for it");
    }
    p_.Separator();
}

bool FolderCreation::Cancelled() const { return p_.run.CancelRequestedFlag; }

bool FolderCreation::WaitCancelled() {
    p_.WriteLog("Stopped waiting for folder " + Quoted(name_) + " in library " + library_ +
                " - the run was cancelled");
    p_.Separator();
    waitFor_.clear();
    waitCancelled_ = true;
    return false;
}

bool FolderCreation::WaitForOthers() {
    const auto limit = WaitingLimit(p_);
    const std::string owner = core::Upper(MarkOwner(p_));
    // Each creation's mark as last read. One that another computer took
    // over meanwhile is that computer's now, and is waited for afresh: the
    // take-over is its sign of life.
    std::map<int32_t, std::string> held;
    for (;;) {
        if (Cancelled()) return WaitCancelled();
        p_.platform.clock.Sleep(kPollStep);
        p_.MonitorHeartbeat();
        if (Cancelled()) return WaitCancelled();
        // A creation has ended when its mark is gone or left to anyone; one
        // that went stale meanwhile is taken over at once.
        std::vector<FolderMark> running;
        for (const FolderMark& m :
             ReadFolderMarks(p_, " AND A.SYSTEM_ID IN (" + Ids(waitFor_) + ")", "the folder " + Quoted(name_))) {
            const std::string writer = core::Upper(core::Trim(m.Writer()));
            if (!writer.empty() && writer != owner && !m.Stale) running.push_back(m);
        }
        if (running.empty()) {
            waitFor_.clear();
            return true;
        }
        bool tookOver = false;
        for (const FolderMark& m : running) {
            auto [seen, first] = held.try_emplace(m.SystemId, m.Text);
            if (!first && seen->second != m.Text) {
                seen->second = m.Text;
                LogWait(m);
                continue;
            }
            if (!m.Quiet) continue;
            // Left to anyone, for good: no run of any computer waits for it
            // again, and the next look takes it up. A mark changed or shown
            // alive since it was read (its computer, or another that waited
            // it out, got there first) stays as that one left it, and is
            // looked at again.
            const std::string writer = core::Trim(m.Writer());
            const TakeOver done = TakeDeadClaim(
                p_, "UPDATE [OWNER].ACTIVITYLOG SET ACTIVITY_DESC = " + core::SqlLiteral(m.UnsignedText()) +
                        " WHERE SYSTEM_ID = " + std::to_string(m.SystemId) + " AND ACTIVITY_DESC = " +
                        core::SqlLiteral(m.Text) + " AND " + QuietClaim(p_, "") + " = 1");
            if (done == TakeOver::Changed) continue;
            waitedOut_[m.SystemId] = {writer, done == TakeOver::Taken ? m.UnsignedText() : m.Text};
            p_.WriteLog("Warning: Computer " + writer + " has not finished the folder " + Quoted(name_) +
                        " in library " + library_ + " within " + Seconds(limit) +
                        " second(s) - taking its creation over");
            tookOver = true;
        }
        if (tookOver) {
            p_.Separator();
            waitFor_.clear();
            return true;
        }
    }
}

bool FolderCreation::RemoveUnclaimedFolder(int32_t folder) {
    auto library = core::Require(p_.session.ConnectedLibrary);
    const std::string n = std::to_string(folder);
    // Only a folder nobody can have used: filed nowhere, holding nothing.
    if (Count(p_, "SELECT COUNT(*) FROM [OWNER].FOLDER_ITEM WHERE PARENT = " + n + " OR DOCNUMBER = " + n) != 0) {
        return false;
    }
    p_.WriteLog("Removing folder #" + n + " from library " + library_);
    auto profile = core::Require(library->GetProfile(folder));
    const bool deleted = profile->Delete(static_cast<int16_t>(p_.run.DmSaveFlags)).IsBooleanTrue();
    p_.Separator();
    if (!deleted || Count(p_, "SELECT COUNT(*) FROM [OWNER].PROFILE WHERE DOCNUMBER = " + n) != 0) {
        if (int32_t error = profile->ErrorNumber(); error != 0) {
            p_.WriteLog("Error: (" + std::to_string(error) + ") - " + profile->ErrorDescription());
        }
        return false;
    }
    core::PassOver([&] { profile->Close(); });
    // What the DM wrote of the folder goes with it.
    RunAndRelease(p_, "DELETE FROM [OWNER].ACTIVITYLOG WHERE DOCNUMBER = " + n);
    return true;
}

}  // namespace folders
