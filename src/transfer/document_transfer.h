#pragma once
// What the archive run asks of the document transfer: one queued document of
// the source library into one target library.

#include <cstdint>
#include <string>

namespace transfer {

// Which attempt at a document this is, as its queue row counts them.
struct Attempt {
    // RETRY_COUNT of the row the run locked: the attempts that failed.
    int32_t failures = 0;
    // The run's retry limit (0: none): the row survives that many failures.
    double retryLimit = 0;

    // Whether a failure that recurs is left out on this attempt
    // (core/excused.h): from the third attempt on, or on the last one the
    // retry limit allows when that comes sooner. Never on the first.
    bool LeavesOutRecurring() const {
        return failures >= 2 || (retryLimit > 0 && failures >= retryLimit);
    }
};

class IDocumentTransfer {
public:
    virtual ~IDocumentTransfer() = default;
    // The document's number in the target (also that of an earlier copy left
    // unchanged); -1 when it needed no transfer; 0 when it was not done. The
    // source library is connected again when it returns.
    virtual int32_t TransferDocument(const std::string& sourceLibrary, const std::string& targetLibrary,
                                     int32_t docNumber, const Attempt& attempt = {}) = 0;
    // The folders of the last document that its copy could not be filed
    // into (created or found, then filed); the copy stands all the same.
    virtual int32_t FilingFailures() const { return 0; }
    // The run has ended the last document's queue row: the transfer lets go
    // of what told a later run that the document's end was still to come.
    virtual void QueueRowEnded() {}
    // At the start of a target's turn: what runs cut short left that no
    // queued document will end (temporary folders of dead runs, the marks
    // of complete copies whose queue row has gone) goes.
    virtual void TidyTarget(const std::string& /*sourceLibrary*/, const std::string& /*targetLibrary*/) {}
    // At the end of a target's turn: the records of the files its removals
    // deleted go, together.
    virtual void DropGoneRecords() {}
    // The steps the last document's copy was archived without, as a failure
    // there recurred (core/excused.h); the run fails for them.
    virtual int32_t StepsLeftOut() const { return 0; }
    // The earlier copies of the last document that could not make way for
    // its new copy: the target holds two copies of it; the run fails for them.
    virtual int32_t EarlierCopiesKept() const { return 0; }
    // Whether the last document was a Move whose source stays, recorded as
    // copied, as its copy lacks something of it; the run names it.
    virtual bool MoveKeptSource() const { return false; }
};

}  // namespace transfer
