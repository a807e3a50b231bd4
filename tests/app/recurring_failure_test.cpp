// A document whose step fails on every run, as a scheduler runs the program
// again and again: its first two attempts fail as any failure does (the
// document stays queued); its third archives it without what the failing
// step writes, with an Error line that names the document, the step and
// the failure, and a run that ends with status 1. A Move keeps its source
// then, recorded as a copy, so that nothing the copy lacks is lost. Under a
// retry limit the last attempt it allows does the same.
//
// Each condition recurs on every run: a right the target does not define,
// a statement the target refuses (DMSIM_REFUSE), a value the target's form
// is too narrow for.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dmsim/library_db.h"
#include "dmsim/site_file.h"
#include "dmsim/site_folder.h"
#include "test_support/computers_site.h"
#include "test_support/process.h"
#include "test_support/temp_dir.h"

namespace app_test {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::RunProcess;
using test_support::Slurp;

// In the demo, document 6 lies in "Acme v. Globex" (under "Acme Corporation"
// in the public root folder "Clients") and in "Jane's Drafts", is related
// to document 18, has a history of its own and the document type MEMO.
// Document 18 is related to 6 and to 30; document 10 has versions 1, 1A, 2
// and 3.
constexpr int32_t kDocument = 6;
constexpr int32_t kTwoRelations = 18;
constexpr int32_t kFourVersions = 10;

class Site {
public:
    explicit Site(int32_t document = kDocument) : document_(document) {
        dmsim::CopySite(test_support::DemoSite(), Dir());
        fs::create_directories(dir_.path() / "home");
        fs::create_directories(Temp());
        test_support::RunDmsite({"queue", Dir().string(), "DOCS", "ARCHIVE", std::to_string(document_)});
    }

    int32_t Document() const { return document_; }

    // The files are copied, not only the metadata.
    void CopyFiles() {
        Db("DOCS").Exec("INSERT INTO DOCSADM.KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, KEY_TYPE, INT_VAL) "
                        "VALUES ('Dorvane for DodiDida dIRAZ', 'General', 'TargetMetaData', 2, 0)");
    }

    fs::path Dir() const { return dir_.path() / "site"; }

    void EditSiteFile(const std::function<void(dmsim::SiteSpec&)>& edit) {
        auto spec = dmsim::ReadSiteFile(Dir() / dmsim::kSiteFileName);
        edit(spec);
        dmsim::WriteSiteFile(Dir() / dmsim::kSiteFileName, spec);
    }

    struct Run {
        int status = -1;
        std::string log;
        std::string standardError;
    };
    Run Go(const std::vector<std::string>& switches, const std::string& refuse) {
        for (auto& e : fs::directory_iterator(Temp())) fs::remove(e.path());
        ProcessOptions options = test_support::UnattendedOptions(Dir().string(), dir_.path(), "RECURRING");
        if (!refuse.empty()) options.env["DMSIM_REFUSE"] = refuse;
        std::vector<std::string> argv = {DORVANE_PATH, "/S=DOCS", "/T=ARCHIVE"};
        argv.insert(argv.end(), switches.begin(), switches.end());
        argv.push_back("/G");
        argv.push_back("/X");
        Run run;
        run.status = RunProcess(argv, options).exitCode;
        for (auto& e : fs::directory_iterator(Temp())) {
            if (e.path().extension() == ".LOG") run.log += Slurp(e.path());
        }
        run.standardError = Slurp(dir_.path() / "stderr.txt");
        return run;
    }

    dmsim::LibraryDb& Db(const std::string& library) { return libraries_.Db(library); }
    int64_t Number(const std::string& library, const std::string& sql) {
        return dmsim::AsInt(Db(library).QueryValue(sql));
    }
    std::string Text(const std::string& library, const std::string& sql) {
        const auto value = Db(library).QueryValue(sql);
        return dmsim::IsNull(value) ? "NULL" : dmsim::AsText(value);
    }

    // RETRY_COUNT of the document's queue row; -1 once the row is gone.
    int64_t Retries() {
        return Number("DOCS", "SELECT COALESCE(MAX(COALESCE(RETRY_COUNT, 0)), -1) FROM DOCSADM.NEEDS_ARCHIVING "
                              "WHERE SID = " + std::to_string(document_));
    }
    // The copy of the document in ARCHIVE, by its entry there; 0 for none.
    int32_t Copy() {
        return static_cast<int32_t>(Number("ARCHIVE", "SELECT COALESCE(MAX(DOCNUMBER), 0) FROM DOCSADM.ACTIVITYLOG "
                                                      "WHERE ACTIVITY_TYPE IN (0, 24) AND REF_DOCUMENT = " +
                                                          std::to_string(document_)));
    }
    // Whether the copy is filed in a folder of that name.
    bool Filed(int32_t copy, const std::string& folder) {
        return dmsim::AsInt(Db("ARCHIVE").QueryValue(
                   "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM I JOIN DOCSADM.PROFILE F ON F.DOCNUMBER = I.PARENT "
                   "WHERE I.DOCNUMBER = ? AND F.DOCNAME = ?",
                   {dmsim::SqlValue(int64_t{copy}), dmsim::SqlValue(folder)})) > 0;
    }

private:
    std::string Temp() const { return (dir_.path() / "temp").string(); }

    int32_t document_;
    test_support::TempDir dir_;
    test_support::SiteLibraries libraries_{Dir()};
};

struct Condition {
    const char* name;
    // Makes every run fail so: the site file's edit, or the statement each
    // run refuses (DMSIM_REFUSE).
    std::function<void(dmsim::SiteSpec&)> edit;
    const char* refuse;
    // What the copy goes without, and a part of the failure its line names.
    const char* without;
    const char* cause;
    // The copy lacks what failed, and has the rest.
    std::function<void(Site&, int32_t copy)> lacks;
    int32_t document = kDocument;
};

void PrintTo(const Condition& c, std::ostream* os) { *os << c.name; }

// The relations the copy holds in ARCHIVE.
int64_t Relations(Site& site, int32_t copy) {
    return site.Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.RELATED WHERE ITEM1 = " + std::to_string(copy));
}

std::string FileFolders(Site& site, int32_t copy) {
    return std::string(site.Filed(copy, "Acme v. Globex") ? "in Acme v. Globex" : "not in Acme v. Globex") +
           (site.Filed(copy, "Jane's Drafts") ? ", in Jane's Drafts" : ", not in Jane's Drafts");
}

const Condition kConditions[] = {
    {"ARightTheTargetDoesNotDefine",
     [](dmsim::SiteSpec& spec) {
         auto& properties = spec.Find("ARCHIVE")->properties;
         std::erase_if(properties, [](const auto& p) { return p.first == "User.ManageRootFolders"; });
     },
     "", "its folder \"Clients\"", "Unknown property 'User.ManageRootFolders'",
     [](Site& site, int32_t copy) {
         // The public root folder cannot be made, nor what lies under it;
         // the private one can.
         EXPECT_EQ(FileFolders(site, copy), "not in Acme v. Globex, in Jane's Drafts");
     }},
    // One folder of two: the copy is filed in the other.
    {"AFolderTheSourceCannotRead", {}, "1|SELECT P.ITEM_TYPE, A.APPLICATION", "its folder \"Acme v. Globex\"",
     "SELECT P.ITEM_TYPE, A.APPLICATION",
     [](Site& site, int32_t copy) { EXPECT_EQ(FileFolders(site, copy), "not in Acme v. Globex, in Jane's Drafts"); }},
    {"ARelationTheTargetRefuses", {}, "1|INTO DOCSADM.RELATED", "its relation to document #18",
     "INSERT INTO [OWNER].RELATED",
     [](Site& site, int32_t copy) {
         EXPECT_EQ(Relations(site, copy), 0);
         EXPECT_EQ(FileFolders(site, copy), "in Acme v. Globex, in Jane's Drafts");
     }},
    // One relation of two: the other stands.
    {"OneRelationOfTwoTheTargetRefuses", {}, "1|INTO DOCSADM.RELATED", "its relation to document #6",
     "INSERT INTO [OWNER].RELATED",
     [](Site& site, int32_t copy) {
         EXPECT_EQ(Relations(site, copy), 1);
     },
     kTwoRelations},
    {"AFolderPathTheTargetRefuses", {}, "1|FOLDER SET PATH", "its folder \"Clients\"",
     "UPDATE [OWNER].FOLDER SET PATH",
     [](Site& site, int32_t copy) {
         EXPECT_FALSE(site.Filed(copy, "Acme v. Globex"));
         EXPECT_EQ(Relations(site, copy), 1);
     }},
    {"AnActivityRowTheTargetRefuses", {}, "1|ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, VERSION_LABEL",
     "its history entry \"Profile created\"",
     "INSERT INTO [OWNER].ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, VERSION_LABEL",
     [](Site& site, int32_t copy) {
         // One row of the source's history is lost from the copy, the others
         // are there.
         const int64_t source = site.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " +
                                                        std::to_string(site.Document()) + " AND ACTIVITY_TYPE <> 0");
         const int64_t copied = site.Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " +
                                                           std::to_string(copy) + " AND ACTIVITY_TYPE <> 0");
         EXPECT_GT(source, 1);
         EXPECT_EQ(copied, source - 1);
         EXPECT_EQ(FileFolders(site, copy), "in Acme v. Globex, in Jane's Drafts");
     }},
    {"AValueTheTargetsFormRejects",
     [](dmsim::SiteSpec& spec) { spec.Find("ARCHIVE")->columnWidths["TYPE_ID"] = 3; }, "",
     "the value of its profile column TYPE_ID", "The value is longer than 3 characters for TYPE_ID",
     [](Site& site, int32_t copy) {
         EXPECT_EQ(site.Text("ARCHIVE", "SELECT DOCUMENTTYPE FROM DOCSADM.PROFILE WHERE DOCNUMBER = " +
                                            std::to_string(copy)),
                   "NULL");
         EXPECT_EQ(site.Text("ARCHIVE", "SELECT DOCNAME FROM DOCSADM.PROFILE WHERE DOCNUMBER = " +
                                            std::to_string(copy)),
                   "Settlement memo 2019 - ARCHIVE");
     }},
};

struct Mode {
    const char* name;
    std::vector<std::string> switches;
};
const Mode kModes[] = {{"Copy", {"/P", "/A"}}, {"Move", {"/M", "/P", "/A"}}};

void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }

class RecurringFailureTest : public testing::TestWithParam<std::tuple<Condition, Mode>> {};

TEST_P(RecurringFailureTest, IsLeftOutOnTheThirdAttempt) {
    const auto& [condition, mode] = GetParam();
    const bool move = std::string(mode.name) == "Move";
    Site site(condition.document);
    if (condition.edit) site.EditSiteFile(condition.edit);
    const std::string n = std::to_string(site.Document());
    const std::string document = "Document #" + n + " of library DOCS";

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const auto run = site.Go(mode.switches, condition.refuse);
        EXPECT_EQ(run.status, 1) << run.standardError;
        EXPECT_NE(run.standardError.find("Error: " + document + " could not be archived into library ARCHIVE"),
                  std::string::npos)
            << run.standardError;
        // The line of the failed document names its cause.
        EXPECT_NE(run.standardError.find(condition.cause), std::string::npos) << run.standardError;
        EXPECT_EQ(site.Retries(), attempt);
        EXPECT_EQ(site.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + n), 1);
    }

    const auto run = site.Go(mode.switches, condition.refuse);
    EXPECT_EQ(run.status, 1) << run.standardError;
    EXPECT_EQ(site.Retries(), -1) << run.log;
    const int32_t copy = site.Copy();
    ASSERT_GT(copy, 0) << run.log;
    const std::string line = "Error: " + document + " is archived into library ARCHIVE without " +
                             condition.without + ", left out on attempt 3: ";
    const size_t at = run.standardError.find(line);
    ASSERT_NE(at, std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.substr(at, run.standardError.find('\n', at) - at).find(condition.cause),
              std::string::npos)
        << run.standardError;
    EXPECT_EQ(run.standardError.find("could not be archived"), std::string::npos) << run.standardError;
    // One copy stands, named as its source.
    EXPECT_EQ(site.Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNAME = (SELECT DOCNAME FROM "
                                     "DOCSADM.PROFILE WHERE DOCNUMBER = " + std::to_string(copy) + ")"),
              1);
    condition.lacks(site, copy);

    // A Move keeps its source, recorded as copied: no later run takes it
    // for a Move whose removal alone is left.
    EXPECT_EQ(site.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + n), 1);
    EXPECT_EQ(site.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + n +
                                      " AND ACTIVITY_TYPE = 0 AND ACTIVITY_DESC = 'Copied to #" +
                                      std::to_string(copy) + "'"),
              1);
    EXPECT_EQ(site.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + n +
                                      " AND ACTIVITY_TYPE = 25"),
              0);
    if (move) {
        EXPECT_NE(run.log.find("Document #" + n + " was NOT removed from library DOCS"), std::string::npos) << run.log;
        EXPECT_EQ(site.Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " +
                                             std::to_string(copy) + " AND ACTIVITY_TYPE = 0 AND ACTIVITY_DESC = "
                                             "'Copied from #" + n + "'"),
                  1);
    }

    // Nothing is left queued or marked for the next run.
    const auto next = site.Go(mode.switches, condition.refuse);
    EXPECT_EQ(next.status, 0) << next.standardError;
    EXPECT_EQ(site.Copy(), copy);
}

INSTANTIATE_TEST_SUITE_P(Conditions, RecurringFailureTest,
                         testing::Combine(testing::ValuesIn(kConditions), testing::ValuesIn(kModes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// Under a retry limit the last attempt it allows is the one that leaves the
// step out: with a limit of 1, the second.
TEST(RecurringFailureLimitTest, TheLastAttemptTheLimitAllowsLeavesTheStepOut) {
    Site site;
    site.Db("DOCS").Exec("INSERT INTO DOCSADM.KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, KEY_TYPE, INT_VAL) "
                         "VALUES ('Dorvane for DodiDida dIRAZ', 'General', 'Retry_Count', 2, 1)");
    const auto first = site.Go({"/P", "/A"}, "1|INTO DOCSADM.RELATED");
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(site.Retries(), 1);
    const auto second = site.Go({"/P", "/A"}, "1|INTO DOCSADM.RELATED");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(site.Retries(), -1);
    EXPECT_GT(site.Copy(), 0);
    EXPECT_NE(second.standardError.find("without its relation to document #18, left out on attempt 2: "), std::string::npos)
        << second.standardError;
}

// A version whose file is lost fails its document on the first two
// attempts, as any failure does; the third archives the document without
// that version, with the note of versions not processed and an Error line
// that names the version and its file. A Move keeps its source.
class LostVersionFileTest : public testing::TestWithParam<Mode> {};

TEST_P(LostVersionFileTest, TheThirdAttemptArchivesTheDocumentWithoutIt) {
    const Mode& mode = GetParam();
    Site site(kFourVersions);
    site.CopyFiles();
    const std::string n = std::to_string(kFourVersions);
    const std::string lost = site.Text(
        "DOCS", "SELECT P.DOCSERVER_LOC || P.PATH || C.PATH FROM DOCSADM.COMPONENTS C JOIN DOCSADM.VERSIONS V ON "
                "V.VERSION_ID = C.VERSION_ID JOIN DOCSADM.PROFILE P ON P.DOCNUMBER = V.DOCNUMBER WHERE V.DOCNUMBER = " +
                    n + " AND V.VERSION_LABEL = '3'");
    ASSERT_TRUE(fs::remove(lost)) << lost;

    for (int attempt = 1; attempt <= 2; ++attempt) {
        const auto run = site.Go(mode.switches, "");
        EXPECT_EQ(run.status, 1) << run.standardError;
        EXPECT_EQ(site.Retries(), attempt) << run.log;
    }
    const auto run = site.Go(mode.switches, "");
    EXPECT_EQ(run.status, 1) << run.standardError;
    EXPECT_EQ(site.Retries(), -1) << run.log;
    const int32_t copy = site.Copy();
    ASSERT_GT(copy, 0) << run.log;
    const std::string m = std::to_string(copy);
    EXPECT_NE(run.standardError.find("Error: Document #" + n + " of library DOCS is archived into library ARCHIVE "
                                     "without its version 3 (file "),
              std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find("ANE03!.XLS), left out on attempt 3: "), std::string::npos) << run.standardError;
    EXPECT_EQ(site.Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER IN (SELECT DOCNUMBER FROM "
                                     "DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT = " + n + " AND ACTIVITY_TYPE IN (0, 24))"),
              1);
    EXPECT_EQ(site.Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.VERSIONS WHERE DOCNUMBER = " + m), 3);
    EXPECT_EQ(site.Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.VERSIONS WHERE DOCNUMBER = " + m +
                                         " AND VERSION_LABEL = '3'"),
              0);
    EXPECT_EQ(site.Number("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + m +
                                         " AND ACTIVITY_DESC = '1 version(s) NOT processed.'"),
              1);
    EXPECT_EQ(site.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + n), 1);
    if (std::string(mode.name) == "Move") {
        EXPECT_NE(run.log.find("Document #" + n + " was NOT removed from library DOCS"), std::string::npos) << run.log;
    }

    const auto next = site.Go(mode.switches, "");
    EXPECT_EQ(next.status, 0) << next.standardError;
    EXPECT_EQ(site.Copy(), copy);
}

const Mode kAllModes[] = {
    {"Copy", {"/P", "/A"}}, {"Transfer", {"/F", "/P", "/A"}}, {"Move", {"/M", "/P", "/A"}}};

INSTANTIATE_TEST_SUITE_P(Modes, LostVersionFileTest, testing::ValuesIn(kAllModes),
                         [](const auto& info) { return std::string(info.param.name); });

// A Move keeps its source whenever its copy lacks something the source
// holds: here the folders the target's DM will not make (the user may not
// manage its root folders), on the first attempt already.
TEST(MoveKeepsItsSourceTest, WhenTheTargetWillNotMakeAFolder) {
    Site site;
    site.EditSiteFile([](dmsim::SiteSpec& spec) {
        for (auto& [name, value] : spec.Find("ARCHIVE")->properties) {
            if (name == "User.ManageRootFolders") value = dm::Variant(false);
        }
    });
    const auto run = site.Go({"/M", "/P", "/A"}, "");
    EXPECT_EQ(run.status, 1) << run.standardError;
    EXPECT_EQ(site.Retries(), -1) << run.log;
    const int32_t copy = site.Copy();
    ASSERT_GT(copy, 0) << run.log;
    const std::string n = std::to_string(kDocument);
    EXPECT_EQ(FileFolders(site, copy), "not in Acme v. Globex, in Jane's Drafts");
    EXPECT_NE(run.log.find("Document #" + n + " was NOT removed from library DOCS"), std::string::npos) << run.log;
    EXPECT_EQ(site.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + n), 1);
    // The source keeps its folders, and is recorded as copied.
    EXPECT_EQ(site.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + n), 2);
    EXPECT_EQ(site.Number("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + n +
                                      " AND ACTIVITY_TYPE = 0 AND ACTIVITY_DESC = 'Copied to #" +
                                      std::to_string(copy) + "'"),
              1);
    const auto next = site.Go({"/M", "/P", "/A"}, "");
    EXPECT_EQ(next.status, 0) << next.standardError;
    EXPECT_EQ(site.Copy(), copy);
}

}  // namespace
}  // namespace app_test
