// Behaviours of the run's start that hold today and that a one-line slip
// would break with every other test still green: the start's tidy finds
// the marks of finished copies also when the window spells the source
// otherwise than the DM does.

#include <gtest/gtest.h>

#include "app/dorvane_form.h"
#include "dmsim/default_site.h"
#include "dmsim/document_maker.h"
#include "dmsim/fault_ops.h"
#include "dmsim/queue_table.h"
#include "forms/main_window.h"
#include "test_support/program_fixture.h"

namespace {

// The program with its real transfer over a source the DM spells "Docs"
// (the window shows the names in capitals) and ARCHIVE.
class SourceSpellingTest : public test_support::ProgramTest {
protected:
    void SetUp() override {
        site_.Library("Docs").SettingsTable(true);
        site_.Library("ARCHIVE").LastDocNumber(50000);
        site_.Primary("Docs").Current("Docs");
        CreateSite();
        dmsim::AddDemoRows(site_);
    }

    // A start of the program as the scheduler makes it.
    void StartProgram() {
        Open("/S=docs /T=ARCHIVE");
        registry_->SaveSetting(core::kProductName, "General", "LogFile", LogPath());
        if (!dmsim::QueueTableExists(Db("Docs"))) dmsim::InstallQueueTable(Db("Docs"));
        app_->form.Form_Load();
        auto& w = *window_;
        ASSERT_EQ(w.SourceLibraryCombo.Text(), "DOCS");
    }

    // A Copy run.
    void Run() {
        auto& w = *window_;
        w.OptionCopy.Select();
        w.CheckActivityLog.SetValue(1);
        w.CheckFolders.SetValue(0);
        w.CheckLoop.SetValue(0);
        w.CheckDisplayErrors.SetValue(0);
        app_->form.Button_Go_Click();
    }

    // The marks left in ARCHIVE, by their descriptions.
    std::vector<std::string> Marks() {
        std::vector<std::string> out;
        for (auto& r : Db("ARCHIVE").Query("SELECT ACTIVITY_DESC FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT < 0").rows) {
            out.push_back(dmsim::AsText(r[0]));
        }
        return out;
    }
};

// A copy finished, its queue row ended, and the drop of its mark refused
// (excused: every start drops such marks). The mark carries the DM's
// spelling of the source; the next start, whose window spells the source
// "DOCS", finds it and drops it.
TEST_F(SourceSpellingTest, TheStartsTidyFindsTheMarksWhateverTheWindowsSpellingOfTheSource) {
    StartProgram();
    dmsim::DocumentSpec spec;
    spec.name = "Lease";
    spec.versions = {dmsim::Version("text")};
    const int32_t source = dmsim::DocumentMaker(*emulator_, "Docs").Create(spec);
    dmsim::QueueDocuments(Db("Docs"), "ARCHIVE", {source});
    emulator_->Faults()
        .On(dmsim::op::kSqlExecute)
        .ForLibrary("ARCHIVE")
        .ForStatement("DELETE FROM DOCSADM.ACTIVITYLOG WHERE SYSTEM_ID = ")
        .FailStatement(1205, "Transaction was deadlocked on lock resources with another process.");
    Run();
    ASSERT_EQ(emulator_->Faults().Fired(dmsim::op::kSqlExecute), 1) << LogText();
    ASSERT_EQ(Count("Docs", "SELECT COUNT(*) FROM DOCSADM.NEEDS_ARCHIVING"), 0) << LogText();
    EXPECT_EQ(Marks(), std::vector<std::string>{"Arriving from #" + std::to_string(source) + " of Docs"});

    ClearLog();
    StartProgram();
    Run();
    EXPECT_EQ(Marks(), std::vector<std::string>{}) << LogText();
}

}  // namespace
