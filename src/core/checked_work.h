#pragma once
// Work whose every statement must stand: a document's transfer, a run's
// start. While a CheckedWork stands, a statement the library refuses never
// passes for an empty answer or a done write:
//   - RunSQL raises it as a DM error (RefusedStatement), so that no step
//     goes on with what it did not get;
//   - every refusal (RunSQL, RunSQLAccepted, RunRead) and every DM error
//     raised is counted, so that one a step caught and went past still
//     fails the work at its next check (Failed);
//   - only a statement whose refusal the next run provably repairs may
//     pass, and it is listed with its reason in core/excused.h; so is each
//     step of a transfer that a failure recurring on every attempt leaves
//     out (PassOver).
// Checked work nests; the counts are the program's, each CheckedWork sees
// those since it began.
//
// ExcusedWork is the other side: work whose failures are excused
// (core/excused.h) writes its Error lines as Warning lines, and its
// refusals and DM errors fail no checked work around it.

#include <cstdint>
#include <string>

#include "core/excused.h"
#include "dmclient/dm_error.h"

namespace core {

class Program;

// A statement refused inside checked work, raised as the DM's error is.
class RefusedStatement : public dm::DmError {
public:
    using dm::DmError::DmError;
};

class CheckedWork {
public:
    explicit CheckedWork(Program& program);
    ~CheckedWork();
    CheckedWork(const CheckedWork&) = delete;
    CheckedWork& operator=(const CheckedWork&) = delete;

    // Whether a statement was refused or a DM error raised since it began.
    bool Failed() const;
    // What failed, for the line that tells of it: the last refused
    // statement with its library and SQL error, else the last DM error
    // raised; "" when nothing failed.
    std::string Cause() const;
    // The last statement refused since it began, with its SQL error; ""
    // when none was.
    std::string LastRefusal() const;
    // The failures of a stretch of this work (checked work begun inside it,
    // and still standing) no longer fail it: the stretch was a step whose
    // failure the work goes on without.
    void PassOver(const CheckedWork& stretch);

private:
    Program& p_;
    int64_t failuresAtStart_;
    int64_t raisedAtStart_;
};

class ExcusedWork {
public:
    ExcusedWork(Program& program, Excused excused);
    // Says once why the failures told above were only warnings.
    ~ExcusedWork();
    ExcusedWork(const ExcusedWork&) = delete;
    ExcusedWork& operator=(const ExcusedWork&) = delete;

private:
    Program& p_;
    Excused excused_;
    int64_t linesAtStart_;
    int64_t failuresAtStart_;
    int64_t raisedAtStart_;
    int64_t excusedRaisedAtStart_;
};

}  // namespace core
