/*
 * Runs the main window's start-up. Form_Load first lets EndOnACommandLineNotUnderstood reject a
 * bad command line and ends a start with no display unless /G is given. It then shows the splash,
 * reads the window position and the options lock, reads the log settings (ReadLogSettings), checks
 * that settings can be saved and starts the DM session. After that it restores the stored options,
 * fills the library lists (PlaceLibraries), applies the command-line switches and the INI file,
 * and shows the window, where /G starts the run. DmSiteUnavailable takes its place when the DM
 * site cannot be opened. A failure to start ends with status 2, a site with one library and no one
 * to answer ends with 3, and the usage text ends with 0.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/archive_run.h"
#include "app/build_info.h"
#include "app/dorvane_form.h"
#include "app/switches.h"
#include "config/configuration.h"
#include "core/command_switches.h"
#include "core/date_text.h"
#include "core/dm_calls.h"
#include "core/program.h"
#include "core/text.h"
#include "forms/main_window.h"
#include "forms/splash_window.h"

namespace app {

namespace {

using core::Trim;
using core::Upper;

// Sunday comes first. Each name is both the key and the text of its pause-day node.
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Both keys are tried in order, and the first non-empty answer wins. Version and patch level are
// looked up separately, so each can come from a different key.
const char* const kDmVersionKeys[] = {"HKEY_LOCAL_MACHINE\\Software\\DodiDida\\PowerDOCS\\",
                                      "HKEY_LOCAL_MACHINE\\Software\\DodiDida\\dIRAZ DM Extensions API\\"};

}  // namespace

// With neither a DM version nor a patch level this returns empty, so the splash shows the bare
// product name. A patch level alone still gives " build <level>". The caller appends the result
// after a space.
std::string DorvaneForm::VersionText() const {
    std::string text = p_.build.DmVersion;
    if (!p_.build.DmPatchLevel.empty()) text += " build " + p_.build.DmPatchLevel;
    if (text.empty()) return "";
    text = "\r\n(dIRAZ " + text + ")";
    // The "(Release)" marker, 9 characters long, is cut out. The trimmed text before it and the
    // trimmed text after it are joined directly.
    size_t release = text.find("(Release)");
    if (release != std::string::npos) {
        text = Trim(text.substr(0, release)) + Trim(text.substr(release + 9));
    }
    return text;
}

// The text is always logged. A box appears only for an interactive start (no loop and no command
// line), so a scheduled start never waits on a click.
void DorvaneForm::SetStartupBoxText(const std::string& text, int icon) {
    p_.WriteLog(text);
    p_.Separator();
    if (!p_.Options().Loop() && p_.run.CommandLine.empty()) {
        p_.platform.ui.MessageBox(text, icon, core::AppTitle());
    }
}

void DorvaneForm::Form_Load() {
    auto& ui = p_.platform.ui;
    auto& reg = p_.platform.registry;
    auto& run = p_.run;
    auto& build = p_.build;
    const std::string app = core::kProductName;
    auto splashStatus = [&](const std::string& text) { splash_.LabelStatus.SetCaption(text); };

    // This comes first because it may end the process before anything is read or written.
    EndOnACommandLineNotUnderstood();

    // Without a display nobody can use the window: only a run (/G, on the
    // command line or in the INI file) has anything to do, and it ends the
    // program after it. A start without one ends before it reads or writes
    // anything (settings, log, DM), so that nothing is answered or saved
    // for the next start with a display.
    if (!ui.HasDisplay()) {
        // The command line is read from the process here because run.CommandLine is only filled
        // later, by ReadLogSettings. The INI file is asked as well, since /G may be stored there.
        const std::string commandLine = Upper(Trim(p_.platform.system.ProcessCommandLine()));
        if (!HasSwitch(commandLine, "/G") && !config_.IniHasSwitch("/G")) {
            p_.platform.system.WriteStandardError(
                "Error: No display and no /G switch - without a display only an unattended run can start "
                "(dorvane /G /X) - I will end the program now");
            p_.platform.system.EndProcess(2);
        }
    }

    // The main window, disabled while the program loads
    p_.SetStatusForm(&w_);
    w_.SetCaption(core::AppTitle());
    ui.SetMousePointer(platform::MousePointer::Hourglass);
    w_.SetEnabled(false);
    ui.PumpEvents();

    // Build and DM versions
    VersionDate version = ProgramVersion();
    build.BuildDate = BuildDateOf(version);
    build.BuildNumber = BuildNumberOf(version);
    // The first key with a non-empty CurrentVersion wins, and later keys are skipped.
    for (const char* key : kDmVersionKeys) {
        if (build.DmVersion.empty()) build.DmVersion = p_.ReadRegistryPath(std::string(key) + "CurrentVersion");
    }
    for (const char* key : kDmVersionKeys) {
        if (build.DmPatchLevel.empty()) build.DmPatchLevel = p_.ReadRegistryPath(std::string(key) + "PatchLevel");
    }
    p_.facts.SqlOwner = "DOCSADM";

    // Splash window
    p_.SetStatusForm(&splash_);
    w_.SetVisible(false);
    ui.PumpEvents();
    splash_.ProductName.SetCaption(splash_.ProductName.Caption() + " " + VersionText());
    splash_.KestVersion.SetCaption("Build " + build.BuildNumber + " - " + build.BuildDate);
    splash_.SetVisible(true);
    ui.PumpEvents();
    splash_.SetFocus();
    splashStatus("One moment...");
    ui.PumpEvents();

    // Window position, centred when it lies off the screen; the option lock
    auto [screenWidth, screenHeight] = ui.ScreenSizeTwips();
    // The stored position defaults to the centre of the screen. For example, a 15360-twip-wide
    // screen and a 9600-twip window give a default left of 2880.
    int left = static_cast<int>(dm::LeadingNumber(
        reg.GetSetting(app, "General", "Screen.Left", std::to_string((screenWidth - w_.Width()) / 2))));
    int top = static_cast<int>(dm::LeadingNumber(
        reg.GetSetting(app, "General", "Screen.Top", std::to_string((screenHeight - w_.Height()) / 2))));
    // The lock is applied to the controls right away, before the switches and the INI file are
    // read.
    run.OptionsLockFlag = dm::LeadingNumber(reg.GetSetting(app, "General", "Locked", "0")) != 0;
    CheckLock();
    // A stored position off the current screen (say a top of 20000 on an 11520-twip screen) is
    // replaced by the centred one. It is clamped to 0 when the window is larger than the screen.
    if (top >= screenHeight || top < 0) top = std::max(0, (screenHeight - w_.Height()) / 2);
    if (left >= screenWidth || left < 0) left = std::max(0, (screenWidth - w_.Width()) / 2);
    w_.Move(left, top);

    // Command line, log settings, a writable settings folder
    splashStatus("Getting Command Line Parameters");
    ui.PumpEvents();
    ReadLogSettings();
    // /P and /PX delete the old log before this start's first line. The error_code form keeps a
    // failed check or removal from throwing.
    if (HasSwitch(run.CommandLine, "/P") || HasSwitch(run.CommandLine, "/PX")) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(p_.log.LogFilePath, ec)) std::filesystem::remove(p_.log.LogFilePath, ec);
    }
    // Every start saves settings; a folder that cannot take them is found
    // now, before the session, and not by an abort on the first save.
    try {
        // CheckWritable throws RegistryError when settings cannot be stored. The start then ends
        // with status 2, and the return keeps the rest of Form_Load from running.
        reg.CheckWritable();
    } catch (const platform::RegistryError& e) {
        const std::string text = std::string("Error: Unable to save settings - ") + e.what() + " (set DORVANE_HOME "
                                 "to a writable folder) - I will end the program now";
        p_.WriteLogAndStandardError(text);
        p_.Separator();
        p_.ShowMessage(text, platform::mb::Critical, core::AppTitle());
        p_.EndProgram(2);
        return;
    }

    // Pause days; the first log line
    w_.TVPause.Clear();
    for (const char* day : kWeekdays) w_.TVPause.AddNode(day, day);
    // The splash caption set here is quoted in the StartFusion error below, so that message names
    // the step that was reached.
    splashStatus("Connecting to DodiDida dIRAZ " + build.DmVersion + " patch " + build.DmPatchLevel);
    ui.SetMousePointer(platform::MousePointer::Hourglass);
    ui.PumpEvents();
    auto now = platform::ToLocal(p_.platform.clock.Now());
    p_.WriteLog(app + " Build " + build.BuildNumber + " (" + build.BuildDate + ") initiating startup on " +
                core::LongDate(now) + " at " + core::LongTime(now) + " using DM " + build.DmVersion + " patch " +
                build.DmPatchLevel);
    p_.Separator();

    // DM session
    if (!p_.StartFusion()) {
        p_.ShowMessage("Error: Unable to start the DM " + build.DmVersion + " (patch " + build.DmPatchLevel +
                           ") application (" + splash_.LabelStatus.Caption() + ") - I will end the program now",
                       platform::mb::Critical, core::AppTitle());
        p_.Separator();
        // Nothing was restored, so the end saves nothing over the stored options.
        p_.EndProgram(2);
        return;
    }

    // Warning on a DM version older than 10
    if (dm::LeadingNumber(build.DmVersion) < 10) {
        SetStartupBoxText(
            "You are running on an unsupported version (" + build.DmVersion +
                ") of dIRAZ. Many profile-related functions will not operate correctly; "
                "specifically any that use the PROFILE.ITEM_TYPE column to identify what type of item (Document, "
                "Email, Folder, Workspace, Record) "
                "is being processed. Therefore, we recommend not running any of the functions that do access the "
                "PROFILE table, until you upgrade "
                "your dIRAZ database(s) to a more recent version. If you have any questions, please contact your "
                "dIRAZ partner or open up a case "
                "on our web support site.",
            platform::mb::Exclamation);
    }

    // Stored options; the library lists
    config_.RestoreConfiguration();
    splashStatus("Placing Libraries");
    splash_.SetFocus();
    ui.PumpEvents();
    PlaceLibraries();
    ui.PumpEvents();

    // One-time notice that the way of storing settings changed
    if (dm::LeadingNumber(reg.GetSetting(app, "Messages", "Check parameters", "0")) == 0) {
        SetStartupBoxText(
            "With this update, please check all your parameters and settings, as the method to save and retrieve "
            "them has changed. "
            "If you are updating from a version dated after September 14, 2020 you can ignore this message.",
            platform::mb::Exclamation);
        try {
            reg.SaveSetting(app, "Messages", "Check parameters", "1");
        } catch (const std::runtime_error& e) {
            p_.WriteLogAndStandardError(std::string("Error: ") + e.what());
        }
    }

    // Command-line switches, ini file, option lock
    splashStatus("Getting command-line parameters");
    ui.PumpEvents();
    // Early switches act before the INI file is read and before the window is shown. CheckLock
    // runs again afterwards so the controls follow the lock as it then stands.
    ApplyEarlySwitches(run.CommandLine, w_, run);
    splashStatus("Checking for Ini File");
    ui.PumpEvents();
    config_.ReadIni(&splash_);
    splashStatus("Checking Lock Status");
    ui.PumpEvents();
    CheckLock();

    // Main window shown
    splashStatus("Activating main form");
    ui.PumpEvents();
    splash_.SetVisible(false);
    p_.SetStatusForm(&w_);
    w_.SetVisible(true);
    w_.SetEnabled(true);
    w_.SetFocus();
    ui.PumpEvents();
    w_.LabelStatus.SetCaption("Waiting for user input");
    ui.SetMousePointer(platform::MousePointer::Default);
    ui.PumpEvents();

    // Switches that act on the shown window
    ApplyLateSwitches(run.CommandLine, w_);

    // With one library there is nothing to do; /G starts the run
    int32_t libraries = 0;
    // A missing library collection counts as zero libraries.
    core::GoOn(p_, "Form_Load", [&] { libraries = p_.session.DmLibraries ? p_.session.DmLibraries->Count() : 0; });
    // Only exactly one library blocks the run. With zero libraries the /G branch is still taken.
    if (libraries == 1) {
        const std::string text = std::string("I'm letting you start ") + core::kProductName +
                                 ", but you can't do anything because you only have one library!";
        if (p_.Unattended()) {
            // Unattended, nobody will answer: end with a failure status.
            p_.WriteLog("Error: " + text);
            p_.Separator();
            // Unattended, the program ends with status 3 instead of showing a box that nobody
            // would answer.
            p_.EndProgram(3);
            return;
        }
        p_.ShowMessage(text, platform::mb::Exclamation, core::AppTitle());
        w_.Button_Go.SetEnabled(false);
    } else if (HasSwitch(run.CommandLine, "/G")) {
        Button_Go_Click();
    }
}

// run.CommandLine is filled here, trimmed and upper-cased, and every later HasSwitch test reads
// it. ProductShortName is the product name up to its first space, or the whole name when it has no
// space.
void DorvaneForm::ReadLogSettings() {
    auto& reg = p_.platform.registry;
    const std::string app = core::kProductName;
    p_.run.CommandLine = Upper(Trim(p_.platform.system.ProcessCommandLine()));
    p_.build.ProductShortName = Trim(app.substr(0, app.find(' ')));
    w_.MNTimeStampLogFile.SetChecked(dm::LeadingNumber(reg.GetSetting(app, "General", "TimeStampLogFile", "0")) != 0);
    // LogMethod defaults to 1 when nothing is stored.
    w_.CheckLogMethod.SetValue(static_cast<int>(dm::LeadingNumber(reg.GetSetting(app, "General", "LogMethod", "1"))));
    // With no stored path the log is "<temp folder>/<short name>.LOG".
    p_.log.LogFilePath = reg.GetSetting(app, "General", "LogFile",
                                        p_.platform.system.TempFolder() + "/" + p_.build.ProductShortName + ".LOG");
    w_.ButtonLogDir.SetToolTip(p_.log.LogFilePath);
}

// It ends the process with status 0 after printing the usage when help is asked for, and with
// status 2 on any unknown word; otherwise it returns without effect. This command line is trimmed
// but not upper-cased.
void DorvaneForm::EndOnACommandLineNotUnderstood() {
    auto& system = p_.platform.system;
    auto& ui = p_.platform.ui;
    const std::string commandLine = Trim(system.ProcessCommandLine());
    if (core::AsksForHelp(commandLine)) {
        system.WriteStandardOutput(UsageText() + "\n");
        system.EndProcess(0);
    }
    // A mistyped switch (/MOVE for /M, "/T ARCHIVE2" for "/T=ARCHIVE2")
    // would run with the stored options in place of the ones meant, and a
    // scheduler would read success: nothing runs. The words are named as
    // written.
    const auto unknown = UnknownSwitches(commandLine);
    if (unknown.empty()) return;
    std::string words;
    // The words are quoted and comma-separated. For example, /MOVE and X give "'/MOVE', 'X'", and
    // two or more words switch the text to "switches".
    for (const auto& word : unknown) words += (words.empty() ? "'" : ", '") + word + "'";
    const std::string text = std::string("Error: Unknown command-line switch") + (unknown.size() > 1 ? "es " : " ") +
                             words + " - I will end the program now";
    system.WriteStandardError(text);
    system.WriteStandardError(UsageText());
    // Someone at the window learns it from a box; an unattended start (no
    // display, or /X) waits for nobody.
    if (ui.HasDisplay() && !core::CommandLineHas(commandLine, "/X")) {
        ui.MessageBox(text + "\n\n" + UsageText(), platform::mb::Critical, core::AppTitle());
    }
    system.EndProcess(2);
}

// The log settings are read first so the error lands in the configured log file. The site error
// then ends the program with status 2.
void DorvaneForm::DmSiteUnavailable(const std::string& text) {
    EndOnACommandLineNotUnderstood();
    ReadLogSettings();
    p_.WriteLogAndStandardError(text);
    p_.Separator();
    p_.ShowMessage(text, platform::mb::Critical, core::AppTitle());
    p_.EndProgram(2);
}

void DorvaneForm::PlaceLibraries() {
    auto& ui = p_.platform.ui;
    auto& run = p_.run;
    // The caption is put back after the libraries are placed, even when a DM error was caught.
    const std::string savedStatus = w_.LabelStatus.Caption();
    ui.SetMousePointer(platform::MousePointer::Hourglass);
    w_.LabelStatus.SetCaption("Setting Libraries");
    ui.PumpEvents();
    try {
        if (!run.CommandLine.empty()) {
            p_.WriteLog("Command-switches: " + run.CommandLine);
            p_.Separator();
        }
        // The stored source defaults to the library the session is connected to.
        run.SourceLibraryName =
            p_.platform.registry.GetSetting(core::kProductName, "General", "SourceLibrary", p_.ConnectedLibraryName());
        auto& libs = p_.session.DmLibraries;
        const int32_t count = libs->Count();
        std::vector<std::string> names;
        // The DM collection counts from 1, while names counts from 0; the combo and LibBox below
        // use the same 0-based order.
        for (int32_t i = 1; i <= count; ++i) names.push_back(libs->Item(i)->Name());

        // Switch values come from the upper-cased command line, so each library name is
        // upper-cased before the comparison.
        auto known = [&](const std::string& wanted) {
            return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return Upper(n) == wanted; });
        };
        const auto source = LibrarySwitchValues(run.CommandLine, "/S=");
        const auto targets = LibrarySwitchValues(run.CommandLine, "/T=");
        // Each unknown /S= or /T= value is only warned about, and start-up continues without it.
        for (const auto& [sw, values] : {std::pair{"/S=", &source}, std::pair{"/T=", &targets}}) {
            for (const auto& value : *values) {
                if (!known(value)) {
                    p_.WriteLogAndStandardError(std::string("Warning: Unknown library '") + value + "' named by " +
                                                sw + " ignored");
                }
            }
        }
        // A blank where a scheduler's command meant a name: the source the
        // run then takes is the stored one, so that is said as for an
        // unknown name.
        if (EmptyLibrarySwitch(run.CommandLine, "/S=")) {
            p_.WriteLogAndStandardError("Warning: An empty /S= names no library - ignored");
        }
        // Only the first /S= value is used. If it matches no library, the stored source stays.
        if (!source.empty()) {
            for (const auto& name : names) {
                if (Upper(name) == source.front()) {
                    run.SourceLibraryName = name;
                    p_.WriteLog("Command-switch set source library to " + name);
                    p_.Separator();
                    break;
                }
            }
        }
        if (run.SourceLibraryName.empty()) run.SourceLibraryName = p_.ConnectedLibraryName();

        // Without its source the program cannot work: it ends with status 2, with a box only for
        // an interactive start.
        if (!p_.ConnectLibrary(run.SourceLibraryName)) {
            const std::string text = "Error! Unable to connect to source library " + run.SourceLibraryName;
            p_.WriteLog(text);
            p_.Separator();
            if (!p_.Options().Loop() && run.CommandLine.empty()) {
                ui.MessageBox(text, platform::mb::Exclamation, core::AppTitle());
            }
            // The program cannot work without its source: it could not start.
            p_.EndProgram(2);
            return;
        }

        w_.LibBox.ClearColumns();
        w_.LibBox.Clear();
        w_.LibBox.AddColumn("Target libraries", w_.LibBox.Width() * 93 / 100);
        p_.ShowStatus("Setting Libraries");
        p_.Separator();

        w_.SourceLibraryCombo.Clear();
        int sourcePosition = 0;
        // sourcePosition stays 0 when no library matches the source, so the combo then shows the
        // first library.
        for (int32_t i = 0; i < count; ++i) {
            w_.SourceLibraryCombo.AddItem(Upper(names[i]));
            if (Upper(names[i]) == Upper(run.SourceLibraryName)) sourcePosition = i;
            w_.LibBox.AddItem(names[i]);
        }

        const bool targetSwitch = HasSwitch(run.CommandLine, "/T=");
        // LibBox row j matches names[j] because rows were added in the same order.
        for (int j = 0; j < w_.LibBox.Count(); ++j) {
            const std::string text = w_.LibBox.Item(j).text;
            // With /T= present, exactly the named libraries are checked, even the source if it is
            // named. Without it the source is unchecked, and each other library takes its stored
            // "Library <name>" setting, which defaults to -1 (checked).
            if (targetSwitch) {
                bool named = std::find(targets.begin(), targets.end(), Upper(text)) != targets.end();
                w_.LibBox.SetChecked(j, named);
                if (named) {
                    p_.WriteLog("Command-switch set target library to " + text);
                    p_.Separator();
                }
            } else if (Upper(names[j]) == Upper(run.SourceLibraryName)) {
                w_.LibBox.SetChecked(j, false);
            } else {
                w_.LibBox.SetChecked(j, dm::LeadingNumber(p_.platform.registry.GetSetting(
                                            core::kProductName, "General", "Library " + text, "-1")) != 0);
            }
        }
        p_.Separator();
        w_.SourceLibraryCombo.SetListIndex(count > 0 ? sourcePosition : -1);
        // /T= given but no target left checked (for example, every name was unknown) is recorded
        // for the run to act on.
        if (targetSwitch && !p_.Options().HasTarget()) run.TargetsNamedNone = true;
    } catch (const dm::DmError& e) {
        p_.ReportError(e);
    }
    w_.LabelStatus.SetCaption(savedStatus);
    ui.SetMousePointer(platform::MousePointer::Default);
    ui.PumpEvents();
}

void DorvaneForm::CheckLock() {
    const bool locked = p_.run.OptionsLockFlag;
    w_.LabelLocked.SetVisible(locked);
    // ButtonLock itself is not in this list, so it stays usable and the user can always unlock.
    for (forms::Control* c : std::initializer_list<forms::Control*>{
             &w_.FrameSourceLibrary, &w_.FrameOptions, &w_.FramePauseTime, &w_.FrameCustomOptions, &w_.LibBox,
             &w_.TVPause}) {
        c->SetEnabled(!locked);
    }
    if (locked) {
        w_.ButtonLock.SetCaption("Unlock");
        w_.ButtonLock.SetToolTip("Unlock the tabs and options so you can change them");
    } else {
        w_.ButtonLock.SetCaption("Lock");
        w_.ButtonLock.SetToolTip("Lock the tabs and options so you cannot change them");
    }
}

std::string DorvaneForm::SourceLibraryName() const { return p_.run.SourceLibraryName; }

}  // namespace app
