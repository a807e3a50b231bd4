/*
 * Starts, checks and ends the DM session that the SQL code depends on. StartFusion first tries the
 * login client with the application created by class; if that does not complete, it creates the
 * application by prog id and requires a security token. Both paths then fetch the libraries and
 * the current library and connect it, and the mouse pointer and status line are restored whatever
 * happens. CheckFusion runs before DM work and recreates a missing application (for
 * ConnectLibrary) or SQL object (for RunSQL); any other gap ends the process. EndProgram runs
 * once, saves settings, releases the session objects, logs off and ends the process with a status.
 */
#include <algorithm>
#include <cctype>

#include "core/checked_work.h"
#include "core/date_text.h"
#include "core/dm_calls.h"
#include "core/program.h"
#include "core/text.h"
#include "forms/main_window.h"

namespace core {

namespace {

// A failure of the start that has been reported already.
struct StartFailed {};

}  // namespace

bool Program::StartFusion() {
    auto& ui = platform.ui;
    const auto savedPointer = ui.GetMousePointer();
    auto* label = StatusLabel();
    const std::string savedStatus = label ? label->Caption() : "";
    // The address of MainWindow serves as the parent window handle handed to the DM application.
    const intptr_t windowHandle = reinterpret_cast<intptr_t>(&MainWindow);
    const std::string product = kProductName;

    // result turns true only at the end of the full sequence. For StartFailed the error fields
    // stay 0 and empty, because an ErrorBox has already spoken.
    bool result = false;
    bool secondAttempt = false;
    int32_t errNumber = 0;
    std::string errSource, errDescription;
    try {
        // First attempt: the login object and the application by class. A
        // refusal there is no failure yet: the second attempt follows, and
        // its status line says so.
        secondAttempt = !PassOver([&] {
            ui.SetMousePointer(platform::MousePointer::Hourglass);
            // The client is created only when absent and is kept for later starts and for the
            // logoff in EndProgram.
            if (!session.DmClient) session.DmClient = platform.dm.CreateClient();
            ShowStatus("Starting DM Application Object " + Require(session.DmClient)->Name());
            session.DmApplication = platform.dm.CreateApplication(dm::kApplicationClass);
            Separator();
            // An application object that was not created fails at its first use.
            auto current = Require(Require(session.DmApplication)->CurrentLibrary());
            ShowStatus("Logging on to DM Session library " + current->Name());
            session.DmClient->Logon();
            Separator();
            session.DmApplication->SetParentWindow(windowHandle);
        });

        if (secondAttempt) {
            ui.SetMousePointer(platform::MousePointer::Hourglass);
            ShowStatus("Creating Fusion Application Object");
            // Replaces any application object left by the first attempt.
            session.DmApplication = platform.dm.CreateApplication(dm::kApplicationProgId);
            Separator();
            if (!session.DmApplication) {
                ErrorBox("Error: Unable to set FUSION object - cannot start " + product);
                throw StartFailed{};
            }
            session.DmApplication->SetParentWindow(windowHandle);
            ui.SetMousePointer(platform::MousePointer::Hourglass);
            ShowStatus("Logging in to the Fusion Server");
            session.SecurityToken = session.DmApplication->SecurityToken();
            Separator();
            // An empty token drops the application, so a later CheckFusion sees none.
            if (session.SecurityToken.empty()) {
                ErrorBox("Error: Unable to set Fusion Security Token - cannot start " + product);
                session.DmApplication.reset();
                throw StartFailed{};
            }
        }

        // Both attempts join here.
        ui.SetMousePointer(platform::MousePointer::Hourglass);
        ShowStatus("Setting Fusion Libraries Object");
        session.DmLibraries = session.DmApplication->Libraries();
        Separator();
        if (!session.DmLibraries) {
            ErrorBox("Error: Unable to set LIBS object - cannot start " + product);
            throw StartFailed{};
        }
        ui.SetMousePointer(platform::MousePointer::Hourglass);
        ShowStatus("Identifying CurrentLibrary Object");
        auto current = session.DmApplication->CurrentLibrary();
        Separator();
        if (!current) {
            ErrorBox("Error: Unable to identify CurrentLibrary object - cannot start " + product);
            throw StartFailed{};
        }

        ui.SetMousePointer(platform::MousePointer::Hourglass);
        const std::string currentName = current->Name();
        ShowStatus("Connecting to current library " + currentName);
        Separator();
        // A false answer from ConnectLibrary ends the start through StartFailed, so the report
        // below carries no DM number.
        if (!ConnectLibrary(currentName)) throw StartFailed{};
        ShowStatus(product + " started with connection to " + currentName);
        Separator();
        result = true;
    } catch (const StartFailed&) {
    } catch (const dm::DmError& e) {
        errNumber = e.Number();
        errSource = e.Source();
        errDescription = e.Description();
    }

    // Runs on every failure, including StartFailed with a zero number and empty texts.
    if (!result) {
        Separator();
        WriteLog("StartFusion:");
        ReportError(errNumber, errSource, errDescription);
    }
    // Restored on success and failure alike; PumpEvents lets the window process pending events
    // before returning.
    ui.SetMousePointer(savedPointer);
    if (label) label->SetCaption(savedStatus);
    ui.PumpEvents();
    return result;
}

bool Program::CheckFusion(const std::string& callerName) {
    // Upper-cased, so "RunSQL" and "runsql" both match the checks below.
    const std::string caller = Upper(callerName);
    // Logs the failure with date and time, may show it, then calls EndProgram(1). When EndProgram
    // is already running it returns at once, so the false answer reaches the caller.
    auto fatal = [&]() {
        Separator();
        auto now = platform::ToLocal(platform.clock.Now());
        std::string text = "Error: CheckFusion failed on " + callerName + " on " + LongDate(now) + " at " +
                           TimeAmPm(now);
        WriteLog(text);
        Separator();
        if (DisplayErrors()) {
            platform.ui.MessageBox(text + "\r\n\r\nI will exit " + std::string(kProductName) + " now",
                                   platform::mb::Critical, AppTitle());
        }
        EndProgram(1);
        return false;
    };
    const intptr_t windowHandle = reinterpret_cast<intptr_t>(&MainWindow);
    try {
        if (caller == "CONNECTLIBRARY" && !session.DmApplication) {
            ShowStatus("CheckFusion is Re-Creating Fusion Application Object");
            session.DmApplication = platform.dm.CreateApplication(dm::kApplicationProgId);
            Separator();
            if (!session.DmApplication) {
                ErrorBox("Error: Unable to set FUSION object for " + callerName);
                return fatal();
            }
            session.DmApplication->SetParentWindow(windowHandle);
            ShowStatus("Logging in to the DM Server for " + callerName);
            session.SecurityToken = session.DmApplication->SecurityToken();
            Separator();
        }
        if (!session.DmApplication) {
            ShowStatus("Error: Fusion object is not set for " + callerName);
            return fatal();
        }
        // Re-read from the object and trimmed, so a token of spaces counts as blank.
        if (Trim(session.DmApplication->SecurityToken()).empty()) {
            ShowStatus("Error: Fusion object security token is blank for " + callerName);
            return fatal();
        }
        if (!session.DmLibraries) {
            ShowStatus("Resetting Libs Object for " + callerName);
            session.DmLibraries = session.DmApplication->Libraries();
            Separator();
        }
        if (!session.DmLibraries) {
            ShowStatus("Error: Libs object is not set for " + callerName);
            return fatal();
        }
        // A count of zero or less is fatal, like a missing collection.
        if (session.DmLibraries->Count() <= 0) {
            ShowStatus("Error: Libs object returns no libraries for " + callerName);
            return fatal();
        }
        // Only RunSQL gets a missing SQL object recreated.
        if (caller == "RUNSQL" && !session.PcdSql) {
            WriteLog("CheckFusion is Re-Setting PCDClient.PCDSQL Object");
            session.PcdSql = platform.dm.CreateSql(dm::kSqlProgId);
            Separator();
            if (!session.PcdSql) {
                WriteLog("Error: Unable to set SQL object for " + callerName);
                Separator();
                return fatal();
            }
            WriteLog("Setting pSQL DST for " + callerName);
            session.PcdSql->SetSecurityToken(session.DmApplication->SecurityToken());
            Separator();
            // The SQL object is bound to the connected library, else the current one; with
            // neither, the name is empty.
            auto lib = session.ConnectedLibrary ? session.ConnectedLibrary : session.DmApplication->CurrentLibrary();
            std::string libName = lib ? lib->Name() : "";
            WriteLog("Setting pSQL library to " + libName + " for " + callerName);
            session.PcdSql->SetLibrary(libName);
            Separator();
            // The engine is refreshed from the new SQL object, because ExecuteSQL chooses its
            // rewrites by this value.
            facts.DatabaseEngine = session.PcdSql->DatabaseVendor();
        }
        return true;
    } catch (const dm::DmError&) {
        // A refused call inside the check: the session is not usable.
        return fatal();
    }
}

void Program::EndProgram(int exitCode) {
    // Saving connects the primary library, whose entry check may end the
    // program again: the end runs once.
    if (ending_) return;
    ending_ = true;

    // The status and hourglass are set before the save and the DM calls, which may take time.
    if (auto* label = StatusLabel()) label->SetCaption("Ending program - please wait...");
    platform.ui.SetMousePointer(platform::MousePointer::Hourglass);
    MonitorHeartbeat();

    // Saves only after a configuration was restored and a saver is set; run overrides are put back
    // first so the user's values are saved.
    if (run.ConfigurationRestored && saveConfiguration) {
        // The user's values, not what a run set for itself.
        if (putBackRunOverrides) putBackRunOverrides();
        ExcusedWork excused(*this, Excused::kSettingsSave);
        GoOn(*this, "EndProgram", saveConfiguration);
    }

    // The libraries, connection and SQL object are dropped before the profile is closed and the
    // client logs off.
    session.DmLibraries.reset();
    session.ConnectedLibrary.reset();
    session.PcdSql.reset();
    // The process ends whatever the DM answers here.
    if (session.CurrentProfile) {
        PassOver([&] { session.CurrentProfile->Close(); });
        session.CurrentProfile.reset();
    }
    session.DmApplication.reset();
    // A client that was released is created again solely to log off; PassOver keeps a refusal from
    // stopping the end.
    PassOver([&] {
        if (!session.DmClient) session.DmClient = platform.dm.CreateClient();
        if (session.DmClient) session.DmClient->Logoff();
    });
    session.DmClient.reset();

    // A signal that came after the last document, or during this end,
    // still ends the program with its status.
    if (takePendingSignals) takePendingSignals();
    // A nonzero EndStatus replaces the requested code: EndProgram(0) with EndStatus 3 ends with 3.
    if (run.EndStatus != 0) exitCode = run.EndStatus;

    auto now = platform::ToLocal(platform.clock.Now());
    WriteLog(std::string(kProductName) + " Build " + build.BuildNumber + " (" + build.BuildDate + ") Ended on " +
             LongDate(now) + " at " + LongTime(now));
    Separator();
    // Lines the log could not take stand as an Error on standard error: a
    // scheduler must not read the end as a success.
    if (exitCode == 0 && log.LostEntries > 0) exitCode = 1;
    // For example, a clean end with 2 lost log entries ends with 1, while a nonzero code passes
    // unchanged.
    platform.system.EndProcess(exitCode);
}

}  // namespace core
