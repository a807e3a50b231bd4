/*
 * Checks ChangeDocNumber, which moves a DOCS document and its rows to a wanted number. Each test
 * seeds documents through the removal fixture and counts rows under the old and new numbers. It
 * then calls ChangeDocNumber once and compares the counts, profile names, files, folder order and
 * logged SQL. A parameterized table covers whether the wanted number is held, whether the user
 * holds the delete right and whether only metadata is processed. The other tests cover refused
 * numbers, leftovers under a free number, folder items and relations of other libraries, and queue
 * rows.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "removal_fixture.h"

namespace {

using removal_test::RemovalTest;

class DocRenumberTest : public RemovalTest {
protected:
    // Adds the counts of the five tables keyed by DOCNUMBER, so a move is checked by comparing
    // this one total before and after rather than table by table.
    int64_t RowsUnder(int32_t number) {
        const std::string n = std::to_string(number);
        int64_t rows = 0;
        for (const char* table : {"PROFILE", "VERSIONS", "COMPONENTS", "ACTIVITYLOG", "FOLDER_ITEM"}) {
            rows += Count("DOCS", std::string("SELECT COUNT(*) FROM DOCSADM.") + table + " WHERE DOCNUMBER = " + n);
        }
        return rows;
    }

    std::string NameOf(int32_t number) {
        return Value("DOCS", "SELECT DOCNAME FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + std::to_string(number));
    }
};

// What stands under the wanted number before the move.
struct RenumberCase {
    const char* name;
    bool taken;           // a document holds the wanted number
    bool mayDelete;       // the user holds "User.DocDelete"
    bool metadataOnly;    // "Process metadata only" is checked
    // The expected result of ChangeDocNumber, and whether the document then sits under the wanted
    // number.
    bool moved;
    // Whether the holder's files still exist afterwards; it is only checked when the number is
    // taken, since a free number has no files to list.
    bool holderFilesKept;
};

// GoogleTest prints parameters through PrintTo, so a failure names the case instead of dumping the
// struct's bytes.
void PrintTo(const RenumberCase& c, std::ostream* os) { *os << c.name; }

class RenumberTableTest : public DocRenumberTest, public ::testing::WithParamInterface<RenumberCase> {};

TEST_P(RenumberTableTest, MovesTheDocumentOnlyWhenTheWantedNumberCanBeCleared) {
    const auto& c = GetParam();
    site_.Library("DOCS").SettingsTable(true).Right("User.DocDelete", c.mayDelete);
    site_.Library("ARCHIVE");
    StartProgram();
    // A free number is 900, which no document created here holds.
    const int32_t holder = c.taken ? Document(*docs_, "Holder", {dmsim::Version("held")}) : 900;
    const auto holderFiles = c.taken ? Files("DOCS", holder) : std::vector<std::string>{};
    const int32_t folder = docs_->CreateFolder("Cases");
    const int32_t doc = Document(*docs_, "Lease", {dmsim::Version("one"), dmsim::Version("two")}, {folder});
    const int64_t rows = RowsUnder(doc);
    // Set before the call, since the TakenNumberMetadataOnly case shows ChangeDocNumber acting on
    // this checkbox.
    window_->CheckMetaData.SetValue(c.metadataOnly ? 1 : 0);

    // LogText is only built into the message when the expectation fails.
    EXPECT_EQ(removal_->ChangeDocNumber(doc, holder), c.moved) << LogText();

    // With the right, a taken number loses the holder's files unless metadata only is checked;
    // without the right they all stay.
    for (const auto& f : holderFiles) EXPECT_EQ(Exists(f), c.holderFilesKept) << f;
    if (c.moved) {
        EXPECT_EQ(NameOf(holder), "Lease");
        EXPECT_EQ(RowsUnder(holder), rows);
        EXPECT_EQ(RowsUnder(doc), 0);
        // The DM finds the document, its versions and files under the new number.
        auto profile = program_->session.ConnectedLibrary->GetProfile(holder);
        ASSERT_TRUE(profile);
        ASSERT_EQ(profile->Versions()->Count(), 2);
        EXPECT_TRUE(Exists(profile->Versions()->Item(2)->FilePath()));
        EXPECT_FALSE(program_->session.ConnectedLibrary->GetProfile(doc));
        EXPECT_EQ(ListOrder("DOCS", folder), (std::vector<std::string>{"Lease"}));
    } else {
        EXPECT_EQ(NameOf(doc), "Lease");
        EXPECT_EQ(RowsUnder(doc), rows);
        if (c.taken) {
            EXPECT_EQ(NameOf(holder), "Holder");
        }
    }
    ExpectCleanExit();
}

// The last case shows the right is needed even when the wanted number is free; the name generator
// turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenumberTableTest,
    ::testing::Values(RenumberCase{"FreeNumber", false, true, false, true, false},
                      RenumberCase{"TakenNumber", true, true, false, true, false},
                      RenumberCase{"TakenNumberMetadataOnly", true, true, true, true, true},
                      RenumberCase{"TakenNumberWithoutTheRight", true, false, false, false, true},
                      RenumberCase{"FreeNumberWithoutTheRight", false, false, false, false, false}),
    [](const ::testing::TestParamInfo<RenumberCase>& info) { return std::string(info.param.name); });

TEST_F(DocRenumberTest, NumbersThatCannotBeMovedChangeNothing) {
    StartProgram();
    const int32_t doc = Document(*docs_, "Lease");
    ClearLog();

    // Zero as either number, the same number twice and a negative target are all refused, and none
    // of them writes a log line.
    for (auto [current, wanted] : {std::pair{0, 900}, std::pair{doc, 0}, std::pair{doc, doc}, std::pair{doc, -900}}) {
        EXPECT_FALSE(removal_->ChangeDocNumber(current, wanted)) << current << " to " << wanted;
    }

    EXPECT_TRUE(LogLines().empty()) << LogText();
    EXPECT_EQ(NameOf(doc), "Lease");
}

// Rows left under the free number by an earlier document still go; tables
// without a row under either number are not touched.
TEST_F(DocRenumberTest, LeftoversUnderAFreeNumberGoAndEmptyTablesAreLeftAlone) {
    StartProgram();
    const int32_t doc = Document(*docs_, "Lease", {dmsim::Version("one")});
    // An activity row and a relation left under 900 with no profile there, and a relation of the
    // document to 777 that must move with it.
    Db("DOCS").Exec("INSERT INTO DOCSADM.ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, ACTIVITY_TYPE) VALUES (880010, 900, 6)");
    Db("DOCS").Exec("INSERT INTO DOCSADM.RELATED (ITEM1, ITEM2, REMOTE_LIBRARY) VALUES (12345, 900, 0)");
    Db("DOCS").Exec("INSERT INTO DOCSADM.RELATED (ITEM1, ITEM2, REMOTE_LIBRARY) VALUES (" + std::to_string(doc) +
                    ", 777, 0)");
    const int64_t rows = RowsUnder(doc);
    ClearLog();

    EXPECT_TRUE(removal_->ChangeDocNumber(doc, 900)) << LogText();

    // Both leftovers under 900 are deleted, while the document's own relation now starts at 900.
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE SYSTEM_ID = 880010"), 0);
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.RELATED WHERE ITEM2 = 900"), 0);
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.RELATED WHERE ITEM1 = 900 AND ITEM2 = 777"), 1);
    EXPECT_EQ(NameOf(900), "Lease");
    EXPECT_EQ(RowsUnder(900), rows);
    EXPECT_EQ(RowsUnder(doc), 0);
    const std::string log = LogText();
    // The document is no folder and has no rows in these tables, so no statement touching them may
    // appear in the log.
    for (const char* untouched : {"DOCSADM.ROOT_OBJECT SET", "DELETE FROM DOCSADM.ROOT_OBJECT",
                                  "DOCSADM.NEEDS_INDEXING SET", "DOCSADM.PROJECT SET", "DOCSADM.FOLDER SET"}) {
        EXPECT_EQ(log.find(untouched), std::string::npos) << untouched;
    }
}

TEST_F(DocRenumberTest, AFolderKeepsItsItemsFromEveryLibrary) {
    StartProgram();
    const int32_t folder = docs_->CreateFolder("Cases");
    Document(*docs_, "Local", {dmsim::Version("x")}, {folder});
    const std::string archive =
        Value("DOCS", "SELECT SYSTEM_ID FROM DOCSADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'ARCHIVE'");
    // An ARCHIVE document filed in the folder, and a link of a folder of
    // ARCHIVE that happens to bear the same number.
    Db("DOCS").Exec("INSERT INTO DOCSADM.FOLDER_ITEM (SYSTEM_ID, PARENT, PARENT_LIBRARY, DOCNUMBER, LIBRARY, "
                    "DISPLAYNAME, \"NEXT\", ISFIRST) VALUES (880001, " + std::to_string(folder) + ", 0, 501, " +
                    archive + ", 'Remote', 0, 'N')");
    Db("DOCS").Exec("INSERT INTO DOCSADM.FOLDER_ITEM (SYSTEM_ID, PARENT, PARENT_LIBRARY, DOCNUMBER, LIBRARY, "
                    "DISPLAYNAME, \"NEXT\", ISFIRST) VALUES (880002, " + std::to_string(folder) + ", " + archive +
                    ", 502, 0, 'Elsewhere', 0, 'Y')");

    // Item 880001 has this folder as parent in this library and is an ARCHIVE document, so it
    // moves; 880002's parent library is ARCHIVE, so its parent is ARCHIVE's folder of the same
    // number and it stays.
    EXPECT_TRUE(removal_->ChangeDocNumber(folder, 900));

    // Two items now have 900 as parent: the Local document's link and 880001.
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE PARENT = 900"), 2);
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE SYSTEM_ID = 880002 AND PARENT = " +
                                std::to_string(folder)),
              1);
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.FOLDER WHERE DOCNUMBER = 900"), 1);
}

// Relations to a document of another library that bears either number are
// no relations of the document moved: they stay as they are.
TEST_F(DocRenumberTest, RelationsToAnotherLibrarysDocumentsOfEitherNumberStay) {
    StartProgram();
    const int32_t related = Document(*docs_, "Related");
    const int32_t doc = Document(*docs_, "Lease");
    const std::string archive =
        Value("DOCS", "SELECT SYSTEM_ID FROM DOCSADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'ARCHIVE'");
    // Two relations to ARCHIVE documents, one numbered like the document and one like the wanted
    // number, seeded beside the local relation.
    for (int32_t number : {doc, 900}) {
        Db("DOCS").Exec("INSERT INTO DOCSADM.RELATED (ITEM1, ITEM2, REMOTE_LIBRARY) VALUES (" +
                        std::to_string(related) + ", " + std::to_string(number) + ", " + archive + ")");
    }
    docs_->Relate(related, doc);

    EXPECT_TRUE(removal_->ChangeDocNumber(doc, 900)) << LogText();

    const std::string rows = "SELECT COUNT(*) FROM DOCSADM.RELATED WHERE ITEM1 = " + std::to_string(related);
    EXPECT_EQ(Count("DOCS", rows + " AND REMOTE_LIBRARY = " + archive + " AND ITEM2 = " + std::to_string(doc)), 1);
    EXPECT_EQ(Count("DOCS", rows + " AND REMOTE_LIBRARY = " + archive + " AND ITEM2 = 900"), 1);
    // Only the local relation moved to 900; the ARCHIVE relation to 900 was not deleted as a
    // leftover either.
    EXPECT_EQ(Count("DOCS", rows + " AND REMOTE_LIBRARY <> " + archive + " AND ITEM2 = 900"), 1);
}

TEST_F(DocRenumberTest, QueueRowsOfBothNumbersGo) {
    StartProgram(/*queueTable=*/true);
    const int32_t other = Document(*docs_, "Other");
    const int32_t doc = Document(*docs_, "Lease");
    const int32_t holder = Document(*docs_, "Holder");
    // QueueDocuments must report three rows, one per document, before the move.
    ASSERT_EQ(dmsim::QueueDocuments(Db("DOCS"), "ARCHIVE", {other, doc, holder}), 3);

    EXPECT_TRUE(removal_->ChangeDocNumber(doc, holder));

    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.NEEDS_ARCHIVING"), 1);
    // Count returns the single SID here, so this checks that the remaining row is Other's.
    EXPECT_EQ(Count("DOCS", "SELECT SID FROM DOCSADM.NEEDS_ARCHIVING"), other);
}

}  // namespace
