#pragma once
// The durable mark of a copy under construction. Before the DM creates the
// new document in the target, a row of the target's activity log names the
// source document; once the DM has given the new document its number, the
// row names that number too. The mark goes only when the copy stands
// complete and both libraries record it. A run that was killed in between
// leaves the mark behind, and the next transfer of the document finds it and
// removes the half-built copy (or drops the mark of a complete one) before
// it builds anything.
//
// The row is a type 0 entry whose REF_DOCUMENT is the source number negated:
// no search for copies of a document (REF_DOCUMENT = N) and no removal of
// rows that refer to a local document ever takes it for something else.
//
// It also keeps what a later run needs to judge a copy it finds: the
// source's content and profile edit dates the copy was built from, as day
// serials to the millisecond (ELAPSED_TIME, TYPE_TIME), so that a copy of a
// source edited since is built again rather than finished; whether the run
// has written the copy's dates (ACTIVITY_POSTED: 'P' until then, 'D' from
// the unit that writes them), and with that write, where the source has no
// such date, the copy's date as the run left it (the DM's stamp), as -2 -
// its serial; a fingerprint of the name the copy was given (KEYSTROKES), so
// that a profile the DM saved before the mark learnt its number is found
// whatever the source is called since; and, in PAGES, what the copy lacks
// (CopyState), so that no run finishes a copy without versions as complete,
// nor removes the source of a Move whose copy went without something.
//
// A mark is written before the document it names exists: one whose
// SYSTEM_ID is above the profile's it names was not written for that
// document (an earlier build carried marks along with a copy's history)
// and is no mark of this library's.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core {
class Program;
}

namespace transfer {

enum class CopyState {
    Complete = 0,
    // Without versions of its source: never finished as complete.
    Incomplete = 1,
    // Without something a failure that recurred left out, all the same the
    // archive's copy: a Move keeps its source.
    Lacking = 2,
};

// The source's edit dates a copy is built from, as read to the precision
// the server keeps (date_values.h).
struct SourceEdits {
    std::string Content;  // LAST_EDIT_DATE
    std::string Profile;  // LAST_PRF_EDIT_DATE
};

struct ArrivalMark {
    int32_t SystemId = 0;
    int32_t DocNumber = 0;  // 0: the DM had not yet numbered the new document
    // The source's edit dates the copy was built from, as day serials (-1:
    // the source had none); unknown in a mark of an earlier build.
    bool EditsKnown = false;
    double ContentEdited = -1;
    double ProfileEdited = -1;
    // Where the source had no such date: the copy's as its run left it, as
    // day serials; -1 where not recorded.
    double ContentLeft = -1;
    double ProfileLeft = -1;
    // Whether the run wrote the copy's dates: recorded in the unit that
    // wrote them, or still to come. A mark of an earlier build says
    // neither.
    bool DatesRecorded = false;
    bool DatesPending = false;
    int32_t NameKey = 0;  // CopyNameKey of the copy's name; 0 when unknown
    CopyState State = CopyState::Complete;
};

// The mark's description; names the source library and document.
std::string ArrivalMarkText(const std::string& sourceLibrary, int32_t docNumber);

// A fingerprint of a document name, whatever its case and outer blanks;
// never 0.
int32_t CopyNameKey(const std::string& name);

// Writes a mark in the connected (target) library for document docNumber of
// sourceLibrary, as edited when the copy is built from it, for a copy to be
// named copyName; answers its SYSTEM_ID, 0 when it could not be written.
int32_t WriteArrivalMark(core::Program& p, const std::string& sourceLibrary, int32_t docNumber,
                         const SourceEdits& edits, const std::string& copyName);
// Whether the source, as edited now, is as the mark says its copy was built
// from it: both dates equal to the millisecond. A mark that does not know
// says no.
bool SameEdits(const ArrivalMark& mark, const SourceEdits& now);
// What a copy the mark's run left unfinished shows of an edit since: one of
// its edit dates later than what the run last wrote to it, or nothing; or
// it cannot tell.
enum class CopyEdit { None, Edited, Untold };
// When the run's own work last stamped a copy's dates: the DM stamps them on
// the profile's save and on each version it adds, and writes its own rows of
// the copy (START_DATE) at that instant; the run then writes its source's
// dates, before it copies the activity log, which takes those rows away.
struct RunStamps {
    double Latest = -1;   // day serial of the latest (creation, or a DM row); -1: none
    bool DmRows = false;  // the DM's own rows of the copy still stand
};
// The condition that picks the DM's own rows of a copy among its activity
// rows: the program's user, a key drawn after the mark's, none of the
// program's entry types.
std::string DmRowsOfRun(core::Program& p, int32_t markId);
// Reads them for copy in the connected (target) library; nullopt when a
// read was refused.
std::optional<RunStamps> ReadRunStamps(core::Program& p, const ArrivalMark& mark, int32_t copy);
// Once the mark records the write, each of the copy's dates is the run's
// only where it is what the run wrote or left (the source's date to the
// millisecond, or the DM's stamp where the source had none): no call of the
// run stamps the copy after that write, so any other date is an edit,
// whoever's DM rows stand beside it. Before the record, a date is the run's
// where it is not later, in whole seconds, than the run's stamps; otherwise
// the copy was edited. (An edit under the program's own DM user then reads
// as the run's: its DM row looks like the run's own.) A mark of an earlier
// build is judged as that build judged it.
CopyEdit JudgeCopyEdit(const ArrivalMark& mark, const SourceEdits& copy, const SourceEdits& sourceNow,
                       const RunStamps& run);
// The statement, run in the unit that writes the copy's dates, that records
// on the mark that they are written: the source's dates it keeps, and where
// the source had none, the copy's as the DM stamped them (`left`, read
// before the write, which leaves them).
std::string RecordDatesStatement(int32_t markId, const SourceEdits& source, const SourceEdits& left);
// Notes on the mark what its copy lacks; false when the row did not change.
bool NoteCopyState(core::Program& p, int32_t markId, CopyState state);
// Points the mark at the new document; false when the row did not change.
bool NumberArrivalMark(core::Program& p, int32_t markId, int32_t newDocNumber);
// The marks left in the connected library for that source document.
std::vector<ArrivalMark> FindArrivalMarks(core::Program& p, const std::string& sourceLibrary, int32_t docNumber);
void DropArrivalMark(core::Program& p, int32_t markId);
// Counts the entries in the connected (target) library that record its
// document targetDoc as the copy, transfer or move of document sourceDoc of
// sourceLibrary by its own record: the latest entry that records where the
// document came from. An entry of an earlier hop, which a copy's history
// carries along, does not count.
std::string CountCopyRecords(int32_t targetDoc, const std::string& sourceLibrary, int32_t sourceDoc);

// Documents the DM created in the connected library after the mark was
// written, under the program's own user, that are no copy of anything and
// carry the name the mark keeps the fingerprint of; for a mark of an earlier
// build, one of the names given (no name, when all are empty): what a run
// killed between the profile's save and the numbering of its mark left
// behind.
std::vector<int32_t> DocumentsCreatedAfter(core::Program& p, const ArrivalMark& mark,
                                           const std::vector<std::string>& names);

}  // namespace transfer
