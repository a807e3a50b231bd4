/*
 * Tests that the program's configuration save and restore keep every body option, whether it is
 * stored in the registry or in the KEST_SETTINGS table of library DOCS. The fixture describes a
 * two-library site, starts a fresh program for each step, sets form controls, then calls
 * SaveConfiguration and RestoreConfiguration and compares each option's written text. Faults
 * injected into the emulator's SQL calls check what a refused read, insert or commit leaves stored
 * and what it logs. StartProgram must run before config_ is used, because it points config_ at the
 * new program's configuration.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "config/options.h"
#include "dmsim/fault_ops.h"
#include "test_support/program_fixture.h"

namespace {

// Day names added to TVPause after each start, each node using the name as both its text and key;
// the tests address them by index, so 0 is Sunday and 3 is Wednesday.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

class ConfigurationTest : public test_support::ProgramTest {
protected:
    // Re-pointed by every StartProgram call at the configuration of the program just started.
    config::Configuration* config_ = nullptr;

    // With settingsTable true, DOCS has the settings table and the restore logs that it reads from
    // KEST_SETTINGS; otherwise it logs a read from the registry.
    void Describe(bool settingsTable) {
        site_.Library("DOCS").SettingsTable(settingsTable);
        site_.Library("ARCHIVE");
    }

    // A fresh program on the same site and home, with its session started.
    void StartProgram() {
        Open();
        Start();
        // Each fresh window gets the same seven nodes again, so a restore in the new program finds
        // by index the nodes that the earlier save wrote.
        for (const char* day : kDays) window_->TVPause.AddNode(day, day);
        config_ = &app_->configuration;
    }

    // Sets every body option to a value that differs from its default.
    void SetNonDefaults(forms::Dorvane& w) {
        for (auto* c : {&w.CheckMakeReadOnlyTarget, &w.CheckOverwriteReadOnly, &w.CheckEncryption, &w.CheckLoop,
                        &w.CheckDisplayErrors, &w.CheckLockComputer, &w.CheckPauseTime, &w.CheckForMissingColumns}) {
            c->SetValue(1);
        }
        for (auto* c : {&w.CheckAllAudits, &w.CheckActivityLog, &w.CheckAppendLibName, &w.CheckMetaData,
                        &w.CheckRemoveDeletedDocs, &w.CheckFolders, &w.CheckRetainNumber,
                        &w.CheckUseAlternateDateFormat}) {
            c->SetValue(0);
        }
        w.CheckMakeReadOnlySource.SetValue(2);  // kept: Copy stays selected
        w.TextMaxActLogRows.SetText("40");
        w.TextBatchSize.SetText("25");
        w.TextLoopDelay.SetText("30");
        w.TextRetryCount.SetText("3");
        w.TextPauseStart.SetText("07:05");
        w.TextPauseEnd.SetText("18:30");
        w.TVPause.SetChecked(0, false);
        w.TVPause.SetChecked(3, true);
    }

    // Every stored option as its written text.
    static std::string Snapshot(forms::Dorvane& w) {
        std::string s;
        // Builds "readKey=text;" for each option in table order, then "Sunday=1;" and so on for
        // each day node, so two snapshots are equal only if every option and every day flag
        // matches.
        for (auto& o : config::BodyOptions()) s += std::string(o.readKey) + "=" + config::WrittenText(o, w) + ";";
        for (auto& n : w.TVPause.Nodes()) s += n.text + "=" + (n.checked ? "1" : "0") + ";";
        return s;
    }

    // Every row of the options table, whatever its kind, is saved and read
    // back alone; a row the restore would not read fails here.
    void RoundTripEveryRow() {
        std::set<int> ranks;
        for (const auto& option : config::BodyOptions()) {
            SCOPED_TRACE(option.readKey);
            EXPECT_GT(option.restoreRank, 0);
            // insert reports false in .second when the rank is already in the set, which catches
            // two rows sharing a restore rank.
            EXPECT_TRUE(ranks.insert(option.restoreRank).second) << "rank taken twice";
        }
        // Checked together with the distinct ranks above, so that the restore sequence and the
        // options table have the same number of entries.
        EXPECT_EQ(config::RestoreSequence().size(), config::BodyOptions().size());
        for (const auto& option : config::BodyOptions()) {
            SCOPED_TRACE(option.readKey);
            // A fresh program for each row, so only this row differs from the defaults when it is
            // saved.
            StartProgram();
            auto& w = *window_;
            switch (option.kind) {
                case config::Kind::Check:
                    // Flips the check against its registry default: a default of "1" sets 0, and
                    // any other default sets 1.
                    option.check(w)->SetValue(std::string(option.registryDefault) == "1" ? 0 : 1);
                    break;
                case config::Kind::Number: option.text(w)->SetText("37"); break;
                case config::Kind::Time: option.text(w)->SetText("07:05"); break;
                case config::Kind::Choice: option.choice(w)->Select(); break;
                case config::Kind::PauseDays:
                    // Odd indices are checked, so Monday, Wednesday and Friday are on and the
                    // other four days are off.
                    for (int i = 0; i < w.TVPause.Count(); ++i) w.TVPause.SetChecked(i, i % 2 == 1);
                    break;
            }
            // Captured before the save and compared after a restore in a second fresh program,
            // which proves the value came back through storage.
            const std::string written = config::WrittenText(option, w);
            config_->SaveConfiguration();
            StartProgram();
            config_->RestoreConfiguration();
            EXPECT_EQ(config::WrittenText(option, *window_), written);
        }
    }

    void RoundTrip() {
        StartProgram();
        SetNonDefaults(*window_);
        const std::string before = Snapshot(*window_);
        config_->SaveConfiguration();
        StartProgram();
        // The fresh program must not already show the saved values; otherwise the equality after
        // the restore would prove nothing.
        EXPECT_NE(Snapshot(*window_), before);
        config_->RestoreConfiguration();
        EXPECT_EQ(Snapshot(*window_), before);
        EXPECT_EQ(program_->ConnectedLibraryName(), "DOCS");
    }
};

TEST_F(ConfigurationTest, EveryRowOfTheOptionsTableRoundTripsThroughTheRegistry) {
    Describe(false);
    RoundTripEveryRow();
}

TEST_F(ConfigurationTest, EveryRowOfTheOptionsTableRoundTripsThroughTheSettingsTable) {
    Describe(true);
    RoundTripEveryRow();
}

TEST_F(ConfigurationTest, EveryOptionSurvivesThroughTheRegistry) {
    Describe(false);
    RoundTrip();
    EXPECT_EQ(CountLines("Retrieving configuration settings from Registry"), 1u);
}

TEST_F(ConfigurationTest, EveryOptionSurvivesThroughTheSettingsTable) {
    Describe(true);
    RoundTrip();
    EXPECT_EQ(CountLines("Retrieving basic configuration settings from KEST_SETTINGS in library DOCS"), 1u);
    // The body comes from the table, not from the registry.
    registry_->SaveSetting(core::kProductName, "General", "BatchSize", "99");
    // The registry now holds 99 for BatchSize, but the restore still gives 25 from the table.
    config_->RestoreConfiguration();
    EXPECT_EQ(window_->TextBatchSize.Text(), "25");
}

TEST_F(ConfigurationTest, ChoiceRuleAndReadOnlySourceBox) {
    Describe(false);
    StartProgram();
    // Writes a raw stored value under the General section of the product, as a save would.
    auto set = [&](const char* key, const char* v) { registry_->SaveSetting(core::kProductName, "General", key, v); };
    set("SourceMakeReadOnly", "1");
    set("OptionMove", "-1");
    set("OptionCopy", "-1");
    // With both choices stored as -1, Move is the one selected.
    config_->RestoreConfiguration();
    EXPECT_TRUE(window_->OptionMove.Value());

    set("OptionMove", "0");
    config_->RestoreConfiguration();
    // Once Move is stored as 0, Copy's -1 selects Copy, and the stored "1" gives the read-only
    // source box a value of 1.
    EXPECT_TRUE(window_->OptionCopy.Value());
    EXPECT_EQ(window_->CheckMakeReadOnlySource.Value(), 1);

    set("OptionCopy", "0");
    // When neither choice is stored as selected, the choice made on the form before the restore
    // stays selected.
    window_->OptionTransfer.Select();
    config_->RestoreConfiguration();
    EXPECT_TRUE(window_->OptionTransfer.Value());
}

TEST_F(ConfigurationTest, StoredCheckValuesRoundHalvesToEvenAndRefuseOthers) {
    Describe(false);
    StartProgram();
    struct Case {
        const char* stored;
        int before;
        int after;
    };
    // 0.5 goes to 0 and 2.5 goes to 2, not 1 and 3. "-1" with a value of 1 beforehand ends at 1.
    // Non-numeric or empty text ends at 0, whatever was set before.
    for (const Case& c : {Case{"1.5", 0, 2}, Case{"0.5", 1, 0}, Case{"2.5", 0, 2}, Case{"-1", 1, 1},
                          Case{"abc", 1, 0}, Case{"", 1, 0}}) {
        window_->CheckLoop.SetValue(c.before);
        registry_->SaveSetting(core::kProductName, "General", "Loop", c.stored);
        config_->RestoreConfiguration();
        EXPECT_EQ(window_->CheckLoop.Value(), c.after) << c.stored;
    }
}

TEST_F(ConfigurationTest, TableFoundByTheProbeIsReadEvenWhenItCameLater) {
    Describe(false);
    StartProgram();
    // The table appears after DOCS was first connected in this process.
    site_.Sql("DOCS", "CREATE TABLE DOCSADM.KEST_SETTINGS (MASTER_KEY TEXT, SECTION_KEY TEXT, SUB_KEY TEXT, KEY_TYPE INT, "
                      "CHAR_VAL TEXT, INT_VAL INT)");
    site_.Sql("DOCS", "INSERT INTO DOCSADM.KEST_SETTINGS VALUES ('Dorvane for DodiDida dIRAZ','General','TargetMetaData',2,NULL,0)");
    window_->CheckMetaData.SetValue(0);
    config_->RestoreConfiguration();
    // Its stored 0 holds; the table default (1, metadata only) does not creep in.
    EXPECT_EQ(window_->CheckMetaData.Value(), 0) << LogText();
    // An option with no row in the table still reads as 1 here.
    EXPECT_EQ(window_->CheckRemoveDeletedDocs.Value(), 1);
}

TEST_F(ConfigurationTest, TailComesFromTheRegistryAndSaveSwitchesBack) {
    Describe(true);
    StartProgram();
    // ARCHIVE is connected before the save. The save writes to DOCS, and the check below requires
    // ARCHIVE to be connected again afterwards.
    program_->ConnectLibrary("ARCHIVE");
    window_->LibBox.AddItem("DOCS");
    window_->LibBox.AddItem("ARCHIVE");
    window_->LibBox.SetChecked(1, true);
    window_->SourceLibraryCombo.AddItem("DOCS");
    window_->SourceLibraryCombo.AddItem("ARCHIVE");
    window_->SourceLibraryCombo.SetListIndex(0);
    config_->SaveConfiguration();
    EXPECT_EQ(program_->ConnectedLibraryName(), "ARCHIVE");
    // A checked library is stored as "-1" and an unchecked one as "0".
    EXPECT_EQ(registry_->GetSetting(core::kProductName, "General", "Library ARCHIVE", ""), "-1");
    EXPECT_EQ(registry_->GetSetting(core::kProductName, "General", "Library DOCS", ""), "0");
    EXPECT_EQ(registry_->GetSetting(core::kProductName, "General", "SourceLibrary", ""), "DOCS");

    window_->LibBox.SetChecked(1, false);
    window_->LibBox.AddItem("NEW");
    // The restore re-checks ARCHIVE from its stored "-1", even though it was unchecked on the form
    // just before.
    config_->RestoreConfiguration();
    EXPECT_TRUE(window_->LibBox.Item(1).checked);
    EXPECT_TRUE(window_->LibBox.Item(2).checked);  // nothing stored: checked
}

// A stored option the library refuses to give is no default: the run does
// not start on it, and the save leaves its stored value as it was unless the
// operator (or a switch) changed it since. Refused saves are warned about:
// the next save writes them again.
TEST_F(ConfigurationTest, AnOptionThatCouldNotBeReadKeepsItsStoredValue) {
    Describe(true);
    StartProgram();
    window_->CheckMetaData.SetValue(0);
    window_->TextBatchSize.SetText("25");
    window_->OptionMove.Select();
    config_->SaveConfiguration();
    // Count with this prefix returns the INT_VAL of the named row. A selected choice is stored as
    // -1, and an unchecked box as 0.
    const std::string stored = "SELECT INT_VAL FROM DOCSADM.KEST_SETTINGS WHERE SUB_KEY = ";

    struct Case {
        const char* name;
        const char* refused;  // a part of the read the library refuses
        bool changed;         // the operator sets the batch size before the save
    };
    const Case cases[] = {
        {"unread, kept", "'BatchSize'", false},
        {"unread, then changed", "'BatchSize'", true},
        {"the choice unread", "'OptionMove'", false},
        {"the catalogue unread", "sysobjects", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartProgram();
        // Refuses once the first SQL statement containing the text. "sysobjects" hits the
        // catalogue probe, so the whole table read fails.
        emulator_->Faults().On(dmsim::op::kSqlExecute).ForStatement(c.refused).Times(1).FailStatement(50000, "no");
        config_->RestoreConfiguration();
        emulator_->Faults().Clear();
        EXPECT_FALSE(program_->run.OptionsUnread.empty());
        EXPECT_NE(LogText().find("refused to give the stored option(s)"), std::string::npos) << LogText();
        if (c.changed) window_->TextBatchSize.SetText("40");
        config_->SaveConfiguration();
        // An unread option keeps its stored 25 unless the form changed it to 40 before the save.
        EXPECT_EQ(Count("DOCS", stored + "'BatchSize'"), c.changed ? 40 : 25);
        EXPECT_EQ(registry_->GetSetting(core::kProductName, "General", "BatchSize", ""), c.changed ? "40" : "25");
        EXPECT_EQ(Count("DOCS", stored + "'OptionMove'"), -1);
        EXPECT_EQ(Count("DOCS", stored + "'TargetMetaData'"), 0);
        // Stores 25 again so the next case starts from the same stored value.
        if (c.changed) {
            window_->TextBatchSize.SetText("25");
            config_->SaveConfiguration();
        }
    }

    StartProgram();
    // Only the insert during the save is refused. The restore reads everything, so no option is
    // unread, and the warning counts one refused option.
    emulator_->Faults().On(dmsim::op::kSqlExecute).ForStatement("INSERT INTO DOCSADM.KEST_SETTINGS").Times(1)
        .FailStatement(50000, "no");
    ClearLog();
    config_->RestoreConfiguration();
    EXPECT_TRUE(program_->run.OptionsUnread.empty());
    config_->SaveConfiguration();
    EXPECT_NE(LogText().find("refused to save 1 option(s) to KEST_SETTINGS; the next run repairs it"),
              std::string::npos)
        << LogText();
}

// An option's delete and insert stand or fall together: with each COMMIT
// refused, every stored row stays as it was, once, no transaction is left
// open, and the refusal is a Warning that names the count; the next save
// writes the options.
TEST_F(ConfigurationTest, ARefusedCommitOfTheOptionSaveIsAWarningAndKeepsEveryStoredRow) {
    Describe(true);
    StartProgram();
    window_->TextBatchSize.SetText("25");
    config_->SaveConfiguration();
    // Dumps every stored row, NULLs marked, ordered by section, key and rowid, so equality
    // compares both content and row order.
    auto rows = [&] {
        std::string all;
        for (auto& r : Db("DOCS").Query("SELECT SECTION_KEY, SUB_KEY, KEY_TYPE, CHAR_VAL, INT_VAL FROM "
                                        "DOCSADM.KEST_SETTINGS ORDER BY SECTION_KEY, SUB_KEY, rowid").rows) {
            for (auto& v : r) all += (dmsim::IsNull(v) ? std::string("NULL") : dmsim::AsText(v)) + "|";
            all += "\n";
        }
        return all;
    };
    const std::string stored = rows();
    const int64_t count = Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.KEST_SETTINGS");
    ASSERT_GT(count, 1);

    StartProgram();
    config_->RestoreConfiguration();
    window_->TextBatchSize.SetText("40");
    // Without Times, every COMMIT in DOCS is refused for the whole save.
    emulator_->Faults().On(dmsim::op::kSqlExecute).ForLibrary("DOCS").ForStatement("COMMIT TRANSACTION").FailStatement(
        50000, "The transaction log for the database is full");
    ClearLog();
    config_->SaveConfiguration();
    emulator_->Faults().Clear();
    EXPECT_EQ(rows(), stored);
    // A nonzero autocommit flag from SQLite means no transaction was left open on the connection.
    EXPECT_NE(sqlite3_get_autocommit(Db("DOCS").Connection().Handle()), 0) << "a transaction stays open";
    EXPECT_EQ(CountLines("Warning: Library DOCS refused to save " + std::to_string(count) +
                         " option(s) to KEST_SETTINGS; the next run repairs it: every run saves its options again at "
                         "its end"),
              1u)
        << LogText();
    // The refused commit produces only a warning; no Error line may appear.
    EXPECT_EQ(CountLines("Error:"), 0u) << LogText();

    // With the faults cleared, this save writes 40, and the unchanged row count shows each
    // option's delete and insert replace its row rather than add one.
    config_->SaveConfiguration();
    EXPECT_EQ(Count("DOCS", "SELECT INT_VAL FROM DOCSADM.KEST_SETTINGS WHERE SUB_KEY = 'BatchSize'"), 40);
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.KEST_SETTINGS"), count);
}

}  // namespace
