/*
 * Keeps scoped tallies of failed work on the Program. CheckedWork notes the failure count and the
 * unexcused DM error count when it is made, and Failed compares the current counts against them.
 * ExcusedWork lets failures happen inside it without counting them against any enclosing
 * CheckedWork. Both raise a nesting depth on the Program for as long as they live.
 */
#include "core/checked_work.h"

#include "core/program.h"

namespace core {

namespace {

// DM errors raised in this process outside excused work.
int64_t RaisedUnexcused(int64_t excusedRaised) { return dm::DmError::Raised() - excusedRaised; }

}  // namespace

CheckedWork::CheckedWork(Program& program)
    : p_(program),
      failuresAtStart_(program.workFailures_),
      raisedAtStart_(RaisedUnexcused(program.excusedRaised_)) {
    ++p_.checkedDepth_;
}

CheckedWork::~CheckedWork() { --p_.checkedDepth_; }

bool CheckedWork::Failed() const {
    return p_.workFailures_ > failuresAtStart_ || RaisedUnexcused(p_.excusedRaised_) > raisedAtStart_;
}

std::string CheckedWork::LastRefusal() const {
    return p_.workFailures_ > failuresAtStart_ ? p_.lastRefusal_ : "";
}

std::string CheckedWork::Cause() const {
    // A refusal raises a DM error of its own, which names no statement.
    if (p_.workFailures_ > failuresAtStart_) return "library " + p_.lastRefusalLibrary_ + " refused " + p_.lastRefusal_;
    // With no new refusal and no new unexcused DM error, the cause is empty.
    if (RaisedUnexcused(p_.excusedRaised_) == raisedAtStart_) return "";
    const auto& raised = dm::DmError::LastRaised();
    return "DM error #" + std::to_string(raised.number) + " from " + raised.source + ": " + raised.description;
}

void CheckedWork::PassOver(const CheckedWork& stretch) {
    // Moves both baselines forward by what happened since the stretch began, so the stretch's
    // failures no longer count here. Example: started at 2, the stretch started at 2, now 4; the
    // baseline becomes 4 and those failures no longer fail this work.
    failuresAtStart_ += p_.workFailures_ - stretch.failuresAtStart_;
    raisedAtStart_ += RaisedUnexcused(p_.excusedRaised_) - stretch.raisedAtStart_;
}

ExcusedWork::ExcusedWork(Program& program, Excused excused)
    : p_(program),
      excused_(excused),
      linesAtStart_(program.excusedLines_),
      failuresAtStart_(program.workFailures_),
      raisedAtStart_(dm::DmError::Raised()),
      excusedRaisedAtStart_(program.excusedRaised_) {
    ++p_.excusedDepth_;
}

ExcusedWork::~ExcusedWork() {
    --p_.excusedDepth_;
    // What failed here fails no checked work around it.
    p_.workFailures_ = failuresAtStart_;
    // DM errors raised inside are added to the excused tally, so RaisedUnexcused does not grow for
    // the work outside.
    p_.excusedRaised_ = excusedRaisedAtStart_ + (dm::DmError::Raised() - raisedAtStart_);
    // The warning is logged only when excused lines were added inside.
    if (p_.excusedLines_ == linesAtStart_) return;
    p_.WriteLog("Warning: " + std::string(ExcuseWhat(excused_)) + " met the failures above - " +
                std::string(ExcuseReason(excused_)));
    p_.Separator();
}

}  // namespace core
