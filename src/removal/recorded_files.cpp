#include "removal/recorded_files.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "core/checked_work.h"
#include "core/dm_calls.h"
#include "core/excused.h"
#include "core/file_paths.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "removal/component_files.h"
#include "removal/removal.h"
#include "removal/sql_reads.h"

namespace removal {

namespace {

// The number the record of document number's files stands under.
std::string RecordNumber(int32_t number) { return std::to_string(-static_cast<int64_t>(number)); }

}  // namespace

std::vector<std::string> FilesToRemove::Paths() const {
    std::vector<std::string> paths;
    for (const auto* names : {&rowNames, &otherNames}) {
        for (const auto& name : *names) paths.push_back(folder + name);
    }
    return paths;
}

std::vector<std::string> RecordFilesStatements(const FilesToRemove& files, const std::string& versionId) {
    std::vector<std::string> statements;
    const std::string record = RecordNumber(files.number);
    const std::string folder = core::SqlLiteral(files.folder);
    if (!files.rowNames.empty()) {
        std::string statement = "UPDATE [OWNER].COMPONENTS SET DOCNUMBER = ";
        statement += record;
        statement += ", VERSION_ID = 0, ALTERNATE_PATH = ";
        statement += folder;
        statement += " WHERE DOCNUMBER = ";
        statement += std::to_string(files.number);
        if (!versionId.empty()) {
            statement += " AND VERSION_ID = ";
            statement += versionId;
        }
        statement += " AND PATH IN (";
        for (size_t i = 0; i < files.rowNames.size(); ++i) {
            if (i > 0) statement += ", ";
            statement += core::SqlLiteral(files.rowNames[i]);
        }
        statement += ")";
        statements.push_back(std::move(statement));
    }
    for (const auto& name : files.otherNames) {
        std::string statement = "INSERT INTO [OWNER].COMPONENTS (DOCNUMBER, VERSION_ID, PATH, ALTERNATE_PATH) VALUES (";
        statement += record;
        statement += ", 0, ";
        statement += core::SqlLiteral(name);
        statement += ", ";
        statement += folder;
        statement += ")";
        statements.push_back(std::move(statement));
    }
    return statements;
}

namespace {

// The state of a record as the run that wrote it took it.
constexpr int32_t kTakenByItsRun = -1;

// Numbers in lists of a few hundred, as the records stand under them: a
// statement's text stays short enough for any server.
std::vector<std::string> RecordNumberLists(const std::vector<int32_t>& numbers) {
    constexpr size_t kPerStatement = 200;
    std::vector<std::string> lists;
    for (size_t first = 0; first < numbers.size(); first += kPerStatement) {
        std::string list;
        for (size_t i = first; i < std::min(numbers.size(), first + kPerStatement); ++i) {
            if (i > first) list += ", ";
            list += RecordNumber(numbers[i]);
        }
        lists.push_back(std::move(list));
    }
    return lists;
}

// One recorded file as read: its folder, its name and its record's state.
struct RecordedFile {
    std::string folder;
    std::string name;
    int32_t state = 0;
};

// The files of records, by document number, in the order they were
// recorded.
using Records = std::map<int32_t, std::vector<RecordedFile>>;

// The records the condition picks; nothing when the library refused the
// read. A DM error raised while it is read passes on.
std::optional<Records> ReadRecords(core::Program& p, const std::string& condition) {
    std::optional<Records> records;
    if (p.RunSQLAccepted("SELECT DOCNUMBER, ALTERNATE_PATH, PATH, VERSION_ID FROM [OWNER].COMPONENTS WHERE " +
                         condition)) {
        records.emplace();
        if (RowCount(p) > 0) {
            do {
                const double record = ColumnNumber(p, 1);
                const double state = ColumnNumber(p, 4);
                if (record < 0 && record >= -INT32_MAX && state <= 0 && state >= -INT32_MAX) {
                    (*records)[static_cast<int32_t>(-record)].push_back(
                        {ColumnText(p, 2), ColumnText(p, 3), static_cast<int32_t>(state)});
                }
            } while (NextRow(p));
        }
    }
    Release(p);
    return records;
}

// Whether a file the record names stands.
bool AnyStands(const std::vector<RecordedFile>& files) {
    return std::any_of(files.begin(), files.end(), [](const RecordedFile& file) {
        return !file.name.empty() && core::IsAnyFile(file.folder + file.name);
    });
}

void WarnRefused(core::Program& p, const char* what) {
    p.WriteLog("Warning: Library " + p.ConnectedLibraryName() + " refused to " + what +
               " the records of removed files - " + std::string(core::ExcuseReason(core::Excused::kRecordTake)));
    p.Separator();
}

// A column holding the text: an empty one may be NULL.
std::string Holds(const std::string& column, const std::string& text) {
    if (text.empty()) return "(" + column + " IS NULL OR " + column + " = '')";
    return column + " = " + core::SqlLiteral(text);
}

// The condition that picks the records in state of number's files of the
// folder with those names.
std::string RecordsOf(int32_t number, int32_t state, const std::string& folder,
                      const std::vector<std::string>& names) {
    std::string condition = "DOCNUMBER = ";
    condition += RecordNumber(number);
    condition += " AND VERSION_ID = ";
    condition += std::to_string(state);
    condition += " AND ";
    condition += Holds("ALTERNATE_PATH", folder);
    std::string list;
    bool blank = false;
    for (const auto& name : names) {
        if (name.empty()) {
            blank = true;
        } else {
            list += list.empty() ? "" : ", ";
            list += core::SqlLiteral(name);
        }
    }
    condition += " AND (";
    if (!list.empty()) condition += "PATH IN (" + list + ")";
    if (blank) condition += (list.empty() ? "" : " OR ") + Holds("PATH", "");
    return condition + ")";
}

// Runs one statement that does `what` to records: the rows it changed, or
// nothing when the library refused it or it raised (a raise leaves open
// what it changed). Excused: what a refusal leaves, the next run's start
// finishes.
std::optional<int32_t> ChangeRecords(core::Program& p, const char* what, const std::string& statement) {
    core::ExcusedWork excused(p, core::Excused::kRecordTake);
    std::optional<int32_t> changed;
    bool refused = false;
    core::GoOn(p, kRemoveDocument, [&] {
        if (p.RunSQLAccepted(statement)) {
            changed = core::Require(p.session.PcdSql)->RowsAffected();
        } else {
            refused = true;
        }
        Release(p);
    });
    if (refused) WarnRefused(p, what);
    return changed;
}

// Takes the record of one file from state to taken, then deletes the file:
// only a run that took the record may.
FileFate TakeAndDelete(core::Program& p, int32_t number, int32_t state, int32_t taken, const std::string& folder,
                       const std::string& name) {
    const auto changed = ChangeRecords(p, "take", "UPDATE [OWNER].COMPONENTS SET VERSION_ID = " +
                                                      std::to_string(taken) + " WHERE " +
                                                      RecordsOf(number, state, folder, {name}));
    if (!changed) return FileFate::kUntold;
    if (*changed == 0) return FileFate::kAnothers;
    const std::string path = folder + name;
    if (!name.empty()) p.RemoveFile(path, false);
    return !name.empty() && core::IsAnyFile(path) ? FileFate::kKept : FileFate::kGone;
}

// Drops the records of numbers that the run which wrote them took, in the
// connected library; false when the library refused it. What it leaves
// goes at the next run's start, which finds their files gone.
bool DropRecords(core::Program& p, const std::vector<int32_t>& numbers) {
    bool dropped = true;
    for (const auto& list : RecordNumberLists(numbers)) {
        core::GoOn(p, kRemoveDocument, [&] {
            dropped = p.RunSQLAccepted("DELETE FROM [OWNER].COMPONENTS WHERE DOCNUMBER IN (" + list +
                                       ") AND VERSION_ID = " + std::to_string(kTakenByItsRun)) &&
                      dropped;
            Release(p);
        });
    }
    return dropped;
}

}  // namespace

std::string RecordEveryFileStatement(const FilesToRemove& files) {
    return "UPDATE [OWNER].COMPONENTS SET DOCNUMBER = " + RecordNumber(files.number) +
           ", VERSION_ID = 0, ALTERNATE_PATH = " + core::SqlLiteral(files.folder) +
           " WHERE DOCNUMBER = " + std::to_string(files.number);
}

void GoneRecords::Drop(core::Program& p) {
    if (byLibrary_.empty()) return;
    auto byLibrary = std::exchange(byLibrary_, {});
    core::ExcusedWork excused(p, core::Excused::kRecordTake);
    const std::string connected = p.ConnectedLibraryName();
    for (auto& [library, numbers] : byLibrary) {
        bool reached = false;
        core::GoOn(p, kRemoveDocument, [&] { reached = p.ConnectLibrary(library); });
        if (!reached) continue;
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        // Only what is still taken by its run, and whose every file is
        // gone: a record taken since whose file could not go keeps its
        // file's name.
        std::vector<int32_t> gone;
        bool read = true;
        for (const auto& list : RecordNumberLists(numbers)) {
            core::GoOn(p, kRemoveDocument, [&] {
                const auto records = ReadRecords(p, "DOCNUMBER IN (" + list + ") AND VERSION_ID = " +
                                                        std::to_string(kTakenByItsRun));
                if (!records) {
                    read = false;
                    return;
                }
                for (const auto& [number, files] : *records) {
                    if (!AnyStands(files)) gone.push_back(number);
                }
            });
        }
        if (!read) WarnRefused(p, "read");
        if (!DropRecords(p, gone)) WarnRefused(p, "drop");
    }
    if (!connected.empty()) core::PassOver([&] { p.ConnectLibrary(connected); });
}

std::vector<FileFate> DeleteRecordedFiles(core::Program& p, const FilesToRemove& files) {
    std::vector<FileFate> fates;
    for (const auto* names : {&files.rowNames, &files.otherNames}) {
        for (const auto& name : *names) {
            fates.push_back(TakeAndDelete(p, files.number, 0, kTakenByItsRun, files.folder, name));
        }
    }
    return fates;
}

void RemoveRecordedFiles(core::Program& p, const FilesToRemove& files, GoneRecords& gone) {
    const auto fates = DeleteRecordedFiles(p, files);
    // A file that could not go keeps its record: the next run tries again.
    if (std::find(fates.begin(), fates.end(), FileFate::kGone) != fates.end()) {
        gone.Add(p.ConnectedLibraryName(), files.number);
    }
}

void Removal::RemoveRecorded(const FilesToRemove& files) { RemoveRecordedFiles(p_, files, gone_); }

std::optional<bool> DropTakenRecord(core::Program& p, const FilesToRemove& files, const std::string& name) {
    const auto dropped =
        ChangeRecords(p, "drop", "DELETE FROM [OWNER].COMPONENTS WHERE " +
                             RecordsOf(files.number, kTakenByItsRun, files.folder, {name}));
    if (!dropped) return std::nullopt;
    return *dropped > 0;
}

void FinishRecordedRemovals(core::Program& p) {
    core::GoOn(p, kRemoveDocument, [&] {
        const std::string library = p.ConnectedLibraryName();
        const auto records = ReadRecords(p, "DOCNUMBER < 0");
        if (!records) {
            p.WriteLog("Error: Unable to read the records of removed files in library " + library +
                       " - the files they name stay until a later run reads them");
            p.Separator();
            return;
        }
        if (records->empty()) return;
        // No document is left out of the look for another that names a
        // file: none of them is the removed one any more.
        ComponentFileGuard guard(p, 0);
        // The records that go, by number, state and folder: their files are
        // gone, or a document names them.
        std::map<std::tuple<int32_t, int32_t, std::string>, std::vector<std::string>> drops;
        for (const auto& [number, files] : *records) {
            // Told only where files stand: a record whose files went only
            // goes.
            bool told = false;
            for (const auto& file : files) {
                const std::string path = file.folder + file.name;
                auto drop = [&](int32_t state) { drops[{number, state, file.folder}].push_back(file.name); };
                if (file.name.empty() || !core::IsAnyFile(path)) {
                    drop(file.state);
                    continue;
                }
                if (!told) {
                    p.WriteLog("The removal of document #" + std::to_string(number) + " from library " + library +
                               " was cut short before its files went - they go now");
                    p.Separator();
                    told = true;
                }
                // A file that a document names again is that document's; one
                // no read could judge keeps its record for a later look.
                const int unreadBefore = guard.Unread();
                if (!guard.MayRemove(path, file.name)) {
                    if (guard.Unread() == unreadBefore) drop(file.state);
                    continue;
                }
                // Lowered by 2: of two starts that read it alike, one takes it.
                const int32_t taken = file.state >= -INT32_MAX + 2 ? file.state - 2 : file.state;
                if (TakeAndDelete(p, number, file.state, taken, file.folder, file.name) == FileFate::kGone) {
                    drop(taken);
                }
            }
        }
        for (const auto& [record, names] : drops) {
            const auto& [number, state, folder] = record;
            ChangeRecords(p, "drop", "DELETE FROM [OWNER].COMPONENTS WHERE " + RecordsOf(number, state, folder, names));
        }
    });
}

}  // namespace removal
