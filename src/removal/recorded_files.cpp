#include "removal/recorded_files.h"

#include <cstdint>
#include <map>
#include <utility>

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

std::string DropFilesRecordStatement(int32_t number) {
    return "DELETE FROM [OWNER].COMPONENTS WHERE DOCNUMBER = " + RecordNumber(number);
}

namespace {

// Drops the record of document number; a refusal leaves it to the next
// run's start, which finds its files gone.
void DropRecord(core::Program& p, int32_t number) {
    core::GoOn(p, kRemoveDocument, [&] {
        p.RunSQLAccepted(DropFilesRecordStatement(number));
        Release(p);
    });
}

}  // namespace

void RemoveRecordedFiles(core::Program& p, const FilesToRemove& files) {
    if (files.Empty()) return;
    bool standing = false;
    for (const auto& path : files.Paths()) {
        p.RemoveFile(path, false);
        standing = standing || core::IsAnyFile(path);
    }
    // A file that could not go keeps its record: the next run tries again.
    if (!standing) DropRecord(p, files.number);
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
            if (!standing) DropRecord(p, number);
        }
    });
}

}  // namespace removal
