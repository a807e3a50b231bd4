#include "removal/recorded_files.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "core/checked_work.h"
#include "core/dm_calls.h"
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

std::vector<std::string> DropRecordsStatements(const std::vector<int32_t>& numbers) {
    // A statement's text stays short enough for any server.
    constexpr size_t kPerStatement = 200;
    std::vector<std::string> statements;
    for (size_t first = 0; first < numbers.size(); first += kPerStatement) {
        std::string statement = "DELETE FROM [OWNER].COMPONENTS WHERE DOCNUMBER IN (";
        for (size_t i = first; i < std::min(numbers.size(), first + kPerStatement); ++i) {
            if (i > first) statement += ", ";
            statement += RecordNumber(numbers[i]);
        }
        statement += ")";
        statements.push_back(std::move(statement));
    }
    return statements;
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
    for (const auto& [library, numbers] : byLibrary) {
        bool reached = false;
        core::GoOn(p, kRemoveDocument, [&] { reached = p.ConnectLibrary(library); });
        if (reached && !DropRecords(p, numbers)) {
            p.WriteLog("Warning: Library " + p.ConnectedLibraryName() +
                       " refused to drop the records of removed files - " +
                       std::string(core::ExcuseReason(core::Excused::kRecordDrop)));
            p.Separator();
        }
    }
    if (!connected.empty()) core::PassOver([&] { p.ConnectLibrary(connected); });
}

void RemoveRecordedFiles(core::Program& p, const FilesToRemove& files, GoneRecords& gone) {
    if (files.Empty()) return;
    bool standing = false;
    for (const auto& path : files.Paths()) {
        p.RemoveFile(path, false);
        standing = standing || core::IsAnyFile(path);
    }
    // A file that could not go keeps its record: the next run tries again.
    if (!standing) gone.Add(p.ConnectedLibraryName(), files.number);
}

void FinishRecordedRemovals(core::Program& p) {
    core::GoOn(p, kRemoveDocument, [&] {
        // By document, in the order they were recorded.
        std::map<int32_t, std::vector<std::pair<std::string, std::string>>> records;
        if (p.RunSQLAccepted("SELECT DOCNUMBER, ALTERNATE_PATH, PATH FROM [OWNER].COMPONENTS WHERE DOCNUMBER < 0")) {
            if (RowCount(p) > 0) {
                do {
                    const double record = ColumnNumber(p, 1);
                    if (record < 0 && record >= -INT32_MAX) {
                        records[static_cast<int32_t>(-record)].emplace_back(ColumnText(p, 2), ColumnText(p, 3));
                    }
                } while (NextRow(p));
            }
        }
        Release(p);
        if (records.empty()) return;
        const std::string library = p.ConnectedLibraryName();
        // No document is left out of the look for another that names a
        // file: none of them is the removed one any more.
        ComponentFileGuard guard(p, 0);
        std::vector<int32_t> gone;
        for (const auto& [number, files] : records) {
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
                // A file that a document names again is that document's.
                if (!guard.MayRemove(path, name)) continue;
                p.RemoveFile(path, false);
                standing = standing || core::IsAnyFile(path);
            }
            if (!standing) gone.push_back(number);
        }
        DropRecords(p, gone);
    });
}

}  // namespace removal
