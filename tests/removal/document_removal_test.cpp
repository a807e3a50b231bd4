/*
 * Checks RemoveDocument, which takes a library, a document number and a reference library, deletes
 * the document's rows and files, and reports success. It also checks DropGoneRecords, which drops
 * the record of removed files. A positive number names the document directly; a negative one names
 * a document of the reference library, and the copy to remove is found through the ACTIVITYLOG
 * entry that refers to it. Tests seed documents, relations and activity entries through the
 * fixture and arm faults on SQL statements or connections. They then call RemoveDocument and
 * compare row counts, files and log lines.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "removal_fixture.h"

namespace {

using removal_test::RemovalTest;
namespace op = dmsim::op;

// Adds helpers that write ACTIVITYLOG rows, look up ARCHIVE's id in DOCS and test for a profile.
class DocumentRemovalTest : public RemovalTest {
protected:
    // The ARCHIVE row of DOCS's REMOTE_LIBRARIES.
    std::string ArchiveId() {
        // Returned as text, so it can be pasted into SQL as a REMOTE_LIBRARY, LIBRARY or
        // REF_LIBRARY value.
        return Value("DOCS", "SELECT SYSTEM_ID FROM DOCSADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'ARCHIVE'");
    }

    // refLibrary is pasted into the SQL as it stands, so callers pass "0", ArchiveId() or another
    // id such as "7" or "999".
    void AddActivity(int32_t docNumber, int32_t type, const std::string& description, int32_t refDocument,
                     const std::string& refLibrary) {
        // One counter shared by every call in the process, so each row gets a fresh SYSTEM_ID,
        // 900001 first, and a later entry always has the larger key.
        static int64_t key = 900000;
        Db("DOCS").Exec("INSERT INTO DOCSADM.ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, ACTIVITY_TYPE, ACTIVITY_DESC, "
                        "REF_DOCUMENT, REF_LIBRARY) VALUES (" +
                        std::to_string(++key) + ", " + std::to_string(docNumber) + ", " + std::to_string(type) +
                        ", '" + description + "', " + std::to_string(refDocument) + ", " + refLibrary + ")");
    }

    // True only for exactly one profile row under the number.
    bool HasProfile(int32_t docNumber) {
        return Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + std::to_string(docNumber)) ==
               1;
    }
};

TEST_F(DocumentRemovalTest, RemovesEveryRowAndFileOfTheDocumentAndNothingElse) {
    StartProgram();
    const int32_t cases = docs_->CreateFolder("Cases");
    const int32_t deals = docs_->CreateFolder("Deals");
    const int32_t before = Document(*docs_, "Alpha", {dmsim::Version("a")}, {cases});
    const int32_t lease = Document(*docs_, "Lease",
                                   {dmsim::Version("draft"), dmsim::Version("final"), dmsim::Subversion(1, "note"),
                                    dmsim::Attachment("A", "scan")},
                                   {cases, deals});
    const int32_t other = Document(*docs_, "Other", {dmsim::Version("o"), dmsim::Version("p")}, {cases, deals});
    // Trustees, relations and rows in four more tables are given to Other as well, so the checks
    // can tell the lease's rows from another document's.
    docs_->SetTrustees(lease, {dmsim::User("JSMITH", 255), dmsim::Group("DOCS_USERS", 63)});
    docs_->SetTrustees(other, {dmsim::User("JSMITH", 255)});
    docs_->Relate(lease, other);
    docs_->Relate(other, lease);
    // Other's relation to Alpha involves no lease and must survive.
    docs_->Relate(other, before);
    for (int32_t doc : {lease, other}) {
        const std::string n = std::to_string(doc);
        Db("DOCS").Exec("INSERT INTO DOCSADM.CHECKOUT (DOCNUMBER, LOCATION) VALUES (" + n + ", 'C:\\TEMP')");
        Db("DOCS").Exec("INSERT INTO DOCSADM.NEEDS_INDEXING (DOCNUMBER) VALUES (" + n + ")");
        Db("DOCS").Exec("INSERT INTO DOCSADM.RESTORE_REQUESTS (DOCNUMBER) VALUES (" + n + ")");
        Db("DOCS").Exec("INSERT INTO DOCSADM.PROJECT (PROFILE_ID) VALUES (" + n + ")");
    }
    // Entries of another document that refer to the lease here, and to the
    // document of the same number in ARCHIVE.
    AddActivity(other, 0, "Copied from #" + std::to_string(lease), lease, "0");
    AddActivity(other, 0, "Copied from #" + std::to_string(lease), lease, ArchiveId());
    // Connecting ARCHIVE first lets the test check that RemoveDocument hands the caller's
    // connection back.
    ASSERT_TRUE(program_->ConnectLibrary("ARCHIVE"));
    ClearLog();

    const int64_t systemId = SystemId("DOCS", lease);
    const auto files = Files("DOCS", lease);
    ASSERT_EQ(files.size(), 4u);
    for (const auto& f : files) ASSERT_TRUE(Exists(f)) << f;
    // Every table must hold rows of the lease before the call, or the zero counts after it would
    // prove nothing.
    for (const auto& [table, rows] : RowsOf("DOCS", lease, systemId)) ASSERT_GT(rows, 0) << table;
    // Taken before the call and again after it, and compared by ExpectSameRest.
    const auto rest = Rest("DOCS", lease, systemId, files);

    // The third argument is the reference library; the PositiveIgnoresTheReferenceLibrary case
    // shows a positive number does not consult it.
    EXPECT_TRUE(removal_->RemoveDocument("DOCS", lease, "DOCS"));

    for (const auto& [table, rows] : RowsOf("DOCS", lease, systemId)) EXPECT_EQ(rows, 0) << table;
    for (const auto& f : files) EXPECT_FALSE(Exists(f)) << f;
    // The record of its files stays until the end of the turn drops it,
    // and the caller's library stays connected.
    const std::string record = "SELECT COUNT(*) FROM DOCSADM.COMPONENTS WHERE DOCNUMBER = -" + std::to_string(lease);
    // The four component rows, one per file, now sit under the negated number.
    EXPECT_EQ(Count("DOCS", record), 4);
    removal_->DropGoneRecords();
    EXPECT_EQ(Count("DOCS", record), 0);
    EXPECT_EQ(program_->ConnectedLibraryName(), "ARCHIVE");
    ExpectSameRest(rest, Rest("DOCS", lease, systemId, files));
    // Both folders' lists are linked again without the lease: Cases keeps Alpha then Other, Deals
    // only Other.
    EXPECT_EQ(ListOrder("DOCS", cases), (std::vector<std::string>{"Alpha", "Other"}));
    EXPECT_EQ(ListOrder("DOCS", deals), (std::vector<std::string>{"Other"}));
    // The heading, the separator of 80 dashes and the SQL line each appear exactly once.
    EXPECT_EQ(CountLines("Removing Document #" + std::to_string(lease)), 1u) << LogText();
    EXPECT_EQ(CountLines(std::string(80, '-')), 1u);
    EXPECT_EQ(CountLines("Removing document #" + std::to_string(lease) + " using SQL"), 1u);
    ExpectCleanExit("ARCHIVE");
}

TEST_F(DocumentRemovalTest, MetadataOnlyKeepsTheFilesAndRemovesTheRows) {
    StartProgram();
    const int32_t lease = Document(*docs_, "Lease", {dmsim::Version("draft"), dmsim::Version("final")});
    const auto files = Files("DOCS", lease);
    window_->CheckMetaData.SetValue(1);

    EXPECT_TRUE(removal_->RemoveDocument("DOCS", lease, "DOCS"));

    EXPECT_FALSE(HasProfile(lease));
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.COMPONENTS WHERE DOCNUMBER = " + std::to_string(lease)), 0);
    for (const auto& f : files) EXPECT_TRUE(Exists(f)) << f;
}

TEST_F(DocumentRemovalTest, KeepsFilesThatAreNotTheDocumentsOwn) {
    StartProgram();
    // A metadata-only copy: its rows name the file of an ARCHIVE document.
    const int32_t source = Document(*archive_, "Source", {dmsim::Version("original")});
    const int32_t copy = Document(*docs_, "Copy", {dmsim::Version("placeholder")});
    const std::string sourceFile = Files("ARCHIVE", source).front();
    // The source's storage location, profile path and component path are copied onto the copy, so
    // its rows name ARCHIVE's file.
    const auto sourceRow = Db("ARCHIVE").Query("SELECT P.DOCSERVER_LOC, P.PATH, C.PATH FROM DOCSADM.PROFILE P "
                                               "JOIN DOCSADM.COMPONENTS C ON C.DOCNUMBER = P.DOCNUMBER "
                                               "WHERE P.DOCNUMBER = " + std::to_string(source));
    Db("DOCS").Exec("UPDATE DOCSADM.PROFILE SET DOCSERVER_LOC = ?, PATH = ? WHERE DOCNUMBER = ?",
                    {sourceRow.rows[0][0], sourceRow.rows[0][1], int64_t{copy}});
    Db("DOCS").Exec("UPDATE DOCSADM.COMPONENTS SET PATH = ? WHERE DOCNUMBER = ?", {sourceRow.rows[0][2], int64_t{copy}});
    ASSERT_EQ(Files("DOCS", copy).front(), sourceFile);
    // Two documents of DOCS naming one file.
    const int32_t owner = Document(*docs_, "Owner", {dmsim::Version("shared")});
    const int32_t sharer = Document(*docs_, "Sharer", {dmsim::Version("own")});
    const std::string sharerFile = Files("DOCS", sharer).front();
    const std::string sharedFile = Files("DOCS", owner).front();
    Db("DOCS").Exec("UPDATE DOCSADM.COMPONENTS SET PATH = (SELECT PATH FROM DOCSADM.COMPONENTS WHERE DOCNUMBER = " +
                    std::to_string(owner) + ") WHERE DOCNUMBER = " + std::to_string(sharer));
    // The sharer's own file is deleted, so the only file its rows name is the owner's.
    std::filesystem::remove(sharerFile);

    EXPECT_TRUE(removal_->RemoveDocument("DOCS", copy, "DOCS"));
    EXPECT_TRUE(removal_->RemoveDocument("DOCS", sharer, "DOCS"));

    EXPECT_FALSE(HasProfile(copy));
    EXPECT_FALSE(HasProfile(sharer));
    EXPECT_TRUE(Exists(sourceFile));
    EXPECT_TRUE(Exists(sharedFile));
    // Both files stay, each with its own warning: one for lying outside DOCS's storage, one naming
    // the other document that uses it.
    EXPECT_EQ(CountLines("Warning: " + sourceFile + " lies outside the document storage of library DOCS - not removed"),
              1u)
        << LogText();
    EXPECT_EQ(CountLines("Warning: " + sharedFile + " is also a component of document #" + std::to_string(owner) +
                         " - not removed"),
              1u);
}

TEST_F(DocumentRemovalTest, AProfileWithoutItsApplicationRowIsStillRemoved) {
    StartProgram();
    const int32_t lease = Document(*docs_, "Lease");
    const auto files = Files("DOCS", lease);
    // Points the profile at an APPLICATION value that no row holds; the document must still be
    // found and deleted.
    Db("DOCS").Exec("UPDATE DOCSADM.PROFILE SET APPLICATION = 987654 WHERE DOCNUMBER = " + std::to_string(lease));

    EXPECT_TRUE(removal_->RemoveDocument("DOCS", lease, "DOCS"));

    EXPECT_FALSE(HasProfile(lease));
    EXPECT_FALSE(Exists(files.front()));
    EXPECT_EQ(CountLines("does not appear to exist"), 0u) << LogText();
}

TEST_F(DocumentRemovalTest, FolderLinksGoWhicheverConventionNamesThisLibrary) {
    StartProgram();
    // This library's own row under a number of its own, as some libraries
    // keep it, and links written with that number.
    Db("DOCS").Exec("UPDATE DOCSADM.REMOTE_LIBRARIES SET SYSTEM_ID = 7 WHERE LIBRARY_NAME = 'DOCS'");
    const int32_t cases = docs_->CreateFolder("Cases");
    const int32_t lease = Document(*docs_, "Lease", {dmsim::Version("x")}, {cases});
    const int32_t other = Document(*docs_, "Other", {dmsim::Version("x")}, {cases});
    Db("DOCS").Exec("UPDATE DOCSADM.FOLDER_ITEM SET LIBRARY = 7, PARENT_LIBRARY = 7 WHERE DOCNUMBER = " +
                    std::to_string(lease));
    // A link that files the lease in a folder of ARCHIVE.
    Db("DOCS").Exec("INSERT INTO DOCSADM.FOLDER_ITEM (SYSTEM_ID, PARENT, PARENT_LIBRARY, DOCNUMBER, LIBRARY, "
                    "DISPLAYNAME, \"NEXT\", ISFIRST) VALUES (880001, 501, " + ArchiveId() + ", " +
                    std::to_string(lease) + ", 0, 'Lease', 0, 'Y')");
    // An entry of Other referring to the lease through id 7; it must go with the lease.
    AddActivity(other, 0, "Copied from #" + std::to_string(lease), lease, "7");

    EXPECT_TRUE(removal_->RemoveDocument("DOCS", lease, "DOCS"));

    // The link written with 7 and the one filing the lease in ARCHIVE's folder with library 0 are
    // both gone.
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + std::to_string(lease)), 0);
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT = " + std::to_string(lease)),
              0);
    EXPECT_EQ(ListOrder("DOCS", cases), (std::vector<std::string>{"Other"}));
}

TEST_F(DocumentRemovalTest, APartialRemovalIsNotReportedAsDone) {
    StartProgram();
    const int32_t lease = Document(*docs_, "Lease");
    // Only the PROFILE delete fails; the call then reports false, the profile stays and the error
    // names the document.
    Faults().On(op::kSqlExecute).ForStatement("DELETE FROM DOCSADM.PROFILE").FailStatement(547, "The DELETE conflicted");

    EXPECT_FALSE(removal_->RemoveDocument("DOCS", lease, "DOCS"));

    EXPECT_TRUE(HasProfile(lease));
    EXPECT_EQ(CountLines("Error: Document #" + std::to_string(lease) + " NOT removed from library DOCS"), 1u)
        << LogText();
    ExpectCleanExit();
}

// Rows first, files last: a removal the library refuses half-way leaves the
// whole document, its files included; one that goes through names the
// files in the log before its rows go, and removes them after.
TEST_F(DocumentRemovalTest, TheRowsGoBeforeTheFilesAndARefusalLeavesTheWholeDocument) {
    StartProgram();
    const int32_t lease = Document(*docs_, "Lease", {dmsim::Version("draft"), dmsim::Version("final")});
    const int64_t systemId = SystemId("DOCS", lease);
    const auto files = Files("DOCS", lease);
    ASSERT_EQ(files.size(), 2u);
    const auto rows = RowsOf("DOCS", lease, systemId);
    // Times(1) fails only the first RELATED delete, so the second call below goes through.
    Faults()
        .On(op::kSqlExecute)
        .ForLibrary("DOCS")
        .ForStatement("DELETE FROM DOCSADM.RELATED")
        .Times(1)
        .FailStatement(1205, "deadlock victim");

    EXPECT_FALSE(removal_->RemoveDocument("DOCS", lease, "DOCS"));

    // Every table's count equals the snapshot taken before the refused call.
    EXPECT_EQ(RowsOf("DOCS", lease, systemId), rows);
    for (const auto& f : files) EXPECT_TRUE(Exists(f)) << f;
    ClearLog();

    EXPECT_TRUE(removal_->RemoveDocument("DOCS", lease, "DOCS"));

    // Once the fault is spent, the same call removes both files.
    for (const auto& f : files) EXPECT_FALSE(Exists(f)) << f;
    const std::string log = LogText();
    // The log names each file after this line, and the line comes before the first file is
    // removed.
    const size_t named = log.find("The files of document #" + std::to_string(lease) +
                                  " in library DOCS go once its rows are removed: ");
    ASSERT_NE(named, std::string::npos) << log;
    for (const auto& f : files) EXPECT_NE(log.find(f, named), std::string::npos) << f;
    EXPECT_LT(named, log.find("Removing " + files[0])) << log;
}

// A copy of a copy carries its original's arrival entry in its history; its
// own latest entry says where it came from, and only that decides whose
// copy it is.
TEST_F(DocumentRemovalTest, ACopyOfACopyIsNoCopyOfTheFirstSource) {
    StartProgram();
    const int32_t source = Document(*archive_, "Source");
    const int32_t copy = Document(*docs_, "Copy");
    // The first entry links the copy to ARCHIVE's source; the second, written later and so with
    // the larger key, is the latest.
    AddActivity(copy, 0, "Copied from #" + std::to_string(source), source, ArchiveId());
    // Copied on from a library DOCS knows no more.
    AddActivity(copy, 0, "Copied from #77", 77, "999");

    // Passing -source with ARCHIVE finds no copy, since only the latest entry decides and it names
    // library id 999.
    EXPECT_TRUE(removal_->RemoveDocument("DOCS", -source, "ARCHIVE"));

    EXPECT_TRUE(HasProfile(copy));
    EXPECT_EQ(CountLines("No reference document identified for this document in library DOCS"), 1u) << LogText();
}

// A read that fails answers no rows, as an absent document does; it must
// never pass for one, or the caller takes a document that stays for gone.
TEST_F(DocumentRemovalTest, AFailedReadIsNoProofOfAbsence) {
    StartProgram();
    struct Case {
        const char* name;
        const char* failing;  // the statements that fail
        bool raise;           // the SQL object raises instead of reporting an SQL error
        bool byReference;     // the copy of an ARCHIVE document, found by its activity entry
        const char* line;
    };
    // Each case fails a different read: the existence read by SQL error or by raising, every
    // PROFILE read, the reference lookup, or every ACTIVITYLOG read by reference.
    const Case cases[] = {
        {"existence read", "SELECT P.STATUS, A.APPLICATION", false, false, "exists in library DOCS could not be read"},
        {"existence read raises", "SELECT P.STATUS, A.APPLICATION", true, false,
         "exists in library DOCS could not be read"},
        {"every profile read", "FROM DOCSADM.PROFILE", false, false, "exists in library DOCS could not be read"},
        {"reference lookup", "SELECT A.DOCNUMBER FROM DOCSADM.ACTIVITYLOG", false, true,
         "in library DOCS could not be identified - nothing removed"},
        {"every reference read", "FROM DOCSADM.ACTIVITYLOG A WHERE REF_DOCUMENT", false, true,
         "in library DOCS could not be identified - nothing removed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh documents on each pass, so no pass depends on the rows of the one before.
        const int32_t source = Document(*archive_, "Source");
        const int32_t copy = Document(*docs_, "Copy");
        AddActivity(copy, 24, "Transferred from ARCHIVE", source, ArchiveId());
        // Clearing first keeps the previous case's rule from also firing.
        Faults().Clear();
        auto rule = Faults().On(op::kSqlExecute).ForLibrary("DOCS").ForStatement(c.failing);
        c.raise ? rule.Raise(-2147467259, "PCDSQL", "Connection lost") : rule.FailStatement(1205, "deadlock victim");
        ClearLog();

        // The copy is reached by its own number, or through -source when the case finds it by
        // reference.
        EXPECT_FALSE(removal_->RemoveDocument("DOCS", c.byReference ? -source : copy, "ARCHIVE"));

        // Faults are cleared before the checks, so their own reads of PROFILE are not failed as
        // well.
        Faults().Clear();
        EXPECT_TRUE(HasProfile(copy));
        EXPECT_EQ(CountLines(c.line), 1u) << LogText();
        // Neither message meant for a document that is really absent may appear.
        EXPECT_EQ(CountLines("does not appear to exist"), 0u);
        EXPECT_EQ(CountLines("No reference document identified"), 0u);
        ExpectCleanExit();
    }
}

// The copy to remove, found from the number of its source in ARCHIVE.
struct ReferenceCase {
    const char* name;
    int32_t activityType;  // -1: no entry
    const char* description;
    int32_t sign;          // the number passed: -source (-1), 0 (0), the copy's own (1)
    const char* refLibrary;
    bool removed;
    const char* line;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class ReferenceLookupTest : public DocumentRemovalTest, public ::testing::WithParamInterface<ReferenceCase> {};

// Every case returns true, even when nothing is removed; the bystander and the ARCHIVE source stay
// in each case.
TEST_P(ReferenceLookupTest, RemovesOnlyTheCopyTheActivityLogNames) {
    StartProgram();
    const auto& c = GetParam();
    const int32_t source = Document(*archive_, "Source");
    const int32_t copy = Document(*docs_, "Copy");
    const int32_t bystander = Document(*docs_, "Bystander");
    if (c.activityType >= 0) AddActivity(copy, c.activityType, c.description, source, ArchiveId());
    const int32_t number = c.sign < 0 ? -source : c.sign == 0 ? 0 : copy;

    EXPECT_TRUE(removal_->RemoveDocument("DOCS", number, c.refLibrary));

    EXPECT_EQ(!HasProfile(copy), c.removed);
    EXPECT_TRUE(HasProfile(bystander));
    EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + std::to_string(source)), 1);
    EXPECT_EQ(CountLines(c.line), 1u) << LogText();
    ExpectCleanExit();
}

// The copy goes only for a negative number with ARCHIVE and a "from" entry, or for its own
// positive number; a "to" entry, no entry, an empty reference library or zero removes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceLookupTest,
    ::testing::Values(
        ReferenceCase{"CopiedFrom", 0, "Copied from #501", -1, "ARCHIVE", true, "using SQL"},
        ReferenceCase{"TransferredFrom", 24, "Transferred from ARCHIVE", -1, "ARCHIVE", true, "using SQL"},
        ReferenceCase{"MovedFrom", 24, "Moved from ARCHIVE", -1, "ARCHIVE", true, "using SQL"},
        // The entry of an original that was copied to ARCHIVE names the
        // original, not a copy.
        ReferenceCase{"CopiedToIsTheOriginal", 0, "Copied to #501", -1, "ARCHIVE", false,
                      "No reference document identified for this document in library DOCS"},
        ReferenceCase{"TransferredToIsTheOriginal", 25, "Transferred to ARCHIVE", -1, "ARCHIVE", false,
                      "No reference document identified for this document in library DOCS"},
        ReferenceCase{"NoEntry", -1, "", -1, "ARCHIVE", false,
                      "No reference document identified for this document in library DOCS"},
        ReferenceCase{"NegativeWithoutReferenceLibrary", 0, "Copied from #501", -1, "", false,
                      "No reference document identified for this document in library DOCS"},
        ReferenceCase{"Zero", 0, "Copied from #501", 0, "ARCHIVE", false,
                      "No reference document identified for this document in library DOCS"},
        ReferenceCase{"PositiveIgnoresTheReferenceLibrary", -1, "", 1, "ARCHIVE", true, "using SQL"}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

TEST_F(DocumentRemovalTest, AReferenceLibraryNameWithAnApostropheIsLookedUp) {
    StartProgram();
    // The name is stored with its apostrophe doubled in the SQL literal and passed to
    // RemoveDocument as typed.
    Db("DOCS").Exec("INSERT INTO DOCSADM.REMOTE_LIBRARIES (SYSTEM_ID, LIBRARY_NAME, DATABASE_ENGINE, OWNER) "
                    "VALUES (77, 'O''BRIEN LAW', 1, 'DOCSADM')");
    const int32_t copy = Document(*docs_, "Copy");
    // The entry refers to document 42 of library id 77, the row just inserted.
    AddActivity(copy, 0, "Copied from #42", 42, "77");

    EXPECT_TRUE(removal_->RemoveDocument("DOCS", -42, "O'BRIEN LAW"));

    EXPECT_FALSE(HasProfile(copy));
    EXPECT_EQ(CountLines("Identifying the target document number for reference document #42 in library O'BRIEN LAW"),
              1u)
        << LogText();
}

TEST_F(DocumentRemovalTest, ANumberWithoutADocumentIsNothingToRemove) {
    StartProgram();

    // An absent number counts as success, with a log line saying so.
    EXPECT_TRUE(removal_->RemoveDocument("DOCS", 4321, "DOCS"));

    EXPECT_EQ(CountLines("Document #4321 does not appear to exist in library DOCS"), 1u) << LogText();
    ExpectCleanExit();
}

TEST_F(DocumentRemovalTest, WithoutTheRightToDeleteNothingIsRemoved) {
    site_.Library("DOCS").SettingsTable(true).Right("User.DocDelete", false);
    site_.Library("ARCHIVE");
    StartProgram();
    const int32_t lease = Document(*docs_, "Lease");
    const auto files = Files("DOCS", lease);
    ASSERT_TRUE(program_->ConnectLibrary("ARCHIVE"));
    ClearLog();

    // The call fails for lack of the right; nothing is removed, and the log holds the warning and
    // a generic error line.
    EXPECT_FALSE(removal_->RemoveDocument("DOCS", lease, "DOCS"));

    EXPECT_TRUE(HasProfile(lease));
    EXPECT_TRUE(Exists(files.front()));
    EXPECT_EQ(CountLines("Warning: DMADMIN does not have permission to delete documents in library DOCS"), 1u)
        << LogText();
    EXPECT_EQ(CountLines("***An unknown error occurred on line above***"), 1u);
    ExpectCleanExit("ARCHIVE");
}

TEST_F(DocumentRemovalTest, ALibraryThatCannotBeConnectedIsAFailure) {
    StartProgram();
    const int32_t source = Document(*archive_, "Source");
    // Every connect to ARCHIVE raises, so the removal fails and the source's profile stays.
    Faults().On(op::kLibraryConnect).ForLibrary("ARCHIVE").Raise(-2147221504, "DOCSObjects", "No server");

    EXPECT_FALSE(removal_->RemoveDocument("ARCHIVE", source, "ARCHIVE"));

    EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + std::to_string(source)), 1);
    EXPECT_EQ(CountLines("Error: unable to connect to library ARCHIVE"), 1u) << LogText();
    ExpectCleanExit();
}

}  // namespace

namespace removal_test {
namespace {

TEST_F(DocumentRemovalTest, ARelationToAnotherLibrarysDocumentOfTheSameNumberStays) {
    StartProgram();
    const int32_t lease = Document(*docs_, "Lease");
    const int32_t other = Document(*docs_, "Other");
    const std::string n = std::to_string(lease);
    // "Other" relates to the document of the same number in ARCHIVE.
    Db("DOCS").Exec("INSERT INTO DOCSADM.RELATED (ITEM1, ITEM2, REMOTE_LIBRARY) VALUES (" + std::to_string(other) +
                    ", " + n + ", " + ArchiveId() + ")");
    // The only RELATED row naming this number belongs to ARCHIVE's document, so a count of one
    // shows it survived.
    EXPECT_TRUE(removal_->RemoveDocument("DOCS", lease, "DOCS"));
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.RELATED WHERE ITEM2 = " + n), 1);
}

}  // namespace
}  // namespace removal_test
