#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/file_paths.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "core/sql_transaction.h"
#include "core/text.h"
#include "dmclient/dm_error.h"
#include "forms/main_window.h"
#include "platform/system.h"
#include "removal/component_files.h"
#include "removal/first_version_name.h"
#include "removal/recorded_files.h"
#include "removal/removal.h"
#include "removal/sql_reads.h"

namespace removal {

namespace {

// The one statement that points a document's component rows at a new file
// name, whatever their version. False when the library refused it.
bool RenameComponentRows(core::Program& p, const std::string& number, const std::string& oldName,
                         const std::string& newName) {
    const bool accepted =
        p.RunSQLAccepted("UPDATE [OWNER].COMPONENTS SET PATH = '" + core::DoubleApostrophes(newName) +
                         "' WHERE DOCNUMBER = " + number + " AND UPPER(PATH) = '" +
                         core::DoubleApostrophes(core::Upper(oldName)) + "'");
    Release(p);
    return accepted;
}

// Whether any of the document's component rows that `where` picks stand,
// read after a step on them ended in a way that does not tell (a raised
// error); nothing when they cannot be read.
std::optional<bool> ComponentRowsStand(core::Program& p, const std::string& number, const std::string& where) {
    std::optional<bool> stand;
    try {
        if (p.RunSQLAccepted("SELECT COUNT(*) FROM [OWNER].COMPONENTS WHERE DOCNUMBER = " + number + " AND " +
                             where)) {
            stand = ColumnNumber(p, 1) > 0;
        }
        Release(p);
    } catch (const dm::DmError&) {
        // What was read stands; an error here says nothing of the rows.
    }
    return stand;
}

// Whether the document's component rows still name the old file name.
std::optional<bool> RowsKeepName(core::Program& p, const std::string& number, const std::string& oldName) {
    return ComponentRowsStand(p, number, "UPPER(PATH) = '" + core::DoubleApostrophes(core::Upper(oldName)) + "'");
}

}  // namespace

bool Removal::ChangeFirstVersion(int32_t docNumber, const std::string& versionLabel) {
    if (docNumber == 0) return false;
    core::Program& p = p_;
    const std::string n = std::to_string(docNumber);
    auto fail = [&](int32_t number, const std::string& source, const std::string& description) {
        p.Separator();
        p.WriteLog("ChangeFirstVersion:");
        p.ReportError(number, source, description);
        p.Separator();
        return false;
    };
    // While the promoted file stands under its old and its new name, the
    // name its rows do not use goes, however the fix-up ends. Where the
    // rows' renaming tells nothing (a raised error), they are read; where
    // they cannot be, both names stay and the fix-up fails, so that the
    // copy goes with both.
    struct {
        bool pending = false;
        std::string oldName, oldPath, newPath;
    } second;
    auto dropSecondName = [&](std::optional<bool> rowsRenamed) {
        if (!second.pending) return true;
        second.pending = false;
        if (!rowsRenamed) {
            if (const auto kept = RowsKeepName(p, n, second.oldName)) rowsRenamed = !*kept;
        }
        if (!rowsRenamed) {
            p.WriteLog("Error: Unable to tell whether the component rows of document #" + n + " name " +
                       second.oldPath + " or " + second.newPath + " - both stay");
            p.Separator();
            return false;
        }
        p.RemoveFile(*rowsRenamed ? second.oldPath : second.newPath, false);
        return true;
    };

    // The placeholder's files, once its component rows may have become
    // their record: each goes once its record is taken, as soon as the rows
    // are known gone, however the fix-up ends; a kill before that leaves
    // the record to the next run's start. The promoted file takes the name
    // of one of them only where this fix-up took that file's record, the
    // file went and the drop of the record took its row: a record another
    // run took over names a file that run removes, and no record names a
    // file a document uses. False when the take or the drop of that record
    // was refused.
    struct {
        bool pending = false;
        // The file whose name the promoted file is to take: its place among
        // the files' names, -1 for none; and what became of it.
        int reused = -1;
        FileFate reusedFate = FileFate::kKept;
        std::string placeholderId;
        FilesToRemove files;
    } placeholder;
    auto dropPlaceholderFiles = [&](std::optional<bool> rowsGone) {
        if (!placeholder.pending) return true;
        if (!rowsGone) {
            const auto stand = ComponentRowsStand(p, n, "VERSION_ID = " + placeholder.placeholderId);
            if (stand) rowsGone = !*stand;
        }
        // Rows that stand, or may, keep their files.
        if (!rowsGone || !*rowsGone) return true;
        placeholder.pending = false;
        p.WriteLog("Removing any empty component files found for Document #" + n);
        p.Separator();
        const auto fates = DeleteRecordedFiles(p, placeholder.files);
        p.Separator();
        if (std::find(fates.begin(), fates.end(), FileFate::kGone) != fates.end()) {
            gone_.Add(p.ConnectedLibraryName(), docNumber);
        }
        if (placeholder.reused < 0) return true;
        auto& fate = placeholder.reusedFate;
        fate = fates.at(static_cast<size_t>(placeholder.reused));
        if (fate == FileFate::kGone) {
            const auto dropped = DropTakenRecord(
                p, placeholder.files, placeholder.files.rowNames.at(static_cast<size_t>(placeholder.reused)));
            if (!dropped) {
                fate = FileFate::kUntold;
            } else if (!*dropped) {
                fate = FileFate::kAnothers;
            }
        }
        if (fate != FileFate::kUntold) return true;
        p.WriteLog("Error: Unable to take the record of the removed first version of document #" + n +
                   " in library " + p.ConnectedLibraryName() + " - its version file keeps its name");
        p.Separator();
        return false;
    };

    try {
        p.WriteLog("Special processing for first item of document #" + n);
        p.Separator();

        // The count of versions and the placeholder's id in one read.
        p.RunSQL("SELECT COUNT(*), MIN(CASE WHEN VERSION_LABEL = '1' THEN VERSION_ID END) FROM [OWNER].VERSIONS "
                 "WHERE DOCNUMBER = " + n);
        const double versions = ColumnNumber(p, 1);
        const std::string placeholderId = ColumnWhole(p, 2);
        Release(p);
        if (versions == 0) {
            p.WriteLog("No versions found for document #" + n);
            p.Separator();
            return true;
        }

        // The version that replaces the placeholder is found while the
        // placeholder still stands: without one, the document keeps it.
        std::string label = versionLabel;
        std::string itemId = "0";
        const bool isVersion = label.empty() || dm::LeadingNumber(label) != 0;
        if (label.empty()) {
            // The lowest version by number: by label text '10' would come before '2'.
            p.RunSQL("SELECT VERSION_ID, VERSION_LABEL FROM [OWNER].VERSIONS WHERE DOCNUMBER = " + n +
                     " AND VERSION_ID <> " + placeholderId + " ORDER BY VERSION, VERSION_LABEL");
            if (RowCount(p) > 0) {
                itemId = ColumnWhole(p, 1);
                label = ColumnText(p, 2);
            }
            Release(p);
        }
        if (isVersion) {
            p.WriteLog("Special Processing for first version with label '" + label + "'");
        } else {
            p.WriteLog("Special Processing for an attachment with version label '" + label + "'");
        }
        p.Separator();

        const std::string quotedLabel = core::DoubleApostrophes(label);
        if (!versionLabel.empty()) {
            p.RunSQL("SELECT VERSION_ID FROM [OWNER].VERSIONS WHERE DOCNUMBER = " + n + " AND VERSION_LABEL = '" +
                     quotedLabel + "' AND VERSION_ID <> " + placeholderId);
            itemId = ColumnWhole(p, 1);
            Release(p);
        }
        if (itemId == "0") {
            p.WriteLog("No version labelled '" + label + "' found for document #" + n + " - first version kept");
            p.Separator();
            return true;
        }

        // The placeholder's files and the promoted version's file, in one
        // read, before any row goes: a refused read leaves rows and files
        // together.
        std::vector<std::pair<std::string, std::string>> placeholderFiles;
        bool promotedFound = false;
        std::string directory, fileName;
        if (!p.RunSQLAccepted("SELECT P.DOCSERVER_LOC, P.PATH, C.PATH, C.VERSION_ID FROM [OWNER].COMPONENTS C, "
                              "[OWNER].PROFILE P WHERE P.DOCNUMBER = C.DOCNUMBER AND C.DOCNUMBER = " +
                              n + " AND C.VERSION_ID IN (" + placeholderId + ", " + itemId + ")")) {
            const std::string refusal = p.SqlErrorReport();
            Release(p);
            p.WriteLog("Error: Unable to read the component files of document #" + n + " in library " +
                       p.ConnectedLibraryName() + " - its first version stays as it is: " + refusal);
            p.Separator();
            return false;
        }
        if (RowCount(p) > 0) {
            do {
                const std::string id = ColumnWhole(p, 4);
                if (id == placeholderId && placeholderId != "0") {
                    placeholderFiles.emplace_back(ColumnText(p, 1) + ColumnText(p, 2) + ColumnText(p, 3),
                                                  ColumnText(p, 3));
                } else if (id == itemId && !promotedFound) {
                    promotedFound = true;
                    directory = core::Trim(ColumnText(p, 1)) + core::Trim(ColumnText(p, 2));
                    fileName = core::Trim(ColumnText(p, 3));
                }
            } while (NextRow(p));
        }
        Release(p);
        const auto newName = promotedFound ? FirstVersionFileName(fileName) : std::nullopt;
        const std::string newPath = newName ? directory + *newName : std::string();

        // The placeholder's rows go first and its files after: a cut between
        // them leaves a file that only its record names, never a row naming
        // a file that is gone. Once the component rows are gone, so are
        // their files.
        FilesToRemove doomed;
        doomed.number = docNumber;
        // Whether a row of the placeholder names no file that goes.
        bool rowsBeside = false;
        // The file that goes whose name the promoted file takes, -1 for none.
        int reused = -1;
        if (placeholderId != "0") {
            ComponentFileGuard guard(p, docNumber);
            for (const auto& [path, name] : placeholderFiles) {
                const bool known = std::find(doomed.rowNames.begin(), doomed.rowNames.end(), name) != doomed.rowNames.end();
                if (!known && !name.empty() && core::IsNormalFile(path) && guard.MayRemove(path, name)) {
                    doomed.folder = path.substr(0, path.size() - name.size());
                    std::error_code ec;
                    if (reused < 0 && !newPath.empty() &&
                        std::filesystem::equivalent(core::NativePath(path), core::NativePath(newPath), ec)) {
                        reused = static_cast<int>(doomed.rowNames.size());
                    }
                    doomed.rowNames.push_back(name);
                } else if (!known) {
                    rowsBeside = true;
                }
            }
            // A file no read could judge keeps its rows: the document stays
            // as it is.
            if (guard.Unread() > 0) return false;
            // Rows may stand that the read did not show.
            if (placeholderFiles.empty()) rowsBeside = true;
        }
        p.WriteLog("Removing empty version from VERSIONS and COMPONENTS tables");
        p.Separator();
        // One unit: the placeholder's rows go and the promoted version takes
        // its label with its activity rows, or nothing changes, so that a
        // copy cut here and then kept as edited is never left half fixed
        // up. The rows of the files that go become the record of them; the
        // rest of the placeholder's component rows are deleted.
        std::vector<std::string> statements = RecordFilesStatements(doomed, placeholderId);
        if (rowsBeside) {
            statements.push_back("DELETE FROM [OWNER].COMPONENTS WHERE DOCNUMBER = " + n +
                                 " AND VERSION_ID = " + placeholderId);
        }
        statements.push_back("DELETE FROM [OWNER].VERSIONS WHERE DOCNUMBER = " + n + " AND VERSION_ID = " +
                             placeholderId);
        statements.push_back("DELETE FROM [OWNER].ACTIVITYLOG WHERE DOCNUMBER = " + n + " AND VERSION_LABEL = '1'");
        statements.push_back("UPDATE [OWNER].VERSIONS SET VERSION_LABEL = '1' WHERE DOCNUMBER = " + n +
                             " AND VERSION_ID = " + itemId);
        // The promoted version's own activity rows follow it.
        statements.push_back("UPDATE [OWNER].ACTIVITYLOG SET VERSION_LABEL = '1' WHERE DOCNUMBER = " + n +
                             " AND VERSION_LABEL = '" + quotedLabel + "'");
        // A raised error from here on leaves open whether the rows went.
        placeholder = {!doomed.Empty(), reused, FileFate::kKept, placeholderId, doomed};
        std::string refusal;
        bool done = false;
        {
            core::SqlTransaction unit(p);
            for (const auto& statement : statements) {
                if (!unit.Run(statement)) {
                    refusal = p.SqlErrorReport();
                    break;
                }
            }
            done = unit.Finish();
            if (!done && refusal.empty()) refusal = unit.Refusal();
        }
        if (!done) {
            // Rolled back, the rows stand with their files.
            placeholder.pending = false;
            p.WriteLog("Error: Unable to remove the empty first version of document #" + n + " in library " +
                       p.ConnectedLibraryName() + ": " + refusal);
            p.Separator();
            return false;
        }
        if (!dropPlaceholderFiles(true)) return false;

        if (!promotedFound) {
            p.WriteLog("Warning: No components found for document #" + n + " in library " + p.ConnectedLibraryName());
            p.Separator();
            return true;
        }
        const std::string oldPath = directory + fileName;

        if (!p.Options().MetadataOnly() && p.GetFileFN(oldPath, 0) != 1) {
            p.WriteLog("Error: Unable to locate the version file " + oldPath + " - cannot continue special processing");
            return false;
        }

        p.ShowStatus("Processing component " + fileName + " in directory " + directory);
        p.Separator();

        if (!newName) return fail(5, "Dorvane", "Invalid procedure call or argument");
        if (core::Upper(*newName) == core::Upper(fileName)) {
            p.WriteLog("NOT necessary to rename this component");
            p.Separator();
            return true;
        }
        p.WriteLog("New file name will be \"" + *newName + "\"");
        p.Separator();

        if (reused >= 0 && placeholder.reusedFate == FileFate::kAnothers) {
            p.WriteLog("The file " + newPath + " is another run's to remove - version/subversion '" + label +
                       "' keeps its file name \"" + fileName + "\"");
            p.Separator();
            return true;
        }
        if (core::IsNormalFile(newPath)) {
            // The placeholder's own file, which could not go, keeps its
            // record: its name is not given while the record names it.
            if (reused < 0) {
                ComponentFileGuard guard(p, docNumber);
                if (guard.MayRemove(newPath, *newName)) p.RemoveFile(newPath, false);
            }
            if (core::EntryExists(newPath)) {
                p.WriteLog("Error: Unable to remove " + newPath);
                p.Separator();
                return true;
            }
        }

        p.WriteLog("Renaming file for document #" + n + " version/subversion '" + label + "' component \"" + oldPath +
                   "\" to \"" + newPath + "\"");
        p.Separator();
        // The file gets its new name beside the old one, the rows follow and
        // the old name goes last: a cut at any point leaves every row naming
        // a file that stands. A file server without second names renames.
        std::error_code ec;
        const bool linked = p.platform.system.LinkFile(core::NativePath(oldPath), core::NativePath(newPath), ec);
        if (!linked) std::filesystem::rename(core::NativePath(oldPath), core::NativePath(newPath), ec);
        if (ec) {
            return ec == std::errc::no_such_file_or_directory ? fail(53, "Dorvane", "File not found")
                                                              : fail(75, "Dorvane", "Path/File access error");
        }

        if (core::IsNormalFile(newPath)) {
            second = {linked, fileName, oldPath, newPath};
            p.WriteLog("Processing Component Path change for document #" + n + " version/subversion '" + label +
                       "' component row");
            p.Separator();
            // Accepted, the rows name the new name; otherwise they are read:
            // an error raised while the statement ran leaves open whether
            // it took effect.
            const bool renamed = RenameComponentRows(p, n, fileName, *newName);
            return dropSecondName(renamed ? std::optional<bool>(true) : std::nullopt);
        }
        p.WriteLog("Error: Unable to process Component Path Change");
        p.Separator();
        // Whatever now stands under the new name is the component: the row
        // must not keep naming a file that is gone.
        if (!core::EntryExists(oldPath) && core::EntryExists(newPath)) RenameComponentRows(p, n, fileName, *newName);
        return true;
    } catch (const dm::DmError& e) {
        fail(e.Number(), e.Source(), e.Description());
        dropPlaceholderFiles(std::nullopt);
        dropSecondName(std::nullopt);
        return false;
    }
}

}  // namespace removal
