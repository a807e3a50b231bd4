/*
 * Answers questions about the command line through core's switch reader and sets the main window's
 * controls and the run state from it. ApplyEarlySwitches and ApplyLateSwitches are separate passes
 * that the caller runs at its own times. Each pass tests the two forms of a switch in a fixed
 * order, so when both forms are written, the one tested first wins. UsageText, UnknownSwitches and
 * the library helpers only read.
 */
#include "app/switches.h"

#include <algorithm>

#include "core/command_switches.h"
#include "core/program.h"
#include "core/text.h"
#include "forms/main_window.h"

namespace app {

// Delegates whole-word matching to core::CommandLineHas; every test in both passes goes through
// it.
bool HasSwitch(const std::string& commandLine, const char* sw) { return core::CommandLineHas(commandLine, sw); }

std::vector<std::string> UnknownSwitches(const std::string& commandLine) {
    // Parses the line against the program's own switch list and keeps the words that matched none
    // of it.
    return core::ReadSwitches(commandLine, core::CommandLineSwitches()).unknown;
}

std::string UsageText() {
    struct Line {
        const char* form;
        const char* text;
    };
    static const Line kLines[] = {
        {"/G", "start a run at once, as Go does"},
        {"/X", "end the program after the run (dorvane /G /X: an unattended run)"},
        {"/S=NAME", "the source library; a name runs to the next switch"},
        {"/T=NAME", "a target library, one /T= each; only the libraries named are checked"},
        {"/A", "check \"Process Activitylog\""},
        {"/AX", "clear \"Process Activitylog\""},
        {"/D", "check \"Remove archived/deleted items from target library\""},
        {"/DX", "clear \"Remove archived/deleted items from target library\""},
        {"/E", "check \"Use Checkout Method\""},
        {"/EX", "clear \"Use Checkout Method\""},
        {"/F", "choose Transfer"},
        {"/FX", "take Transfer away (Copy when nothing else is chosen)"},
        {"/M", "choose Move"},
        {"/MX", "take Move away (Copy when nothing else is chosen)"},
        {"/K", "lock the window's options"},
        {"/KX", "unlock the window's options"},
        {"/P", "check \"Process Folders / Projects\"; deletes the undated log file"},
        {"/PX", "clear \"Process Folders / Projects\"; deletes the undated log file"},
        {"/R", "check \"Retain Document #\""},
        {"/RX", "clear \"Retain Document #\""},
        {"/L", "check \"Loop Continuously\""},
        {"/NL", "clear \"Loop Continuously\""},
        {"/V", "check \"Verbose Logging\""},
        {"/NV", "clear \"Verbose Logging\""},
        {"/W", "check \"Lock on Go!\""},
        {"/NW", "clear \"Lock on Go!\""},
        {"/?, -h, --help", "show this text and end"},
    };
    std::string text =
        "Usage: dorvane [switch]...\n"
        "Switches are whole words in any case; several may be written together (/G/X).";
    for (const auto& line : kLines) {
        std::string form = line.form;
        // Pads each form to at least 10 characters and always to two blanks past its own length,
        // so the texts line up. "/G" becomes 10 wide and its text starts in column 13; "/?, -h,
        // --help", 14 long, becomes 16.
        form.resize(std::max<size_t>(form.size() + 2, 10), ' ');
        // Each line starts with its own line break, so the text ends without one.
        text += "\n  " + form + line.text;
    }
    return text;
}

void KeepOneChoice(forms::Dorvane& w) {
    // Acts only when the group holds no selection; a selected Transfer or Move stays as it is.
    if (!w.DoWhatOptions.Selected()) w.OptionCopy.Select();
}

void ApplyEarlySwitches(const std::string& cl, forms::Dorvane& w, core::RunState& run) {
    // The X form is tested first: with both /AX and /A written the box is cleared, and with
    // neither the box keeps what it holds.
    auto check = [&](const char* off, const char* on, forms::CheckBox& box) {
        if (HasSwitch(cl, off)) {
            box.SetValue(0);
        } else if (HasSwitch(cl, on)) {
            box.SetValue(1);
        }
    };
    check("/AX", "/A", w.CheckActivityLog);
    check("/EX", "/E", w.CheckEncryption);
    check("/DX", "/D", w.CheckRemoveDeletedDocs);
    // /K sets no box but the run's option lock, and /KX wins over /K.
    if (HasSwitch(cl, "/KX")) {
        run.OptionsLockFlag = false;
    } else if (HasSwitch(cl, "/K")) {
        run.OptionsLockFlag = true;
    }
    check("/PX", "/P", w.CheckFolders);
    check("/RX", "/R", w.CheckRetainNumber);
    // Turning Transfer or Move off leaves Copy rather than no choice at all.
    if (HasSwitch(cl, "/FX")) {
        w.OptionTransfer.Clear();
        // Copy is picked only when clearing Transfer left the group with no selection.
        KeepOneChoice(w);
    } else if (HasSwitch(cl, "/F")) {
        w.OptionTransfer.Select();
    }
    if (HasSwitch(cl, "/MX")) {
        w.OptionMove.Clear();
        KeepOneChoice(w);
    } else if (HasSwitch(cl, "/M")) {
        w.OptionMove.Select();
    }
}

void ApplyLateSwitches(const std::string& cl, forms::Dorvane& w) {
    // In this pass the plain form wins: /L written together with /NL checks the box.
    auto check = [&](const char* on, const char* off, forms::CheckBox& box) {
        if (HasSwitch(cl, on)) {
            box.SetValue(1);
        } else if (HasSwitch(cl, off)) {
            box.SetValue(0);
        }
    };
    // "/NL" contains no "/L", so the plain form is tested first here.
    check("/L", "/NL", w.CheckLoop);
    check("/V", "/NV", w.CheckLogMethod);
    check("/W", "/NW", w.CheckLockComputer);
}

std::vector<std::string> LibrarySwitchValues(const std::string& commandLine, const std::string& sw) {
    // Names come back in the order they were written; the reader decides where each name ends.
    return core::ReadSwitches(commandLine, core::CommandLineSwitches()).Values(sw);
}

bool EmptyLibrarySwitch(const std::string& commandLine, const std::string& sw) {
    const auto list = core::ReadSwitches(commandLine, core::CommandLineSwitches());
    // The argument is upper-cased so that it matches the switch names the reader gives back.
    const std::string name = core::Upper(sw);
    // True when any occurrence is empty, even if another occurrence of the same switch names a
    // library: "/T= /T=LIB" answers true.
    return std::any_of(list.switches.begin(), list.switches.end(),
                       [&](const core::Switch& s) { return s.name == name && s.value.empty(); });
}

}  // namespace app
