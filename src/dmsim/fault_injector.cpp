/*
 * Keeps one injector's armed fault rules and decides, for each emulated call, which of them acts.
 * A Rule is a builder: its For, OnCall and Times setters narrow the match and return the same
 * rule, and an action method copies the rule into the injector's list. Check counts the call in
 * process-wide counters shared by every injector, may end the process or throw at a set count, and
 * then hands over to Match, which walks the rules in arming order. Hit turns a Raise into a thrown
 * DmError. FileChange uses only the matching and none of the counting.
 */
#include "dmsim/fault_injector.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "dmclient/dm_error.h"
#include "dmsim/fault_ops.h"
#include "dmsim/text.h"

namespace dmsim {

namespace {
// Shared by every injector in the process, and raised only by Check on calls made while that
// injector is not suspended.
int64_t callsSoFar = 0;
// Compared for equality with the count after it has been raised, so it fires once; a value already
// passed never fires.
int64_t raiseAt = 0;
}  // namespace

int64_t FaultInjector::CallsSoFar() { return callsSoFar; }

void FaultInjector::RaiseAt(int64_t k) { raiseAt = k; }

FaultInjector::Rule::Rule(FaultInjector& injector, std::string op)
    : injector_(injector), op_(std::move(op)) {}

FaultInjector::Rule& FaultInjector::Rule::ForLibrary(std::string name) {
    library_ = std::move(name);
    return *this;
}

FaultInjector::Rule& FaultInjector::Rule::ForDocument(int32_t docNumber) {
    docNumber_ = docNumber;
    return *this;
}

// Stored upper-cased, so Match only has to upper-case the call's statement for a case-insensitive
// part match.
FaultInjector::Rule& FaultInjector::Rule::ForStatement(std::string contains) {
    statement_ = ToUpper(contains);
    return *this;
}

FaultInjector::Rule& FaultInjector::Rule::ForName(std::string name) {
    name_ = std::move(name);
    return *this;
}

FaultInjector::Rule& FaultInjector::Rule::ForIndex(int32_t index) {
    index_ = index;
    return *this;
}

FaultInjector::Rule& FaultInjector::Rule::OnCall(int k) {
    onCall_ = k;
    return *this;
}

FaultInjector::Rule& FaultInjector::Rule::Times(int n) {
    times_ = n;
    return *this;
}

// Pushes a copy, so changes made to this builder afterwards do not reach the armed rule, and a
// second action on the same builder arms a second rule. The builder holds a reference to the
// injector, which must outlive it.
void FaultInjector::Rule::Arm(FaultAction action) {
    action_ = std::move(action);
    injector_.rules_.push_back(*this);
}

void FaultInjector::Rule::Raise(int32_t number, std::string source, std::string description) {
    FaultAction a;
    a.kind = FaultAction::Kind::Raise;
    a.number = number;
    a.source = std::move(source);
    a.description = std::move(description);
    Arm(std::move(a));
}

// A default FaultAction has kind Nothing and no error number.
void FaultInjector::Rule::AnswerNothing() { Arm(FaultAction{}); }

void FaultInjector::Rule::Answer(dm::Variant value) {
    FaultAction a;
    a.kind = FaultAction::Kind::Answer;
    a.value = std::move(value);
    Arm(std::move(a));
}

void FaultInjector::Rule::Answer(dm::Variant value, int32_t errorNumber, std::string description) {
    FaultAction a;
    a.kind = FaultAction::Kind::Answer;
    a.value = std::move(value);
    a.number = errorNumber;
    a.description = std::move(description);
    Arm(std::move(a));
}

void FaultInjector::Rule::Refuse(int32_t errorNumber, std::string description) {
    FaultAction a;
    a.kind = FaultAction::Kind::Refuse;
    a.number = errorNumber;
    a.description = std::move(description);
    Arm(std::move(a));
}

void FaultInjector::Rule::Defer() {
    FaultAction a;
    a.kind = FaultAction::Kind::Defer;
    a.value = true;
    Arm(std::move(a));
}

// Execute's status and ErrorCode both take the code.
void FaultInjector::Rule::FailStatement(int32_t code, std::string text) {
    FailStatus(code, code, std::move(text));
}

void FaultInjector::Rule::FailStatus(int32_t status, int32_t code, std::string text) {
    FaultAction a;
    a.kind = FaultAction::Kind::SqlFailure;
    a.status = status;
    a.code = code;
    a.text = std::move(text);
    Arm(std::move(a));
}

void FaultInjector::Rule::Crash() {
    FaultAction a;
    a.kind = FaultAction::Kind::Crash;
    Arm(std::move(a));
}

void FaultInjector::Rule::Before(std::function<void()> function) {
    FaultAction a;
    a.kind = FaultAction::Kind::Before;
    a.before = std::move(function);
    Arm(std::move(a));
}

// Example: "Sql.Execute|SET DOCNUMBER|2" gives op Sql.Execute, the statement part SET DOCNUMBER
// and OnCall(2). "op||3" leaves the statement unfiltered. A k that is empty, not a number or under
// 1 reads as 1, through atoi and max.
std::optional<FaultInjector::Rule> FaultInjector::RuleFor(const std::string& spec) {
    const size_t first = spec.find('|');
    const std::string op = spec.substr(0, first);
    // A spec that is empty or starts with '|' names no operation.
    if (op.empty()) return std::nullopt;
    Rule rule = On(op);
    if (first != std::string::npos) {
        const size_t second = spec.find('|', first + 1);
        // Takes the text between the two bars, or everything after the first bar when there is no
        // second.
        const std::string part = spec.substr(first + 1, second == std::string::npos ? second : second - first - 1);
        if (!part.empty()) rule.ForStatement(part);
        if (second != std::string::npos) rule.OnCall(std::max(1, std::atoi(spec.c_str() + second + 1)));
    }
    return rule;
}

bool FaultInjector::CrashOn(const std::string& spec) {
    auto rule = RuleFor(spec);
    if (!rule) return false;
    rule->Crash();
    return true;
}

bool FaultInjector::RaiseOn(const std::string& spec) {
    auto rule = RuleFor(spec);
    if (!rule) return false;
    rule->Raise(static_cast<int32_t>(0x80004005), "DOCSObjects", "The call was refused on demand (DMSIM_RAISE_ON)");
    return true;
}

std::optional<FaultAction> FaultInjector::Check(std::string_view op, const FaultContext& c) {
    std::optional<FaultAction> result;
    // While suspended nothing is counted, so fixture work moves neither CrashAt nor RaiseAt.
    if (suspended_) return result;
    // Counted before the tests below, so CrashAt(1), or a RaiseAt equal to the new count, hits
    // this very call.
    ++callsSoFar;
    // crashAt_ counts down once per counted call and stays 0 once reached. _exit skips destructors
    // and exit handlers.
    if (crashAt_ > 0 && --crashAt_ == 0) _exit(137);
    // Thrown before Match, so no rule counts or fires on this call.
    if (raiseAt > 0 && callsSoFar == raiseAt) {
        throw dm::DmError(static_cast<int32_t>(0x80004005), "DOCSObjects",
                          "The call was refused on demand (DMSIM_RAISE_AT)");
    }
    return Match(op, c);
}

// Skips Check, so neither the shared count nor crashAt_ moves. A Crash rule still ends the process
// and Before functions still run inside Match. Raise and Answer rules count as fired here but
// leave the change allowed.
bool FaultInjector::FileChange(std::string_view op, std::string_view path) {
    if (suspended_) return true;
    FaultContext context;
    context.statement = path;
    const auto action = Match(op, context);
    return !action || action->kind != FaultAction::Kind::Refuse;
}

std::optional<FaultAction> FaultInjector::Match(std::string_view op, const FaultContext& c) {
    std::optional<FaultAction> result;
    std::vector<std::function<void()>> before;
    for (auto& rule : rules_) {
        if (rule.op_ != op) continue;
        // A filter that was never set matches any value. The document number and index must be
        // equal, and the names are compared case-insensitively.
        if (rule.library_ && !EqualsNoCase(*rule.library_, c.library)) continue;
        if (rule.docNumber_ && *rule.docNumber_ != c.docNumber) continue;
        if (rule.name_ && !EqualsNoCase(*rule.name_, c.name)) continue;
        if (rule.index_ && *rule.index_ != c.index) continue;
        if (rule.statement_ && ToUpper(c.statement).find(*rule.statement_) == std::string::npos) continue;
        // Every matching rule counts the call, even after an earlier rule has given the result, so
        // each rule's OnCall numbering follows all calls that matched it.
        ++rule.seen_;
        const bool runsBefore = rule.action_.kind == FaultAction::Kind::Before;
        // The first rule in arming order that fires decides the result. Later rules only count the
        // call, except Before rules, which still fire.
        if (result && !runsBefore) continue;
        // With OnCall(2), the first match has seen_ 1 and is passed over, the second fires, and
        // the third has seen_ 3 and is passed over.
        if (rule.onCall_ > 0 && rule.seen_ != rule.onCall_) continue;
        // times_ -1 means no limit; Times(0) never fires.
        if (rule.times_ >= 0 && rule.fired_ >= rule.times_) continue;
        ++rule.fired_;
        // Ends the process at once, so Before functions gathered from earlier rules in this walk
        // never run.
        if (rule.action_.kind == FaultAction::Kind::Crash) _exit(137);
        if (runsBefore) {
            before.push_back(rule.action_.before);
        } else {
            result = rule.action_;
        }
    }
    // After the walk: a function may arm or clear rules.
    for (const auto& function : before) function();
    return result;
}

std::optional<FaultAction> FaultInjector::Hit(std::string_view op, const FaultContext& context) {
    auto action = Check(op, context);
    // Other kinds are returned for the calling object to turn into its answer.
    if (action && action->kind == FaultAction::Kind::Raise) {
        throw dm::DmError(action->number, action->source, action->description);
    }
    return action;
}

// Sums over all rules of the op, Before rules and file rules included.
int FaultInjector::Fired(std::string_view op) const {
    int n = 0;
    for (const auto& rule : rules_) {
        if (rule.op_ == op) n += rule.fired_;
    }
    return n;
}

}  // namespace dmsim
