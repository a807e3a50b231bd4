/*
 * Connects the session to a DM library by name and fills the connection facts that later SQL
 * relies on. ConnectLibrary builds the library cache once and settles the table owner, from the
 * cache or through CheckSQLSettings. It then picks the library object, BindConnectedLibrary points
 * the SQL object at it and sets engine-specific fragments, and ReadLibraryFacts fills the cache
 * row. Cache cells, once filled, are reused, so a later connection skips reads already made.
 * Failures go through ConnectLibraryFailure, which rebinds to the DM's current library so the
 * session, the SQL object and the facts describe one library.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/dm_calls.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "forms/main_window.h"

namespace core {

namespace {

// Written into cache cells that ReadLibraryFacts later reads back as LeadingNumber != 0.
std::string Flag(bool b) { return b ? "-1" : "0"; }

// The library list failed while it was walked.
struct LibraryListFailure {};

}  // namespace

// The name is trimmed and upper-cased. An empty name fails, and a request for the library already
// connected returns true without any work.
bool Program::ConnectLibrary(const std::string& libraryName) {
    const std::string name = Upper(Trim(libraryName));
    if (name.empty()) return ConnectLibraryFailure(name, "");
    if (!CheckFusion("ConnectLibrary")) return false;
    if (session.ConnectedLibrary && Upper(ConnectedLibraryName()) == name) return true;

    std::string saved;
    // Kept so the library and owner can be put back if the new library names no user.
    const dm::LibraryPtr previous = session.ConnectedLibrary;
    const std::string previousOwner = facts.SqlOwner;
    try {
        // The cache is built on the first call only, from the DM list in its order. The user
        // label's tooltip names the primary library.
        if (!LibraryArray.Built()) {
            std::vector<std::string> names;
            int32_t count = session.DmLibraries->Count();
            for (int32_t i = 1; i <= count; ++i) {
                auto lib = session.DmLibraries->Item(i);
                names.push_back(Upper(lib->Name()));
                if (lib->IsPrimary().IsBooleanTrue()) {
                    MainWindow.LabelUserName.SetToolTip(lib->UserId() + " primary library is " + lib->Name());
                }
            }
            LibraryArray.Build(names);
        }
        int row = LibraryArray.FindRow(name);
        // Row 0 is shared by every library outside the list, so facts read for such a library land
        // there.
        if (row == 0) {
            WriteLog("Warning: Unable to define library " + name + " in requisite Library Array");
            Separator();
        }

        // The owner before this attempt, handed to ConnectLibraryFailure so it can be restored
        // when the session ends up on another library.
        saved = facts.SqlOwner;
        if (!LibraryArray.Cell(row, LibraryCache::kOwner).empty()) {
            facts.SqlOwner = LibraryArray.Cell(row, LibraryCache::kOwner);
        } else if (!CheckSQLSettings(name)) {
            // The owner of its tables is not guessed.
            return ConnectLibraryFailure(name, saved);
        }
        // The owner settled here is cached, so the next connection to this library skips
        // CheckSQLSettings.
        if (!facts.SqlOwner.empty()) LibraryArray.Cell(row, LibraryCache::kOwner) = facts.SqlOwner;

        WriteLog("Connecting to library " + name);
        Separator();

        // DM errors while walking the list become LibraryListFailure, which gets the message about
        // the LIBS object instead of the general report.
        try {
            int32_t count = session.DmLibraries->Count();
            for (int32_t i = 1; i <= count; ++i) {
                auto lib = session.DmLibraries->Item(i);
                if (Upper(lib->Name()) == name) {
                    WriteLog("Setting Lib object to " + lib->Name());
                    session.ConnectedLibrary = lib;
                    Separator();
                    break;
                }
            }
        } catch (const dm::DmError&) {
            throw LibraryListFailure{};
        }

        if (!session.ConnectedLibrary) {
            WriteLog("Error: Unable to set LIB object - cannot continue");
            return ConnectLibraryFailure(name, saved);
        }
        auto& lib = session.ConnectedLibrary;
        // Connect may raise a DmError, which is caught by the general handler below.
        lib->Connect();
        std::string userId = lib->UserId();
        if (userId.empty()) {
            WriteLog("Error: Library UserName not identified");
            // Stay with the library the SQL object is still bound to, so the
            // session and its facts describe one library.
            session.ConnectedLibrary = previous;
            facts.SqlOwner = previousOwner;
            return false;
        }
        MainWindow.LabelUserName.SetCaption(userId);
        MainWindow.LabelPrimaryGroup.SetCaption(lib->PrimaryGroup());
        MainWindow.LabelLibraryName.SetCaption(lib->Name());

        // Binding must come first: ReadLibraryFacts runs its statements through the SQL object,
        // which must already point at this library.
        if (!BindConnectedLibrary(row, true)) return ConnectLibraryFailure(name, saved);

        // The walk above leaves the earlier library in place when no name matched, and this check
        // turns that case into a failure.
        if (Upper(lib->Name()) != name) return ConnectLibraryFailure(name, saved);

        if (!ReadLibraryFacts(row)) return ConnectLibraryFailure(name, saved);
        auto t = platform::ToLocal(platform.clock.Now());
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        WriteLog("Connected to " + facts.DatabaseEngineName + " Library Object " + lib->Name() + " at " + clock);
        Separator();
        return true;
    } catch (const LibraryListFailure&) {
        Separator();
        std::string text = std::string("Error: The LIBS object is not set.") + "\r\n" +
                           "This indicates a problem with how " + kProductName +
                           " accesses the DM API on your computer";
        WriteLog(text);
        Separator();
        if (DisplayErrors()) platform.ui.MessageBox(text, platform::mb::Critical, AppTitle());
    } catch (const dm::DmError& e) {
        Separator();
        WriteLog("ConnectLibrary:");
        ReportError(e);
    }
    return ConnectLibraryFailure(name, saved);
}

// Binds the SQL object to the connected library and sets the engine, owner
// and dialect fragments. False when the SQL object cannot be created.
bool Program::BindConnectedLibrary(int row, bool logSteps) {
    // The SQL object is created and given the security token only once; later calls only point it
    // at the connected library.
    auto& sql = session.PcdSql;
    auto& lib = session.ConnectedLibrary;
    if (!sql) {
        if (logSteps) WriteLog("Setting PCDClient.PCDSQL Object");
        sql = platform.dm.CreateSql(dm::kSqlProgId);
        if (logSteps) Separator();
        if (!sql) {
            WriteLog(std::string("Error: Unable to set SQL object - cannot start ") + kProductName);
            Separator();
            Separator();
            WriteLog("ConnectLibrary:");
            ReportError(0, "", "");
            return false;
        }
        if (logSteps) WriteLog("Setting pSQL Security Token");
        sql->SetSecurityToken(session.DmApplication->SecurityToken());
        if (logSteps) Separator();
    }
    const std::string libName = lib->Name();
    if (logSteps) WriteLog("Setting pSQL library to " + libName);
    sql->SetLibrary(libName);
    if (logSteps) Separator();

    facts.DatabaseEngine = sql->DatabaseVendor();
    // A vendor of 0 means the SQL object did not tell the engine, so it is asked from
    // REMOTE_LIBRARIES instead.
    if (facts.DatabaseEngine == 0) {
        RunSQL("SELECT DATABASE_ENGINE FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" + libName + "'");
        facts.DatabaseEngine = sql->ColumnValue(1).ToLong();
        sql->ReleaseResults();
        WriteLog("SQL Database_Engine value is " + std::to_string(facts.DatabaseEngine));
        Separator();
    }
    // A cached owner for the row wins; otherwise the current owner stays.
    facts.SqlOwner = LibraryArray.Cell(row, LibraryCache::kOwner).empty() ? facts.SqlOwner
                                                                          : LibraryArray.Cell(row, LibraryCache::kOwner);
    // Engines 2 and 5 get the Oracle outer-join operator and quoted NEXT. Engine 0 only changes
    // the name and keeps the fragments already set. Every other engine gets the bracket style,
    // named Sybase for 6 and MSSQL otherwise.
    switch (facts.DatabaseEngine) {
        case 2:
        case 5:
            facts.DatabaseEngineName = "Oracle";
            facts.OuterJoinOperator = " (+) = ";
            facts.NextColumnName = "\"NEXT\"";
            break;
        case 0: facts.DatabaseEngineName = "*Unknown*"; break;
        default:
            facts.DatabaseEngineName = facts.DatabaseEngine == 6 ? "Sybase" : "MSSQL";
            facts.OuterJoinOperator = " =* ";
            facts.NextColumnName = "[NEXT]";
    }
    return true;
}

// Reads each fact only when its cell is still empty. On a refusal it returns false with that cell
// left empty, so the next connection asks again.
bool Program::ReadLibraryFacts(int row) {
    auto& sql = session.PcdSql;
    auto cell = [&](int column) -> std::string& { return LibraryArray.Cell(row, column); };
    // A fact the library refused to give is neither guessed nor kept: the
    // connection fails, and the next one asks again.
    std::string reason;
    auto refused = [&](const std::string& what) {
        WriteLog("Error: Library " + ConnectedLibraryName() + " refused to tell " + what +
                 (reason.empty() ? "" : " - " + reason));
        Separator();
        return false;
    };
    // On refusal the value is cleared and reason takes the SQL error. Results are released either
    // way so the next statement starts clean.
    auto read = [&](const std::string& statement, std::string& value) {
        const bool accepted = RunSQLAccepted(statement);
        value = accepted ? sql->ColumnValue(1).ToText() : "";
        if (!accepted) reason = SqlErrorReport();
        sql->ReleaseResults();
        return accepted;
    };

    for (const auto& [column, table] : {std::pair{LibraryCache::kSettingsTable, "KEST_SETTINGS"},
                                        std::pair{LibraryCache::kQueueTable, "NEEDS_ARCHIVING"}}) {
        if (!cell(column).empty()) continue;
        // An empty result from TableListed means the library refused the question, which is
        // different from the table being absent.
        const auto listed = TableListed(table);
        if (!listed) return refused(std::string("whether its table ") + table + " exists");
        cell(column) = Flag(*listed);
    }
    facts.SettingsTableExists = dm::LeadingNumber(cell(LibraryCache::kSettingsTable)) != 0;
    facts.QueueTableExists = dm::LeadingNumber(cell(LibraryCache::kQueueTable)) != 0;

    struct Probe {
        int column;
        const char* table;
        const char* columnName;
        bool ConnectionFacts::*flag;
    };
    // Member pointers let one loop set each flag. A DOCSCOLUMN count above 0 stores "-1", and a
    // count of 0 stores "0".
    static const Probe probes[] = {
        {LibraryCache::kSecurityLink, "PROFILE", "SECURITY_LINK", &ConnectionFacts::HasSecurityLink},
        {LibraryCache::kActivityStartTime, "ACTIVITYLOG", "START_TIME", &ConnectionFacts::HasActivityStartTime},
        {LibraryCache::kVersionEditTime, "VERSIONS", "LASTEDITTIME", &ConnectionFacts::HasVersionEditTime},
        {LibraryCache::kEncryptionKeyId, "COMPONENTS", "ENCRYPTION_KEY_ID", &ConnectionFacts::HasEncryptionKeyId},
    };
    for (const auto& probe : probes) {
        if (cell(probe.column).empty()) {
            std::string count;
            if (!read(std::string("SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE TBNAME = '") + probe.table +
                          "' AND COLNAME = '" + probe.columnName + "'",
                      count)) {
                return refused(std::string("whether its column ") + probe.table + "." + probe.columnName + " exists");
            }
            cell(probe.column) = dm::LeadingNumber(count) == 0 ? "0" : "-1";
        }
        facts.*probe.flag = dm::LeadingNumber(cell(probe.column)) != 0;
    }

    // The version is read only on engines other than Oracle, through SQL Server's serverproperty.
    if (!IsOracle(facts.DatabaseEngine)) {
        if (cell(LibraryCache::kDatabaseVersion).empty()) {
            std::string version;
            if (!read("select serverproperty('ProductVersion')", version)) return refused("its database version");
            WriteLog("Database Version is " + version);
            Separator();
            cell(LibraryCache::kDatabaseVersion) = version;
        }
        facts.DatabaseVersion = cell(LibraryCache::kDatabaseVersion);
    }

    MainWindow.CheckUseAlternateDateFormat.SetVisible(IsOracle(facts.DatabaseEngine));

    // The default trustee's rights are raised to 255: a value of 0 gives an insert, and anything
    // from 1 to 254 gives an update. The cell keeps the value as read, for example "100", and once
    // it is filled the check is skipped on later connections.
    if (cell(LibraryCache::kSecurityRights).empty()) {
        std::string text;
        if (!read("SELECT ACCESSRIGHTS FROM [OWNER].SECURITY WHERE PERSONORGROUP = 0 AND THING = 0", text)) {
            return refused("the rights of its default trustee");
        }
        const double rights = dm::LeadingNumber(text);
        std::string repair;
        if (rights == 0) {
            repair = "INSERT INTO [OWNER].SECURITY (PERSONORGROUP, ACCESSRIGHTS, THING) VALUES (0, 255, 0)";
        } else if (rights < 255) {
            repair = "UPDATE [OWNER].SECURITY SET ACCESSRIGHTS = 255 WHERE PERSONORGROUP = 0 AND THING = 0";
        }
        if (!repair.empty()) {
            const bool repaired = RunSQLAccepted(repair);
            if (!repaired) reason = SqlErrorReport();
            sql->ReleaseResults();
            if (!repaired) return refused("the rights of its default trustee: it refused to set them");
        }
        cell(LibraryCache::kSecurityRights) = dm::FormatWhole(rights);
    }
    return true;
}

// Always returns false. The session takes the DM's current library. If that library has a
// different name, the saved owner comes back, and the SQL object and facts are rebound to it when
// both the SQL object and the cache exist.
bool Program::ConnectLibraryFailure(const std::string& name, const std::string& savedOwner) {
    Separator();
    // Which library the session is left with decides where the next
    // statements run: a refusal here is logged.
    GoOn(*this, "ConnectLibrary", [&] {
        if (session.DmApplication) session.ConnectedLibrary = session.DmApplication->CurrentLibrary();
        if (!session.ConnectedLibrary) {
            WriteLog("Error: Unable to set library object to " + name + " - library object set to nothing");
        } else {
            std::string current = session.ConnectedLibrary->Name();
            if (Upper(current) != name) {
                WriteLog("Error: Unable to set library object to " + name + " - library object set to " + current);
                if (!savedOwner.empty()) facts.SqlOwner = savedOwner;
            }
            // Keep the SQL object and the facts with the library the session
            // now names, so later statements run where they are meant to.
            if (session.PcdSql && LibraryArray.Built()) {
                int row = LibraryArray.FindRow(current);
                if (BindConnectedLibrary(row, false)) ReadLibraryFacts(row);
            }
        }
    });
    Separator();
    return false;
}

// Settles facts.SqlOwner for the target from the current library's REMOTE_LIBRARIES table,
// starting from DOCSADM when no owner is set. Returns false only on a failed CheckFusion, a
// refused read or a DM error; a missing row still returns true.
bool Program::CheckSQLSettings(const std::string& target) {
    if (facts.SqlOwner.empty()) facts.SqlOwner = "DOCSADM";
    if (!CheckFusion("CheckSQLSettings")) return false;
    // Nothing connected yet to ask: the owner stays as it is.
    if (!session.ConnectedLibrary) return true;
    try {
        const std::string current = session.ConnectedLibrary->Name();
        // An exact, case-sensitive comparison; ConnectLibrary passes the target already
        // upper-cased.
        if (current == target) return true;
        WriteLog("Checking SQL connection settings in " + current + " to " + target);
        Separator();
        auto& sql = session.PcdSql;
        // A refused read is no "not listed": the connection fails, and the
        // next one asks again.
        const std::string statement =
            "SELECT LIBRARY_NAME, SQL_PASSWORD, LIB_LOGIN_UNAME, OWNER FROM [OWNER].REMOTE_LIBRARIES "
            "WHERE LIBRARY_NAME IN ('" + current + "', '" + target + "')";
        if (!RunSQLAccepted(statement)) {
            const std::string reason = SqlErrorReport();
            if (sql) sql->ReleaseResults();
            WriteLog("Error: Library " + current + " refused to tell the connection settings of library " + target +
                     " - " + reason);
            Separator();
            return false;
        }
        // An empty result is logged but still passes, and the owner stays as it was.
        if (sql->RowCount() == 0) {
            WriteLog("Error: Unable to obtain results from SQL statement in library " + current);
            Separator();
            sql->ReleaseResults();
            return true;
        }
        bool found = false;
        std::string owner;
        // The first row is read before NextRow moves on. The current library's row is skipped, and
        // the target's row gives the trimmed OWNER column.
        do {
            std::string libName = sql->ColumnValue(1).ToText();
            if (libName.empty() || Upper(libName) == Upper(current)) continue;
            if (Upper(libName) == Upper(target)) {
                found = true;
                owner = Trim(sql->ColumnValue(4).ToText());
            }
        } while (sql->NextRow());
        sql->ReleaseResults();
        if (!found) {
            WriteLog("Error: The library you are attempting to connect to (" + target +
                     ") is not properly configured in the REMOTE_LIBRARIES table in your current library (" +
                     current + ")");
            Separator();
        }
        // An empty OWNER keeps the previous owner, which may be the DOCSADM default.
        if (!owner.empty()) facts.SqlOwner = owner;
        return true;
    } catch (const dm::DmError& e) {
        Separator();
        WriteLog("CheckSQLSettings:");
        ReportError(e);
        Separator();
        return false;
    }
}

}  // namespace core
