// A transfer that is about to give something up (a Move's source, an
// earlier copy, a document it takes for its own copy) looks at what stands
// at that moment, in the source and in the target; what an earlier run
// recorded (a mark, its state, an entry) only says where to look. Each case:
// a first transfer that leaves something for the next (a queue row it could
// not end, a statement the library refused), the world changed between the
// two as users change it, then the next transfer.

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "dmsim/date_text.h"
#include "dmsim/folder_list.h"
#include "transfer_fixture.h"

namespace transfer_test {
namespace {

using std::to_string;
namespace fs = std::filesystem;

class WhatStandsTest : public TransferTest {
protected:
    // "Clients" > "Acme" (public) and "Drafts" (private) in DOCS, and a
    // document the sources are related to.
    void MakeFolders() {
        clients_ = docs_->CreateFolder("Clients", 0, true);
        acme_ = docs_->CreateFolder("Acme", clients_, true);
        drafts_ = docs_->CreateFolder("Drafts", 0, false);
        other_ = MakeDocument("Budget");
    }

    // A document in "Acme" and "Drafts", related to the other document.
    int32_t MakeFiledDocument(const std::string& name) {
        const int32_t doc = MakeDocument(name, {acme_, drafts_});
        docs_->Relate(doc, other_);
        return doc;
    }

    // A transfer whose queue row the run could not end: its copy keeps its
    // mark for the next run.
    int32_t Keep(int32_t doc) {
        clock_.Advance(std::chrono::minutes(1));
        program_->ConnectLibrary("DOCS");
        return transfer_->TransferDocument("DOCS", "ARCHIVE", doc);
    }

    // A Copy whose queue row the run could not end.
    void KeepACopysCopy(int32_t doc) {
        Window().OptionCopy.Select();
        ASSERT_GT(Keep(doc), 0) << LogText();
    }

    // A run of the given mode cut short where `library` refuses `statement`
    // once.
    void CutShort(forms::OptionButton& mode, const std::string& library, const char* statement, int32_t doc) {
        mode.Select();
        RefuseOnce(library, statement);
        EXPECT_EQ(Keep(doc), 0) << LogText();
    }

    // The source's entries of the given type for the copy.
    int64_t SourceEntries(int32_t doc, int32_t type) {
        return Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + to_string(doc) +
                                 " AND ACTIVITY_TYPE = " + to_string(type) + " AND REF_DOCUMENT > 0");
    }

    // The Move of doc ended with its copy but kept its source, as its copy
    // lacks the folder(s) named, and wrote no "moved" entry.
    void ExpectMoveKeptForLackingFolders(int32_t doc, int32_t copy, const std::string& folders) {
        ASSERT_GT(copy, 0) << LogText();
        EXPECT_TRUE(Exists("DOCS", doc));
        EXPECT_TRUE(transfer_->MoveKeptSource());
        EXPECT_TRUE(LogHas("Error: Document #" + to_string(doc) + " is NOT moved and stays in library DOCS: its copy #" +
                           to_string(copy) + " in library ARCHIVE lacks its folder(s) " + folders))
            << LogText();
        EXPECT_EQ(SourceEntries(doc, transfer::kActivityTransferredOut), 0);
    }

    void Rename(int32_t doc, const std::string& name) {
        Sql("DOCS", "UPDATE DOCSADM.PROFILE SET DOCNAME = '" + name + "', LAST_PRF_EDIT_DATE = '" + ClockText() +
                        "' WHERE DOCNUMBER = " + to_string(doc));
    }

    // The emulator's clock as the dates it writes read.
    std::string ClockText() { return dmsim::FormatUtc(clock_.Now()); }

    int32_t clients_ = 0, acme_ = 0, drafts_ = 0, other_ = 0;
};

// The source of a Move goes only when the copy that stands holds all of it:
// every version with its file, by label and size (never by their count),
// each of its folders, each relation whose library the target knows. Here
// the copy a Copy made, its queue row not ended, is changed in the archive
// before a Move run finishes it.
TEST_F(WhatStandsTest, AMoveRemovesItsSourceOnlyWhenTheCopyThatStandsHoldsAllOfIt) {
    struct Case {
        const char* name;
        std::function<void(int32_t copy)> change;  // to the copy
        std::string lacks;  // "" when the source goes; RELATION: its relation to the other document
    };
    const Case cases[] = {
        {"whole", [](int32_t) {}, ""},
        {"a version's file emptied",
         [this](int32_t copy) { std::ofstream(FilePaths("ARCHIVE", copy)[1], std::ios::trunc); }, "its version(s) 1A"},
        {"a version relabelled, as many versions as before",
         [this](int32_t copy) {
             Sql("ARCHIVE", "UPDATE DOCSADM.VERSIONS SET VERSION_LABEL = '3' WHERE VERSION_LABEL = '2' AND DOCNUMBER = " +
                                to_string(copy));
         },
         "its version(s) 2"},
        {"out of a folder",
         [this](int32_t copy) {
             Sql("ARCHIVE", "DELETE FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + to_string(copy) +
                                " AND PARENT IN (SELECT DOCNUMBER FROM DOCSADM.PROFILE WHERE DOCNAME = 'Drafts')");
         },
         "its folder(s) \"DRAFTS\""},
        {"in a folder of the name, under another parent",
         [this](int32_t) {
             Sql("ARCHIVE", "UPDATE DOCSADM.FOLDER_ITEM SET PARENT = (SELECT MIN(DOCNUMBER) FROM DOCSADM.PROFILE WHERE "
                            "DOCNAME = 'Drafts') WHERE DOCNUMBER IN (SELECT DOCNUMBER FROM DOCSADM.PROFILE WHERE "
                            "DOCNAME = 'Acme')");
         },
         "its folder(s) \"CLIENTS\\ACME\""},
        // A rule of the target's own drops the relation as the Move's end
        // gives it back.
        {"without its relation",
         [this](int32_t copy) {
             Sql("ARCHIVE", "DELETE FROM DOCSADM.RELATED WHERE ITEM1 = " + to_string(copy));
             Sql("ARCHIVE", "CREATE TRIGGER DOCSADM.DROP_RELATION AFTER INSERT ON RELATED BEGIN DELETE FROM RELATED "
                            "WHERE ITEM1 = NEW.ITEM1; END");
         },
         "RELATION"},
    };
    StartProgram();
    MakeFolders();
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window().OptionCopy.Select();
        const int32_t doc = MakeFiledDocument("Lease " + to_string(++k));
        const int32_t copy = Keep(doc);
        ASSERT_GT(copy, 0) << LogText();
        c.change(copy);
        Window().OptionMove.Select();
        ClearLog();

        EXPECT_EQ(Transfer(doc), copy) << LogText();

        const std::string lacks =
            c.lacks == "RELATION" ? "its relation(s) to document(s) #" + to_string(other_) + " of library DOCS" : c.lacks;
        EXPECT_EQ(Exists("DOCS", doc), !lacks.empty()) << LogText();
        // The run names the documents a Move kept in its summary.
        EXPECT_EQ(transfer_->MoveKeptSource(), !lacks.empty());
        EXPECT_EQ(LogHas("Error: Document #" + to_string(doc) + " is NOT moved and stays in library DOCS: its copy #" +
                         to_string(copy) + " in library ARCHIVE lacks " + lacks),
                  !lacks.empty())
            << LogText();
        if (!lacks.empty()) {
            // Recorded as copied: no later run takes it for moved.
            EXPECT_EQ(SourceEntries(doc, transfer::kActivityCopy), 1);
            EXPECT_EQ(SourceEntries(doc, transfer::kActivityTransferredOut), 0);
        } else {
            EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + to_string(copy) +
                                           " AND ACTIVITY_TYPE = 24 AND ACTIVITY_DESC = 'Moved from DOCS'"),
                      1);
        }
        EXPECT_EQ(Marks(), 0);
        Sql("ARCHIVE", "DROP TRIGGER IF EXISTS DOCSADM.DROP_RELATION");
    }
}

// Into a target whose DM will not make root folders, a Move's copy lacks
// the folders under "Clients": the source stays, whichever way the Move
// reaches its end, and the run is told so.
TEST_F(WhatStandsTest, AMoveKeepsItsSourceWhicheverPathReachesItsEnd) {
    struct Case {
        const char* name;
        // What runs before the last Move.
        std::function<void(int32_t doc)> before;
    };
    const Case cases[] = {
        {"a fresh Move", [](int32_t) {}},
        {"a Copy's copy, its queue row not ended, finished by a Move",
         [this](int32_t doc) { KeepACopysCopy(doc); }},
        {"a Move cut short as it turned its entries, finished by a Copy, queued again",
         [this](int32_t doc) {
             CutShort(Window().OptionMove, "DOCS", "UPDATE DOCSADM.ACTIVITYLOG SET ACTIVITY_TYPE", doc);
             Faults().Clear();
             Window().OptionCopy.Select();
             ASSERT_GT(Transfer(doc), 0) << LogText();
             // What the Copy left says copied.
             EXPECT_EQ(SourceEntries(doc, transfer::kActivityTransferredOut), 0);
         }},
    };
    site_.Library("ARCHIVE").Right("User.ManageRootFolders", false);
    StartProgram();
    MakeFolders();
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t doc = MakeFiledDocument("Lease " + to_string(++k));
        c.before(doc);
        Window().OptionMove.Select();
        ClearLog();

        const int32_t copy = Transfer(doc);

        ExpectMoveKeptForLackingFolders(doc, copy, "\"CLIENTS\\ACME\"");
        EXPECT_EQ(Named("ARCHIVE", "Lease " + to_string(k)).size(), 1u);
        EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + to_string(doc)), 2);
        EXPECT_EQ(Marks(), 0);
    }
}

// A filing of the source in a folder of another library (ARCHIVE2's
// "Clients" > "Acme Corporation") is one that a Move's copy must hold as
// well. Into a target whose DM will not make root folders the copy lacks
// it: the source stays, and that filing with it, whichever way the Move
// reaches its end.
TEST_F(WhatStandsTest, AMovesCopyMustHoldTheSourcesFilingInAnotherLibrarysFolder) {
    struct Case {
        const char* name;
        // What runs before the last Move.
        std::function<void(int32_t doc)> before;
    };
    const Case cases[] = {
        {"a fresh Move", [](int32_t) {}},
        {"a Copy's copy, its queue row not ended, finished by a Move",
         [this](int32_t doc) { KeepACopysCopy(doc); }},
    };
    site_.Library("ARCHIVE").Right("User.ManageRootFolders", false);
    StartProgram();
    dmsim::DocumentMaker archive2(*emulator_, "ARCHIVE2");
    const int32_t acme = archive2.CreateFolder("Acme Corporation", archive2.CreateFolder("Clients", 0, true), true);
    auto& db = Db("ARCHIVE2");
    const auto docs = dmsim::RemoteLibraryId(db, "DOCS");
    ASSERT_TRUE(docs.has_value());
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Lease " + to_string(++k);
        const int32_t doc = MakeDocument(name);
        // Filed from ARCHIVE2, as the DM files a document of another library.
        dmsim::AppendFolderEntry(db, acme, {0, doc, *docs, name, false});
        c.before(doc);
        Window().OptionMove.Select();
        ClearLog();

        const int32_t copy = Transfer(doc);

        ExpectMoveKeptForLackingFolders(doc, copy, "\"CLIENTS\\ACME CORPORATION\"");
        EXPECT_EQ(Count("ARCHIVE2", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE PARENT = " + to_string(acme) +
                                        " AND DOCNUMBER = " + to_string(doc)),
                  1);
        EXPECT_EQ(Marks(), 0);
    }
}

// A run that finishes a copy an earlier run recorded (a Copy whose queue
// row the run could not end) adds only the relations the copy lacks. The
// relations the archive gave the copy meanwhile, to a document of its own
// and to one of another library, stay; the source's relations, both ways,
// stand once each; whichever mode finishes it.
TEST_F(WhatStandsTest, FinishingARecordedCopyKeepsTheRelationsTheArchiveGaveIt) {
    struct Case {
        const char* name;
        forms::OptionButton forms::Dorvane::*mode;
    };
    const Case cases[] = {
        {"finished by a Copy", &forms::Dorvane::OptionCopy},
        {"finished by a Transfer", &forms::Dorvane::OptionTransfer},
        {"finished by a Move", &forms::Dorvane::OptionMove},
    };
    StartProgram();
    dmsim::DocumentMaker archive2(*emulator_, "ARCHIVE2");
    dmsim::DocumentSpec spec;
    spec.versions = {dmsim::Version("notes")};
    spec.name = "Archivist's notes";
    const int32_t notes = archive_->Create(spec);
    spec.name = "Elsewhere";
    const int32_t elsewhere = archive2.Create(spec);
    const std::string docsId = to_string(*dmsim::RemoteLibraryId(Db("ARCHIVE"), "DOCS"));
    const std::string archive2Id = to_string(*dmsim::RemoteLibraryId(Db("ARCHIVE"), "ARCHIVE2"));
    auto relations = [&](int32_t copy) {
        std::multiset<std::string> out;
        for (auto& r : Db("ARCHIVE").Query("SELECT ITEM2, COALESCE(REMOTE_LIBRARY, -99) FROM DOCSADM.RELATED WHERE "
                                           "ITEM1 = " + to_string(copy)).rows) {
            out.insert(dmsim::AsText(r[0]) + "@" + dmsim::AsText(r[1]));
        }
        return out;
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t doc = MakeDocument("Lease " + to_string(++k));
        const int32_t budget = MakeDocument("Budget " + to_string(k));
        const int32_t pointing = MakeDocument("Points at lease " + to_string(k));
        docs_->Relate(doc, budget);
        docs_->Relate(pointing, doc);
        KeepACopysCopy(doc);
        const int32_t copy = CopyOf(doc);
        ASSERT_GT(copy, 0);
        // Related by hand in the archive.
        archive_->Relate(copy, notes);
        archive_->Relate(copy, elsewhere, "ARCHIVE2");
        (Window().*c.mode).Select();
        ClearLog();

        EXPECT_EQ(Transfer(doc), copy) << LogText();

        ASSERT_TRUE(LogHas("finishing what an earlier run left of its transfer")) << LogText();
        EXPECT_EQ(relations(copy), (std::multiset<std::string>{to_string(budget) + "@" + docsId,
                                                               to_string(pointing) + "@" + docsId,
                                                               to_string(notes) + "@0",
                                                               to_string(elsewhere) + "@" + archive2Id}))
            << LogText();
        EXPECT_EQ(Column("ARCHIVE", copy, "RELATED"), "Y");
    }
}

// Into a target whose DM will not make root folders, a Transfer's copy
// stands in "Drafts" only: the source leaves that folder and stays filed
// under "Clients", with an Error line, whichever way the Transfer reaches
// its end; and the source it marks transferred records the Transfer, not
// the Copy or the Move an earlier run began.
TEST_F(WhatStandsTest, ATransferKeepsEveryFilingItsCopyLacksWhicheverPathReachesItsEnd) {
    struct Case {
        const char* name;
        // What runs before the last Transfer.
        std::function<void(int32_t doc)> before;
    };
    const Case cases[] = {
        {"a fresh Transfer", [](int32_t) {}},
        {"a Transfer cut short at its source's entry",
         [this](int32_t doc) {
             CutShort(Window().OptionTransfer, "DOCS", "INSERT INTO DOCSADM.ACTIVITYLOG", doc);
         }},
        {"a Copy's copy, its queue row not ended",
         [this](int32_t doc) { KeepACopysCopy(doc); }},
        {"a Move cut short as it turned the source's entry",
         [this](int32_t doc) {
             CutShort(Window().OptionMove, "DOCS", "UPDATE DOCSADM.ACTIVITYLOG SET ACTIVITY_TYPE", doc);
         }},
        {"a Move cut short as it turned the copy's entry",
         [this](int32_t doc) {
             CutShort(Window().OptionMove, "ARCHIVE", "UPDATE DOCSADM.ACTIVITYLOG SET ACTIVITY_TYPE", doc);
         }},
        // The new copy takes the number of the one it replaces, which the
        // source records as copied.
        {"a Copy's copy, its queue row not ended, the source edited since",
         [this](int32_t doc) {
             KeepACopysCopy(doc);
             clock_.Advance(std::chrono::minutes(1));
             Rename(doc, "Lease renamed " + to_string(doc));
         }},
    };
    site_.Library("ARCHIVE").Right("User.ManageRootFolders", false);
    StartProgram();
    MakeFolders();
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t doc = MakeFiledDocument("Lease " + to_string(++k));
        c.before(doc);
        Faults().Clear();
        Window().OptionTransfer.Select();
        ClearLog();

        const int32_t copy = Transfer(doc);

        ASSERT_GT(copy, 0) << LogText();
        const std::string d = to_string(doc), m = to_string(copy);
        EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + d), 1) << LogText();
        EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + d +
                                    " AND PARENT = " + to_string(acme_)),
                  1);
        EXPECT_TRUE(LogHas("Error: Document #" + d + " is NOT taken out of its folder(s) \"CLIENTS\\ACME\" in library "
                           "DOCS: its copy #" + m + " in library ARCHIVE is not filed there"))
            << LogText();
        EXPECT_EQ(Column("DOCS", doc, "STATUS"), "4");
        auto entries = [&](const std::string& library, int32_t of, int32_t ref) {
            std::set<std::string> out;
            const auto rows = Db(library).Query(
                "SELECT ACTIVITY_TYPE, ACTIVITY_DESC FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + to_string(of) +
                " AND REF_DOCUMENT = " + to_string(ref) + " AND ACTIVITY_TYPE IN (0, 24, 25)");
            for (auto& r : rows.rows) {
                out.insert(dmsim::AsText(r[0]) + " " + dmsim::AsText(r[1]));
            }
            return out;
        };
        EXPECT_EQ(entries("DOCS", doc, copy), std::set<std::string>{"25 Transferred to ARCHIVE"});
        EXPECT_EQ(entries("ARCHIVE", copy, doc), std::set<std::string>{"24 Transferred from DOCS"});
        EXPECT_EQ(Marks(), 0);
    }
}

// An earlier copy makes way only for a copy that holds every version it
// holds with a file: never judged by their count. A source that lost a
// version's file keeps its earlier copy whole; one edited replaces it.
TEST_F(WhatStandsTest, AnEarlierCopyIsReplacedOnlyByOneThatHoldsAllItHolds) {
    struct Case {
        const char* name;
        std::function<void(int32_t doc)> change;  // to the source
        int32_t failures;                         // of the attempt that follows
        const char* kept;                         // the versions that keep the earlier copy; "" when replaced
    };
    const Case cases[] = {
        {"version 2's file lost, a version gained",
         [this](int32_t doc) {
             docs_->AddVersion(doc, dmsim::Version("third text"));
             fs::remove(FilePaths("DOCS", doc)[2]);
         },
         2, "2"},
        {"version 1's file lost", [this](int32_t doc) { fs::remove(FilePaths("DOCS", doc)[0]); }, 2, "1"},
        {"version 2 edited",
         [this](int32_t doc) {
             std::ofstream(FilePaths("DOCS", doc)[2], std::ios::trunc) << "final text, signed and much longer";
             Sql("DOCS", "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = '" + ClockText() + "' WHERE DOCNUMBER = " +
                             to_string(doc));
         },
         0, ""},
    };
    StartProgram();
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t doc = MakeDocument("Lease " + to_string(++k));
        const int32_t copy = Transfer(doc);
        ASSERT_GT(copy, 0) << LogText();
        const auto labels = Labels("ARCHIVE", copy);
        const auto contents = FileContents("ARCHIVE", copy);
        const int64_t documents = Documents("ARCHIVE");
        c.change(doc);
        ClearLog();

        const int32_t result = TransferOn(doc, {c.failures});

        EXPECT_EQ(Documents("ARCHIVE"), documents);
        EXPECT_EQ(CopyOf(doc), copy);
        if (*c.kept) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(LogHas("Error: Document #" + to_string(copy) + " in library ARCHIVE holds version(s) " + c.kept +
                               " of document #" + to_string(doc) + " of library DOCS that its new copy #"))
                << LogText();
            EXPECT_EQ(Labels("ARCHIVE", copy), labels);
            EXPECT_EQ(FileContents("ARCHIVE", copy), contents);
        } else {
            EXPECT_EQ(result, copy) << LogText();
            EXPECT_EQ(FileContents("ARCHIVE", copy), FileContents("DOCS", doc));
        }
    }
}

// A copy the archive edited after its source stays, however the run found
// it: by the source's record, or only by its mark where the run that made
// it was cut short before the source recorded it, which the source then
// does.
TEST_F(WhatStandsTest, AnArchivistsEditOfTheCopyStays) {
    struct Case {
        const char* name;
        bool sourceRecordRefused;
    };
    const Case cases[] = {{"recorded by the source", false}, {"recorded by its mark only", true}};
    StartProgram();
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Lease " + to_string(++k);
        const int32_t doc = MakeDocument(name);
        if (c.sourceRecordRefused) {
            RefuseOnce("DOCS", "INSERT INTO DOCSADM.ACTIVITYLOG");
        }
        const int32_t made = Keep(doc);
        Faults().Clear();
        const int32_t copy = CopyOf(doc);
        ASSERT_GT(copy, 0) << LogText();
        EXPECT_EQ(made, c.sourceRecordRefused ? 0 : copy);
        clock_.Advance(std::chrono::minutes(1));
        Rename(doc, name + " renamed");
        clock_.Advance(std::chrono::minutes(1));
        Sql("ARCHIVE", "UPDATE DOCSADM.PROFILE SET DOCNAME = '" + name + " annotated', LAST_EDIT_DATE = '" +
                           ClockText() + "' WHERE DOCNUMBER = " + to_string(copy));
        const int64_t documents = Documents("ARCHIVE");
        ClearLog();

        EXPECT_EQ(Transfer(doc), copy) << LogText();

        EXPECT_TRUE(LogHas("Document #" + to_string(copy) + " in library ARCHIVE was edited more recently than document #" +
                           to_string(doc) + " in library DOCS"))
            << LogText();
        EXPECT_EQ(Column("ARCHIVE", copy, "DOCNAME"), name + " annotated");
        EXPECT_EQ(Documents("ARCHIVE"), documents);
        EXPECT_EQ(SourceEntries(doc, transfer::kActivityCopy), 1);
    }
}

// A copy that is archived onward takes no mark along, and a mark an
// earlier build carried along is no mark of the library it landed in; nor
// is the copy of a copy taken for a copy of the first source by the entries
// its history carries.
TEST_F(WhatStandsTest, ACopyOfACopyIsNeverTakenForTheSourcesOwn) {
    site_.Library("ARCHIVE2").Parameter("DOCSParms.UniqueDocNames", true);
    StartProgram();
    dmsim::DocumentSpec spec;
    spec.name = "Lease";
    spec.author = "JSMITH";
    spec.versions = {dmsim::Version("first draft"), dmsim::Version("final text")};
    const int32_t doc = docs_->Create(spec);
    const int32_t copy = Keep(doc);
    ASSERT_GT(copy, 0) << LogText();
    ASSERT_EQ(Marks(), 1);
    clock_.Advance(std::chrono::minutes(1));
    ASSERT_TRUE(program_->ConnectLibrary("ARCHIVE"));
    const int32_t onward = transfer_->TransferDocument("ARCHIVE", "ARCHIVE2", copy);
    transfer_->QueueRowEnded();
    ASSERT_GT(onward, 0) << LogText();
    EXPECT_EQ(Count("ARCHIVE2", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT < 0"), 0);
    const int64_t carried = Count("ARCHIVE2", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " +
                                                  to_string(onward) + " AND REF_DOCUMENT = " + to_string(doc));
    EXPECT_EQ(carried, 1) << "the history the onward copy carries";

    // The same name, under unique names: a document that is no copy of the
    // source stops its transfer.
    ClearLog();
    EXPECT_EQ(Transfer(doc, "ARCHIVE2"), 0);
    EXPECT_TRUE(LogHas("is not a copy of Document #" + to_string(doc) + " in library DOCS - cannot continue"))
        << LogText();
    EXPECT_TRUE(Exists("ARCHIVE2", onward));

    // Renamed, with the mark an earlier build would have carried along.
    Rename(doc, "Lease renamed");
    ASSERT_TRUE(program_->ConnectLibrary("ARCHIVE2"));
    const int32_t mark = transfer::WriteArrivalMark(*program_, "DOCS", doc, {"", ""}, "Lease");
    ASSERT_TRUE(transfer::NumberArrivalMark(*program_, mark, onward));
    ASSERT_TRUE(program_->ConnectLibrary("DOCS"));
    ClearLog();

    const int32_t second = Transfer(doc, "ARCHIVE2");

    ASSERT_GT(second, 0) << LogText();
    EXPECT_NE(second, onward);
    EXPECT_TRUE(Exists("ARCHIVE2", onward));
    EXPECT_EQ(Column("ARCHIVE2", onward, "DOCNAME"), "Lease");
    EXPECT_EQ(Column("ARCHIVE2", second, "DOCNAME"), "Lease renamed");
}

// The copy that replaces one a run left behind takes its number, whether
// the number was kept from the source or given by the DM.
TEST_F(WhatStandsTest, AReplacingCopyTakesTheNumberOfTheCopyItReplaces) {
    StartProgram();
    for (bool retain : {false, true}) {
        SCOPED_TRACE(retain ? "retaining numbers" : "numbered by the DM");
        Window().CheckRetainNumber.SetValue(retain ? 1 : 0);
        const std::string name = retain ? "Lease kept" : "Lease given";
        const int32_t doc = MakeDocument(name);
        // Cut short where the source records its copy.
        RefuseOnce("DOCS", "INSERT INTO DOCSADM.ACTIVITYLOG");
        EXPECT_EQ(Keep(doc), 0);
        Faults().Clear();
        const int32_t first = CopyOf(doc);
        ASSERT_GT(first, 0) << LogText();
        if (retain) {
            EXPECT_EQ(first, doc);
        }
        clock_.Advance(std::chrono::minutes(1));
        Rename(doc, name + " renamed");
        ClearLog();

        EXPECT_EQ(Transfer(doc), first) << LogText();

        EXPECT_EQ(Named("ARCHIVE", name + " renamed"), std::vector<int32_t>{first});
        EXPECT_TRUE(Named("ARCHIVE", name).empty());
        EXPECT_EQ(SourceEntries(doc, transfer::kActivityCopy), 1);
    }
}

// A run killed after the DM saved the copy's profile and before its mark
// learnt the number left a profile that is found by the name the mark
// recorded, whatever the source is called since.
TEST_F(WhatStandsTest, AHalfMadeProfileIsFoundWhateverTheSourceIsCalledNow) {
    StartProgram();
    const int32_t doc = MakeDocument("Lease");
    MarkArrival(doc, 0);
    dmsim::DocumentSpec spec;
    spec.name = "Lease";
    spec.versions = {dmsim::Version("placeholder")};
    const int32_t half = archive_->Create(spec);
    Rename(doc, "Lease renamed");
    ClearLog();

    const int32_t copy = Transfer(doc);

    ASSERT_GT(copy, 0) << LogText();
    EXPECT_FALSE(Exists("ARCHIVE", half)) << LogText();
    EXPECT_EQ(Documents("ARCHIVE"), 1);
    EXPECT_EQ(Marks(), 0);
}

}  // namespace
}  // namespace transfer_test
