#include "removal/recorded_files.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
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

// The files of records, by document number: (folder, name) in the order
// they were recorded.
using Records = std::map<int32_t, std::vector<std::pair<std::string, std::string>>>;

// The records the condition picks; nothing when the library refused the
// read. A DM error raised while it is read passes on.
std::optional<Records> ReadRecords(core::Program& p, const std::string& condition) {
    std::optional<Records> records;
    if (p.RunSQLAccepted("SELECT DOCNUMBER, ALTERNATE_PATH, PATH FROM [OWNER].COMPONENTS WHERE " + condition)) {
        records.emplace();
        if (RowCount(p) > 0) {
            do {
                const double record = ColumnNumber(p, 1);
                if (record < 0 && record >= -INT32_MAX) {
                    (*records)[static_cast<int32_t>(-record)].emplace_back(ColumnText(p, 2), ColumnText(p, 3));
                }
            } while (NextRow(p));
        }
    }
    Release(p);
    return records;
}

// Whether a file the record names stands.
bool AnyStands(const std::vector<std::pair<std::string, std::string>>& files) {
    return std::any_of(files.begin(), files.end(), [](const auto& file) {
        return !file.second.empty() && core::IsAnyFile(file.first + file.second);
    });
}

void WarnRefused(core::Program& p, const char* what) {
    p.WriteLog("Warning: Library " + p.ConnectedLibraryName() + " refused to " + what +
               " the records of removed files - " + std::string(core::ExcuseReason(core::Excused::kRecordDrop)));
    p.Separator();
}

}  // namespace

std::string RecordEveryFileStatement(const FilesToRemove& files) {
    return "UPDATE [OWNER].COMPONENTS SET DOCNUMBER = " + RecordNumber(files.number) +
           ", VERSION_ID = 0, ALTERNATE_PATH = " + core::SqlLiteral(files.folder) +
           " WHERE DOCNUMBER = " + std::to_string(files.number);
}

std::vector<std::string> DropRecordsStatements(const std::vector<int32_t>& numbers) {
    std::vector<std::string> statements;
    for (const auto& list : RecordNumberLists(numbers)) {
        statements.push_back("DELETE FROM [OWNER].COMPONENTS WHERE DOCNUMBER IN (" + list + ")");
    }
    return statements;
}

std::string DropRecordOfStatement(const FilesToRemove& files) {
    std::string statement = "DELETE FROM [OWNER].COMPONENTS WHERE DOCNUMBER = " + RecordNumber(files.number) +
                            " AND VERSION_ID = 0 AND ALTERNATE_PATH = " + core::SqlLiteral(files.folder) +
                            " AND PATH IN (";
    bool first = true;
    for (const auto* names : {&files.rowNames, &files.otherNames}) {
        for (const auto& name : *names) {
            if (!first) statement += ", ";
            statement += core::SqlLiteral(name);
            first = false;
        }
    }
    return statement + ")";
}

namespace {

// Drops the records of numbers in the connected library; false when the
// library refused it. What it leaves goes at the next run's start, which
// finds their files gone.
bool DropRecords(core::Program& p, const std::vector<int32_t>& numbers) {
    bool dropped = true;
    for (const auto& statement : DropRecordsStatements(numbers)) {
        core::GoOn(p, kRemoveDocument, [&] {
            dropped = p.RunSQLAccepted(statement) && dropped;
            Release(p);
        });
    }
    return dropped;
}

}  // namespace

void GoneRecords::Drop(core::Program& p) {
    if (byLibrary_.empty()) return;
    auto byLibrary = std::exchange(byLibrary_, {});
    core::ExcusedWork excused(p, core::Excused::kRecordDrop);
    const std::string connected = p.ConnectedLibraryName();
    for (auto& [library, numbers] : byLibrary) {
        bool reached = false;
        core::GoOn(p, kRemoveDocument, [&] { reached = p.ConnectLibrary(library); });
        if (!reached) continue;
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        // Only what is still recorded, and whose every file is gone: a
        // record written under the same number since keeps its file's name.
        std::vector<int32_t> gone;
        bool read = true;
        for (const auto& list : RecordNumberLists(numbers)) {
            core::GoOn(p, kRemoveDocument, [&] {
                const auto records = ReadRecords(p, "DOCNUMBER IN (" + list + ")");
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

bool DeleteRecordedFiles(core::Program& p, const FilesToRemove& files) {
    bool standing = false;
    for (const auto& path : files.Paths()) {
        p.RemoveFile(path, false);
        standing = standing || core::IsAnyFile(path);
    }
    return !standing;
}

void RemoveRecordedFiles(core::Program& p, const FilesToRemove& files, GoneRecords& gone) {
    if (files.Empty()) return;
    // A file that could not go keeps its record: the next run tries again.
    if (DeleteRecordedFiles(p, files)) gone.Add(p.ConnectedLibraryName(), files.number);
}

void Removal::RemoveRecorded(const FilesToRemove& files) {
    if (DeleteRecordedFiles(p_, files)) gone_.Add(p_.ConnectedLibraryName(), files.number);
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
        std::vector<int32_t> gone;
        for (const auto& [number, files] : *records) {
            // Told only where files stand: a record whose files went (its
            // drop was refused) only goes.
            bool told = false;
            bool standing = false;
            for (const auto& [folder, name] : files) {
                const std::string path = folder + name;
                if (name.empty() || !core::IsAnyFile(path)) continue;
                if (!told) {
                    p.WriteLog("The removal of document #" + std::to_string(number) + " from library " + library +
                               " was cut short before its files went - they go now");
                    p.Separator();
                    told = true;
                }
                // A file that a document names again is that document's; one
                // no read could judge keeps its record for a later look.
                const int unreadBefore = guard.Unread();
                if (!guard.MayRemove(path, name)) {
                    standing = standing || guard.Unread() != unreadBefore;
                    continue;
                }
                p.RemoveFile(path, false);
                standing = standing || core::IsAnyFile(path);
            }
            if (!standing) gone.push_back(number);
        }
        core::ExcusedWork excused(p, core::Excused::kRecordDrop);
        if (!DropRecords(p, gone)) WarnRefused(p, "drop");
    });
}

}  // namespace removal
