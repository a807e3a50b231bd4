// Two computers asking for one folder at the same moment: the one whose
// claim holds the lowest ticket makes it, the other waits until it stands
// and uses it. The other computer is played by marks written straight into
// the target, and by what the test does while this call waits (at a pump of
// the event loop); this call runs as computer PC2.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/assembly.h"
#include "core/program.h"
#include "core/sql_text.h"
#include "core/text.h"
#include "dmsim/emulator.h"
#include "folders/folder_marks.h"
#include "folders_fixture.h"
#include "platform/headless_host.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "test_support/lockstep_clock.h"
#include "test_support/other_computer.h"
#include "test_support/query_plan.h"

namespace {

using folders_test::FoldersTest;
namespace op = dmsim::op;

constexpr int32_t kPending = -1;

using test_support::Computer;

class FolderClaimTest : public FoldersTest {
protected:
    std::string N(int64_t n) { return std::to_string(n); }

    // The next creation is PC1's, killed at `stage`: before its claim's
    // ticket ("ticket"), at the DM's save of the folder's profile
    // ("profile") or once the DM has made the folder ("folder"). Nothing it
    // would write after that point is written.
    void KillPc1At(const std::string& stage) {
        program_->run.LockOwnerName = "PC1";
        auto killedBy = [&](const char* statement) {
            Faults().On(op::kSqlExecute).ForStatement(statement).FailStatement(1205, "Killed");
        };
        if (stage == "ticket") {
            killedBy("UPDATE DOCSADM.ACTIVITYLOG SET KEYSTROKES");
            killedBy("DELETE FROM DOCSADM.ACTIVITYLOG");
        } else {
            Faults().On(stage == "profile" ? op::kProfileSave : op::kFolderSave)
                .Raise(-2147217900, "DOCSObjects", "Killed");
            killedBy("UPDATE DOCSADM.ACTIVITYLOG SET ACTIVITY_DESC");
        }
    }

    void SetUp() override {
        StartProgram();
        parent_ = archive_->CreateFolder("Clients", 0, true);
        site_.AddApplication("ARCHIVE", "MS WORD", "Word", "DOC");
        program_->run.LockOwnerName = "PC2";
    }

    // The wait for PC1's unfinished creation, and its taking over, each
    // logged once.
    void ExpectWaitedForPC1(const std::string& quotedName) {
        ExpectLoggedOnce("Folder " + quotedName + " is being created in library ARCHIVE by computer PC1 - waiting "
                         "for it");
        ExpectLoggedOnce("Warning: Computer PC1 has not finished the folder " + quotedName +
                         " in library ARCHIVE within 120 second(s) - taking its creation over");
    }

    // The wait for a claim that never got its ticket, and its taking over,
    // each logged once.
    void ExpectWaitedForATicket(const std::string& quotedName) {
        ExpectLoggedOnce("Folder " + quotedName + " is claimed in library ARCHIVE by computer PC1, whose claim has no "
                         "ticket yet - waiting for it");
        ExpectLoggedOnce("Warning: The claim of computer PC1 on the folder " + quotedName +
                         " in library ARCHIVE got no ticket within 120 second(s) - taking its creation over");
    }

    void ExpectLoggedOnce(const std::string& line) { EXPECT_EQ(CountLines(line), 1u) << LogText(); }

    // A new source folder and the name of its copy, fresh for each case.
    int32_t Source(std::string& name) {
        name = "Acme " + N(++made_);
        const int32_t source = docs_->CreateFolder(name);
        docs_->SetTrustees(source, {dmsim::Group("DOCS_SUPERVISORS", 63)});
        return source;
    }

    int32_t Under(bool underParent) const { return underParent ? parent_ : 0; }

    // A ticket as a claim draws it: from the library's key counter.
    int32_t Ticket() { return Db("ARCHIVE").NextSystemKey(); }

    // Another computer's mark of a folder's creation, as its claim writes it
    // (the previous version's: without the folder's key).
    int32_t RivalMark(const std::string& writer, const std::string& name, int32_t source, int32_t under,
                      int32_t ticket, int32_t folder = 0, bool previous = false) {
        auto& db = Db("ARCHIVE");
        const int32_t id = db.NextSystemKey();
        const int32_t key = previous ? source : folders::FolderKey(under, name);
        db.Exec("INSERT INTO DOCSADM.ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, ACTIVITY_DESC, ACTIVITY_TYPE, REF_DOCUMENT, "
                "REF_LIBRARY, PAGES, KEYSTROKES, START_DATE) VALUES (" + N(id) + ", " + N(folder) +
                ", 'Folder from #" + N(source) + (writer.empty() ? "" : " by " + writer) + "', 0, " + N(-key) +
                ", 0, " + N(under) + ", " + N(ticket) + ", '" + db.NowText() + "')");
        return id;
    }

    void SetMark(int32_t id, const std::string& assignments) {
        Db("ARCHIVE").Exec("UPDATE DOCSADM.ACTIVITYLOG SET " + assignments + " WHERE SYSTEM_ID = " + N(id));
    }

    void DropRivalMark(int32_t id) { Db("ARCHIVE").Exec("DELETE FROM DOCSADM.ACTIVITYLOG WHERE SYSTEM_ID = " + N(id)); }

    bool Logged(const std::string& part) { return CountLines(part) > 0; }

    // This call's claim stands with its ticket, before the DM makes anything.
    bool OwnClaimTicketed() {
        return Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE ACTIVITY_DESC LIKE '% by PC2' AND "
                                "KEYSTROKES > 0 AND DOCNUMBER = 0") > 0;
    }

    int32_t OwnClaim() {
        return static_cast<int32_t>(
            Count("ARCHIVE", "SELECT MAX(SYSTEM_ID) FROM DOCSADM.ACTIVITYLOG WHERE ACTIVITY_DESC LIKE '% by PC2'"));
    }

    // A document another computer files into the folder while the race
    // settles.
    int32_t FileMemo(int32_t folder) {
        dmsim::DocumentSpec spec;
        spec.name = "Memo " + N(++made_);
        const int32_t memo = archive_->Create(spec);
        archive_->File(memo, folder);
        return memo;
    }

    int64_t Named(const std::string& name) {
        return Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE P JOIN DOCSADM.FOLDER F ON F.DOCNUMBER = "
                                "P.DOCNUMBER WHERE P.DOCNAME = '" + core::DoubleApostrophes(name) + "'");
    }

    int64_t Marks() { return Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT <= 0 AND "
                                              "ACTIVITY_DESC LIKE 'Folder from #%'"); }

    bool FiledIn(int32_t item, int32_t folder) {
        return Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + N(item) +
                                    " AND PARENT = " + N(folder)) == 1;
    }

    // One folder of the name, filed where it belongs, with nothing left of
    // any other and (unless told) no mark.
    void ExpectOneFolder(bool underParent, const std::string& name, int32_t folder, bool marksGone = true) {
        EXPECT_EQ(Named(name), 1) << LogText();
        EXPECT_EQ(ProfileColumn("ARCHIVE", folder, "DOCNAME"), name);
        if (underParent) {
            EXPECT_TRUE(FiledIn(folder, parent_));
        }
        EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM T WHERE NOT EXISTS (SELECT 1 FROM "
                                   "DOCSADM.PROFILE P WHERE P.DOCNUMBER = T.DOCNUMBER OR P.DOCNUMBER = T.PARENT)"),
                  0);
        if (marksGone) {
            EXPECT_EQ(Marks(), 0) << LogText();
        }
        ExpectCleanExit();
    }

    int32_t parent_ = 0;
    int made_ = 0;
};

// Whose claim goes first is the ticket's matter: a lower one, or one that
// has its folder numbered already, makes it, and this call waits and uses
// that folder; a claim whose ticket is still to come is waited for, since
// its ticket may come out lower. Meanwhile another computer files a
// document into the folder: it stays there. A claim on a folder of another
// name holds nothing up; one of the previous version, which names no
// folder, is understood when it was made from the same source folder.
TEST_F(FolderClaimTest, ClaimsAreSettledByTheirTickets) {
    struct Case {
        const char* name;
        bool underParent;
        bool pending;      // the rival's ticket comes only after this call's
        bool rivalLower;   // the rival's ticket is the lower one
        bool numbered;     // the rival's folder stands numbered, not yet filed
        bool otherName;    // the rival's folder has another name
        bool previous;     // the rival's mark is the previous version's
    };
    const Case cases[] = {
        {"a lower ticket, under a parent", true, false, true, false, false, false},
        {"a lower ticket, at the root", false, false, true, false, false, false},
        {"a lower ticket that comes after this call's", true, true, true, false, false, false},
        {"a higher ticket that comes after this call's", true, true, false, false, false, false},
        {"a folder numbered already", true, false, false, true, false, false},
        {"a folder of another name numbered already", true, false, true, true, true, false},
        {"a lower ticket on another name, under a parent", true, false, true, false, true, false},
        {"a lower ticket on another name, at the root", false, false, true, false, true, false},
        {"a ticket on another name that comes after this call's", true, true, true, false, true, false},
        {"a lower ticket of the previous version", true, false, true, false, false, true},
        {"a folder numbered already, by the previous version", true, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name;
        const int32_t source = Source(name);
        const int32_t lower = Ticket();
        int32_t half = 0;
        if (c.numbered) half = archive_->CreateFolder(c.otherName ? "Other " + name : name);
        const int32_t rival =
            RivalMark("PC1", c.otherName ? "Other " + name : name, source, Under(c.underParent),
                      c.pending ? kPending : c.rivalLower ? lower : Ticket(), half, c.previous);
        if (c.pending) {
            When([&] { return OwnClaimTicketed(); },
                 [&, c] { SetMark(rival, "KEYSTROKES = " + N(c.rivalLower ? lower : Ticket())); });
        }
        int32_t rivals = 0;
        int32_t memo = 0;
        const std::string waiting =
            c.previous && !c.numbered
                ? "Folder \"" + name + "\" may be the one computer PC1 is creating in library ARCHIVE (its claim, of "
                                       "an earlier version, names no folder) - waiting for it"
                : "Folder \"" + name + "\" is being created in library ARCHIVE by computer PC1 - waiting for it";
        When([&] { return Logged(waiting); },
             [&, c] {
                 rivals = half != 0 ? half : archive_->CreateFolder(name, Under(c.underParent), false);
                 if (half != 0 && c.underParent) archive_->File(half, parent_);
                 memo = FileMemo(rivals);
                 DropRivalMark(rival);
             });

        const int32_t folder = folders_->CreateFolder(name, Under(c.underParent), false, "ARCHIVE", source, "DOCS");

        ASSERT_NE(folder, 0) << LogText();
        if ((c.rivalLower || c.numbered) && !c.otherName) {
            EXPECT_EQ(CountLines(waiting), 1u) << LogText();
            EXPECT_EQ(folder, rivals) << LogText();
            EXPECT_TRUE(FiledIn(memo, folder));
            // This call never began a folder of its own.
            EXPECT_EQ(CountLines("Creating folder object"), 0u) << LogText();
            ExpectOneFolder(c.underParent, name, folder);
        } else {
            // Only for this folder's ticket to come.
            EXPECT_EQ(CountLines("waiting for it"), c.pending && !c.otherName ? 1u : 0u) << LogText();
            EXPECT_EQ(CountLines("Folder \"" + name + "\" is claimed in library ARCHIVE by computer PC1, whose claim "
                                 "has no ticket yet - waiting for it"),
                      c.pending && !c.otherName ? 1u : 0u)
                << LogText();
            EXPECT_EQ(Named(name), 1);
            ExpectOneFolder(c.underParent, name, folder, false);
            DropRivalMark(rival);
            EXPECT_EQ(Marks(), 0);
        }
        NextCase();
    }
}

// A creation that the computer holding it does not finish within the
// waiting limit (it died meanwhile) is taken over as a dead run's is: its
// folder completed, or, when the DM made nothing, made anew. A creation
// another computer left at its end (a step refused), or that is older than
// the stale-lock age, or whose mark names no run, is taken up at once. The
// computer that comes back to it finds the folder.
TEST_F(FolderClaimTest, ACreationLeftOrNotFinishedIsTakenOver) {
    struct Case {
        const char* name;
        bool underParent;
        const char* writer;
        void (*arm)(dmsim::FaultInjector&);
        bool killed;   // the writer's mark stays as it was, signed
        bool aged;     // the mark is older than the stale-lock age
        bool waits;    // this call waits the limit out first
        bool folderStays;  // the writer's folder is the one used
    };
    auto killedAtFolderSave = [](dmsim::FaultInjector& f) {
        f.On(op::kFolderSave).Raise(-2147217900, "DOCSObjects", "Killed");
    };
    auto killedAtProfileSave = [](dmsim::FaultInjector& f) {
        f.On(op::kProfileSave).Raise(-2147217900, "DOCSObjects", "Killed");
    };
    auto refusedFolderSave = [](dmsim::FaultInjector& f) {
        f.On(op::kFolderSave).Answer(false, 5, "Folder refused");
    };
    const Case cases[] = {
        {"killed after the DM made its folder", true, "PC1", killedAtFolderSave, true, false, true, true},
        {"killed after the DM made its root folder", false, "PC1", killedAtFolderSave, true, false, true, true},
        {"killed before the DM made anything", true, "PC1", killedAtProfileSave, true, false, true, false},
        {"left by a run that failed", true, "PC1", refusedFolderSave, false, false, false, true},
        {"killed long ago", true, "PC1", killedAtFolderSave, true, true, false, true},
        {"written by a run without a name", true, "", killedAtFolderSave, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name;
        const int32_t source = Source(name);
        program_->run.LockOwnerName = c.writer;
        c.arm(Faults());
        // A killed run signs nothing over.
        if (c.killed) {
            Faults().On(op::kSqlExecute).ForStatement("UPDATE DOCSADM.ACTIVITYLOG SET ACTIVITY_DESC")
                .FailStatement(1205, "Killed");
        }
        EXPECT_EQ(folders_->CreateFolder(name, Under(c.underParent), false, "ARCHIVE", source, "DOCS"), 0);
        Faults().Clear();
        const int32_t unfinished = static_cast<int32_t>(
            Count("ARCHIVE", "SELECT MAX(DOCNUMBER) FROM DOCSADM.PROFILE WHERE DOCNAME = '" + name + "'"));
        if (c.aged) {
            Db("ARCHIVE").Exec("UPDATE DOCSADM.ACTIVITYLOG SET START_DATE = '2001-01-01 00:00:00' "
                               "WHERE REF_DOCUMENT < 0");
        }
        ASSERT_EQ(Marks(), 1);
        ClearLog();

        program_->run.LockOwnerName = "PC2";
        const auto start = clock_.Now();
        const int32_t folder = folders_->CreateFolder(name, Under(c.underParent), false, "ARCHIVE", source, "DOCS");
        ASSERT_NE(folder, 0) << LogText();
        EXPECT_EQ(folder == unfinished, c.folderStays) << LogText();
        EXPECT_EQ(CountLines("Warning: Computer PC1 has not finished the folder \"" + name +
                             "\" in library ARCHIVE within 120 second(s) - taking its creation over"),
                  c.waits ? 1u : 0u)
            << LogText();
        EXPECT_EQ(clock_.Now() - start >= std::chrono::minutes(2), c.waits);
        ExpectOneFolder(c.underParent, name, folder);

        // The writer, back, finds the folder.
        program_->run.LockOwnerName = c.writer;
        EXPECT_EQ(folders_->CreateFolder(name, Under(c.underParent), false, "ARCHIVE", source, "DOCS"), folder)
            << LogText();
        ExpectOneFolder(c.underParent, name, folder);
        NextCase();
    }
}

// A root folder is found by its name from the DM's save on. One whose
// computer was killed before it stood complete is waited for all the same
// while that computer's claim stands, then taken over as a subfolder is:
// the call that files into it first completes it (its path, its root entry,
// its trustees, the DM's rows of its history gone) and leaves no claim. The
// computer that comes back finds it complete and changes nothing.
TEST_F(FolderClaimTest, AHalfMadeRootFolderFoundByItsNameIsWaitedForAndCompleted) {
    struct Case {
        const char* name;
        const char* stage;  // where the computer was killed
    };
    const Case cases[] = {
        {"killed before its mark named it", "numbering"},
        {"killed before its folder object was saved", "folder"},
        {"killed before its history was cleared", "history"},
    };
    // How a public root folder stands, but for its name: its path, whether
    // its root entry carries its name, its trustees, the rows of its history
    // and the folders it is filed in.
    auto state = [&](int32_t folder) {
        const std::string n = N(folder);
        std::vector<std::string> rows = {
            "path " + dmsim::AsText(Db("ARCHIVE").QueryValue("SELECT COALESCE(PATH, '') FROM DOCSADM.FOLDER WHERE "
                                                             "DOCNUMBER = " + n)),
            "root entries " + N(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ROOT_OBJECT R JOIN DOCSADM.PROFILE P ON "
                                                 "P.DOCNUMBER = R.DOCNUMBER WHERE R.DISPLAYNAME = P.DOCNAME AND "
                                                 "R.DOCNUMBER = " + n)),
            "history " + N(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + n)),
            "filed " + N(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + n)),
        };
        for (const auto& trustee : Trustees("ARCHIVE", folder)) rows.push_back("trustee " + trustee);
        return rows;
    };
    std::string cleanName;
    const int32_t cleanSource = Source(cleanName);
    const int32_t clean = folders_->CreateFolder(cleanName, 0, true, "ARCHIVE", cleanSource, "DOCS");
    ASSERT_NE(clean, 0) << LogText();
    const auto complete = state(clean);
    ASSERT_EQ(complete.front(), std::string("path ") + core::kProductName);
    NextCase();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stage = c.stage;
        std::string name;
        const int32_t source = Source(name);

        // Computer PC1, killed: nothing it would write after that point is
        // written.
        program_->run.LockOwnerName = "PC1";
        auto killedBy = [&](const char* statement) {
            Faults().On(op::kSqlExecute).ForStatement(statement).FailStatement(1205, "Killed");
        };
        if (stage == "history") {
            killedBy("DELETE FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER");
        } else {
            if (stage == "numbering") killedBy("UPDATE DOCSADM.ACTIVITYLOG SET DOCNUMBER");
            Faults().On(op::kFolderSave).Raise(-2147217900, "DOCSObjects", "Killed");
            killedBy("UPDATE DOCSADM.ACTIVITYLOG SET ACTIVITY_DESC");
        }
        folders_->CreateFolder(name, 0, true, "ARCHIVE", source, "DOCS");
        Faults().Clear();
        const int32_t unfinished = static_cast<int32_t>(Count(
            "ARCHIVE", "SELECT COALESCE(MAX(DOCNUMBER), 0) FROM DOCSADM.PROFILE WHERE DOCNAME = '" + name + "'"));
        ASSERT_NE(unfinished, 0);
        ASSERT_EQ(Marks(), 1);
        ASSERT_NE(state(unfinished), complete);
        ClearLog();

        program_->run.LockOwnerName = "PC2";
        const auto start = clock_.Now();
        const int32_t folder = folders_->CreateFolder(name, 0, true, "ARCHIVE", source, "DOCS");

        EXPECT_EQ(folder, unfinished) << LogText();
        EXPECT_GE(clock_.Now() - start, std::chrono::minutes(2)) << LogText();
        EXPECT_LT(clock_.Now() - start, std::chrono::minutes(3));
        const std::string quoted = "\"" + name + "\"";
        ExpectWaitedForPC1(quoted);
        EXPECT_EQ(CountLines("Folder #" + N(folder) + " in library ARCHIVE is the folder " + quoted +
                             " whose creation computer PC1 did not finish - completing it"),
                  1u)
            << LogText();
        EXPECT_EQ(state(folder), complete) << LogText();
        ExpectOneFolder(false, name, folder);

        // PC1, back, finds it complete.
        ClearLog();
        program_->run.LockOwnerName = "PC1";
        const auto back = clock_.Now();
        EXPECT_EQ(folders_->CreateFolder(name, 0, true, "ARCHIVE", source, "DOCS"), folder) << LogText();
        EXPECT_EQ(clock_.Now(), back);
        EXPECT_EQ(state(folder), complete);
        ExpectOneFolder(false, name, folder);
        program_->run.LockOwnerName = "PC2";
        NextCase();
    }
}

// PC1 is killed while it finishes a new root folder. PC2 and PC3 ask for
// that folder at the same moment, each on a computer of its own, and wait
// PC1's claim out with the same limit, reaching it at the same hundredth of
// a second. Exactly one of them, PC2, takes the creation over, and is slow
// to finish it (its trustees take two seconds); PC3 sees the claim change
// hands and waits for PC2 afresh, then uses the folder PC2 finished. So
// also when PC3 looked at the claim first and PC2 took it over between
// PC3's look and PC3's own statement that takes it over. The folder stands
// once, complete as a clean creation leaves it, its trustees once.
TEST_F(FolderClaimTest, OneComputerTakesADeadClaimOverAndTheOtherWaitsForIt) {
    struct Case {
        const char* name;
        bool pc3LooksFirst;  // at each moment PC3 looks before PC2
    };
    const Case cases[] = {
        {"PC2 looks first: PC3 finds the claim PC2's", false},
        {"PC3 looks first: PC2 takes over between PC3's look and its statement", true},
    };
    std::string cleanName;
    const int32_t cleanSource = Source(cleanName);
    const int32_t clean = folders_->CreateFolder(cleanName, 0, true, "ARCHIVE", cleanSource, "DOCS");
    ASSERT_NE(clean, 0) << LogText();
    const auto cleanTrustees = Trustees("ARCHIVE", clean);
    ASSERT_FALSE(cleanTrustees.empty());
    const std::string cleanPath = Value("ARCHIVE", "SELECT PATH FROM DOCSADM.FOLDER WHERE DOCNUMBER = " + N(clean));
    NextCase();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name;
        const int32_t source = Source(name);
        const std::string quoted = "\"" + name + "\"";

        KillPc1At("folder");
        folders_->CreateFolder(name, 0, true, "ARCHIVE", source, "DOCS");
        Faults().Clear();
        program_->run.LockOwnerName = "PC2";
        const int32_t unfinished = static_cast<int32_t>(Count(
            "ARCHIVE", "SELECT COALESCE(MAX(DOCNUMBER), 0) FROM DOCSADM.PROFILE WHERE DOCNAME = '" + name + "'"));
        ASSERT_NE(unfinished, 0);
        ASSERT_EQ(Marks(), 1);

        test_support::LockstepClock clock(clock_.Now());
        Computer pc2(dir_.path(), "PC2", clock);
        Computer pc3(dir_.path(), "PC3", clock);
        ASSERT_TRUE(pc2.started && pc3.started);
        // PC2's first trustee takes two seconds.
        pc2.emulator.Faults().On(op::kSqlExecute).ForLibrary("ARCHIVE").ForStatement("INSERT INTO DOCSADM.SECURITY")
            .Times(1).Before([&] { clock.Sleep(std::chrono::seconds(2)); });
        if (c.pc3LooksFirst) {
            // PC3 stops for a moment just before its statement that takes
            // the creation over, while PC2, due at the same moment, goes on.
            pc3.emulator.Faults().On(op::kSqlExecute).ForLibrary("ARCHIVE")
                .ForStatement("SET ACTIVITY_DESC = 'Folder from #" + N(source) + "' WHERE").Times(1)
                .Before([&] { clock.Sleep(std::chrono::milliseconds(0)); });
        }

        const auto start = clock.Now();
        int32_t byPC2 = 0;
        int32_t byPC3 = 0;
        platform::TimePoint pc2Done;
        platform::TimePoint pc3Done;
        auto ask = [&](Computer& computer, int32_t& folder, platform::TimePoint& done) {
            return [&] {
                folder = computer.app->folders.CreateFolder(name, 0, true, "ARCHIVE", source, "DOCS");
                done = clock.Now();
            };
        };
        if (c.pc3LooksFirst) {
            clock.Run({ask(pc3, byPC3, pc3Done), ask(pc2, byPC2, pc2Done)});
        } else {
            clock.Run({ask(pc2, byPC2, pc2Done), ask(pc3, byPC3, pc3Done)});
        }

        SCOPED_TRACE("PC2:\n" + pc2.Story(name) + "PC3:\n" + pc3.Story(name));
        EXPECT_EQ(byPC2, unfinished);
        EXPECT_EQ(byPC3, unfinished);
        // PC2 took over, once; PC3 took nothing over and waited for PC2.
        EXPECT_EQ(pc2.Lines("Computer PC1 has not finished the folder " + quoted +
                            " in library ARCHIVE within 120 second(s) - taking its creation over"),
                  1u);
        EXPECT_EQ(pc2.Lines("Folder #" + N(unfinished) + " in library ARCHIVE is the folder " + quoted +
                            " whose creation computer PC1 did not finish - completing it"),
                  1u);
        EXPECT_EQ(pc3.Lines("has not finished the folder") + pc3.Lines("completing it") +
                      pc3.Lines("taking its creation over"),
                  0u);
        EXPECT_EQ(pc3.Lines("Folder " + quoted + " is being created in library ARCHIVE by computer PC2 - waiting for it"),
                  1u);
        auto seconds = [&](platform::TimePoint t) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count() / 1000.0;
        };
        EXPECT_GE(seconds(pc2Done), 122);
        EXPECT_GE(seconds(pc3Done), seconds(pc2Done));
        // One folder, complete as a clean creation leaves it.
        EXPECT_EQ(Named(name), 1);
        EXPECT_EQ(Trustees("ARCHIVE", unfinished), cleanTrustees);
        EXPECT_EQ(Value("ARCHIVE", "SELECT PATH FROM DOCSADM.FOLDER WHERE DOCNUMBER = " + N(unfinished)), cleanPath);
        EXPECT_EQ(Marks(), 0);
        clock_.Set(clock.Now());
        NextCase();
    }
}

// PC1 dies after it claimed a new folder and before its claim's ticket. PC2
// and PC3 ask for that folder at the same moment, each on a computer of its
// own: PC2 claims it and waits for PC1's ticket, PC3 waits for PC2. PC2 shows
// its claim alive while it waits, so PC3 does not take it for dead when PC2
// takes PC1's claim over at the end of the limit and then saves the folder
// for two seconds. A PC2 that stands still past the limit just as it would
// take PC1's claim over (stopped, say) is taken for dead by PC3, which makes
// the folder, its save taking thirty seconds; PC2, going on in the middle of
// it, finds its claim gone before the DM makes anything, and waits for PC3.
// Either way the folder stands once, with its trustees once, and both
// computers use it.
TEST_F(FolderClaimTest, AWaitingComputerIsNotTakenForDeadAndOneThatStoodStillMakesNothing) {
    struct Case {
        const char* name;
        bool underParent;
        bool stalls;  // PC2 stands still for longer than the limit
    };
    const Case cases[] = {
        {"PC2 waits, at the root", false, false},
        {"PC2 waits, under a parent", true, false},
        {"PC2 stands still, at the root", false, true},
        {"PC2 stands still, under a parent", true, true},
    };
    std::string cleanName;
    const int32_t cleanSource = Source(cleanName);
    const int32_t clean = folders_->CreateFolder(cleanName, 0, false, "ARCHIVE", cleanSource, "DOCS");
    ASSERT_NE(clean, 0) << LogText();
    const auto cleanTrustees = Trustees("ARCHIVE", clean);
    ASSERT_FALSE(cleanTrustees.empty());
    NextCase();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name;
        const int32_t source = Source(name);
        const int32_t under = Under(c.underParent);
        const std::string quoted = "\"" + name + "\"";

        // PC1, killed before its claim's ticket.
        program_->run.LockOwnerName = "PC1";
        Faults().On(op::kSqlExecute).ForStatement("UPDATE DOCSADM.ACTIVITYLOG SET KEYSTROKES")
            .FailStatement(1205, "Killed");
        Faults().On(op::kSqlExecute).ForStatement("DELETE FROM DOCSADM.ACTIVITYLOG").FailStatement(1205, "Killed");
        EXPECT_EQ(folders_->CreateFolder(name, under, false, "ARCHIVE", source, "DOCS"), 0);
        Faults().Clear();
        program_->run.LockOwnerName = "PC2";
        ASSERT_EQ(Marks(), 1);
        const int32_t pc1Claim = static_cast<int32_t>(
            Count("ARCHIVE", "SELECT MAX(SYSTEM_ID) FROM DOCSADM.ACTIVITYLOG WHERE ACTIVITY_DESC LIKE '% by PC1'"));

        test_support::LockstepClock clock(clock_.Now());
        Computer pc2(dir_.path(), "PC2", clock);
        Computer pc3(dir_.path(), "PC3", clock);
        ASSERT_TRUE(pc2.started && pc3.started);
        auto slowSave = [&](Computer& computer, std::chrono::seconds pause) {
            computer.emulator.Faults().On(op::kProfileSave).ForLibrary("ARCHIVE").Times(1).Before(
                [&clock, pause] { clock.Sleep(pause); });
        };
        if (c.stalls) {
            pc2.emulator.Faults().On(op::kSqlExecute).ForLibrary("ARCHIVE")
                .ForStatement("DELETE FROM DOCSADM.ACTIVITYLOG WHERE SYSTEM_ID = " + N(pc1Claim) + " AND").Times(1)
                .Before([&] { clock.Sleep(std::chrono::seconds(130)); });
            slowSave(pc3, std::chrono::seconds(30));
        } else {
            slowSave(pc2, std::chrono::seconds(2));
        }

        int32_t byPC2 = 0;
        int32_t byPC3 = 0;
        auto ask = [&](Computer& computer, int32_t& folder) {
            return [&] { folder = computer.app->folders.CreateFolder(name, under, false, "ARCHIVE", source, "DOCS"); };
        };
        clock.Run({ask(pc2, byPC2), ask(pc3, byPC3)});

        SCOPED_TRACE("PC2:\n" + pc2.Story(name) + "PC3:\n" + pc3.Story(name));
        ASSERT_NE(byPC2, 0);
        EXPECT_EQ(byPC3, byPC2);
        EXPECT_EQ(Named(name), 1);
        EXPECT_EQ(Trustees("ARCHIVE", byPC2), cleanTrustees);
        if (c.underParent) {
            EXPECT_TRUE(FiledIn(byPC2, parent_));
        }
        EXPECT_EQ(Marks(), 0);
        const std::string pc1TakenOver = "The claim of computer PC1 on the folder " + quoted +
                                         " in library ARCHIVE got no ticket within 120 second(s) - taking its "
                                         "creation over";
        const std::string pc2TakenOver = "Computer PC2 has not finished the folder " + quoted +
                                         " in library ARCHIVE within 120 second(s) - taking its creation over";
        const std::string pc2Lost = "Another computer took the claim on the folder " + quoted +
                                    " in library ARCHIVE over while this computer stood still - looking for the "
                                    "folder again";
        if (c.stalls) {
            EXPECT_EQ(pc3.Lines(pc2TakenOver), 1u);
            EXPECT_EQ(pc3.Lines(pc1TakenOver), 1u);
            EXPECT_EQ(pc2.Lines(pc2Lost), 1u);
            // PC2 never had the DM make a folder.
            EXPECT_EQ(pc2.Lines("Saving profile object for folder"), 0u);
        } else {
            EXPECT_EQ(pc2.Lines(pc1TakenOver), 1u);
            EXPECT_EQ(pc3.Lines("taking its creation over"), 0u);
            EXPECT_EQ(pc3.Lines("Folder " + quoted + " is being created in library ARCHIVE by computer PC2 - waiting "
                                "for it"),
                      1u);
            EXPECT_EQ(pc3.Lines("Saving profile object for folder"), 0u);
        }
        clock_.Set(clock.Now());
        NextCase();
    }
}

// A claim whose last sign of life is older than the waiting limit when a
// computer meets it is taken over at once; a younger one is waited for only
// until the limit runs out, counted on the library's clock from that sign of
// life, not from the moment this computer first read the claim.
TEST_F(FolderClaimTest, AClaimIsWaitedForOnlyUntilItsLimitRunsOut) {
    struct Case {
        const char* name;
        const char* stage;  // where PC1 was killed
        int dead;           // seconds since then
    };
    const Case cases[] = {
        {"no ticket, dead for three minutes", "ticket", 180},
        {"no ticket, dead for a minute", "ticket", 60},
        {"nothing made, dead for three minutes", "profile", 180},
        {"nothing made, dead for a minute", "profile", 60},
        {"its folder made, dead for three minutes", "folder", 180},
        {"its folder made, dead for a minute", "folder", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stage = c.stage;
        std::string name;
        const int32_t source = Source(name);

        KillPc1At(stage);
        EXPECT_EQ(folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS"), 0);
        Faults().Clear();
        ASSERT_EQ(Marks(), 1);
        clock_.Advance(std::chrono::seconds(c.dead));
        ClearLog();

        program_->run.LockOwnerName = "PC2";
        const auto start = clock_.Now();
        const int32_t folder = folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS");

        ASSERT_NE(folder, 0) << LogText();
        const auto left = std::max(std::chrono::seconds(0), std::chrono::seconds(120 - c.dead));
        EXPECT_GE(clock_.Now() - start, left) << LogText();
        EXPECT_LT(clock_.Now() - start, left + std::chrono::seconds(1)) << LogText();
        EXPECT_EQ(CountLines("taking its creation over"), 1u) << LogText();
        ExpectOneFolder(true, name, folder);
        NextCase();
    }
}

// A claim this call waited out and left to anyone, but that another
// computer took up before this call could, is that computer's creation now:
// this call waits for it and takes nothing from it, and uses the folder
// that computer finished.
TEST_F(FolderClaimTest, AClaimWaitedOutThatAnotherComputerTookUpFirstIsWaitedFor) {
    std::string name;
    const int32_t source = Source(name);
    const std::string quoted = "\"" + name + "\"";
    KillPc1At("folder");
    EXPECT_EQ(folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS"), 0);
    Faults().Clear();
    ASSERT_EQ(Marks(), 1);
    const int32_t mark = static_cast<int32_t>(
        Count("ARCHIVE", "SELECT MAX(SYSTEM_ID) FROM DOCSADM.ACTIVITYLOG WHERE ACTIVITY_DESC LIKE '% by PC1'"));
    const int32_t unfinished = static_cast<int32_t>(
        Count("ARCHIVE", "SELECT MAX(DOCNUMBER) FROM DOCSADM.PROFILE WHERE DOCNAME = '" + name + "'"));
    ClearLog();

    program_->run.LockOwnerName = "PC2";
    Computer pc3(dir_.path(), "PC3", clock_);
    ASSERT_TRUE(pc3.started);
    // Right after this call has left the claim to anyone, PC3 takes it up.
    Faults().On(op::kSqlExecute).ForLibrary("ARCHIVE")
        .ForStatement("SET ACTIVITY_DESC = 'Folder from #" + N(source) + "' WHERE").Times(1)
        .Before([&] {
            Faults().On(op::kSqlExecute).ForLibrary("ARCHIVE").Times(1).Before([&] {
                SetMark(mark, "ACTIVITY_DESC = 'Folder from #" + N(source) + " by PC3'");
            });
        });
    // PC3 finishes it while this call waits.
    int32_t byPC3 = 0;
    When([&] { return Logged("Folder " + quoted + " is being created in library ARCHIVE by computer PC3 - waiting for it"); },
         [&] { byPC3 = pc3.app->folders.CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS"); });

    const int32_t folder = folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS");

    SCOPED_TRACE("PC3:\n" + pc3.Story(name));
    EXPECT_EQ(folder, unfinished) << LogText();
    EXPECT_EQ(byPC3, unfinished);
    ExpectWaitedForPC1(quoted);
    EXPECT_EQ(CountLines("completing it"), 0u) << LogText();
    EXPECT_EQ(pc3.Lines("Folder #" + N(unfinished) + " in library ARCHIVE is the folder " + quoted +
                        " whose creation an interrupted run left unfinished - completing it"),
              1u);
    ExpectOneFolder(true, name, folder);
}

// The other computer, having taken this call's creation for dead while the
// DM saved its folder (a save that hung), either found that folder and
// completes it, or made the folder itself: then this call's folder, which
// nobody was given, goes, and the call waits for the other's; a root folder
// may have been found by then, so it stays beside the other.
TEST_F(FolderClaimTest, ACreationTakenOverWhileItsSaveHungEndsInOneFolder) {
    struct Case {
        const char* name;
        bool underParent;
        bool foundByTaker;
        int64_t folders;
    };
    const Case cases[] = {
        {"the taker completes this call's folder", true, true, 1},
        {"the taker makes its own, under a parent", true, false, 1},
        {"the taker makes its own, at the root", false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name;
        const int32_t source = Source(name);
        int32_t takers = 0;
        // While the DM saves this call's folder.
        Faults().On(op::kProfileSave).ForLibrary("ARCHIVE").Times(1).Before([&, c] {
            const int32_t own = OwnClaim();
            if (c.foundByTaker) {
                // The number the DM gives next.
                const int32_t next =
                    static_cast<int32_t>(Count("ARCHIVE", "SELECT MAX(LASTKEY) + 1 FROM DOCSADM.SEQ_PROFILE"));
                SetMark(own, "ACTIVITY_DESC = 'Folder from #" + N(source) + " by PC3', DOCNUMBER = " + N(next));
                return;
            }
            DropRivalMark(own);
            takers = archive_->CreateFolder(name, Under(c.underParent), false);
        });

        const int32_t folder = folders_->CreateFolder(name, Under(c.underParent), false, "ARCHIVE", source, "DOCS");

        ASSERT_NE(folder, 0) << LogText();
        if (c.foundByTaker) {
            EXPECT_EQ(CountLines("is completed by the computer that took its creation over"), 1u) << LogText();
            // The taker completes it.
            program_->run.LockOwnerName = "PC3";
            EXPECT_EQ(folders_->CreateFolder(name, Under(c.underParent), false, "ARCHIVE", source, "DOCS"), folder)
                << LogText();
            program_->run.LockOwnerName = "PC2";
        } else if (c.underParent) {
            EXPECT_EQ(folder, takers) << LogText();
        } else {
            EXPECT_NE(takers, 0);
        }
        EXPECT_EQ(Named(name), c.folders) << LogText();
        if (c.folders == 1) ExpectOneFolder(c.underParent, name, folder);
        EXPECT_EQ(Marks(), 0) << LogText();
        NextCase();
    }
}

// A computer killed while it makes one folder leaves its claim. That claim
// holds up no other folder (another name under the same parent, the same
// name under another parent); a computer that makes the same folder (its
// name written in other letters, and made from another source folder)
// waits for it once, with a line that names the folder and the computer,
// then takes it over for good: it makes the folder, the dead claim is
// gone, and no later call waits again.
TEST_F(FolderClaimTest, ADeadComputersClaimHoldsUpOnlyItsOwnFolderAndOnlyOnce) {
    struct Case {
        const char* name;
        bool underParent;
        const char* stage;  // where the computer was killed
    };
    const Case cases[] = {
        {"before its ticket, under a parent", true, "ticket"},
        {"before its ticket, at the root", false, "ticket"},
        {"before the DM made anything, under a parent", true, "profile"},
        {"before the DM made anything, at the root", false, "profile"},
        {"after the DM made its folder, under a parent", true, "folder"},
        {"after the DM made its root folder", false, "folder"},
    };
    const int32_t otherParent = archive_->CreateFolder("Suppliers", 0, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stage = c.stage;
        const std::string name = "Jane's Drafts " + N(++made_);
        const std::string spelled = " JANE'S DRAFTS " + N(made_) + " ";
        const int32_t under = Under(c.underParent);
        const int32_t source = docs_->CreateFolder(name);
        const int32_t otherSource = docs_->CreateFolder(core::Trim(spelled));

        // Computer PC1, killed: nothing it would write after that point is
        // written.
        KillPc1At(stage);
        EXPECT_EQ(folders_->CreateFolder(name, under, false, "ARCHIVE", source, "DOCS"), 0);
        Faults().Clear();
        ASSERT_EQ(Marks(), 1);
        const int32_t unfinished = static_cast<int32_t>(Count(
            "ARCHIVE", "SELECT COALESCE(MAX(DOCNUMBER), 0) FROM DOCSADM.PROFILE WHERE DOCNAME = '" +
                           core::DoubleApostrophes(name) + "'"));
        EXPECT_EQ(unfinished != 0, stage == "folder");
        ClearLog();

        // Computer PC2: other folders are made at once.
        program_->run.LockOwnerName = "PC2";
        auto start = clock_.Now();
        std::string other;
        const int32_t otherName = Source(other);
        EXPECT_NE(folders_->CreateFolder(other, under, false, "ARCHIVE", otherName, "DOCS"), 0) << LogText();
        EXPECT_NE(folders_->CreateFolder(name, c.underParent ? otherParent : parent_, false, "ARCHIVE", source, "DOCS"),
                  0)
            << LogText();
        EXPECT_EQ(clock_.Now(), start);
        EXPECT_EQ(CountLines("waiting for it"), 0u) << LogText();
        EXPECT_EQ(Marks(), 1);
        ClearLog();

        // The same folder: waited for once, then taken over.
        const int32_t folder = folders_->CreateFolder(spelled, under, false, "ARCHIVE", otherSource, "DOCS");
        ASSERT_NE(folder, 0) << LogText();
        EXPECT_GE(clock_.Now() - start, std::chrono::minutes(2)) << LogText();
        EXPECT_LT(clock_.Now() - start, std::chrono::minutes(3));
        if (stage == "folder") {
            EXPECT_EQ(folder, unfinished) << LogText();
        }
        const std::string quoted = "\"" + spelled + "\"";
        if (stage == "ticket") {
            ExpectWaitedForATicket(quoted);
        } else {
            ExpectWaitedForPC1(quoted);
        }
        EXPECT_EQ(CountLines("waiting for it"), 1u) << LogText();
        // One folder of the name in its place.
        EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE P JOIN DOCSADM.FOLDER F ON F.DOCNUMBER = "
                                   "P.DOCNUMBER WHERE UPPER(P.DOCNAME) = '" +
                                       core::DoubleApostrophes(core::Upper(core::Trim(spelled))) + "' AND F.DOCNUMBER " +
                                       (c.underParent ? "IN (SELECT DOCNUMBER FROM DOCSADM.FOLDER_ITEM WHERE PARENT = " +
                                                            N(parent_) + ")"
                                                      : "NOT IN (SELECT DOCNUMBER FROM DOCSADM.FOLDER_ITEM WHERE "
                                                        "NODE_TYPE = 'F')")),
                  1)
            << LogText();
        if (c.underParent) {
            EXPECT_TRUE(FiledIn(folder, parent_));
        }
        // Gone for good.
        EXPECT_EQ(Marks(), 0) << LogText();

        // Later calls, of any computer, wait no more.
        ClearLog();
        program_->run.LockOwnerName = "PC3";
        start = clock_.Now();
        EXPECT_EQ(folders_->CreateFolder(name, under, false, "ARCHIVE", source, "DOCS"), folder) << LogText();
        std::string later;
        const int32_t laterSource = Source(later);
        EXPECT_NE(folders_->CreateFolder(later, under, false, "ARCHIVE", laterSource, "DOCS"), 0) << LogText();
        EXPECT_EQ(clock_.Now(), start);
        EXPECT_EQ(CountLines("waiting for it"), 0u) << LogText();

        program_->run.LockOwnerName = "PC2";
        NextCase();
    }
}

// A cancel of the run (Esc, Exit, closing the window, a signal) ends a wait
// for another computer's creation at once: the call answers no folder,
// makes none, and leaves no claim of its own.
TEST_F(FolderClaimTest, ACancelEndsAWaitAtOnce) {
    struct Case {
        const char* name;
        bool pending;          // the other claim has no ticket yet
        bool cancelledBefore;  // the cancel came before the call
    };
    const Case cases[] = {
        {"a creation under way", false, false},
        {"a claim without its ticket", true, false},
        {"a cancel before the call", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name;
        const int32_t source = Source(name);
        const int32_t rival = RivalMark("PC1", name, source, parent_, c.pending ? kPending : Ticket());
        program_->run.CancelRequestedFlag = c.cancelledBefore;
        When([&] { return Logged(" - waiting for it"); }, [&] { program_->run.CancelRequestedFlag = true; });
        const auto start = clock_.Now();

        EXPECT_EQ(folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS"), 0);

        EXPECT_LE(clock_.Now() - start, std::chrono::seconds(1)) << LogText();
        EXPECT_EQ(CountLines(" - waiting for it"), 1u) << LogText();
        EXPECT_EQ(CountLines("Stopped waiting for folder \"" + name + "\" in library ARCHIVE - the run was cancelled"),
                  1u)
            << LogText();
        EXPECT_EQ(Named(name), 0);
        EXPECT_EQ(Marks(), 1) << "only the other computer's claim stands";
        ExpectCleanExit();
        program_->run.CancelRequestedFlag = false;
        DropRivalMark(rival);
        NextCase();
    }
}

// Every statement of a folder's creation that reads or changes the marks
// (and the activity log at all) finds its rows through an index of the log:
// a log of many rows costs a document nothing more.
TEST_F(FolderClaimTest, EveryStatementOnTheActivityLogGoesThroughAnIndex) {
    // Creations at the root and under a parent, one that waits for a dead
    // computer's claim and takes it over, and one that completes a folder a
    // killed run left.
    std::string name;
    int32_t source = Source(name);
    EXPECT_NE(folders_->CreateFolder(name, 0, false, "ARCHIVE", source, "DOCS"), 0);
    EXPECT_NE(folders_->CreateFolder(name, 0, false, "ARCHIVE", source, "DOCS"), 0);
    source = Source(name);
    RivalMark("PC1", name, source, parent_, Ticket());
    EXPECT_NE(folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS"), 0);
    source = Source(name);
    Faults().On(op::kFolderSave).Raise(-2147217900, "DOCSObjects", "Killed");
    EXPECT_EQ(folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS"), 0);
    Faults().Clear();
    EXPECT_NE(folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS"), 0);
    EXPECT_EQ(Marks(), 0) << LogText();

    std::set<std::string> kinds;
    for (const auto& call : emulator_->Calls().Of(op::kSqlExecute)) {
        const std::string statement = call.args.at(0).ToText();
        if (core::Upper(call.library) != "ARCHIVE" || statement.find("ACTIVITYLOG") == std::string::npos ||
            statement.rfind("INSERT ", 0) == 0) {
            continue;
        }
        kinds.insert(statement.substr(0, statement.find(" WHERE ")));
        const std::string plan = test_support::QueryPlan(Db("ARCHIVE"), statement);
        for (const char* table : {"ACTIVITYLOG", "A", "B"}) {
            EXPECT_FALSE(test_support::ReadsWholeTable(plan, table)) << statement << "\n" << plan;
        }
    }
    // The reads of the marks were among them.
    EXPECT_GE(kinds.size(), 5u);
    bool marksRead = false;
    for (const auto& kind : kinds) marksRead |= kind.find("A.KEYSTROKES FROM DOCSADM.ACTIVITYLOG A") != std::string::npos;
    EXPECT_TRUE(marksRead);
}

// A claim that never gets its ticket (its computer died between its mark
// and its ticket) holds this call up only for the waiting limit, with a line
// that names the folder and the computer; then it goes.
TEST_F(FolderClaimTest, AClaimWithoutItsTicketIsWaitedForOnlyUpToTheLimit) {
    std::string name;
    const int32_t source = Source(name);
    RivalMark("PC1", name, source, parent_, kPending);
    const auto start = clock_.Now();

    const int32_t folder = folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS");

    ASSERT_NE(folder, 0) << LogText();
    EXPECT_GE(clock_.Now() - start, std::chrono::minutes(2));
    EXPECT_LT(clock_.Now() - start, std::chrono::minutes(3));
    ExpectWaitedForATicket("\"" + name + "\"");
    ExpectOneFolder(true, name, folder);
}

// Each claim without its ticket is waited for from its own last sign of
// life: PC3's, written just before the limit for PC1's dead one runs out and
// slow to get its ticket, is not taken for dead with PC1's. Its ticket
// comes after this call's, so this call makes the folder.
TEST_F(FolderClaimTest, AClaimWithoutItsTicketIsWaitedForFromWhenItWasSeen) {
    std::string name;
    const int32_t source = Source(name);
    RivalMark("PC1", name, source, parent_, kPending);
    const auto start = clock_.Now();
    int32_t late = 0;
    When([&] { return clock_.Now() - start >= std::chrono::milliseconds(119500); },
         [&] { late = RivalMark("PC3", name, source, parent_, kPending); });
    When([&] { return clock_.Now() - start >= std::chrono::seconds(122); },
         [&] { SetMark(late, "KEYSTROKES = " + N(Ticket())); });

    const int32_t folder = folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS");

    ASSERT_NE(folder, 0) << LogText();
    ExpectWaitedForATicket("\"" + name + "\"");
    ExpectLoggedOnce("Folder \"" + name + "\" is claimed in library ARCHIVE by computer PC3, whose claim has no "
                     "ticket yet - waiting for it");
    EXPECT_EQ(CountLines("got no ticket"), 1u) << LogText();
    // PC3's claim stands, with its ticket.
    EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE SYSTEM_ID = " + N(late) +
                                   " AND KEYSTROKES > 0"),
              1)
        << LogText();
    DropRivalMark(late);
    ExpectOneFolder(true, name, folder);
}

}  // namespace
