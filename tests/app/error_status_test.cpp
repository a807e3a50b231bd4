// A run that writes an Error line never ends with status 0: the Error
// lines of each case with the status the unattended run ends with.
//
// The program is the one main.cpp assembles, with its own transfer, over a
// copy of the demo site; document 6 of DOCS is queued for ARCHIVE. Each case
// fails one thing the way the DM or the site would, at the moment it
// matters: before the start-up, before the run, or (through a transfer that
// does only that) while a document is archived.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "dmsim/fault_ops.h"
#include "dmsim/library_db.h"
#include "dmsim/site_file.h"
#include "dmsim/site_folder.h"
#include "platform/system.h"
#include "test_support/computers_site.h"

namespace {

namespace fs = std::filesystem;
using dmsim::op::kLibraryConnect;
using dmsim::op::kPropertyValue;
using dmsim::op::kSqlColumnValue;

// What the DM client raises for a call it cannot make.
constexpr int32_t kDmFailure = -2147467259;

class ErrorStatusTest;

struct Case {
    const char* name;
    // The site as the case needs it, before the program starts; earlier runs
    // included.
    std::function<void(ErrorStatusTest&)> prepare;
    // Faults armed before the start-up, and before the run.
    std::function<void(ErrorStatusTest&)> armStart;
    std::function<void(ErrorStatusTest&)> armRun;
    // When set, the document's transfer does only this (and succeeds).
    std::function<void(ErrorStatusTest&)> during;
    // A part of the Error line the case writes, and the run's status.
    const char* line;
    int status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ErrorStatusTest : public app_testing::AppTest, public testing::WithParamInterface<Case> {
public:
    // One unattended run, as a scheduler starts it: its exit status; -1
    // when the program did not end.
    int RunOnce(const std::function<void()>& armStart = {}, const std::function<void()>& armRun = {},
                const std::function<void()>& during = {}) {
        OpenApp("/S=DOCS /T=ARCHIVE /P /A /X");
        registry_->SaveSetting(core::kProductName, "General", "Library ARCHIVE2", "0");
        if (during) {
            transfer_.during = [during](int32_t) { during(); };
        } else {
            form_->Run().SetTransfer(&app_->transfer);
        }
        if (armStart) armStart();
        int status = -1;
        if (!Load(&status)) return status;
        if (armRun) armRun();
        try {
            form_->Button_Go_Click();
        } catch (const platform::ProcessEnded& e) {
            return e.ExitCode();
        }
        return -1;
    }

    void Sql(const std::string& library, const std::string& sql) { Db(library).Exec(sql); }
    int64_t Number(const std::string& library, const std::string& sql) {
        return dmsim::AsInt(Db(library).QueryValue(sql));
    }
    void Queue(const char* doc = "6") { test_support::RunDmsite({"queue", Site().string(), "DOCS", "ARCHIVE", doc}); }
    void EditSiteFile(const std::function<void(dmsim::SiteSpec&)>& edit) {
        auto spec = dmsim::ReadSiteFile(Site() / dmsim::kSiteFileName);
        edit(spec);
        dmsim::WriteSiteFile(Site() / dmsim::kSiteFileName, spec);
    }
    // The lines of the log that begin with `kind` ("Error:" or "Warning:")
    // and hold `part`.
    size_t Lines(const std::string& kind, const std::string& part) const {
        size_t n = 0;
        for (const auto& l : PlainLogLines()) n += l.rfind(kind, 0) == 0 && l.find(part) != std::string::npos;
        return n;
    }
    void ClearLog() {
        for (auto& e : fs::directory_iterator(dir_.path() / "log")) fs::remove(e.path());
    }

    // The copy of document 6 in ARCHIVE, edited after its source.
    void EditCopyOf6() {
        const int64_t copy = Number("ARCHIVE", "SELECT MAX(DOCNUMBER) FROM DOCSADM.ACTIVITYLOG WHERE ACTIVITY_TYPE = 0 "
                                               "AND (ACTIVITY_DESC LIKE 'Copied from #6%' OR REF_DOCUMENT = -6)");
        ASSERT_GT(copy, 0) << LogText();
        Sql("ARCHIVE", "UPDATE DOCSADM.PROFILE SET DOCNAME = DOCNAME || ' (annotated)', "
                       "LAST_EDIT_DATE = '2031-01-01 10:00:00.250' WHERE DOCNUMBER = " + std::to_string(copy));
    }
    // A Move of the queued document 6, as the window starts it.
    void MoveOnce(const std::function<void()>& arm = {}) {
        OpenApp("/S=DOCS /T=ARCHIVE /P /M");
        registry_->SaveSetting(core::kProductName, "General", "Library ARCHIVE2", "0");
        form_->Run().SetTransfer(&app_->transfer);
        ASSERT_TRUE(Load());
        if (arm) arm();
        ui_.ClearMessages();
        form_->Button_Go_Click();
        Emulator().Faults().Clear();
    }
    // The Move ends document 6 and keeps its source: the summary names it.
    void ExpectMoveKeptNamed(bool toldByAnError) {
        if (HasFatalFailure()) return;
        ClearLog();
        MoveOnce();
        EXPECT_EQ(Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = 6"), 1);
        EXPECT_EQ(Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.NEEDS_ARCHIVING WHERE SID = 6"), 0) << LogText();
        const size_t errors = Lines("Error:", "");
        EXPECT_EQ(errors, toldByAnError ? 1u : 0u) << LogText();
        const std::string summary = "Transfer complete from library DOCS with 1 document(s) processed successfully "
                                    "and " + std::to_string(errors) + " error(s) encountered. Document #6 is NOT "
                                    "moved and stays in library DOCS.";
        ASSERT_FALSE(ui_.Messages().empty());
        EXPECT_EQ(ui_.Messages().back().prompt, summary);
        EXPECT_EQ(CountLines(summary), 1u) << LogText();
    }

    std::string Log() const { return LogText(); }
    core::Program& Program() { return *program_; }
    dmsim::Emulator& Emulator() { return *emulator_; }
    app::Assembly& App() { return *app_; }

protected:
    void SetUp() override {
        dmsim::CopySite(test_support::DemoSite(), Site());
        siteCreated_ = true;
        Queue();
    }

private:
    fs::path Site() const { return dir_.path() / "site"; }
    dmsim::LibraryDb& Db(const std::string& library) { return libraries_.Db(library); }

    test_support::SiteLibraries libraries_{Site()};
};

// The user's primary library, where the start-up reads the options, is
// ARCHIVE2: the start-up connects it from DOCS, the library the DM has
// current, by the connection settings of DOCS.
void PrimaryArchive2(ErrorStatusTest& t) {
    t.EditSiteFile([](dmsim::SiteSpec& spec) { spec.primaryLibrary = "ARCHIVE2"; });
}

// Document 6, copied by an earlier run, is edited since and queued again.
void CopiedAndEdited(ErrorStatusTest& t) {
    ASSERT_EQ(t.RunOnce(), 0) << t.Log();
    t.Sql("DOCS", "UPDATE DOCSADM.PROFILE SET DOCNAME = 'Settlement memo, revised', "
                  "LAST_EDIT_DATE = '2030-01-01 10:00:00' WHERE DOCNUMBER = 6");
    t.Queue();
    t.ClearLog();
}

// The right to delete in ARCHIVE is gone after the run checked it at its
// start: the earlier copy cannot make way for the new one.
void DeleteRightGoneLater(ErrorStatusTest& t) {
    t.Emulator().Faults().On(kPropertyValue).ForLibrary("ARCHIVE").ForName("User.DocDelete").OnCall(2).Answer(
        dm::Variant(false));
}

const Case kCases[] = {
    // The library that was connected when the run began cannot be connected
    // again at its end.
    {"TheStartLibraryCannotBeConnectedAgain", {}, {},
     [](ErrorStatusTest& t) {
         ASSERT_TRUE(t.Program().ConnectLibrary("ARCHIVE2"));
         t.Emulator().Faults().On(kLibraryConnect).ForLibrary("ARCHIVE2").Raise(kDmFailure, "DOCSObjects", "No server");
     },
     {}, "Error: Unable to connect to library ARCHIVE2", 1},
    // Outside the tidy of the targets: the start-up's connection of the
    // primary library.
    {"ALibraryMissingFromTheConnectionSettings",
     [](ErrorStatusTest& t) {
         PrimaryArchive2(t);
         t.Sql("DOCS", "DELETE FROM DOCSADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'ARCHIVE2'");
     },
     {}, {}, {}, "(ARCHIVE2) is not properly configured in the REMOTE_LIBRARIES table", 1},
    {"NoConnectionSettingsAtAll",
     [](ErrorStatusTest& t) {
         PrimaryArchive2(t);
         t.Sql("DOCS", "DELETE FROM DOCSADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME IN ('DOCS', 'ARCHIVE2')");
     },
     {}, {}, {}, "Unable to obtain results from SQL statement in library DOCS", 1},
    // While a document is archived, the folder it is filed in (document 6
    // lies in Jane's Drafts) is sorted from another library, which cannot be
    // connected once.
    {"AFolderThatCannotBeSorted", {}, {}, {},
     [](ErrorStatusTest& t) {
         const auto folder = static_cast<int32_t>(
             t.Number("DOCS", "SELECT DOCNUMBER FROM DOCSADM.PROFILE WHERE DOCNAME = 'Jane''s Drafts'"));
         ASSERT_TRUE(t.Program().ConnectLibrary("ARCHIVE"));
         t.Emulator().Faults().On(kLibraryConnect).ForLibrary("DOCS").Times(1).Raise(kDmFailure, "DOCSObjects",
                                                                                     "No server");
         EXPECT_TRUE(t.App().folders.AddFolderItem(6, folder, "D", "DOCS", "DOCS"));
         ASSERT_TRUE(t.Program().ConnectLibrary("DOCS"));
     },
     "Error: Unable to sort the parent folder DOCS", 1},
    // Document 6 is copied again, and its earlier copy cannot make way.
    {"AnEarlierCopyThatCannotBeRemoved", CopiedAndEdited, {}, DeleteRightGoneLater, {},
     "- the library holds two copies of it", 1},
    // The tidy of the targets at the start connects ARCHIVE, which the
    // connection settings of DOCS do not name: the line keeps its form.
    {"ATargetMissingFromTheConnectionSettings",
     [](ErrorStatusTest& t) {
         t.Sql("DOCS", "DELETE FROM DOCSADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'ARCHIVE'");
     },
     {}, {}, {}, "(ARCHIVE) is not properly configured in the REMOTE_LIBRARIES table", 1},
    // A DM error while the start-up reads a stored option: the option is
    // unread, and no run starts on its default.
    {"ADmErrorWhileTheOptionsAreRead",
     [](ErrorStatusTest& t) {
         t.Sql("DOCS", "INSERT INTO DOCSADM.KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, KEY_TYPE, INT_VAL) "
                       "VALUES ('Dorvane for DodiDida dIRAZ', 'General', 'TargetMetaData', 2, 0)");
     },
     [](ErrorStatusTest& t) {
         // The second read of the value: the first is the log's.
         t.Emulator().Faults().On(kSqlColumnValue).ForStatement("FROM DOCSADM.KEST_SETTINGS WHERE").OnCall(2).Raise(
             kDmFailure, "DOCSObjects", "The call failed");
     },
     {}, {}, "could not be read - the run does not start on guessed options", 2},
};

TEST_P(ErrorStatusTest, AnErrorLineNeverEndsTheRunWithStatusZero) {
    const Case& c = GetParam();
    if (c.prepare) c.prepare(*this);
    if (HasFatalFailure()) return;
    const auto bind = [this](const std::function<void(ErrorStatusTest&)>& hook) -> std::function<void()> {
        if (!hook) return {};
        return [this, hook] { hook(*this); };
    };
    const int status = RunOnce(bind(c.armStart), bind(c.armRun), bind(c.during));
    EXPECT_EQ(status, c.status) << LogText();
    EXPECT_EQ(Lines("Error:", c.line), 1u) << LogText();
    // Not excused as something else.
    EXPECT_EQ(Lines("Warning:", c.line), 0u) << LogText();
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorStatusTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The two copies that a replacement which could not remove the earlier one
// leaves are named in its line, and the run after it finds them again.
TEST_F(ErrorStatusTest, TheLineOfAnEarlierCopyThatStaysNamesBothCopies) {
    CopiedAndEdited(*this);
    if (HasFatalFailure()) return;
    const int status = RunOnce({}, [this] { DeleteRightGoneLater(*this); });
    EXPECT_EQ(status, 1);
    const int64_t copies = Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE ACTIVITY_TYPE = 0 AND "
                                             "ACTIVITY_DESC LIKE 'Copied from #6%'");
    EXPECT_EQ(copies, 2);
    const auto earlier = Number("ARCHIVE", "SELECT MIN(DOCNUMBER) FROM DOCSADM.ACTIVITYLOG WHERE ACTIVITY_TYPE = 0 "
                                           "AND ACTIVITY_DESC LIKE 'Copied from #6%'");
    const auto later = Number("ARCHIVE", "SELECT MAX(DOCNUMBER) FROM DOCSADM.ACTIVITYLOG WHERE ACTIVITY_TYPE = 0 "
                                         "AND ACTIVITY_DESC LIKE 'Copied from #6%'");
    EXPECT_EQ(Lines("Error:", "Document #" + std::to_string(earlier) + " was NOT removed from library ARCHIVE - "
                              "document #6 of library DOCS stays as document #" + std::to_string(later) +
                              " - the library holds two copies of it, #" + std::to_string(earlier) + " and #" +
                              std::to_string(later)),
              1u)
        << LogText();
}

// A Move whose copy could not be filed into its folders (ARCHIVE may make
// no root folder, and document 6 lies under "Clients") keeps its source:
// the window's box and the log's summary name the document, and count the
// Error lines that told of it.
TEST_F(ErrorStatusTest, TheSummaryOfAMoveThatKeptItsSourceNamesIt) {
    EditSiteFile([](dmsim::SiteSpec& spec) {
        for (auto& [name, value] : spec.Find("ARCHIVE")->properties) {
            if (name == "User.ManageRootFolders") value = dm::Variant(false);
        }
    });
    OpenApp("/S=DOCS /T=ARCHIVE /P /M");
    registry_->SaveSetting(core::kProductName, "General", "Library ARCHIVE2", "0");
    form_->Run().SetTransfer(&app_->transfer);
    ASSERT_TRUE(Load());
    ui_.ClearMessages();
    form_->Button_Go_Click();
    EXPECT_EQ(Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = 6"), 1);
    EXPECT_EQ(Lines("Error:", "Document #6 is NOT moved and stays in library DOCS"), 1u) << LogText();
    ASSERT_FALSE(ui_.Messages().empty());
    const std::string summary = ui_.Messages().back().prompt;
    const std::string errors = std::to_string(Lines("Error:", ""));
    EXPECT_EQ(summary.rfind("Transfer complete from library DOCS with 1 document(s) processed successfully and " +
                                errors + " error(s) encountered. ",
                            0),
              0u)
        << summary;
    const std::string kept = " Document #6 is NOT moved and stays in library DOCS.";
    ASSERT_GE(summary.size(), kept.size());
    EXPECT_EQ(summary.substr(summary.size() - kept.size()), kept) << summary;
    EXPECT_EQ(CountLines(summary), 1u) << LogText();
}

// A Move that ends with the source kept for any reason names it in the
// summary, in the window's box and the log: here the archive's copy of
// document 6 was edited after its source, finished or left unfinished by an
// earlier run. The finished one is the archive's own work and the document
// is done with it: a success, and no error.
TEST_F(ErrorStatusTest, TheSummaryNamesAMoveKeptByAnEditedEarlierCopy) {
    ASSERT_EQ(RunOnce(), 0) << LogText();
    EditCopyOf6();
    Queue();
    ExpectMoveKeptNamed(false);
}

// The unfinished copy stands whole, marked and unrecorded, as a refused
// statement leaves it.
TEST_F(ErrorStatusTest, TheSummaryNamesAMoveKeptByAnEditedUnfinishedCopy) {
    MoveOnce([this] {
        Emulator().Faults().On(dmsim::op::kSqlExecute).ForLibrary("ARCHIVE").ForStatement("'Moved from").Times(1)
            .FailStatement(50000, "refused");
    });
    EditCopyOf6();
    ExpectMoveKeptNamed(true);
}

// Whether a Move kept its source is read in the source, whatever number the
// copy has: the edited earlier copy of 6 is numbered apart from it, and 7's
// new copy keeps its source's number. 6 is named, 7 (moved) is not.
TEST_F(ErrorStatusTest, AMoveIsNamedByItsSourceNotByItsCopysNumber) {
    Sql("ARCHIVE", "DELETE FROM DOCSADM.SEQ_PROFILE");
    Sql("ARCHIVE", "INSERT INTO DOCSADM.SEQ_PROFILE (LASTKEY) VALUES (900)");
    ASSERT_EQ(RunOnce({}, [this] { Program().MainWindow.CheckRetainNumber.SetValue(0); }), 0) << LogText();
    ASSERT_EQ(Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER IN (6, 7)"), 0);
    EditCopyOf6();
    Queue();
    Queue("7");
    ClearLog();
    MoveOnce([this] { Program().MainWindow.CheckRetainNumber.SetValue(1); });
    EXPECT_EQ(Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = 7"), 1) << LogText();
    EXPECT_EQ(Number("DOCS", "SELECT DOCNUMBER FROM DOCSADM.PROFILE WHERE DOCNUMBER IN (6, 7)"), 6);
    EXPECT_EQ(Lines("Error:", ""), 0u) << LogText();
    ASSERT_FALSE(ui_.Messages().empty());
    EXPECT_EQ(ui_.Messages().back().prompt,
              "Transfer complete from library DOCS with 2 document(s) processed successfully and 0 error(s) "
              "encountered. Document #6 is NOT moved and stays in library DOCS.")
        << LogText();
}

}  // namespace
