// The records of removed files: a run's start deletes a file a record
// names only on reads that succeeded and showed that no document names it,
// and a record goes only once none of its files stands.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "removal/recorded_files.h"
#include "removal_fixture.h"

namespace {

using removal_test::RemovalTest;
namespace fs = std::filesystem;
namespace op = dmsim::op;

class RecordedFilesTest : public RemovalTest {
protected:
    // The folder of DOCS's document files, as a record holds it.
    std::string Folder(int32_t doc) {
        return Value("DOCS", "SELECT DOCSERVER_LOC || PATH FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + std::to_string(doc));
    }

    // A record under the number of a removed document, naming a file of
    // the folder.
    void Record(int32_t number, const std::string& folder, const std::string& name) {
        Db("DOCS").Exec("INSERT INTO DOCSADM.COMPONENTS (DOCNUMBER, VERSION_ID, PATH, ALTERNATE_PATH) VALUES (?, 0, ?, ?)",
                        {int64_t{-number}, name, folder});
    }

    int64_t Records(int32_t number) {
        return Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.COMPONENTS WHERE DOCNUMBER = -" + std::to_string(number));
    }

    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Content(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// A run killed before it dropped its records leaves one naming a file a
// document uses (the fix-up gave it the placeholder's name) and one naming
// a file nobody uses. The next run's start removes only the second, and
// only on reads that succeeded: a read the library refuses, or that raises,
// keeps every file it would have judged, with its record, and says so.
struct StartCase {
    const char* name;
    const char* failing;  // a part of the statement that fails, "" for none
    bool raise;           // a DM error raised rather than a refusal
    bool judged;          // the files could be judged
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartTest : public RecordedFilesTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, AFileGoesOnlyOnAReadThatShowedNobodyNamesIt) {
    const StartCase& c = GetParam();
    StartProgram();
    const int32_t doc = Document(*docs_, "Lease", {dmsim::Version("signed")});
    const std::string folder = Folder(doc);
    const std::string used = Files("DOCS", doc).front();
    const std::string usedName = fs::path(used).filename().string();
    Record(7001, folder, usedName);
    Write(folder + "ORPHAN.DOC", "left behind");
    Record(7002, folder, "ORPHAN.DOC");
    if (*c.failing) {
        auto rule = Faults().On(op::kSqlExecute).ForLibrary("DOCS").ForStatement(c.failing);
        if (c.raise) {
            rule.Raise(-2147467259, "DOCSObjects", "Lost the server");
        } else {
            rule.FailStatement(547, "Refused");
        }
    }

    removal::FinishRecordedRemovals(*program_);

    EXPECT_EQ(Content(used), "signed");
    EXPECT_EQ(Exists(folder + "ORPHAN.DOC"), !c.judged) << LogText();
    // A record goes with its file, or once a document is known to use it.
    EXPECT_EQ(Records(7001), c.judged ? 0 : 1);
    EXPECT_EQ(Records(7002), c.judged ? 0 : 1);
    EXPECT_EQ(CountLines("Error:") > 0, !c.judged) << LogText();
}

INSTANTIATE_TEST_SUITE_P(
    Reads, StartTest,
    ::testing::Values(StartCase{"AllRead", "", false, true},
                      StartCase{"UsersRefused", "P.DOCNUMBER <> 0", false, false},
                      StartCase{"UsersRaised", "P.DOCNUMBER <> 0", true, false},
                      StartCase{"StorageRefused", "FROM DOCSADM.DOCSERVERS", false, false},
                      StartCase{"StorageRaised", "FROM DOCSADM.DOCSERVERS", true, false},
                      StartCase{"RecordsRefused", "WHERE DOCNUMBER < 0", false, false},
                      StartCase{"RecordsRaised", "WHERE DOCNUMBER < 0", true, false}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Two records under one number, the first of whose files went while the
// second's could not: the drop at the end of the turn drops only a number
// none of whose files stands, so the file that stays keeps its record for
// the next run's start. A refused read of the records drops nothing.
TEST_F(RecordedFilesTest, TheDropKeepsARecordWhoseFileStands) {
    StartProgram();
    const int32_t doc = Document(*docs_, "Lease", {dmsim::Version("signed")});
    const std::string folder = Folder(doc);
    Record(7101, folder, "GONE1.DOC");
    Record(7101, folder, "STUCK.DOC");
    Write(folder + "STUCK.DOC", "could not go");
    Record(7102, folder, "GONE2.DOC");
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "the read refused" : "the read answered");
        ClearLog();
        if (refused) Faults().On(op::kSqlExecute).ForStatement("WHERE DOCNUMBER IN").FailStatement(547, "Refused");
        removal::GoneRecords gone;
        gone.Add("DOCS", 7101);
        gone.Add("DOCS", 7102);
        gone.Add("DOCS", 7102);

        gone.Drop(*program_);
        Faults().Clear();

        EXPECT_EQ(Records(7101), 2);
        EXPECT_EQ(Records(7102), refused ? 1 : 0);
        EXPECT_EQ(CountLines("Warning: Library DOCS refused to read the records of removed files"), refused ? 1u : 0u)
            << LogText();
        EXPECT_TRUE(Exists(folder + "STUCK.DOC"));
    }
    ExpectCleanExit();
}

// A file whose deletion fails keeps the record of the removal: the drop at
// the end of the turn leaves it, and the next run's start deletes the file
// and then drops the record.
TEST_F(RecordedFilesTest, AFileThatCouldNotGoKeepsItsRecordUntilTheNextStart) {
    StartProgram();
    const int32_t doc = Document(*docs_, "Lease", {dmsim::Version("draft"), dmsim::Version("final")});
    const auto files = Files("DOCS", doc);
    ASSERT_EQ(files.size(), 2u);
    Faults().On(op::kFileDelete).ForStatement(files[1]).Times(1).Refuse(13, "Permission denied");

    EXPECT_TRUE(removal_->RemoveDocument("DOCS", doc, "DOCS"));
    removal_->DropGoneRecords();

    EXPECT_FALSE(Exists(files[0]));
    EXPECT_TRUE(Exists(files[1]));
    EXPECT_EQ(Records(doc), 2);
    EXPECT_EQ(CountLines("Error: " + files[1] + " has NOT been removed."), 1u) << LogText();

    removal::FinishRecordedRemovals(*program_);

    EXPECT_FALSE(Exists(files[1]));
    EXPECT_EQ(Records(doc), 0);
}

}  // namespace
