/*
 * Exercises folders_->CreateFolder, which finds or makes a folder in an emulated library and
 * answers its document number, or 0 when it gives none. Each test describes the site, starts the
 * program, builds folders through the docs_ and archive_ helpers, may arm faults, and then calls
 * CreateFolder. The arguments are the name, the parent (0 for a root), the public flag, the target
 * library, and a source folder with its library (0 and "" for none). Outcomes are read back as SQL
 * counts and values in the libraries and as lines of the program's log, and most tests end with
 * ExpectCleanExit. The cases cover finding an existing folder first, copying values from parent
 * and source, clearing the DM's activity rows, completing a creation that stopped half-way, and
 * each failure path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/program.h"
#include "folders_fixture.h"

namespace {

using folders_test::FoldersTest;
namespace op = dmsim::op;

class CreateFolderTest : public FoldersTest {
protected:
    // Turns numbers into text for the SQL statements and the log lines the tests build.
    std::string N(int32_t n) { return std::to_string(n); }

    // Counts the ACTIVITYLOG rows of one document. For a newly made folder the tests expect 0,
    // because the rows written while making it are cleared.
    int64_t ActivityRows(const std::string& library, int32_t docNumber) {
        return Count(library, "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + N(docNumber));
    }
};

// The first look is into the parent's list of subfolders, whose names
// match in any letter case, before anything is connected; on a library
// whose SQL compares case-sensitively, that is what finds "acme" for "Acme".
class ParentFirstTest : public CreateFolderTest, public ::testing::WithParamInterface<bool> {};

// GetParam turns case-sensitive comparison in DOCS on or off. ARCHIVE is declared as well, and
// both libraries are described before StartProgram.
TEST_P(ParentFirstTest, FindsTheSubfolderInItsParentWithoutConnectingAnything) {
    site_.Library("DOCS").SettingsTable(true).CaseSensitive(GetParam());
    site_.Library("ARCHIVE");
    StartProgram();
    const int32_t parent = docs_->CreateFolder("Clients");
    const int32_t acme = docs_->CreateFolder("acme", parent);
    const int64_t before = Folders("DOCS");

    // No source is given (0 and ""). The answer is the existing "acme" although the letters differ
    // in case, and no folder is added.
    EXPECT_EQ(folders_->CreateFolder("Acme", parent, false, "DOCS", 0, ""), acme);

    EXPECT_EQ(Folders("DOCS"), before);
    EXPECT_EQ(CountLines("Folder \"Acme\" already exists as item #" + N(acme) + " in parent folder #" + N(parent)), 1u)
        << LogText();
    // No "Executing" line means no SQL statement ran, and no "Connecting to library" line means no
    // library was connected. The parent's own list answered alone.
    EXPECT_EQ(CountLines("Executing"), 0u);
    EXPECT_EQ(CountLines("Connecting to library"), 0u);
    ExpectCleanExit();
}

// The name generator labels each instance CaseSensitive or CaseInsensitive after its parameter.
INSTANTIATE_TEST_SUITE_P(Libraries, ParentFirstTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "CaseSensitive" : "CaseInsensitive"); });

// How a library marks its own items in FOLDER_ITEM.LIBRARY: 0, NULL, or the
// SYSTEM_ID of its own REMOTE_LIBRARIES row (moved away from 0 here).
struct Convention {
    // Used as the instance's name in test output.
    const char* name;
    // The SYSTEM_ID given to DOCS's own REMOTE_LIBRARIES row. 0 leaves that row as it was.
    int ownRowId;
    // A SQL literal written into FOLDER_ITEM.LIBRARY, so "NULL" stores a NULL and not the text.
    const char* itemLibrary;
};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const Convention& c, std::ostream* os) { *os << c.name; }

class LibraryConventionTest : public CreateFolderTest, public ::testing::WithParamInterface<Convention> {
protected:
    // Called after the folders are made, because the FOLDER_ITEM update has no WHERE. It sets the
    // marking on every item row that exists at that moment. The REMOTE_LIBRARIES row is moved
    // first, and only when ownRowId is nonzero.
    void Apply() {
        const auto& c = GetParam();
        if (c.ownRowId != 0) {
            Db("DOCS").Exec("UPDATE DOCSADM.REMOTE_LIBRARIES SET SYSTEM_ID = " + N(c.ownRowId) +
                            " WHERE LIBRARY_NAME = 'DOCS'");
        }
        Db("DOCS").Exec(std::string("UPDATE DOCSADM.FOLDER_ITEM SET LIBRARY = ") + c.itemLibrary);
    }
};

TEST_P(LibraryConventionTest, TheSqlSearchFindsALocalSubfolder) {
    StartProgram();
    const int32_t parent = docs_->CreateFolder("Clients");
    const int32_t acme = docs_->CreateFolder("Acme", parent);
    Apply();
    // Under the applied convention, the root lookup of Clients must still answer the parent before
    // the subfolder search is tested.
    ASSERT_EQ(folders_->CreateFolder("Clients", 0, false, "DOCS", 0, ""), parent);
    // The parent folder cannot be opened, so the search is left to SQL.
    Faults().On(op::kLibraryGetFolder).ForDocument(parent).AnswerNothing();
    const int64_t before = Folders("DOCS");

    // With the parent unopenable, SQL must match acme's FOLDER_ITEM row whatever its LIBRARY
    // column holds, and no folder is added.
    EXPECT_EQ(folders_->CreateFolder("Acme", parent, false, "DOCS", 0, ""), acme) << LogText();

    EXPECT_EQ(Folders("DOCS"), before);
    // The note shows the parent's own list was tried and failed before SQL was used.
    EXPECT_EQ(CountLines("Note: Unable to open folder object for parent folder #" + N(parent)), 1u);
    ExpectCleanExit();
}

TEST_P(LibraryConventionTest, ARootFolderFiledAsASubfolderIsNotTakenForARootFolder) {
    StartProgram();
    // DOCS gets a root Archive, plus a second Archive filed under Clients.
    const int32_t root = docs_->CreateFolder("Archive");
    const int32_t parent = docs_->CreateFolder("Clients");
    docs_->CreateFolder("Archive", parent);
    Apply();

    // The root lookup must answer the real root, not the subfolder of the same name.
    EXPECT_EQ(folders_->CreateFolder("Archive", 0, false, "DOCS", 0, ""), root) << LogText();
    // No "Notice: There are" line means the filed subfolder was not counted as a second root.
    EXPECT_EQ(CountLines("Notice: There are"), 0u);
}

// The four pairings are: items marked 0 or NULL with DOCS's own row at 0, items marked 77 with the
// row at 77, and items marked 0 while the row is 77.
INSTANTIATE_TEST_SUITE_P(Conventions, LibraryConventionTest,
                         ::testing::Values(Convention{"ZeroWithOwnRowZero", 0, "0"},
                                           Convention{"NullWithOwnRowZero", 0, "NULL"},
                                           Convention{"OwnRowId", 77, "77"},
                                           Convention{"ZeroWithOwnRowElsewhere", 77, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Of several root folders of one name the most recently created is used,
// as libraries that hold such folders rely on.
TEST_F(CreateFolderTest, OfSeveralRootFoldersOfOneNameTheMostRecentlyCreatedIsUsed) {
    StartProgram();
    // The roots are made in the order Archive, archive, Archive, Archives. The name matches the
    // first three in any letter case but not Archives, so the notice counts 3 and the third one,
    // the latest, is used.
    docs_->CreateFolder("Archive");
    docs_->CreateFolder("archive");
    const int32_t latest = docs_->CreateFolder("Archive");
    docs_->CreateFolder("Archives");
    const int64_t before = Folders("DOCS");

    // A public root is asked for. An existing one is reused rather than a fifth root made.
    EXPECT_EQ(folders_->CreateFolder("Archive", 0, true, "DOCS", 0, ""), latest);

    EXPECT_EQ(Folders("DOCS"), before);
    EXPECT_EQ(CountLines("Notice: There are 3 folders named 'Archive' - I will use the most recently created one"), 1u)
        << LogText();
    // For a root, the "already exists" line ends with "as a parent folder" instead of naming a
    // parent.
    EXPECT_EQ(CountLines("Folder \"Archive\" already exists as item #" + N(latest) + " as a parent folder"), 1u);
    ExpectCleanExit();
}

TEST_F(CreateFolderTest, CreatesAPublicRootFolderFromTheSourceFolderAndReusesIt) {
    CreateSite();
    // JSMITH exists in both libraries, so the source's author and user trustee can be looked for
    // in ARCHIVE.
    site_.AddPerson("DOCS", "JSMITH", "Jane Smith", "DOCS_USERS");
    site_.AddPerson("ARCHIVE", "JSMITH", "Jane Smith", "DOCS_USERS");
    StartProgram();
    const int32_t source = docs_->CreateFolder("Matters", 0, true);
    Db("DOCS").Exec("UPDATE DOCSADM.PROFILE SET STORAGETYPE = 'K', AUTHOR = (SELECT SYSTEM_ID FROM DOCSADM.PEOPLE "
                    "WHERE USER_ID = 'JSMITH') WHERE DOCNUMBER = " + N(source));
    // User JSMITH has rights 63 and group DOCS_SUPERVISORS has 255. Both appear on the ARCHIVE
    // folder with the same rights.
    docs_->SetTrustees(source, {dmsim::User("JSMITH", 63), dmsim::Group("DOCS_SUPERVISORS", 255)});

    // A public root in ARCHIVE with source in DOCS. STORAGETYPE K is copied, but the author
    // becomes DMADMIN rather than JSMITH and the application is FOLDER.
    const int32_t folder = folders_->CreateFolder("Matters", 0, true, "ARCHIVE", source, "DOCS");

    ASSERT_NE(folder, 0) << LogText();
    EXPECT_EQ(ProfileColumn("ARCHIVE", folder, "DOCNAME"), "Matters");
    // Copied from the source, except what the rules fix.
    EXPECT_EQ(ProfileColumn("ARCHIVE", folder, "STORAGETYPE"), "K");
    EXPECT_EQ(Value("ARCHIVE", "SELECT P.USER_ID FROM DOCSADM.PROFILE R JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
                               "R.AUTHOR WHERE R.DOCNUMBER = " + N(folder)),
              "DMADMIN");
    EXPECT_EQ(Value("ARCHIVE", "SELECT A.APPLICATION FROM DOCSADM.PROFILE R JOIN DOCSADM.APPS A ON A.SYSTEM_ID = "
                               "R.APPLICATION WHERE R.DOCNUMBER = " + N(folder)),
              "FOLDER");
    // FOLDER.PATH holds the product name. ROOT_OBJECT carries the display name because the folder
    // is public, and no FOLDER_ITEM row names it because it has no parent.
    EXPECT_EQ(Value("ARCHIVE", "SELECT PATH FROM DOCSADM.FOLDER WHERE DOCNUMBER = " + N(folder)), core::kProductName);
    EXPECT_EQ(Value("ARCHIVE", "SELECT DISPLAYNAME FROM DOCSADM.ROOT_OBJECT WHERE DOCNUMBER = " + N(folder)),
              "Matters");
    EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + N(folder)), 0);
    EXPECT_EQ(Trustees("ARCHIVE", folder), (std::vector<std::string>{"DOCS_SUPERVISORS:255", "JSMITH:63"}));
    EXPECT_EQ(ActivityRows("ARCHIVE", folder), 0);
    EXPECT_EQ(CountLines("Saving profile object for folder \"Matters\" in library ARCHIVE"), 2u) << LogText();
    ExpectCleanExit();

    // Cleared so the "already exists" count below sees only the second call.
    ClearLog();
    const int64_t before = Folders("ARCHIVE");
    // The same arguments answer the same folder and add none.
    EXPECT_EQ(folders_->CreateFolder("Matters", 0, true, "ARCHIVE", source, "DOCS"), folder);
    EXPECT_EQ(Folders("ARCHIVE"), before);
    EXPECT_EQ(CountLines("Folder \"Matters\" already exists as item #" + N(folder) + " as a parent folder"), 1u);
    ExpectCleanExit();
}

TEST_F(CreateFolderTest, CreatesAPrivateSubfolderWithTheParentsValuesAndReusesIt) {
    StartProgram();
    // The parent is a public ARCHIVE root that is given FORM, STORAGETYPE, PATH, RETENTION and
    // EMAIL_SENT. The source in DOCS has STORAGETYPE K.
    const int32_t parent = archive_->CreateFolder("Clients", 0, true);
    Db("ARCHIVE").Exec("UPDATE DOCSADM.PROFILE SET FORM = 7, STORAGETYPE = 'A', PATH = '/store/clients/', "
                       "RETENTION = 30, EMAIL_SENT = '2020-01-01 00:00:00' WHERE DOCNUMBER = " + N(parent));
    const int32_t source = docs_->CreateFolder("Acme");
    Db("DOCS").Exec("UPDATE DOCSADM.PROFILE SET STORAGETYPE = 'K' WHERE DOCNUMBER = " + N(source));

    const int32_t folder = folders_->CreateFolder("Acme", parent, false, "ARCHIVE", source, "DOCS");

    ASSERT_NE(folder, 0) << LogText();
    // STORAGETYPE is A from the parent, not K from the source. FORM, PATH and RETENTION also come
    // from the parent, and FULLTEXT is Y. EMAIL_SENT, which is set on the parent, stays empty.
    // DOCNAME is the name asked for.
    for (auto [column, value] : {std::pair{"FORM", "7"}, {"STORAGETYPE", "A"}, {"PATH", "/store/clients/"},
                                 {"RETENTION", "30"}, {"FULLTEXT", "Y"}, {"EMAIL_SENT", ""}, {"DOCNAME", "Acme"}}) {
        EXPECT_EQ(ProfileColumn("ARCHIVE", folder, column), value) << column;
    }
    // A private folder, so it has no ROOT_OBJECT row. It is filed as exactly one FOLDER_ITEM row
    // of NODE_TYPE F under the parent.
    EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ROOT_OBJECT WHERE DOCNUMBER = " + N(folder)), 0);
    EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE NODE_TYPE = 'F' AND PARENT = " +
                                   N(parent) + " AND DOCNUMBER = " + N(folder)),
              1);
    ExpectCleanExit();

    const int64_t before = Folders("ARCHIVE");
    // Asking again with the same arguments answers the same folder, and the count is unchanged.
    EXPECT_EQ(folders_->CreateFolder("Acme", parent, false, "ARCHIVE", source, "DOCS"), folder);
    EXPECT_EQ(Folders("ARCHIVE"), before);
}

TEST_F(CreateFolderTest, ApostrophesInTheNameAndInTheParentsPath) {
    StartProgram();
    const int32_t parent = docs_->CreateFolder("Clients");
    // The doubled quotes are SQL escapes, so the stored PATH is /store/O'Neil's/.
    Db("DOCS").Exec("UPDATE DOCSADM.PROFILE SET PATH = '/store/O''Neil''s/', STORAGETYPE = 'A' WHERE DOCNUMBER = " +
                    N(parent));

    const int32_t sub = folders_->CreateFolder("O'Brien's", parent, false, "DOCS", 0, "");
    // The root's name carries a space on each side.
    const int32_t root = folders_->CreateFolder(" Smith's ", 0, true, "DOCS", 0, "");

    ASSERT_NE(sub, 0) << LogText();
    ASSERT_NE(root, 0) << LogText();
    EXPECT_EQ(ProfileColumn("DOCS", sub, "DOCNAME"), "O'Brien's");
    // The subfolder's PATH is the parent's, with the apostrophe intact.
    EXPECT_EQ(ProfileColumn("DOCS", sub, "PATH"), "/store/O'Neil's/");
    // The name goes into the rows trimmed.
    EXPECT_EQ(ProfileColumn("DOCS", root, "DOCNAME"), "Smith's");
    EXPECT_EQ(Value("DOCS", "SELECT DISPLAYNAME FROM DOCSADM.ROOT_OBJECT WHERE DOCNUMBER = " + N(root)), "Smith's");

    // Both are found again by SQL.
    Faults().On(op::kLibraryGetFolder).ForDocument(parent).AnswerNothing();
    // With the parent unopenable these lookups go by SQL. Getting the same numbers back shows the
    // apostrophes survive the lookup statements. The root is asked for without the spaces and
    // still matches the trimmed name.
    EXPECT_EQ(folders_->CreateFolder("O'Brien's", parent, false, "DOCS", 0, ""), sub);
    EXPECT_EQ(folders_->CreateFolder("Smith's", 0, true, "DOCS", 0, ""), root);
}

TEST_F(CreateFolderTest, ClearsTheDmsActivityRowsOfTheFolderWhileTheClockMoves) {
    StartProgram();
    // MAX(LASTKEY) + 1 is the number the next profile takes, which the ASSERT below confirms.
    // Count gives an int64, hence the cast.
    const int32_t next = static_cast<int32_t>(Count("DOCS", "SELECT MAX(LASTKEY) FROM DOCSADM.SEQ_PROFILE")) + 1;
    // A row of that number from long ago stays.
    Db("DOCS").Exec("INSERT INTO DOCSADM.ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, ACTIVITY_TYPE, TYPIST, START_DATE) "
                    "SELECT 90001, " + N(next) + ", 2, SYSTEM_ID, '2020-01-01 00:00:00' FROM DOCSADM.PEOPLE "
                    "WHERE USER_ID = 'DMADMIN'");
    // Every reading of the database's clock is a second later.
    emulator_->SetClock([this] {
        // Advancing before reading makes even the first reading one second past the fixture clock.
        clock_.Advance(std::chrono::seconds(1));
        return clock_.Now();
    });

    // A private root in DOCS, with no source.
    ASSERT_EQ(folders_->CreateFolder("Moving", 0, false, "DOCS", 0, ""), next) << LogText();

    // Only the 2020 row is left. The rows written during the creation are cleared although each
    // carries a later clock reading, and the older row of the same number is kept.
    EXPECT_EQ(Value("DOCS", "SELECT GROUP_CONCAT(SYSTEM_ID) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + N(next)),
              "90001");
}

TEST_F(CreateFolderTest, AUserIdWithAnApostropheStillFindsTheActivityRows) {
    site_.Library("DOCS").SettingsTable(true);
    // ARCHIVE's user is O'HARA, whose user id holds an apostrophe.
    site_.Library("ARCHIVE").User("O'HARA", "Pat O'Hara");
    StartProgram();

    const int32_t folder = folders_->CreateFolder("Matters", 0, false, "ARCHIVE", 0, "");

    ASSERT_NE(folder, 0) << LogText();
    // TYPIST is O'HARA, so the folder was made as that user. Zero activity rows show the clean-up
    // still matched rows for that user id despite the apostrophe.
    EXPECT_EQ(Value("ARCHIVE", "SELECT P.USER_ID FROM DOCSADM.PROFILE R JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
                               "R.TYPIST WHERE R.DOCNUMBER = " + N(folder)),
              "O'HARA");
    EXPECT_EQ(ActivityRows("ARCHIVE", folder), 0) << LogText();
}

TEST_F(CreateFolderTest, TheCleanUpNeverRunsInAnotherLibrary) {
    StartProgram();
    const int32_t source = docs_->CreateFolder("Matters");
    // The number the new ARCHIVE folder will take, found as in the clock test.
    const int32_t next = static_cast<int32_t>(Count("ARCHIVE", "SELECT MAX(LASTKEY) FROM DOCSADM.SEQ_PROFILE")) + 1;
    // DOCS has a document of the number the new ARCHIVE folder gets, with a
    // row of this very moment.
    docs_->CreateFolder("Other");
    Db("DOCS").Exec("INSERT INTO DOCSADM.ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, ACTIVITY_TYPE, TYPIST, START_DATE) "
                    "SELECT 90001, " + N(next) + ", 2, SYSTEM_ID, '2021-03-05 14:30:00' FROM DOCSADM.PEOPLE "
                    "WHERE USER_ID = 'DMADMIN'");
    // ARCHIVE cannot be connected again after the trustees were read in DOCS.
    Faults().On(op::kLibraryConnect).ForLibrary("ARCHIVE").OnCall(2).Raise(-2147221504, "DOCSObjects", "No server");
    // The first connect to ARCHIVE succeeds, and the second and third both raise.
    Faults().On(op::kLibraryConnect).ForLibrary("ARCHIVE").OnCall(3).Raise(-2147221504, "DOCSObjects", "No server");

    // The folder stands but is not complete: it is not given, and the next
    // call completes it.
    EXPECT_EQ(folders_->CreateFolder("Matters", 0, false, "ARCHIVE", source, "DOCS"), 0) << LogText();
    // Both faults fired, so a third connect was tried before the call gave 0. The DOCS row of that
    // number, SYSTEM_ID 90001, is untouched.
    EXPECT_EQ(Faults().Fired(op::kLibraryConnect), 2);
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE SYSTEM_ID = 90001"), 1);
    ExpectCleanExit();

    // Without faults the next call completes the folder and answers next. The DOCS row still
    // stands afterwards.
    EXPECT_EQ(folders_->CreateFolder("Matters", 0, false, "ARCHIVE", source, "DOCS"), next) << LogText();
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE SYSTEM_ID = 90001"), 1);
    ExpectCleanExit();
}

TEST_F(CreateFolderTest, AnOracleLibraryGetsTheCleanUpInItsDialect) {
    site_.Library("DOCS").SettingsTable(true);
    // ORA is given Engine(2). emulator_->Oracle("ORA") then scripts its answers and records every
    // statement it receives.
    site_.Library("ORA").Engine(2);
    StartProgram();
    auto& oracle = emulator_->Oracle("ORA");
    // The clock query answers one row, with column T holding the time that the clean-up below must
    // use.
    oracle.Script("FROM DUAL", dmsim::SqlResult::Query({"T"}, {{dm::Variant("2021-03-05 14:30:00")}}));
    // The mark of the creation is written, given its ticket, found still
    // its own before each step that cannot be undone, and numbered.
    oracle.Script("INSERT INTO DOCSADM.ACTIVITYLOG", dmsim::SqlResult::Changed(1));
    oracle.Script("UPDATE DOCSADM.ACTIVITYLOG SET KEYSTROKES", dmsim::SqlResult::Changed(1));
    oracle.Script("UPDATE DOCSADM.ACTIVITYLOG SET BILLED_ON", dmsim::SqlResult::Changed(1));
    oracle.Script("UPDATE DOCSADM.ACTIVITYLOG SET DOCNUMBER", dmsim::SqlResult::Changed(1));

    // A private root in ORA, with no source.
    const int32_t folder = folders_->CreateFolder("Matters", 0, false, "ORA", 0, "");

    ASSERT_NE(folder, 0) << LogText();
    const auto& sent = oracle.Statements();
    // True when the exact text was sent exactly once.
    auto sentOnce = [&](const std::string& statement) {
        return std::count(sent.begin(), sent.end(), statement) == 1;
    };
    // The time is read with Oracle's TO_CHAR of SYSDATE.
    EXPECT_TRUE(sentOnce("SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS') FROM DUAL")) << LogText();
    // The DELETE spares ACTIVITY_TYPE 0 and only reaches DMADMIN's rows. It compares START_DATE
    // with the time the clock query answered, parsed back by TO_DATE in the same format.
    EXPECT_TRUE(sentOnce("DELETE FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + N(folder) +
                         " AND ACTIVITY_TYPE != 0 AND TYPIST = (SELECT SYSTEM_ID FROM DOCSADM.PEOPLE WHERE "
                         "USER_ID = 'DMADMIN') AND START_DATE >= TO_DATE('2021-03-05 14:30:00', "
                         "'YYYY-MM-DD HH24:MI:SS')"))
        << LogText();
    ExpectCleanExit();
}

TEST_F(CreateFolderTest, AFailedCleanUpAfterFilingStillGivesTheFolder) {
    StartProgram();
    const int32_t parent = docs_->CreateFolder("Clients");
    // The mark and the clean-up read the user id afresh; the filing between
    // them does not.
    Faults().On(op::kLibraryUserId).ForLibrary("DOCS").OnCall(3).Raise(-2147217900, "DOCSObjects", "Server gone");

    const int32_t folder = folders_->CreateFolder("Acme", parent, false, "DOCS", 0, "");

    // One fired fault confirms a third read was made.
    EXPECT_EQ(Faults().Fired(op::kLibraryUserId), 1);
    ASSERT_NE(folder, 0) << LogText();
    // The folder is filed under the parent all the same, and the failed clean-up only warns.
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE PARENT = " + N(parent)), 1);
    EXPECT_EQ(CountLines("Warning: Unable to clear the Activitylog entries of folder #" + N(folder)), 1u) << LogText();
    ExpectCleanExit();
}

TEST_F(CreateFolderTest, AnUnreadableSourceFolderGivesAFolderWithoutCopiedColumns) {
    StartProgram();
    const int32_t source = docs_->CreateFolder("Matters");
    Db("DOCS").Exec("UPDATE DOCSADM.PROFILE SET STORAGETYPE = 'K' WHERE DOCNUMBER = " + N(source));
    // The source's profile answers nothing.
    Faults().On(op::kLibraryGetProfile).ForLibrary("DOCS").ForDocument(source).AnswerNothing();

    const int32_t folder = folders_->CreateFolder("Matters", 0, false, "ARCHIVE", source, "DOCS");

    ASSERT_NE(folder, 0) << LogText();
    // The folder is still made. The log names the source and its library, STORAGETYPE K is not
    // copied, and the name is set.
    EXPECT_EQ(CountLines("Unable to open SyncProfile object #" + N(source) + " in library DOCS"), 1u);
    EXPECT_EQ(ProfileColumn("ARCHIVE", folder, "STORAGETYPE"), "");
    EXPECT_EQ(ProfileColumn("ARCHIVE", folder, "DOCNAME"), "Matters");
}

TEST_F(CreateFolderTest, APrivateFolderNeedsNoRightToManageRootFolders) {
    // DOCS denies User.ManageRootFolders.
    site_.Library("DOCS").SettingsTable(true).Right("User.ManageRootFolders", false);
    site_.Library("ARCHIVE");
    StartProgram();

    // The public root is refused with 0, but the private root is made.
    EXPECT_EQ(folders_->CreateFolder("Public", 0, true, "DOCS", 0, ""), 0);
    EXPECT_NE(folders_->CreateFolder("Private", 0, false, "DOCS", 0, ""), 0);
}

// A creation that ended half-way (a run killed there, or a step refused)
// is completed by the next call for the folder: one folder in the end,
// filed where it belongs, with its public flag, the parent's values, the
// source's trustees, without the DM's own rows and without a mark.
TEST_F(CreateFolderTest, AnInterruptedCreationIsCompletedByTheNextCall) {
    struct Case {
        const char* name;
        bool underParent;
        bool isPublic;
        // Arms the faults that stop the first call. Each captureless lambda below converts to this
        // pointer.
        void (*arm)(dmsim::FaultInjector&);
        bool firstGivesIt;  // the first call answers the folder all the same
    };
    // The cases follow the creation's steps from the DM's save to the clean-up. Only the last one
    // lets the first call answer the folder.
    const Case cases[] = {
        {"before the DM made it", true, false,
         [](dmsim::FaultInjector& f) { f.On(op::kProfileSave).Raise(-2147217900, "DOCSObjects", "Killed"); }, false},
        {"between its save and the numbering of its mark", true, false,
         [](dmsim::FaultInjector& f) {
             // Two faults: the numbering statement fails as a statement, and the folder save
             // raises.
             f.On(op::kSqlExecute).ForStatement("UPDATE DOCSADM.ACTIVITYLOG SET DOCNUMBER").FailStatement(1205, "Killed");
             f.On(op::kFolderSave).Raise(-2147217900, "DOCSObjects", "Killed");
         },
         false},
        {"before its public flag", false, true,
         [](dmsim::FaultInjector& f) { f.On(op::kFolderSave).Raise(-2147217900, "DOCSObjects", "Killed"); }, false},
        {"before the parent's values", true, false,
         [](dmsim::FaultInjector& f) { f.On(op::kSqlExecute).ForStatement("FULLTEXT = 'Y'").FailStatement(1205, "Killed"); },
         false},
        {"before its filing", true, false,
         [](dmsim::FaultInjector& f) { f.On(op::kFolderAddFolder).Raise(-2147217900, "DOCSObjects", "Killed"); }, false},
        {"before the clean-up of its rows", false, false,
         [](dmsim::FaultInjector& f) {
             f.On(op::kSqlExecute).ForStatement("DELETE FROM DOCSADM.ACTIVITYLOG").FailStatement(1205, "Killed");
         },
         true},
    };
    // The parent is a public ARCHIVE root with STORAGETYPE A, so the completed folder's
    // inheritance from it can be checked.
    StartProgram();
    const int32_t parent = archive_->CreateFolder("Clients", 0, true);
    Db("ARCHIVE").Exec("UPDATE DOCSADM.PROFILE SET STORAGETYPE = 'A' WHERE DOCNUMBER = " + N(parent));
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The names run Acme 1 to Acme 6, so no case finds a folder left by another.
        const std::string name = "Acme " + N(++index);
        const int32_t source = docs_->CreateFolder(name);
        // The source's trustee must end up on the ARCHIVE folder whichever step was cut.
        docs_->SetTrustees(source, {dmsim::Group("DOCS_SUPERVISORS", 63)});
        const int32_t under = c.underParent ? parent : 0;
        c.arm(Faults());
        const int32_t first = folders_->CreateFolder(name, under, c.isPublic, "ARCHIVE", source, "DOCS");
        EXPECT_EQ(first != 0, c.firstGivesIt) << LogText();
        // Faults and log are cleared, so the completing call runs clean and only its own log is
        // shown.
        Faults().Clear();
        ClearLog();

        const int32_t folder = folders_->CreateFolder(name, under, c.isPublic, "ARCHIVE", source, "DOCS");

        ASSERT_NE(folder, 0) << LogText();
        if (first != 0) {
            EXPECT_EQ(folder, first);
        }
        // Exactly one folder of the name: the completing call reused what the first left instead
        // of making another.
        EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE P JOIN DOCSADM.FOLDER F ON F.DOCNUMBER = "
                                   "P.DOCNUMBER WHERE P.DOCNAME = '" + name + "'"),
                  1);
        EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE NODE_TYPE = 'F' AND DOCNUMBER = " +
                                       N(folder) + " AND PARENT = " + N(parent)),
                  c.underParent ? 1 : 0);
        EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ROOT_OBJECT WHERE DOCNUMBER = " + N(folder)),
                  c.isPublic ? 1 : 0);
        if (c.underParent) {
            // Only filed folders inherit the parent's STORAGETYPE A.
            EXPECT_EQ(ProfileColumn("ARCHIVE", folder, "STORAGETYPE"), "A");
        }
        EXPECT_EQ(Value("ARCHIVE", "SELECT PATH FROM DOCSADM.FOLDER WHERE DOCNUMBER = " + N(folder)), core::kProductName);
        EXPECT_EQ(Trustees("ARCHIVE", folder), (std::vector<std::string>{"DOCS_SUPERVISORS:63"}));
        EXPECT_EQ(ActivityRows("ARCHIVE", folder), 0);
        // No ACTIVITYLOG row with a negative REF_DOCUMENT remains, which is how these tests count
        // marks.
        EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT < 0"), 0);
        ExpectCleanExit();
    }
}

// Killed after its filing, a creation leaves a folder that stands complete
// and is found in its parent; its mark goes with the next creation in the
// library.
TEST_F(CreateFolderTest, TheMarkOfAFolderFiledBeforeTheRunWasKilledGoesLater) {
    StartProgram();
    const int32_t parent = archive_->CreateFolder("Clients");
    const int32_t source = docs_->CreateFolder("Acme");
    // Only the clean-up's DELETE fails, so the folder is given but its mark stays.
    Faults().On(op::kSqlExecute).ForStatement("DELETE FROM DOCSADM.ACTIVITYLOG").FailStatement(1205, "Killed");
    const int32_t folder = folders_->CreateFolder("Acme", parent, false, "ARCHIVE", source, "DOCS");
    ASSERT_NE(folder, 0) << LogText();
    Faults().Clear();
    const auto marks = [&] { return Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT < 0"); };
    EXPECT_EQ(marks(), 1);

    // Acme is answered as the same folder. Globex is then made under the same parent from its own
    // new DOCS source.
    EXPECT_EQ(folders_->CreateFolder("Acme", parent, false, "ARCHIVE", source, "DOCS"), folder);
    EXPECT_NE(folders_->CreateFolder("Globex", parent, false, "ARCHIVE", docs_->CreateFolder("Globex"), "DOCS"), 0);

    EXPECT_EQ(marks(), 0);
    // Acme is filed once and Globex once.
    EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE PARENT = " + N(parent)), 2);
}

struct Failure {
    const char* name;
    // Changes the site before StartProgram.
    void (*describe)(dmsim::SiteBuilder&);
    // Arms faults after setup, so only the call under test meets them.
    void (*arm)(dmsim::FaultInjector&);
    // When set, Clients is made in DOCS first and passed as the parent.
    bool underParent;
    bool isPublic;
    const char* library;
    const char* folderName;
    // Expected exactly once in the log of the failing call.
    const char* line;
    // Whether the folder exists afterwards, as far as it got.
    bool created;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

// No-op describe for cases that need the default site.
void NoSiteChange(dmsim::SiteBuilder&) {}
// No-op arm for cases that fail without a fault.
void NoFault(dmsim::FaultInjector&) {}

class CreateFolderFailureTest : public CreateFolderTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(CreateFolderFailureTest, GivesZeroAndLeavesTheConnectionAsItWas) {
    const auto& f = GetParam();
    site_.Library("DOCS").SettingsTable(true);
    site_.Library("ARCHIVE");
    f.describe(site_);
    StartProgram();
    const int32_t parent = f.underParent ? docs_->CreateFolder("Clients") : 0;
    // Cleared after the parent is made, so counts cover only the failing call.
    ClearLog();
    const int64_t before = Folders(f.library);
    f.arm(Faults());

    // No source folder, so no copying takes part.
    EXPECT_EQ(folders_->CreateFolder(f.folderName, parent, f.isPublic, f.library, 0, ""), 0);

    EXPECT_EQ(CountLines(f.line), 1u) << LogText();
    // FolderSaveRefused and FilingRefused leave one more folder than before. Every other path
    // leaves the count unchanged.
    EXPECT_EQ(Folders(f.library), before + (f.created ? 1 : 0));
    ExpectCleanExit();
}

// BlankName shows that a name of spaces alone counts as not given. CreateFolderRightIsANumber
// shows that the right held as the number 1, not a boolean, is refused. NoRightToSaveRemotely
// targets ARCHIVE while working from DOCS.
INSTANTIATE_TEST_SUITE_P(
    Paths, CreateFolderFailureTest,
    ::testing::Values(
        Failure{"BlankName", NoSiteChange, NoFault, false, false, "DOCS", "   ", "Folder Name is not specified",
                false},
        Failure{"CreateFolderRightIsANumber",
                [](dmsim::SiteBuilder& s) { s.Library("DOCS").Right("User.CreateFolder", int32_t{1}); }, NoFault,
                false, false, "DOCS", "Acme", "Error: DMADMIN does not have rights to manage folders in library DOCS",
                false},
        Failure{"NoRightToManageRootFolders",
                [](dmsim::SiteBuilder& s) { s.Library("DOCS").Right("User.ManageRootFolders", false); }, NoFault,
                false, true, "DOCS", "Acme", "Error: DMADMIN does not have rights to manage folders in library DOCS",
                false},
        Failure{"NoRightToSaveRemotely",
                [](dmsim::SiteBuilder& s) { s.Library("DOCS").Right("User.SaveToRemoteLibrary", false); }, NoFault,
                false, false, "ARCHIVE", "Acme",
                "Error: DMADMIN does not have rights to save folders to the (remote) Library ARCHIVE from library "
                "DOCS",
                false},
        Failure{"LibraryCannotBeConnected", NoSiteChange,
                [](dmsim::FaultInjector& f) {
                    // Every connect to ARCHIVE raises.
                    f.On(op::kLibraryConnect).ForLibrary("ARCHIVE").Raise(-2147221504, "DOCSObjects", "No server");
                },
                false, false, "ARCHIVE", "Acme", "Error: Unable to connect to library ARCHIVE", false},
        Failure{"NoNewFolderObject", NoSiteChange,
                [](dmsim::FaultInjector& f) { f.On(op::kLibraryNewFolder).AnswerNothing(); }, false, false, "DOCS",
                "Acme", "Error: Unable to open new folder \"Acme\" in DOCS", false},
        Failure{"NoProfileView", NoSiteChange,
                [](dmsim::FaultInjector& f) { f.On(op::kFolderAsProfile).AnswerNothing(); }, false, false, "DOCS",
                "Acme", "Warning: The profile object is no longer set - cannot continue", false},
        Failure{"NoColumns", NoSiteChange,
                [](dmsim::FaultInjector& f) { f.On(op::kColumnsCount).ForDocument(0).Answer(int32_t{0}); }, false,
                false, "DOCS", "Acme", "Warning: The profile object contains no columns - cannot continue", false},
        Failure{"ProfileNotSaved", NoSiteChange,
                [](dmsim::FaultInjector& f) { f.On(op::kProfileSave).Refuse(-2147220002, "No save"); }, false, false,
                "DOCS", "Acme", "Error: Unable to save profile object for folder \"Acme\"", false},
        Failure{"FolderSaveRefused", NoSiteChange,
                [](dmsim::FaultInjector& f) { f.On(op::kFolderSave).Refuse(-2147220003, "Folder locked"); }, false,
                false, "DOCS", "Acme", "Error: (-2147220003) - Folder locked", true},
        Failure{"FilingRefused", NoSiteChange,
                [](dmsim::FaultInjector& f) { f.On(op::kFolderAddFolder).Refuse(-2147220004, "No filing"); }, true,
                false, "DOCS", "Acme", "Error: Unable to add folder item #", true},
        // A lookup the library refused is no "not there": no folder is made
        // beside one it could not see.
        Failure{"LookupRefused", NoSiteChange,
                [](dmsim::FaultInjector& f) {
                    // The statement that looks the folder up is refused, so no folder is made
                    // beside one it could not see.
                    f.On(op::kSqlExecute).ForStatement("SELECT F.DOCNUMBER FROM DOCSADM.FOLDER F").FailStatement(
                        1205, "Chosen as deadlock victim");
                },
                false, false, "DOCS", "Acme", "Library DOCS refused a read that the folder \"Acme\" depends on",
                false},
        Failure{"MarksUnread", NoSiteChange,
                [](dmsim::FaultInjector& f) {
                    // The read of marks, whose ACTIVITY_DESC starts 'Folder from #', is refused,
                    // with the same message and no folder.
                    f.On(op::kSqlExecute).ForStatement("ACTIVITY_DESC LIKE 'Folder from #%'").FailStatement(
                        1205, "Chosen as deadlock victim");
                },
                false, false, "DOCS", "Acme", "Library DOCS refused a read that the folder \"Acme\" depends on",
                false},
        Failure{"RunTimeError", NoSiteChange,
                [](dmsim::FaultInjector& f) {
                    // An error raised by the profile save in ARCHIVE yields the general "Unable to
                    // create folder" line.
                    f.On(op::kProfileSave).Raise(-2147217900, "DOCSObjects", "Server gone");
                },
                false, false, "ARCHIVE", "Acme", "Error: Unable to create folder \"Acme\"", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreateFolderTest, ARunTimeErrorIsReportedUnderTheProcedureName) {
    StartProgram();
    Faults().On(op::kProfileSave).Raise(-2147217900, "DOCSObjects", "Server gone");

    EXPECT_EQ(folders_->CreateFolder("Acme", 0, false, "ARCHIVE", 0, ""), 0);

    const std::string log = LogText();
    // The report block reads: the procedure name with a colon, then the error number and its
    // source, then the description, each on its own line.
    EXPECT_NE(log.find("CreateFolder:\nError: #-2147217900 was generated by DOCSObjects\nServer gone\n"),
              std::string::npos)
        << log;
    ExpectCleanExit();
}

// A refusal the creation goes on past is reported under the procedure's
// name too: a refused column value still gives the folder (its name comes
// by SQL); a refused folder object gives none, and the log says why.
TEST_F(CreateFolderTest, RefusalsItGoesOnPastAreReportedUnderTheProcedureName) {
    StartProgram();
    // DOCNAME's SetValue raises, yet a positive number comes back and the name is in place.
    Faults().On(op::kColumnSetValue).ForName("DOCNAME").Raise(-2147217910, "DOCSObjects", "Column refused");
    const int32_t acme = folders_->CreateFolder("Acme", 0, false, "DOCS", 0, "");
    ASSERT_GT(acme, 0) << LogText();
    EXPECT_EQ(ProfileColumn("DOCS", acme, "DOCNAME"), "Acme");
    EXPECT_TRUE(LogHasReport("CreateFolder", -2147217910, "DOCSObjects", "Column refused")) << LogText();

    Faults().Clear();
    ClearLog();
    // An error raised by NewFolder gives 0, the report under CreateFolder, and the error line that
    // names the folder and library.
    Faults().On(op::kLibraryNewFolder).Raise(-2147217911, "DOCSObjects", "No folder object");
    EXPECT_EQ(folders_->CreateFolder("Beta", 0, false, "DOCS", 0, ""), 0);
    EXPECT_TRUE(LogHasReport("CreateFolder", -2147217911, "DOCSObjects", "No folder object")) << LogText();
    EXPECT_EQ(CountLines("Error: Unable to open new folder \"Beta\" in DOCS"), 1u);
    ExpectCleanExit();
}

}  // namespace
