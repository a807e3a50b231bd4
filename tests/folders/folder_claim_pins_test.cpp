// A claim on a folder that another computer waited out is left to anyone in
// the library itself, not only in the memory of the computer that waited: a
// computer that stops after the wait and before it takes the creation over
// leaves no claim that holds up a later run.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "core/program.h"
#include "core/sql_text.h"
#include "folders_fixture.h"

namespace {

using folders_test::FoldersTest;
namespace op = dmsim::op;

class FolderClaimPinsTest : public FoldersTest {
protected:
    void SetUp() override {
        StartProgram();
        parent_ = archive_->CreateFolder("Clients", 0, true);
        site_.AddApplication("ARCHIVE", "MS WORD", "Word", "DOC");
    }

    std::string N(int64_t n) { return std::to_string(n); }

    int64_t Marks() {
        return Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT <= 0 AND "
                                "ACTIVITY_DESC LIKE 'Folder from #%'");
    }

    int64_t Named(const std::string& name) {
        return Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE P JOIN DOCSADM.FOLDER F ON F.DOCNUMBER = "
                                "P.DOCNUMBER WHERE P.DOCNAME = '" + core::DoubleApostrophes(name) + "'");
    }

    bool FiledInParent(int32_t folder) {
        return Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.FOLDER_ITEM WHERE DOCNUMBER = " + N(folder) +
                                    " AND PARENT = " + N(parent_)) == 1;
    }

    int32_t parent_ = 0;
};

// Computer PC1 dies while it makes a subfolder (after the DM made it, with
// or without its number on the mark, or before); PC2 waits its claim out,
// and then stops before it takes the creation over: killed (nothing it
// would write is written), or refused the statement that takes the
// creation over (no folder is made beside PC1's then). Or PC2's run is
// cancelled at that moment: a cancel ends waits only, and PC2 completes the
// folder. PC3, asking for the folder afterwards, waits for nobody: it finds
// the folder, made once.
TEST_F(FolderClaimPinsTest, AClaimWaitedOutHoldsUpNoLaterRunWhateverStoppedItsTaker) {
    struct Case {
        const char* name;
        const char* stage;  // where PC1 was killed: "numbered", "unnumbered", "nothing"
        const char* stop;   // how PC2 stops once its wait has run out
    };
    const Case cases[] = {
        {"killed, the folder made", "numbered", "killed"},
        {"killed, the folder made and its mark unnumbered", "unnumbered", "killed"},
        {"killed, nothing made", "nothing", "killed"},
        {"cancelled, the folder made", "numbered", "cancelled"},
        {"cancelled, nothing made", "nothing", "cancelled"},
        {"refused, the folder made", "numbered", "refused"},
        {"refused, the folder made and its mark unnumbered", "unnumbered", "refused"},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stage = c.stage;
        const std::string stop = c.stop;
        const std::string name = "Acme " + N(++made);
        const int32_t source = docs_->CreateFolder(name);

        // PC1, killed: nothing it would write after that point is written.
        program_->run.LockOwnerName = "PC1";
        auto killedBy = [&](const char* statement) {
            Faults().On(op::kSqlExecute).ForStatement(statement).FailStatement(1205, "Killed");
        };
        Faults().On(stage == "nothing" ? op::kProfileSave : op::kFolderSave).Raise(-2147217900, "DOCSObjects", "Killed");
        if (stage == "unnumbered") killedBy("UPDATE DOCSADM.ACTIVITYLOG SET DOCNUMBER");
        killedBy("UPDATE DOCSADM.ACTIVITYLOG SET ACTIVITY_DESC");
        EXPECT_EQ(folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS"), 0);
        Faults().Clear();
        ASSERT_EQ(Marks(), 1);
        ASSERT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER <> 0 AND ACTIVITY_DESC "
                                   "= 'Folder from #" + N(source) + " by PC1'"),
                  stage == "numbered" ? 1 : 0);

        // PC2 waits the claim out, then stops.
        program_->run.LockOwnerName = "PC2";
        // Once the wait has run out, before the creation is taken over.
        When([&] { return CountLines("has not finished the folder") > 0; },
             [&] {
                 if (stop == "killed") {
                     Faults().On(op::kSqlExecute).ForLibrary("ARCHIVE").FailStatement(1205, "Killed");
                 } else if (stop == "cancelled") {
                     program_->run.CancelRequestedFlag = true;
                 } else {
                     Faults().On(op::kSqlExecute).ForLibrary("ARCHIVE")
                         .ForStatement("'Folder from #" + N(source) + " by PC2', BILLED_ON")
                         .FailStatement(1205, "Transaction was deadlocked on lock resources with another process.");
                 }
             });
        ClearLog();
        auto start = clock_.Now();
        const int32_t taken = folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS");
        EXPECT_EQ(taken != 0, stop == "cancelled") << LogText();
        EXPECT_LE(Named(name), 1);
        EXPECT_GE(clock_.Now() - start, std::chrono::minutes(2));
        EXPECT_EQ(CountLines("Warning: Computer PC1 has not finished the folder \"" + name +
                             "\" in library ARCHIVE within 120 second(s) - taking its creation over"),
                  1u)
            << LogText();
        Faults().Clear();
        program_->run.CancelRequestedFlag = false;
        NextCase();

        // PC3 waits for nobody.
        program_->run.LockOwnerName = "PC3";
        start = clock_.Now();
        const int32_t folder = folders_->CreateFolder(name, parent_, false, "ARCHIVE", source, "DOCS");
        ASSERT_NE(folder, 0) << LogText();
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(clock_.Now() - start).count(), 0) << LogText();
        EXPECT_EQ(CountLines("waiting for it"), 0u) << LogText();
        EXPECT_EQ(Named(name), 1) << LogText();
        EXPECT_TRUE(FiledInParent(folder));
        EXPECT_EQ(Marks(), 0) << LogText();
        ExpectCleanExit();
    }
}

}  // namespace
