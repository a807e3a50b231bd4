// Every command-line switch sets its own option and no other, from any
// stored state; and a fresh site starts with the options the configuration
// gives it ("Process metadata only" on among them).

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app_fixture.h"
#include "config/options.h"

namespace {

using app_testing::AppTest;
using State = std::map<std::string, std::string>;

class SwitchesTableTest : public AppTest {
protected:
    void SetUp() override {
        site_.Library("DOCS").SettingsTable(true);
        site_.Library("ARCHIVE");
        site_.Library("ARCHIVE2");
    }

    // What a switch may set, each option under its stored key: the options
    // the configuration keeps, the options lock, the source and the targets.
    State Options() {
        auto& w = *window_;
        State s;
        for (const auto& option : config::BodyOptions()) {
            if (option.kind == config::Kind::PauseDays) {
                for (const auto& node : w.TVPause.Nodes()) s["PauseTimer\\" + node.text] = node.checked ? "1" : "0";
            } else {
                s[option.readKey] = config::WrittenText(option, w);
            }
        }
        s["SourceMakeReadOnly enabled"] = w.CheckMakeReadOnlySource.Enabled() ? "1" : "0";
        s["LogMethod"] = std::to_string(w.CheckLogMethod.Value());
        s["Process_Order"] = std::to_string(w.CheckProcessOrder.Value());
        s["TimeStampLogFile"] = w.MNTimeStampLogFile.Checked() ? "1" : "0";
        s["Locked"] = program_->run.OptionsLockFlag ? "1" : "0";
        s["SourceLibrary"] = w.SourceLibraryCombo.Text();
        for (const auto& item : w.LibBox.Items()) s["Library " + item.text] = item.checked ? "1" : "0";
        return s;
    }

    // A start with the command line; the options it leaves.
    State Start(const std::string& commandLine) {
        OpenApp(commandLine);
        EXPECT_TRUE(Load()) << commandLine;
        return Options();
    }

    // Stores every option the other way round from a fresh site's (as
    // `fresh` shows them), with the choice given, and answers the options a
    // start then shows.
    State StoreTheOtherWay(const State& fresh, forms::OptionButton forms::Dorvane::*choice) {
        OpenApp();
        EXPECT_TRUE(Load());
        auto& w = *window_;
        for (const auto& option : config::BodyOptions()) {
            switch (option.kind) {
                case config::Kind::Check:
                    option.check(w)->SetValue(fresh.at(option.readKey) == "0" ? 1 : 0);
                    break;
                case config::Kind::Number: option.text(w)->SetText("7"); break;
                case config::Kind::Time: option.text(w)->SetText("07:05"); break;
                case config::Kind::PauseDays:
                    for (int i = 0; i < w.TVPause.Count(); ++i) {
                        w.TVPause.SetChecked(i, fresh.at("PauseTimer\\" + w.TVPause.Node(i).text) == "0");
                    }
                    break;
                case config::Kind::Choice: break;
            }
        }
        (w.*choice).Select();
        w.CheckLogMethod.SetValue(fresh.at("LogMethod") == "0" ? 1 : 0);
        w.CheckProcessOrder.SetValue(fresh.at("Process_Order") == "0" ? 1 : 0);
        w.MNTimeStampLogFile.SetChecked(fresh.at("TimeStampLogFile") == "0");
        program_->run.OptionsLockFlag = fresh.at("Locked") == "0";
        config_->SaveConfiguration();
        return Start("");
    }
};

// The options that differ, one line each; "" when none does.
std::string Differences(const State& shown, const State& expected) {
    std::string text;
    for (const auto& [key, value] : expected) {
        const auto it = shown.find(key);
        const std::string got = it == shown.end() ? "(none)" : it->second;
        if (got != value) text += "\n  " + key + ": " + got + ", not " + value;
    }
    for (const auto& [key, value] : shown) {
        if (!expected.count(key)) text += "\n  " + key + ": " + value + ", not expected at all";
    }
    return text;
}

// The choice a switch makes, as a click on its button makes it: Move and
// Transfer clear and disable "Make source document read-only", Copy
// enables it.
void Choose(State& s, const char* chosen) {
    for (const char* key : {"OptionMove", "OptionTransfer", "OptionCopy"}) s[key] = key == std::string(chosen) ? "-1" : "0";
    if (std::string(chosen) == "OptionCopy") {
        s["SourceMakeReadOnly enabled"] = "1";
    } else {
        s["SourceMakeReadOnly"] = "0";
        s["SourceMakeReadOnly enabled"] = "0";
    }
}

// A choice taken away leaves Copy when nothing else is chosen.
void TakeAway(State& s, const char* key) {
    if (s[key] == "-1") Choose(s, "OptionCopy");
}

struct SwitchCase {
    const char* commandLine;
    // What the switch does to the options a start shows without it.
    std::function<void(State&)> sets;
};

std::function<void(State&)> Sets(const char* key, const char* value) {
    return [key, value](State& s) { s[key] = value; };
}

const SwitchCase kSwitches[] = {
    {"/A", Sets("TargetActLogOption", "1")},
    {"/AX", Sets("TargetActLogOption", "0")},
    {"/E", Sets("TargetEncryption", "1")},
    {"/EX", Sets("TargetEncryption", "0")},
    {"/D", Sets("TargetRemoveDeletedDocs", "1")},
    {"/DX", Sets("TargetRemoveDeletedDocs", "0")},
    {"/K", Sets("Locked", "1")},
    {"/KX", Sets("Locked", "0")},
    {"/P", Sets("TargetFolderOption", "1")},
    {"/PX", Sets("TargetFolderOption", "0")},
    {"/R", Sets("TargetRetainNumberOption", "1")},
    {"/RX", Sets("TargetRetainNumberOption", "0")},
    {"/F", [](State& s) { Choose(s, "OptionTransfer"); }},
    {"/FX", [](State& s) { TakeAway(s, "OptionTransfer"); }},
    {"/M", [](State& s) { Choose(s, "OptionMove"); }},
    {"/MX", [](State& s) { TakeAway(s, "OptionMove"); }},
    {"/L", Sets("Loop", "1")},
    {"/NL", Sets("Loop", "0")},
    {"/V", Sets("LogMethod", "1")},
    {"/NV", Sets("LogMethod", "0")},
    {"/W", Sets("Lock_Computer", "1")},
    {"/NW", Sets("Lock_Computer", "0")},
    // Ends the program after a run: no option of its own.
    {"/X", [](State&) {}},
    {"/T=ARCHIVE2",
     [](State& s) {
         s["Library DOCS"] = "0";
         s["Library ARCHIVE"] = "0";
         s["Library ARCHIVE2"] = "1";
     }},
    {"/S=ARCHIVE /T=ARCHIVE2",
     [](State& s) {
         s["SourceLibrary"] = "ARCHIVE";
         s["Library DOCS"] = "0";
         s["Library ARCHIVE"] = "0";
         s["Library ARCHIVE2"] = "1";
     }},
};

// From a fresh site's options (Copy chosen), and from options stored the
// other way round with Transfer and with Move chosen, each switch changes
// its own option only.
TEST_F(SwitchesTableTest, EverySwitchSetsItsOwnOptionAndNoOther) {
    struct Baseline {
        const char* name;
        forms::OptionButton forms::Dorvane::*choice;  // nullptr: nothing stored
    };
    const Baseline baselines[] = {
        {"a fresh site", nullptr},
        {"stored the other way, Transfer", &forms::Dorvane::OptionTransfer},
        {"stored the other way, Move", &forms::Dorvane::OptionMove},
    };
    const State fresh = Start("");
    for (const auto& baseline : baselines) {
        SCOPED_TRACE(baseline.name);
        const State before = baseline.choice ? StoreTheOtherWay(fresh, baseline.choice) : fresh;
        if (baseline.choice) {
            // The other way indeed.
            EXPECT_EQ(before.at("TargetMetaData"), "0");
            EXPECT_EQ(before.at("TargetEncryption"), "1");
            EXPECT_EQ(before.at("Locked"), "1");
            EXPECT_EQ(before.at("OptionCopy"), "0");
        }
        for (const auto& c : kSwitches) {
            SCOPED_TRACE(c.commandLine);
            State expected = before;
            c.sets(expected);
            EXPECT_EQ(Differences(Start(c.commandLine), expected), "");
        }
    }
}

// A fresh site's options, whether the primary library holds the settings
// table or not: "Process metadata only" on, with the history, the activity
// log, the library's name on the copy, the removal of archived items, the
// folders, the document number and the alternate date format; the rest off
// or empty, Copy chosen, the pause window 12:00 to 12:00 on every day,
// verbose logging on, the options unlocked.
class FreshSiteTest : public SwitchesTableTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        site_.Library("DOCS").SettingsTable(GetParam());
        site_.Library("ARCHIVE");
    }
};

TEST_P(FreshSiteTest, StartsWithTheConfigurationsDefaults) {
    State expected = {
        {"TargetMakeReadOnly", "0"},
        {"SourceMakeReadOnly", "0"},
        {"SourceMakeReadOnly enabled", "1"},
        {"TargetOverWriteReadOnly", "0"},
        {"TargetAllAudits", "1"},
        {"OptionMove", "0"},
        {"OptionTransfer", "0"},
        {"OptionCopy", "-1"},
        {"TargetActLogOption", "1"},
        {"TargetAppendLibName", "1"},
        {"TargetMetaData", "1"},
        {"TargetRemoveDeletedDocs", "1"},
        {"TargetFolderOption", "1"},
        {"TargetRetainNumberOption", "1"},
        {"UseAlternateDateFormat", "1"},
        {"MaxActLogRows", "0"},
        {"TargetEncryption", "0"},
        {"BatchSize", "0"},
        {"Loop", "0"},
        {"Loop_Delay", "0"},
        {"Retry_Count", "0"},
        {"Display_Errors", "0"},
        {"Lock_Computer", "0"},
        {"UsePauseTime", "0"},
        {"PauseStart", "12:00"},
        {"PauseEnd", "12:00"},
        {"LogMethod", "1"},
        {"Process_Order", "0"},
        {"TimeStampLogFile", "0"},
        {"Locked", "0"},
        {"SourceLibrary", "DOCS"},
        {"Library DOCS", "0"},
        {"Library ARCHIVE", "1"},
    };
    for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
        expected[std::string("PauseTimer\\") + day] = "1";
    }
    State shown = Start("");
    // Written by the save and read by nobody.
    shown.erase("TargetSkipMissingColumns");
    EXPECT_EQ(Differences(shown, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Stores, FreshSiteTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SettingsTable" : "Registry"; });

}  // namespace
