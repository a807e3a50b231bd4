// Folders and related items: the chain of folders carried into the target,
// the source taken out of its folders, relations carried both ways.

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "dmsim/demo_documents.h"
#include "dmsim/document_maker.h"
#include "folders/folder_marks.h"
#include "transfer_fixture.h"

namespace transfer_test {
namespace {

using std::to_string;

class FoldersRelatedTest : public TransferTest {
protected:
    // "Parent>Item" for every filing of a library, by names.
    std::set<std::string> Filings(const std::string& library) {
        auto rows = Db(library).Query(
            "SELECT P.DOCNAME, I.DOCNAME FROM DOCSADM.FOLDER_ITEM F JOIN DOCSADM.PROFILE P ON P.DOCNUMBER = F.PARENT "
            "JOIN DOCSADM.PROFILE I ON I.DOCNUMBER = F.DOCNUMBER");
        std::set<std::string> out;
        for (auto& r : rows.rows) out.insert(dmsim::AsText(r[0]) + ">" + dmsim::AsText(r[1]));
        return out;
    }
    int32_t Folder(const std::string& name, int32_t parent = 0, bool isPublic = false) {
        return docs_->CreateFolder(name, parent, isPublic);
    }
    std::vector<std::string> Related(const std::string& library, int32_t item) {
        auto rows = Db(library).Query("SELECT ITEM1, ITEM2, COALESCE(REMOTE_LIBRARY, -99) FROM DOCSADM.RELATED WHERE "
                                      "ITEM1 = " + to_string(item) + " OR ITEM2 = " + to_string(item) +
                                      " ORDER BY ITEM1, ITEM2");
        std::vector<std::string> out;
        for (auto& r : rows.rows) {
            out.push_back(dmsim::AsText(r[0]) + "-" + dmsim::AsText(r[1]) + "@" + dmsim::AsText(r[2]));
        }
        return out;
    }
    std::string RemoteId(const std::string& library, const std::string& name) {
        return Value(library, "SELECT SYSTEM_ID FROM DOCSADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" + name + "'");
    }
};

TEST_F(FoldersRelatedTest, TheFolderChainTable) {
    StartProgram();
    struct Case {
        const char* name;
        std::function<std::vector<int32_t>()> folders;  // the document's folders
        std::set<std::string> filings;
    };
    const Case cases[] = {
        {"none", [] { return std::vector<int32_t>{}; }, {}},
        {"nested",
         [&] { return std::vector<int32_t>{Folder("N-B", Folder("N-A", 0, true))}; },
         {"N-A>N-B", "N-B>nested"}},
        {"two folders of one parent",
         [&] {
             const int32_t a = Folder("S-A", 0, true);
             return std::vector<int32_t>{Folder("S-B1", a), Folder("S-B2", a)};
         },
         {"S-A>S-B1", "S-A>S-B2", "S-B1>two folders of one parent", "S-B2>two folders of one parent"}},
        // A folder that is its own ancestor: the walk ends all the same.
        {"cycle",
         [&] {
             const int32_t a = Folder("C-A", 0, true);
             const int32_t b = Folder("C-B", a);
             docs_->File(a, b);
             return std::vector<int32_t>{a};
         },
         {"C-A>C-B", "C-B>C-A", "C-A>cycle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t source = MakeDocument(c.name, c.folders());
        const auto before = Filings("ARCHIVE");
        ClearLog();
        const int32_t copy = Transfer(source);
        ASSERT_GT(copy, 0) << LogText();
        std::set<std::string> added;
        for (auto& f : Filings("ARCHIVE")) {
            if (!before.count(f)) added.insert(f);
        }
        EXPECT_EQ(added, c.filings);
        for (auto& f : c.filings) {
            const std::string folder = f.substr(0, f.find('>'));
            EXPECT_EQ(Named("ARCHIVE", folder).size(), 1u) << folder;
        }
    }
}

TEST_F(FoldersRelatedTest, AFolderInTwoRootFoldersIsFiledUnderOneAndBothExist) {
    StartProgram();
    const int32_t b = Folder("B", Folder("A1", 0, true));
    docs_->File(b, Folder("A2", 0, true));
    const int32_t source = MakeDocument("Filed", {b});
    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    const auto filings = Filings("ARCHIVE");
    EXPECT_EQ(Named("ARCHIVE", "A1").size(), 1u);
    EXPECT_EQ(Named("ARCHIVE", "A2").size(), 1u);
    EXPECT_EQ(filings.count("A1>B") + filings.count("A2>B"), 1u);
    EXPECT_EQ(filings.count("B>Filed"), 1u);
}

TEST_F(FoldersRelatedTest, ACopyStaysInItsFoldersATransferLeavesThem) {
    StartProgram();
    const int32_t folder = Folder("Contracts", 0, true);
    for (bool transfer : {false, true}) {
        SCOPED_TRACE(transfer ? "transfer" : "copy");
        transfer ? Window().OptionTransfer.Select() : Window().OptionCopy.Select();
        const std::string name = transfer ? "Transferred" : "Copied";
        const int32_t source = MakeDocument(name, {folder});
        ASSERT_GT(Transfer(source), 0) << LogText();
        EXPECT_EQ(Filings("DOCS").count("Contracts>" + name), transfer ? 0u : 1u);
        EXPECT_EQ(Filings("ARCHIVE").count("Contracts>" + name), 1u);
    }
}

// The source's folders that cannot be read would leave the copy outside
// them for good: the document fails, the log says why, and the next try
// files the copy.
TEST_F(FoldersRelatedTest, RefusedParentFoldersFailTheDocumentUntilTheyAreRead) {
    StartProgram();
    const int32_t folder = Folder("Contracts", 0, true);
    const int32_t source = MakeDocument("Filed", {folder});
    Faults().On(dmsim::op::kProfileParentFolders).ForLibrary("DOCS").ForDocument(source).Raise(
        -2147217902, "DOCSObjects", "Folders unreadable");
    EXPECT_EQ(Transfer(source), 0) << LogText();
    EXPECT_TRUE(LogHasReport("CollectFolderChain", -2147217902, "DOCSObjects", "Folders unreadable"))
        << LogText();
    EXPECT_EQ(Documents("ARCHIVE"), 0);
    Faults().Clear();
    ASSERT_GT(Transfer(source), 0) << LogText();
    EXPECT_EQ(Filings("ARCHIVE").count("Contracts>Filed"), 1u);
}

// A folder the target cannot make, or a folder that refuses the copy,
// leaves the copy standing outside it: each such folder is counted and
// named in an error, and a subfolder whose parent could not be made is not
// made at the root instead.
TEST_F(FoldersRelatedTest, FoldersTheCopyCouldNotBeFiledIntoAreCounted) {
    struct Case {
        const char* name;
        void (*arm)(dmsim::FaultInjector&);
        int32_t notFiled;
        std::set<std::string> filings;  // of the copy's chain, in ARCHIVE
    };
    const Case cases[] = {
        {"filed", [](dmsim::FaultInjector&) {}, 0, {"Top>Sub", "Sub>Doc"}},
        {"the top folder cannot be made",
         [](dmsim::FaultInjector& f) { f.On(dmsim::op::kLibraryNewFolder).ForLibrary("ARCHIVE").Times(1).AnswerNothing(); },
         2, {}},
        {"the folder refuses the copy",
         [](dmsim::FaultInjector& f) {
             f.On(dmsim::op::kFolderAddDocument).ForLibrary("ARCHIVE").Refuse(-2147220004, "No filing");
         },
         1, {"Top>Sub"}},
    };
    StartProgram();
    const int32_t sub = Folder("Sub", Folder("Top", 0, true));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"Top", "Sub"}) {
            for (int32_t folder : Named("ARCHIVE", name)) ASSERT_TRUE(removal_->RemoveDocument("ARCHIVE", folder, ""));
        }
        ASSERT_TRUE(program_->ConnectLibrary("DOCS"));
        const int32_t source = MakeDocument("Doc", {sub});
        c.arm(Faults());
        ClearLog();

        const int32_t copy = Transfer(source);

        ASSERT_GT(copy, 0) << LogText();
        EXPECT_EQ(transfer_->FilingFailures(), c.notFiled);
        EXPECT_EQ(CountLines("could not be made or filed into in library ARCHIVE - document #" + to_string(copy) +
                             " is not filed under it"),
                  static_cast<size_t>(c.notFiled))
            << LogText();
        std::set<std::string> filings;
        for (auto& f : Filings("ARCHIVE")) {
            if (f == "Top>Sub" || f == "Sub>Doc") filings.insert(f);
        }
        EXPECT_EQ(filings, c.filings);
        // Never a folder of the chain out of its place.
        for (int32_t folder : Named("ARCHIVE", "Sub")) {
            EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + to_string(folder)),
                      1);
        }
        Faults().Clear();
        ASSERT_TRUE(removal_->RemoveDocument("ARCHIVE", copy, ""));
    }
}

// A cancel while the copy waits for another computer's creation of its
// folder ends the wait at once, and the document with it: nothing of it
// stays in the target, no folder is counted as failed, and the next try
// files the copy into the folder.
TEST_F(FoldersRelatedTest, ACancelWhileAFolderIsWaitedForLeavesTheDocumentForTheNextTry) {
    StartProgram();
    program_->run.LockOwnerName = "PC2";
    const int32_t memos = Folder("Memos");
    const int32_t source = MakeDocument("Doc", {memos});
    // Computer PC1 makes the folder at this moment.
    auto& archive = Db("ARCHIVE");
    const int32_t claim = archive.NextSystemKey();
    archive.Exec("INSERT INTO DOCSADM.ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, ACTIVITY_DESC, ACTIVITY_TYPE, REF_DOCUMENT, "
                 "REF_LIBRARY, PAGES, KEYSTROKES, START_DATE) VALUES (" + to_string(claim) + ", 0, 'Folder from #" +
                 to_string(memos) + " by PC1', 0, " + to_string(-folders::FolderKey(0, "Memos")) + ", 0, 0, " +
                 to_string(archive.NextSystemKey()) + ", '" + archive.NowText() + "')");
    std::function<void()> cancelAtTheWait = [&] {
        if (LogHas("Folder \"Memos\" is being created in library ARCHIVE by computer PC1 - waiting for it")) {
            program_->run.CancelRequestedFlag = true;
        } else {
            ui_.Post(cancelAtTheWait);
        }
    };
    ui_.Post(cancelAtTheWait);
    const auto start = clock_.Now();

    EXPECT_EQ(Transfer(source), 0);

    EXPECT_LT(clock_.Now() - start, std::chrono::minutes(2)) << LogText();
    EXPECT_TRUE(LogHas("Stopped waiting for folder \"Memos\" in library ARCHIVE - the run was cancelled")) << LogText();
    EXPECT_FALSE(LogHas("could not be made or filed into")) << LogText();
    EXPECT_EQ(transfer_->FilingFailures(), 0);
    EXPECT_EQ(Documents("ARCHIVE"), 0) << LogText();
    EXPECT_TRUE(Named("ARCHIVE", "Memos").empty());
    EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT < 0"), 1)
        << "only the other computer's claim stands";

    program_->run.CancelRequestedFlag = false;
    Sql("ARCHIVE", "DELETE FROM DOCSADM.ACTIVITYLOG WHERE SYSTEM_ID = " + to_string(claim));
    ClearLog();
    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    EXPECT_EQ(Filings("ARCHIVE"), (std::set<std::string>{"Memos>Doc"}));
}

// A source filed in a folder of another library: the folder made for the
// copy takes its profile values and trustees from that folder, read in its
// own library. Here ARCHIVE2's "Acme Corporation" is open to everyone, and
// so is the copy's. A Move weighs that filing in ARCHIVE2 and the rest in
// its source: a relation ARCHIVE2 holds under the same number is another
// document's, and the source goes.
TEST_F(FoldersRelatedTest, AFolderOfAnotherLibraryIsReadInThatLibrary) {
    StartProgram();
    dmsim::DocumentMaker archive2(*emulator_, "ARCHIVE2");
    const int32_t acme = archive2.CreateFolder("Acme Corporation", 0, true);
    ASSERT_EQ(Value("ARCHIVE2", "SELECT DEFAULT_RIGHTS FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + to_string(acme)), "0");
    const int32_t source = MakeDocument("Supply contract");
    Sql("ARCHIVE2", "INSERT INTO DOCSADM.FOLDER_ITEM (SYSTEM_ID, PARENT, PARENT_LIBRARY, DOCNUMBER, LIBRARY, "
                    "DISPLAYNAME, NODE_TYPE, ISFIRST) VALUES (990001, " + to_string(acme) + ", 0, " +
                    to_string(source) + ", " + RemoteId("ARCHIVE2", "DOCS") + ", 'Supply contract', 'D', 'Y')");

    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();

    EXPECT_EQ(Filings("ARCHIVE"), (std::set<std::string>{"Acme Corporation>Supply contract"})) << LogText();
    EXPECT_EQ(Value("ARCHIVE", "SELECT P.DEFAULT_RIGHTS FROM DOCSADM.PROFILE P JOIN DOCSADM.FOLDER_ITEM F ON "
                               "F.PARENT = P.DOCNUMBER WHERE F.DOCNUMBER = " + to_string(copy)),
              "0");
    EXPECT_FALSE(LogHas("Unable to open SyncProfile object")) << LogText();
    EXPECT_TRUE(LogHas("SyncProfile object #" + to_string(acme) + " opened in library ARCHIVE2")) << LogText();

    const int32_t moved = MakeDocument("Lease");
    Sql("ARCHIVE2", "INSERT INTO DOCSADM.FOLDER_ITEM (SYSTEM_ID, PARENT, PARENT_LIBRARY, DOCNUMBER, LIBRARY, "
                    "DISPLAYNAME, NODE_TYPE, ISFIRST) VALUES (990002, " + to_string(acme) + ", 0, " +
                    to_string(moved) + ", " + RemoteId("ARCHIVE2", "DOCS") + ", 'Lease', 'D', 'N')");
    Sql("ARCHIVE2", "INSERT INTO DOCSADM.RELATED (ITEM1, ITEM2, REMOTE_LIBRARY) VALUES (" + to_string(moved) + ", " +
                        to_string(acme) + ", 0)");
    Window().OptionMove.Select();
    ClearLog();
    const int32_t movedCopy = Transfer(moved);
    ASSERT_GT(movedCopy, 0) << LogText();
    EXPECT_FALSE(Exists("DOCS", moved)) << LogText();
    EXPECT_EQ(Filings("ARCHIVE"),
              (std::set<std::string>{"Acme Corporation>Supply contract", "Acme Corporation>Lease"}));
}

// Relations come over both ways; a related document copied earlier is
// related to its copy; the source's relations follow the document to its
// copy once the copy stands.
TEST_F(FoldersRelatedTest, RelatedItemsBothWays) {
    StartProgram();
    const int32_t source = MakeDocument("Main");
    const int32_t earlier = MakeDocument("Moved before");
    const int32_t stays = MakeDocument("Stays");
    const int32_t pointing = MakeDocument("Points at main");
    docs_->Relate(source, earlier);
    docs_->Relate(source, stays);
    docs_->Relate(pointing, source);
    Window().OptionTransfer.Select();
    const int32_t earlierCopy = Transfer(earlier);
    ASSERT_GT(earlierCopy, 0) << LogText();
    Window().OptionCopy.Select();
    ClearLog();
    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    const std::string docs = RemoteId("ARCHIVE", "DOCS");
    const std::string m = to_string(copy);
    EXPECT_EQ(Related("ARCHIVE", copy), (std::vector<std::string>{m + "-" + to_string(stays) + "@" + docs,
                                                                  m + "-" + to_string(pointing) + "@" + docs,
                                                                  m + "-" + to_string(earlierCopy) + "@0"}));
    EXPECT_EQ(Column("ARCHIVE", copy, "RELATED"), "Y");
    EXPECT_EQ(Related("DOCS", pointing),
              std::vector<std::string>{to_string(pointing) + "-" + m + "@" + RemoteId("DOCS", "ARCHIVE")});
}

// Without a REMOTE_LIBRARIES row naming the target, the source's relations
// could not name the copy: they stay as they are.
TEST_F(FoldersRelatedTest, RelationsStayWhenTheSourceCannotNameTheTarget) {
    StartProgram();
    const int32_t source = MakeDocument("Main");
    const int32_t pointing = MakeDocument("Points at main");
    docs_->Relate(pointing, source);
    Sql("DOCS", "DELETE FROM DOCSADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'ARCHIVE'");
    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    EXPECT_EQ(Related("DOCS", pointing), std::vector<std::string>{to_string(pointing) + "-" + to_string(source) + "@0"});
    EXPECT_TRUE(LogHas("Warning: Library ARCHIVE is not listed in REMOTE_LIBRARIES of library DOCS"));
}

// A relation is carried over only to the document it names: one whose
// library the source cannot name is no relation to a document of the
// source's (a Warning tells of it), and a row that relates a document of the
// source to another library's document of the source's number is no
// relation of the source's at all.
TEST_F(FoldersRelatedTest, ARelationIsCarriedOverOnlyToTheDocumentItNames) {
    StartProgram();
    const int32_t source = MakeDocument("Main");
    const int32_t stranger = MakeDocument("Bears the number");
    const int32_t pointing = MakeDocument("Points elsewhere");
    Sql("DOCS", "INSERT INTO DOCSADM.RELATED (ITEM1, ITEM2, REMOTE_LIBRARY) VALUES (" + to_string(source) + ", " +
                    to_string(stranger) + ", 777)");
    Sql("DOCS", "INSERT INTO DOCSADM.RELATED (ITEM1, ITEM2, REMOTE_LIBRARY) VALUES (" + to_string(pointing) + ", " +
                    to_string(source) + ", " + RemoteId("DOCS", "ARCHIVE2") + ")");

    const int32_t copy = Transfer(source);

    ASSERT_GT(copy, 0) << LogText();
    EXPECT_TRUE(Related("ARCHIVE", copy).empty()) << LogText();
    EXPECT_TRUE(LogHas("Warning: The relation of document #" + to_string(source) + " of library DOCS to document #" +
                       to_string(stranger) + " names a library that library DOCS does not list in REMOTE_LIBRARIES"))
        << LogText();
}

// The relinking of other documents' relations to the copy takes only those
// that name the source itself: a relation to another library's document of
// the source's number stays as it is.
TEST_F(FoldersRelatedTest, RelinkingLeavesRelationsToAnotherLibrarysDocumentOfTheSameNumber) {
    StartProgram();
    const int32_t source = MakeDocument("Main");
    const int32_t local = MakeDocument("Points at the source");
    const int32_t remote = MakeDocument("Points at ARCHIVE2's document of that number");
    docs_->Relate(local, source);
    Sql("DOCS", "INSERT INTO DOCSADM.RELATED (ITEM1, ITEM2, REMOTE_LIBRARY) VALUES (" + to_string(remote) + ", " +
                    to_string(source) + ", " + RemoteId("DOCS", "ARCHIVE2") + ")");

    const int32_t copy = Transfer(source);

    ASSERT_GT(copy, 0) << LogText();
    EXPECT_EQ(Related("DOCS", remote), std::vector<std::string>{to_string(remote) + "-" + to_string(source) + "@" +
                                                                 RemoteId("DOCS", "ARCHIVE2")});
    EXPECT_EQ(Related("DOCS", local), std::vector<std::string>{to_string(local) + "-" + to_string(copy) + "@" +
                                                                RemoteId("DOCS", "ARCHIVE")});
}

// A row the relinking of another document pointed at the source's copy in
// another target (that copy took the source's number) is the source's
// relation all the same, since the source records that copy: its copy here
// relates to that document.
TEST_F(FoldersRelatedTest, ARelationPointedAtACopyTheSourceRecordsIsCarriedOver) {
    StartProgram();
    const int32_t source = MakeDocument("Main");
    const int32_t pointing = MakeDocument("Points at the copy");
    Sql("DOCS", "INSERT INTO DOCSADM.RELATED (ITEM1, ITEM2, REMOTE_LIBRARY) VALUES (" + to_string(pointing) + ", " +
                    to_string(source) + ", " + RemoteId("DOCS", "ARCHIVE2") + ")");
    RecordEntry("DOCS", "ARCHIVE2", source, source, transfer::kActivityCopy, "Copied to #" + to_string(source));

    const int32_t copy = Transfer(source);

    ASSERT_GT(copy, 0) << LogText();
    EXPECT_EQ(Related("ARCHIVE", copy),
              std::vector<std::string>{to_string(copy) + "-" + to_string(pointing) + "@" + RemoteId("ARCHIVE", "DOCS")})
        << LogText();
}

// A target that refuses to point its relation at the copy keeps the source
// of the Move in place; the next try finishes the Move and the relation.
TEST_F(FoldersRelatedTest, ARefusedRelationKeepsTheMovedSourceUntilTheRetry) {
    StartProgram();
    const int32_t first = MakeDocument("Relates");
    const int32_t second = MakeDocument("Related");
    docs_->Relate(first, second);
    Window().OptionMove.Select();
    const int32_t firstCopy = Transfer(first);
    ASSERT_GT(firstCopy, 0) << LogText();
    Faults().On(dmsim::op::kSqlExecute).ForLibrary("ARCHIVE").ForStatement("UPDATE DOCSADM.RELATED SET ITEM2")
        .FailStatement(1205, "Transaction was deadlocked");
    ClearLog();
    EXPECT_EQ(Transfer(second), 0);
    EXPECT_TRUE(Exists("DOCS", second));
    EXPECT_TRUE(LogHas("Error: Library ARCHIVE refused a relation to document #")) << LogText();
    Faults().Clear();
    const int32_t secondCopy = Transfer(second);
    ASSERT_GT(secondCopy, 0) << LogText();
    EXPECT_FALSE(Exists("DOCS", second));
    EXPECT_EQ(Related("ARCHIVE", secondCopy),
              std::vector<std::string>{to_string(firstCopy) + "-" + to_string(secondCopy) + "@0"});
}

// A copy whose relinking was cut short is finished by the retry; a relation
// another document's copy made to it meanwhile stays, and so does the copy
// a relation points at.
TEST_F(FoldersRelatedTest, ARetriedRelinkKeepsTheRelationsOtherCopiesHoldToIt) {
    StartProgram();
    const int32_t first = MakeDocument("First");
    const int32_t second = MakeDocument("Second");
    docs_->Relate(second, first);
    RefuseOnce("DOCS", "SELECT COUNT(*) FROM DOCSADM.REMOTE_LIBRARIES");
    EXPECT_EQ(Transfer(first), 0) << LogText();
    Faults().Clear();
    const int32_t firstCopy = CopyOf(first);
    ASSERT_GT(firstCopy, 0) << LogText();
    const int32_t secondCopy = Transfer(second);
    ASSERT_GT(secondCopy, 0) << LogText();
    const std::string a = to_string(firstCopy), b = to_string(secondCopy);
    ASSERT_EQ(Related("ARCHIVE", secondCopy), std::vector<std::string>{b + "-" + a + "@0"});

    ClearLog();
    EXPECT_EQ(Transfer(first), firstCopy) << LogText();
    EXPECT_EQ(Related("ARCHIVE", secondCopy), (std::vector<std::string>{a + "-" + b + "@0", b + "-" + a + "@0"}))
        << LogText();
    EXPECT_TRUE(Exists("ARCHIVE", firstCopy));
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + to_string(first) +
                                " AND ACTIVITY_TYPE = 0"),
              1);
}

// A copy replaced by a newer one takes no relation with it: a relation
// another copy holds to it points at the source the new copy is of.
TEST_F(FoldersRelatedTest, ARelationToAReplacedCopyStays) {
    StartProgram();
    const int32_t first = MakeDocument("First");
    const int32_t second = MakeDocument("Second");
    docs_->Relate(second, first);
    const int32_t firstCopy = Transfer(first);
    const int32_t secondCopy = Transfer(second);
    ASSERT_GT(firstCopy, 0);
    ASSERT_GT(secondCopy, 0);
    ASSERT_EQ(Related("ARCHIVE", secondCopy),
              std::vector<std::string>{to_string(secondCopy) + "-" + to_string(firstCopy) + "@0"});
    // Edited since, the first is copied anew.
    Sql("DOCS", "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = datetime(LAST_EDIT_DATE, '+1 day') WHERE DOCNUMBER = " +
                    to_string(first));
    ClearLog();
    const int32_t newCopy = Transfer(first);
    ASSERT_GT(newCopy, 0) << LogText();
    ASSERT_TRUE(LogHas("Replacing document #" + to_string(firstCopy))) << LogText();
    EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.RELATED WHERE ITEM1 = " + to_string(secondCopy) +
                                   " AND ((ITEM2 = " + to_string(first) + " AND REMOTE_LIBRARY = " +
                                   RemoteId("ARCHIVE", "DOCS") + ") OR (ITEM2 = " + to_string(newCopy) +
                                   " AND REMOTE_LIBRARY IN (0, -1)))"),
              1)
        << LogText();
}

// Moved after a document it is related to, a document meets that document's
// relation to it twice in the archive: its own, and the one the first copy
// holds to the source. The second goes; the first copy keeps its RELATED
// mark only while it holds a relation of its own.
TEST_F(FoldersRelatedTest, ARelationDroppedByAMoveClearsTheMarkOfADocumentLeftWithoutOne) {
    StartProgram();
    Window().OptionMove.Select();
    for (bool another : {false, true}) {
        SCOPED_TRACE(another ? "with another relation" : "with no other relation");
        const std::string tag = another ? " (another)" : "";
        const int32_t first = MakeDocument("Memo" + tag);
        const int32_t second = MakeDocument("Letter" + tag);
        docs_->Relate(second, first);
        if (another) docs_->Relate(first, MakeDocument("Stays" + tag));
        const int32_t firstCopy = Transfer(first);
        ASSERT_GT(firstCopy, 0) << LogText();
        ASSERT_EQ(Column("ARCHIVE", firstCopy, "RELATED"), "Y");
        ClearLog();
        const int32_t secondCopy = Transfer(second);
        ASSERT_GT(secondCopy, 0) << LogText();
        ASSERT_TRUE(LogHas("Dropping the relation of document #" + to_string(firstCopy))) << LogText();
        const std::string m1 = to_string(firstCopy), m2 = to_string(secondCopy);
        EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.RELATED WHERE ((ITEM1 = " + m1 + " AND ITEM2 = " + m2 +
                                       ") OR (ITEM1 = " + m2 + " AND ITEM2 = " + m1 + ")) AND REMOTE_LIBRARY IN (0, -1)"),
                  1);
        for (int32_t copy : {firstCopy, secondCopy}) {
            const bool holds = Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.RELATED WHERE ITEM1 = " +
                                                    to_string(copy)) > 0;
            EXPECT_EQ(Column("ARCHIVE", copy, "RELATED") == "Y", holds) << "document #" << copy;
        }
        EXPECT_EQ(Column("ARCHIVE", firstCopy, "RELATED"), another ? "Y" : "N");
    }
}

// Documents 6 and 18 of the demo are related. Moved both, in either order,
// the archive relates their copies once, and no relation there names a
// document that DOCS no longer holds.
class MovedRelatedTest : public FoldersRelatedTest, public ::testing::WithParamInterface<std::vector<int32_t>> {};

TEST_P(MovedRelatedTest, TheArchiveRelatesTheCopiesOfBoth) {
    StartProgram();
    dmsim::AddDemoDocuments(*emulator_);
    ASSERT_EQ(Column("DOCS", 6, "DOCNAME"), "Settlement memo 2019");
    ASSERT_EQ(Related("DOCS", 6), std::vector<std::string>{"18-6@0"});
    Window().OptionMove.Select();
    std::map<int32_t, int32_t> copies;
    for (int32_t doc : GetParam()) {
        copies[doc] = Transfer(doc);
        ASSERT_GT(copies[doc], 0) << LogText();
        ASSERT_FALSE(Exists("DOCS", doc));
    }
    const std::string m6 = to_string(copies[6]);
    const std::string m18 = to_string(copies[18]);
    EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.RELATED WHERE ((ITEM1 = " + m6 + " AND ITEM2 = " + m18 +
                                   ") OR (ITEM1 = " + m18 + " AND ITEM2 = " + m6 + ")) AND REMOTE_LIBRARY IN (0, -1)"),
              1)
        << LogText();
    auto toDocs = Db("ARCHIVE").Query("SELECT R.ITEM1, R.ITEM2 FROM DOCSADM.RELATED R JOIN DOCSADM.REMOTE_LIBRARIES RL "
                                      "ON RL.SYSTEM_ID = R.REMOTE_LIBRARY WHERE RL.LIBRARY_NAME = 'DOCS'");
    for (auto& r : toDocs.rows) {
        EXPECT_TRUE(Exists("DOCS", static_cast<int32_t>(dmsim::AsInt(r[1]))))
            << "document #" << dmsim::AsText(r[0]) << " of ARCHIVE is related to document #" << dmsim::AsText(r[1])
            << " of DOCS";
    }
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, MovedRelatedTest,
                         ::testing::Values(std::vector<int32_t>{6, 18}, std::vector<int32_t>{18, 6}),
                         [](const auto& info) { return "Move" + to_string(info.param[0]) + "First"; });

}  // namespace
}  // namespace transfer_test
