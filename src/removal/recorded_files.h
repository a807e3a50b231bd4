#pragma once
// The record of the files a removal deletes once the rows that name them
// are gone. Rows and files cannot go in one unit: the rows are committed
// first, and a kill before the last file went would leave files that no row
// names, for good. So the unit that removes the rows also writes the record,
// and the record goes only once its files have gone; a run's start finishes
// what a killed run's record still names.
//
// The record is the component rows of those files, kept under the negated
// number of their document (DOCNUMBER = -n) and version 0, with the folder
// of the files in ALTERNATE_PATH and the file name in PATH. Document
// numbers are positive and no version has the id 0: nothing that reads a
// document's components, the DM's own readers included, takes such a row
// for one.

#include <cstdint>
#include <map>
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

// The statements that drop the records of the documents numbers, a few
// hundred records each.
std::vector<std::string> DropRecordsStatements(const std::vector<int32_t>& numbers);

// The statement that drops the record of files's names only, before one of
// its paths is given to a live file: a record names no file a document
// uses.
std::string DropRecordOfStatement(const FilesToRemove& files);

// The records whose files have gone, by library, dropped together at the
// end of a target's turn: a statement of its own would cost every document
// one. At the drop they are read once per library, and only a number none
// of whose recorded files stands goes: a record written under the same
// number since, whose file could not go, stays. A run cut short before the
// drop leaves them to the next run's start, which finds their files gone.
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

// Once the unit has committed: deletes the recorded files of the connected
// library; true when none of them stands any more. A file that could not go
// keeps its record for the next run's start.
bool DeleteRecordedFiles(core::Program& p, const FilesToRemove& files);

// DeleteRecordedFiles; the record joins the gone ones when none of its
// files stands any more.
void RemoveRecordedFiles(core::Program& p, const FilesToRemove& files, GoneRecords& gone);

// At a run's start, in the connected library: the files that the records
// of removals cut short still name go (a file a document names, or that no
// read could show to be nobody's, stays), then the records none of whose
// files stands.
void FinishRecordedRemovals(core::Program& p);

}  // namespace removal
