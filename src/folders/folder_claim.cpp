// The claim to make a folder, so that computers that ask for one folder at
// the same moment make it once. The mark goes in first, its ticket is drawn
// only once the mark can be seen, and the marks of the same folder (its key)
// are read after that: of two claims, the later reader sees the other's
// mark, and a mark whose ticket is still to come is waited for, since it may
// come out lower. The lowest ticket makes the folder; a claim that meets a
// lower one, or a folder already numbered, takes its mark back and waits
// for that creation to end, then looks again. Every wait is logged with the
// folder and the computer waited for, ends at a cancel, and ends at the
// waiting limit with the other's claim taken over. The limit counts from the
// moment the claim last changed hands, and the statement that takes it over
// carries the claim as it was read: of the computers that wait out one dead
// claim, one takes it over and the others wait for that one.

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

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

// How long a computer waits for another's creation of a folder before it
// takes that computer for dead: far longer than any save of the DM, and
// short against the stale-lock age, so that the waiting computer's own
// queue locks stay young meanwhile.
std::chrono::seconds WaitingLimit(core::Program& p) {
    const auto quarter = std::chrono::seconds(std::max<int32_t>(1, p.run.StaleLockMinutes) * 60 / 4);
    return std::min<std::chrono::seconds>(std::chrono::minutes(2), quarter);
}

std::string Ids(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
    return text;
}

// A claim as a waiting call last saw it change hands: the mark's text (it
// names the computer) and the moment that text was first read.
struct Holding {
    std::string text;
    platform::TimePoint since;
};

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
    bool ticketed = false;
    if (ticket > 0) {
        ticketed = p_.RunSQLAccepted("UPDATE [OWNER].ACTIVITYLOG SET KEYSTROKES = " + std::to_string(ticket) +
                                     " WHERE SYSTEM_ID = " + std::to_string(markId_)) &&
                   sql->RowsAffected() == 1;
        sql->ReleaseResults();
    }
    if (!ticketed) {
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
    // The claims without a ticket, each waited for from when it was first
    // read as it stands.
    std::map<int32_t, Holding> pendingSince;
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
        const auto now = p_.platform.clock.Now();
        for (const FolderMark& m : pending) {
            auto [held, fresh] = pendingSince.try_emplace(m.SystemId, Holding{m.Text, now});
            if (!fresh && held->second.text == m.Text) continue;
            held->second = {m.Text, now};
            p_.WriteLog("Folder " + Quoted(name_) + " is claimed in library " + library_ + " by computer " +
                        core::Trim(m.Writer()) + ", whose claim has no ticket yet - waiting for it");
            p_.Separator();
        }
        if (Cancelled()) {
            DropMark();
            WaitCancelled();
            return Claim::Failed;
        }
        // One whose ticket does not come within the limit is a dead run's:
        // it made nothing, and goes, unless it changed meanwhile.
        bool tookOver = false;
        for (const FolderMark& m : pending) {
            if (now - pendingSince[m.SystemId].since < limit) continue;
            const TakeOver done = TakeDeadClaim(
                p_, "DELETE FROM [OWNER].ACTIVITYLOG WHERE SYSTEM_ID = " + std::to_string(m.SystemId) +
                        " AND ACTIVITY_DESC = " + core::SqlLiteral(m.Text) +
                        " AND DOCNUMBER = 0 AND KEYSTROKES = " + std::to_string(kTicketPending));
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
    }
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
    const auto start = p_.platform.clock.Now();
    const auto limit = WaitingLimit(p_);
    const std::string owner = core::Upper(MarkOwner(p_));
    // Each creation as it was last seen to change hands. One that another
    // computer took over meanwhile is that computer's now, and is waited for
    // afresh: it has only just begun to finish it.
    std::map<int32_t, Holding> held;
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
        const auto now = p_.platform.clock.Now();
        bool tookOver = false;
        for (const FolderMark& m : running) {
            auto [seen, first] = held.try_emplace(m.SystemId, Holding{m.Text, start});
            if (!first && seen->second.text != m.Text) {
                seen->second = {m.Text, now};
                LogWait(m);
                continue;
            }
            if (now - seen->second.since < limit) continue;
            // Left to anyone, for good: no run of any computer waits for it
            // again, and the next look takes it up. A mark changed since it
            // was read (its computer, or another that waited it out, got
            // there first) stays as that one left it, and is looked at again.
            const std::string writer = core::Trim(m.Writer());
            const TakeOver done = TakeDeadClaim(p_, "UPDATE [OWNER].ACTIVITYLOG SET ACTIVITY_DESC = " +
                                                        core::SqlLiteral(m.UnsignedText()) + " WHERE SYSTEM_ID = " +
                                                        std::to_string(m.SystemId) + " AND ACTIVITY_DESC = " +
                                                        core::SqlLiteral(m.Text));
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

bool FolderCreation::MarkStillOwn() {
    auto& sql = core::Require(p_.session.PcdSql);
    p_.RunRead("SELECT ACTIVITY_DESC FROM [OWNER].ACTIVITYLOG WHERE SYSTEM_ID = " + std::to_string(markId_),
               "the folder " + Quoted(name_));
    const bool own = sql->RowCount() > 0 && sql->ColumnValue(1).ToText() == MarkText();
    sql->ReleaseResults();
    return own;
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
