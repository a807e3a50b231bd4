#pragma once
// The record of the files a removal deletes once the rows that name them
// are gone. Rows and files cannot go in one unit: the rows are committed
// first, and a kill before the last file went would leave files that no row
// names, for good. So the unit that removes the rows also writes the record,
// and the record goes only once its files have gone; a run's start finishes
// what a killed run's record still names.
//
// The record is the component rows of those files, kept under the negated
// number of their document (DOCNUMBER = -n), with the folder of the files
// in ALTERNATE_PATH and the file name in PATH. Document numbers are
// positive and no version has an id of 0 or below: nothing that reads a
// document's components, the DM's own readers included, takes such a row
// for one.
//
// A record is the token of its file. Its VERSION_ID tells who holds it: 0
// as written; -1 once the run that wrote it has taken it; below -1 once a
// run's start has taken it (a start takes a record by lowering it by 2, so
// that of two starts only one takes it). A run deletes a recorded file only
// after a statement of its own that changed the record's row took it, and
// the record goes only once the file is gone: a kill at any point leaves a
// record that a start finishes, never a file that nothing names. A file
// name a record holds is given to a live file only by the run that took
// the record and dropped it, by a statement that dropped that row; a record
// another run took first changes, so that drop finds nothing and the name
// is not given. So two computers never both act on one file, and no run
// deletes a file whose name another has just given to a live file.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace core {
class Program;
}

namespace removal {

// The files of document `number` that go once its rows are gone: the
// folder they lie in (DOCSERVER_LOC and PATH of its profile) and their
// names.
struct FilesToRemove {
    int32_t number = 0;
    std::string folder;
    // Names that component rows of the document hold, exactly as they hold
    // them: those rows become the record.
    std::vector<std::string> rowNames;
    // Names no row holds (a second name of a file): recorded by new rows.
    std::vector<std::string> otherNames;

    bool Empty() const { return rowNames.empty() && otherNames.empty(); }
    std::vector<std::string> Paths() const;
};

// The statements, run in the unit that removes the document's rows before
// its component rows are deleted, that turn those rows (of the version
// versionId only, when given) into the record and add the names no row
// holds; none when there is nothing to remove.
std::vector<std::string> RecordFilesStatements(const FilesToRemove& files, const std::string& versionId = "");

// The statement that turns every component row of the document into the
// record of its files, whatever their version or name: for a document whose
// versions are all gone.
std::string RecordEveryFileStatement(const FilesToRemove& files);

// What became of a recorded file a run took.
enum class FileFate {
    // Its record taken, and the file gone.
    kGone,
    // Its record taken, and the file could not go: the record stays taken
    // for a start to finish.
    kKept,
    // Another run changed the record first: the file is that run's.
    kAnothers,
    // The take was refused, or raised: the record may stand as written.
    kUntold,
};

// The records whose files have gone, by library, dropped together at the
// end of a target's turn: a statement of its own would cost every document
// one. At the drop they are read once per library, and only a number none
// of whose records taken by the run that wrote them names a file that
// stands goes (and only those records): a record written or taken since,
// whose file could not go, stays. A run cut short before the drop leaves
// them to the next run's start, which finds their files gone.
class GoneRecords {
public:
    void Add(const std::string& library, int32_t number) { byLibrary_[library].push_back(number); }
    // Drops them in each library, then connects the library connected
    // before. A drop the library refuses is excused: the next run's start
    // drops what it leaves.
    void Drop(core::Program& p);

private:
    std::map<std::string, std::vector<int32_t>> byLibrary_;
};

// Once the unit has committed, in the connected library: takes the record
// of each of the files and deletes each file whose record it took; their
// fates in the order of Paths(). A refused take is excused: the file stays
// with its record for the next run's start.
std::vector<FileFate> DeleteRecordedFiles(core::Program& p, const FilesToRemove& files);

// DeleteRecordedFiles; the record joins the gone ones where a file went.
void RemoveRecordedFiles(core::Program& p, const FilesToRemove& files, GoneRecords& gone);

// Drops the record of files's name that this run took, once its file is
// gone, before the name is given to a live file: true when the drop took
// the row, false when another run had changed it (the name is not to be
// given), nothing when the library refused it or it raised.
std::optional<bool> DropTakenRecord(core::Program& p, const FilesToRemove& files, const std::string& name);

// At a run's start, in the connected library: the files that the records
// of removals cut short still name go, each once its record is taken (a
// file a document names, or that no read could show to be nobody's,
// stays), then the records whose files are gone.
void FinishRecordedRemovals(core::Program& p);

}  // namespace removal
