// The source's versions to transfer and where their files are read from:
// the stored component files, or copies the DM client checks out into a
// temporary folder of this transfer's own.

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/program.h"
#include "core/sql_transaction.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "forms/main_window.h"
#include "transfer/transfer.h"

namespace transfer {

namespace {

// The text after the last "\" or "/".
std::string FileNameOf(const std::string& path) {
    // Takes the text after the last backslash or slash, whichever comes later. For example
    // "\\srv\lib/a.doc" gives "a.doc", and a path with neither separator comes back whole.
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// An empty string counts as having no separator, so an empty folder still gets a backslash added
// before the file name.
bool EndsWithSeparator(const std::string& s) { return !s.empty() && (s.back() == '\\' || s.back() == '/'); }

}  // namespace

// Fills VersionRows from the source's VERSIONS, COMPONENTS, PROFILE and PEOPLE rows. It leaves out
// labels starting with PR, component paths containing .PR or .WDF, and version 0, and orders by
// version, then subversion. It returns false, with TransferResult 0, when no row survives. It
// returns true without fetching when the document is skipped.
bool DocumentTransfer::CollectVersionRows() {
    auto& sql = p_.session.PcdSql;
    const std::string n = Num(v_.DocNumber);
    // Everything this call fills is reset first, so a repeated call starts from nothing.
    v_.VersionsNotProcessed = 0;
    v_.LostVersionFiles.clear();
    v_.VersionRows.clear();
    v_.VersionsFetched = false;

    // Every version the source holds, whatever is taken below: a Move may
    // give up the source only when all of them reach the target.
    v_.SourceVersionCount = Scalar("SELECT COUNT(*) FROM [OWNER].VERSIONS WHERE DOCNUMBER = " + n).ToLong();

    // Here VersionsFetched stays false, so CheckOutVersionFiles and WarnMissingVersions do nothing
    // later for this document.
    if (core::Upper(v_.SourceApplication.ToText()) == "FOLDER" || v_.SourceStorageType.ToText() == "P" ||
        v_.SourceObjectType != 0) {
        p_.WriteLog("NOT Getting Versions for Document #" + n);
        p_.Separator();
        return true;
    }
    v_.VersionsFetched = true;
    p_.ShowStatus("Fetching version(s) for Document #" + n);
    p_.Separator();

    const bool oracle = core::IsOracle(p_.facts.DatabaseEngine);
    const bool editTime = p_.facts.HasVersionEditTime;
    const bool keyId = p_.facts.HasEncryptionKeyId;
    // Columns are read by position below: 3 server, 4 path, 5 file name, 8 label, 10 version, 11
    // subversion, 19 profile read-only. Column 13 is LASTEDITTIME or LASTEDITDATE, so the
    // positions never shift. The optional key column comes last and is found by name.
    p_.RunSQL(std::string("SELECT PA.USER_ID, V.COMMENTS, PR.DOCSERVER_LOC, PR.PATH AS \"FILE_PATH\", "
                          "CO.PATH AS \"FILE_NAME\", V.LASTEDITDATE, PT.USER_ID, V.VERSION_LABEL, V.STATUS, "
                          "V.VERSION, V.SUBVERSION, V.FORCE_VERSION_RO, ") +
              (editTime ? "V.LASTEDITTIME" : "V.LASTEDITDATE") +
              ", V.PUBLISH_DATE, V.READONLY_DATE, V.STATUS, V.PREV_STATUS, PR.PD_OBJ_TYPE, PR.READONLY" +
              (keyId ? ", CO.ENCRYPTION_KEY_ID" : "") +
              " FROM [OWNER].VERSIONS V LEFT OUTER JOIN [OWNER].COMPONENTS CO ON CO.DOCNUMBER = V.DOCNUMBER "
              "AND CO.VERSION_ID = V.VERSION_ID LEFT OUTER JOIN [OWNER].PROFILE PR ON PR.DOCNUMBER = V.DOCNUMBER "
              "LEFT OUTER JOIN [OWNER].PEOPLE PA ON PA.SYSTEM_ID = V.AUTHOR "
              "LEFT OUTER JOIN [OWNER].PEOPLE PT ON PT.SYSTEM_ID = V.TYPIST "
              "WHERE V.VERSION_LABEL NOT LIKE 'PR%' AND (CO.PATH NOT LIKE '%.PR%' AND CO.PATH NOT LIKE '%.WDF%') "
              "AND PR.DOCNUMBER = " +
              n + (oracle ? " AND V.VERSION != 0 " : " AND V.VERSION <> 0 ") + "ORDER BY V.VERSION, V.SUBVERSION ");

    const std::string noVersions = "Error: There are no versions that are available for Document #" + n;
    // Logs the message `times` times, shows it only when errors are displayed, and always returns
    // false. It logs twice when the query found nothing and once when every row was skipped.
    auto failNoVersions = [&](int times) {
        for (int i = 0; i < times; ++i) {
            p_.WriteLog(noVersions);
            p_.Separator();
        }
        if (p_.Options().DisplayErrors()) {
            p_.platform.ui.MessageBox(noVersions, platform::mb::Exclamation, core::AppTitle());
        }
        v_.TransferResult = 0;
        return false;
    };
    if (sql->RowCount() == 0) {
        sql->ReleaseResults();
        return failNoVersions(2);
    }
    // This is the count before any row is skipped; WarnMissingVersions compares it with the rows
    // kept.
    v_.VersionRowTotal = sql->RowCount();
    int32_t keyIdColumn = 0;
    if (keyId) {
        // The search stops at the first match. If the column is not found, keyIdColumn stays 0 and
        // every row's EncryptionKeyId is empty.
        for (int32_t c = 1; c <= sql->ColumnCount() && keyIdColumn == 0; ++c) {
            if (sql->ColumnName(c) == "ENCRYPTION_KEY_ID") keyIdColumn = c;
        }
    }

    // The loop assumes the result is positioned on its first row. A continue in a do-while still
    // reaches the NextRow() test, so skipped rows do not stall the loop.
    do {
        auto value = [&](int32_t c) { return sql->ColumnValue(c); };
        auto text = [&](int32_t c) { return value(c).ToText(); };
        // A row blank in file name or label is dropped without counting in VersionsNotProcessed.
        if (value(5).IsBlank()) {
            p_.WriteLog(sql->ColumnName(5) + " is blank - not processing this version");
            p_.Separator();
            continue;
        }
        if (value(8).IsBlank()) {
            p_.WriteLog(sql->ColumnName(8) + " is blank - not processing this version");
            p_.Separator();
            continue;
        }
        // The source's own read-only mark; "Make target document read-only"
        // dates the target's mark but says nothing about the source.
        const bool readOnly = text(19) == "Y";
        // SourceReadOnly is only ever set here, never cleared. If several rows qualify, the
        // read-only date of the last one wins, and a blank date becomes the current time.
        if (readOnly) v_.SourceReadOnly = true;
        if (readOnly || p_.Options().TakeReadOnlyDate()) {
            const std::string date = core::Trim(text(15));
            v_.SourceReadOnlyDate = date.empty() ? NowText() : date;
        }
        // The server and path are joined and then given a separator. For example "\\srv\" and
        // "lib" give "\\srv\lib\" plus the file name. A path already ending in a separator gets
        // nothing added.
        std::string folder = core::Trim(text(3)) + core::Trim(text(4));
        if (!EndsWithSeparator(folder)) folder += "\\";
        const std::string path = folder + core::Trim(text(5));

        if (!p_.Options().MetadataOnly()) {
            std::string failure;
            p_.WriteLog("Confirming existence of version file " + path);
            p_.Separator();
            // The file counts as found only if the first call returns 1, and as non-empty only if
            // the second does. A failing row is counted in VersionsNotProcessed, and its label and
            // path are kept in LostVersionFiles, e.g. "2 (file \\srv\lib\a.doc)".
            if (p_.GetFileFN(path, 0) != 1) {
                failure = "Error: Unable to locate the version file " + path;
            } else if (p_.GetFileFN(path, 2) != 1) {
                failure = "Error: Version file " + path + " is zero-bytes";
            } else {
                p_.WriteLog("Version file " + path + " ok");
                p_.Separator();
            }
            if (!failure.empty()) {
                p_.WriteLog(failure);
                p_.Separator();
                ++v_.VersionsNotProcessed;
                v_.LostVersionFiles.push_back(core::Trim(text(8)) + " (file " + path + ")");
                continue;
            }
        }

        VersionRow row;
        row.AuthorId = value(1);
        row.Comments = value(2);
        row.FilePath = path;
        row.LastEditDate = value(6);
        row.TypistId = value(7);
        const std::string subversion = core::Trim(text(11));
        // A subversion other than "!" takes its version from the label's leading number, or from
        // the VERSION column when that number is 0. A label whose leading number is nonzero marks
        // a plain version with an empty KindValue. Any other label is kept as the KindValue, and
        // the log below calls that an attachment.
        if (!subversion.empty() && subversion != "!") {
            // The label names the version a subversion belongs to: in a
            // copy made by an earlier build VERSION stands one above it.
            const double version = dm::LeadingNumber(text(8));
            row.KindValue = version != 0 ? dm::FormatWhole(version) : core::Trim(text(10));
        } else if (dm::LeadingNumber(text(8)) != 0) {
            row.KindValue = "";
        } else {
            row.KindValue = core::Trim(text(8));
        }
        row.Status = value(9);
        row.ForceReadOnly = dm::FormatWhole(dm::LeadingNumber(text(12)));
        row.LastEditTime = value(13);
        row.PublishDate = value(14);
        row.ReadOnlyDate = value(15);
        row.StatusNumber = dm::FormatWhole(dm::LeadingNumber(text(16)));
        row.PrevStatus = dm::FormatWhole(dm::LeadingNumber(text(17)));
        row.VersionLabel = value(8);
        row.VersionNumber = value(10);
        row.SubVersion = value(11);
        row.FileName = core::Trim(text(5));
        row.ObjectType = value(18);
        row.EncryptionKeyId = keyIdColumn > 0 ? text(keyIdColumn) : "";
        // These are overwritten for every kept row, so they hold the server and path of the last
        // one.
        v_.SourceDocServer = core::Trim(text(3));
        v_.SourceDocPath = core::Trim(text(4));
        v_.VersionRows.push_back(row);

        const std::string k = Num(static_cast<int64_t>(v_.VersionRows.size()));
        if (!subversion.empty() && subversion != "!") {
            p_.WriteLog("Adding subversion row " + k);
        } else if (row.KindValue.empty()) {
            p_.WriteLog("Adding version row " + k);
            p_.Separator();
        } else {
            p_.WriteLog("Adding attachment row " + k);
        }
    } while (sql->NextRow());
    sql->ReleaseResults();
    p_.Separator();

    if (v_.VersionRows.empty()) return failNoVersions(1);
    p_.WriteLog(Num(static_cast<int64_t>(v_.VersionRows.size())) + " version(s) will be processed");
    p_.Separator();
    return true;
}

// TempDirectory is set only on success. The copy paths are made by plain concatenation onto it, so
// they rely on Path() ending in a separator.
bool DocumentTransfer::MakeTempDirectory() {
    if (!tempFolder_.Make(p_.platform.system.TempFolder(), v_.DocNumber)) return false;
    v_.TempDirectory = tempFolder_.Path();
    return true;
}

// Runs only when versions were fetched and check-outs are wanted. It clears the source's check-out
// state, checks each DM version out into the transfer's own folder, and points each row at its
// copy. Rows without a copy are dropped. The source's own state is then restored in one
// transaction.
bool DocumentTransfer::CheckOutVersionFiles() {
    if (!v_.VersionsFetched || !p_.Options().CheckOutVersions()) return true;
    auto& s = p_.session;
    auto& sql = s.PcdSql;
    const std::string n = Num(v_.DocNumber);

    p_.ShowStatus("Setting up for processing encrypted documents");
    p_.Separator();
    v_.PendingTempFiles.clear();
    // The copies go to a folder of this transfer's own, so that removing
    // them never touches a file of anybody else's.
    if (!MakeTempDirectory()) {
        Fail("Error: Unable to create a temporary folder in " + p_.platform.system.TempFolder() +
             " for the copies of Document #" + n);
        return false;
    }
    // The check-outs write CHECKOUT rows and a status of their own: both go
    // again on every way out (RestoreSourceState).
    v_.CheckOutsWritten = true;
    v_.SourceStatusChanged = true;
    // When the status at entry is 3, the CHECKOUT rows are removed before the status is set to 0.
    if (v_.SourceStatus == 3) {
        p_.RunSQL("DELETE FROM [OWNER].CHECKOUT WHERE DOCNUMBER = " + n);
        sql->ReleaseResults();
    }
    p_.RunSQL("UPDATE [OWNER].PROFILE SET STATUS = 0 WHERE DOCNUMBER = " + n);
    sql->ReleaseResults();

    // Does nothing when no profile is open. Otherwise it unlocks and closes the profile and drops
    // it, so GetProfile below starts afresh.
    auto unlock = [&](const char* when) {
        if (!s.CurrentProfile) return;
        p_.WriteLog(std::string("Unlocking Profile at ") + when);
        s.CurrentProfile->Unlock(3, 0, v_.TempDirectory, 0);
        s.CurrentProfile->Close();
        s.CurrentProfile.reset();
        p_.Separator();
    };
    unlock("beginning");

    s.CurrentProfile = s.ConnectedLibrary->GetProfile(v_.DocNumber);
    if (!s.CurrentProfile) {
        p_.WriteLog("Error: Unable to set Profile object for document #" + n);
        p_.Separator();
    } else {
        auto versions = s.CurrentProfile->Versions();
        const int32_t count = versions ? versions->Count() : 0;
        if (count == 0) {
            p_.WriteLog("No versions found for Profile object for document #" + n);
        } else {
            p_.WriteLog("Processing " + Num(count) + " version(s)");
            p_.Separator();
            // The due date is 24 × 365 hours ahead, written YYYY-MM-DD. That is 10 characters plus
            // the terminator, well within the 16-byte buffer.
            auto due = platform::ToLocal(p_.platform.clock.Now() + std::chrono::hours(24 * 365));
            char dueText[16];
            std::snprintf(dueText, sizeof dueText, "%04d-%02d-%02d", due.year, due.month, due.day);
            const std::string user = s.ConnectedLibrary->UserId();
            for (int32_t k = 1; k <= count; ++k) {
                s.CurrentVersion = versions->Item(k);
                if (!s.CurrentVersion) {
                    p_.WriteLog("Error: Unable to set Version object for item #" + Num(k));
                    p_.Separator();
                    continue;
                }
                const std::string label = s.CurrentVersion->Label();
                // The copy's path is predicted from the stored file's name. CheckOut's result is
                // not read, so the existence test decides whether the copy is recorded.
                const std::string copy = v_.TempDirectory + FileNameOf(s.CurrentVersion->FilePath());
                p_.WriteLog("Checking out version " + label + " to " + copy);
                p_.Separator();
                s.CurrentVersion->CheckOut(dm::Variant(std::string(dueText)), OwnCheckOutComment(user),
                                           v_.TempDirectory);
                std::error_code ec;
                if (!std::filesystem::is_regular_file(std::filesystem::path(copy), ec)) {
                    p_.WriteLog(copy + " not found");
                    p_.Separator();
                } else {
                    v_.PendingTempFiles.push_back({label, copy});
                }
                // The profile is unlocked after each check-out, so the next version can be checked
                // out.
                s.CurrentProfile->Unlock(3, 0, v_.TempDirectory, 0);
            }
        }
    }

    // Each row takes its version's copy. A row without one is not
    // transferred: its stored file is not what the target is to receive.
    std::vector<bool> copied(v_.VersionRows.size(), false);
    // Each copy goes to the first row with its label and then stops. With two rows labelled "2",
    // only the first gets a copy, and the second is dropped below even if two copies of "2" exist.
    for (const auto& pending : v_.PendingTempFiles) {
        for (size_t r = 0; r < v_.VersionRows.size(); ++r) {
            if (v_.VersionRows[r].VersionLabel.ToText() == pending.Label) {
                if (!copied[r]) {
                    v_.VersionRows[r].FilePath = pending.Path;
                    copied[r] = true;
                }
                break;
            }
        }
    }
    std::vector<VersionRow> kept;
    // Kept rows stay in their query order. Each dropped row adds one to VersionsNotProcessed.
    for (size_t r = 0; r < v_.VersionRows.size(); ++r) {
        if (copied[r]) {
            kept.push_back(v_.VersionRows[r]);
            continue;
        }
        p_.WriteLog("Error: No checked-out copy was made of version " + v_.VersionRows[r].VersionLabel.ToText() +
                    " of Document #" + n + " - not processing this version");
        p_.Separator();
        ++v_.VersionsNotProcessed;
    }
    v_.VersionRows = std::move(kept);

    // The check-outs' own rows go now; the source's state at entry comes
    // back at the end of the transfer.
    // In one unit: the source is never left checked out with no check-out
    // row, and a user's check-out row stays.
    core::SqlTransaction unit(p_);
    // CheckOutsWritten is cleared only if the transaction finishes. If it fails,
    // RestoreSourceState still sees the check-outs as outstanding.
    unit.Run("DELETE FROM [OWNER].CHECKOUT WHERE " + OwnCheckOuts());
    unit.Run("UPDATE [OWNER].PROFILE SET STATUS = " + Num(v_.SourceStatus) + " WHERE DOCNUMBER = " + n);
    const bool ended = unit.Finish();
    if (ended) v_.CheckOutsWritten = false;

    s.CurrentVersion.reset();
    // The final unlock runs before the failure return, so a refused transaction still leaves no
    // profile open.
    unlock("end");
    if (!ended) {
        Refused("the end of the check-outs of the source");
        return false;
    }

    if (v_.VersionRows.empty()) {
        Fail("Error: There are no versions that are available for Document #" + n);
        return false;
    }
    return true;
}

void DocumentTransfer::WarnMissingVersions() {
    if (!v_.VersionsFetched || p_.Options().Copy()) return;
    // With 5 rows fetched and 3 kept, the log reads "processing 3 of 5". Copy transfers never
    // warn.
    const auto taken = static_cast<int32_t>(v_.VersionRows.size());
    if (v_.VersionRowTotal > taken) {
        p_.WriteLog("Warning: Not all versions of Document #" + Num(v_.DocNumber) +
                    " were found - will only be processing " + Num(taken) + " of " + Num(v_.VersionRowTotal) +
                    " versions");
        p_.Separator();
    }
}

void DocumentTransfer::RemoveTempFiles() {
    // Each copy is removed before its folder. Both lists are cleared, so a second call does
    // nothing.
    for (const auto& pending : v_.PendingTempFiles) p_.RemoveFile(pending.Path, false);
    v_.PendingTempFiles.clear();
    if (!v_.TempDirectory.empty()) {
        tempFolder_.Remove();
        v_.TempDirectory.clear();
    }
}

// Once per process: the check-out folders of transfers that died with
// their process.
void DocumentTransfer::SweepAbandonedTempFolders() {
    // The flag is set before the sweep, so a later call returns at once whatever the sweep removed
    // or failed to remove.
    if (tempFoldersSwept_) return;
    tempFoldersSwept_ = true;
    const int removed = TempFolder::SweepAbandoned(p_.platform.system.TempFolder());
    if (removed > 0) {
        p_.WriteLog("Removed " + Num(removed) + " temporary folder(s) left by an earlier run in " +
                    p_.platform.system.TempFolder());
        p_.Separator();
    }
}

}  // namespace transfer
