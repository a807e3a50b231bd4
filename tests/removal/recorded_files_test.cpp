// The records of removed files: a run deletes a file a record names only
// once a statement of its own took the record, a run's start only on reads
// that succeeded and showed that no document names it, and a record goes
// only once its file is gone.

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
    // the folder, as written (state 0) or as taken.
    void Record(int32_t number, const std::string& folder, const std::string& name, int64_t state = 0) {
        Db("DOCS").Exec("INSERT INTO DOCSADM.COMPONENTS (DOCNUMBER, VERSION_ID, PATH, ALTERNATE_PATH) VALUES (?, ?, ?, ?)",
                        {int64_t{-number}, state, name, folder});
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

// Two records under one number that its run took, the first of whose files
// went while the second's could not: the drop at the end of the turn drops
// only a number none of whose taken files stands, so the file that stays
// keeps its record for the next run's start. A record as written is no
// run's to drop. A refused read of the records drops nothing.
TEST_F(RecordedFilesTest, TheDropKeepsARecordWhoseFileStands) {
    StartProgram();
    const int32_t doc = Document(*docs_, "Lease", {dmsim::Version("signed")});
    const std::string folder = Folder(doc);
    Record(7101, folder, "GONE1.DOC", -1);
    Record(7101, folder, "STUCK.DOC", -1);
    Write(folder + "STUCK.DOC", "could not go");
    Record(7102, folder, "GONE2.DOC", -1);
    Record(7103, folder, "WRITTEN.DOC");
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "the read refused" : "the read answered");
        ClearLog();
        if (refused) Faults().On(op::kSqlExecute).ForStatement("WHERE DOCNUMBER IN").FailStatement(547, "Refused");
        removal::GoneRecords gone;
        gone.Add("DOCS", 7101);
        gone.Add("DOCS", 7102);
        gone.Add("DOCS", 7102);
        gone.Add("DOCS", 7103);

        gone.Drop(*program_);
        Faults().Clear();

        EXPECT_EQ(Records(7101), 2);
        EXPECT_EQ(Records(7102), refused ? 1 : 0);
        EXPECT_EQ(Records(7103), 1);
        EXPECT_EQ(CountLines("Warning: Library DOCS refused to read the records of removed files"), refused ? 1u : 0u)
            << LogText();
        EXPECT_TRUE(Exists(folder + "STUCK.DOC"));
    }
    ExpectCleanExit();
}

// A removal takes each file's record before it deletes the file: one that
// another run took over first is left to that run; one whose deletion fails
// keeps its record, taken, through the drop at the end of the turn; one
// whose take the library refuses keeps its record as written, with a
// warning. The next run's start takes each and deletes its file, whatever
// state its record is in, and drops the records.
TEST_F(RecordedFilesTest, AFileGoesOnlyOnceItsRecordIsTaken) {
    StartProgram();
    const int32_t doc =
        Document(*docs_, "Lease", {dmsim::Version("draft"), dmsim::Version("final"), dmsim::Version("signed")});
    const auto files = Files("DOCS", doc);
    ASSERT_EQ(files.size(), 3u);
    auto take = [&](const std::string& file) {
        return Faults().On(op::kSqlExecute).ForStatement("PATH IN ('" + fs::path(file).filename().string() + "')");
    };
    take(files[0]).Times(1).Before([&] {
        Db("DOCS").Exec("UPDATE DOCSADM.COMPONENTS SET VERSION_ID = -2 WHERE DOCNUMBER = ? AND PATH = ?",
                        {int64_t{-doc}, fs::path(files[0]).filename().string()});
    });
    Faults().On(op::kFileDelete).ForStatement(files[1]).Times(1).Refuse(13, "Permission denied");
    take(files[2]).Times(1).FailStatement(547, "Refused");

    EXPECT_TRUE(removal_->RemoveDocument("DOCS", doc, "DOCS"));
    removal_->DropGoneRecords();

    for (const auto& file : files) EXPECT_TRUE(Exists(file)) << file;
    EXPECT_EQ(Records(doc), 3);
    EXPECT_EQ(CountLines("Error: " + files[1] + " has NOT been removed."), 1u) << LogText();
    EXPECT_EQ(CountLines("Warning: Library DOCS refused to take the records of removed files"), 1u) << LogText();

    removal::FinishRecordedRemovals(*program_);

    for (const auto& file : files) EXPECT_FALSE(Exists(file)) << file;
    EXPECT_EQ(Records(doc), 0) << LogText();
}

// A start reads the records, then takes and drops them one by one: a record
// written meanwhile under the same number (another run's removal, its file
// not yet gone) is not among those it drops, and a record another run took
// meanwhile leaves its file to that run.
TEST_F(RecordedFilesTest, TheStartTakesOnlyTheRecordsAsItReadThem) {
    StartProgram();
    const int32_t doc = Document(*docs_, "Lease", {dmsim::Version("signed")});
    const std::string folder = Folder(doc);
    Record(7101, folder, "GONE.DOC");
    Write(folder + "TAKEN.DOC", "another run's");
    Record(7102, folder, "TAKEN.DOC");
    Faults().On(op::kSqlExecute).ForStatement("UPDATE DOCSADM.COMPONENTS SET VERSION_ID").Times(1).Before([&] {
        Write(folder + "LATER.DOC", "goes once its run takes it");
        Record(7101, folder, "LATER.DOC");
        Db("DOCS").Exec("UPDATE DOCSADM.COMPONENTS SET VERSION_ID = -1 WHERE DOCNUMBER = -7102");
    });

    removal::FinishRecordedRemovals(*program_);

    EXPECT_EQ(Records(7101), 1);
    EXPECT_TRUE(Exists(folder + "LATER.DOC"));
    EXPECT_EQ(Records(7102), 1);
    EXPECT_EQ(Content(folder + "TAKEN.DOC"), "another run's") << LogText();
    EXPECT_EQ(CountLines("Error:"), 0u) << LogText();
}

}  // namespace
