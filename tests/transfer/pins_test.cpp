// Behaviours of the transfer that hold today and that a one-line slip would
// break with every other test still green: a count of the source's queue
// that the library refuses keeps the mark of a finished copy, and the value
// that tells whether a document has trustees is never left out.

#include "dmsim/queue_table.h"
#include "transfer/arrival_mark.h"
#include "transfer_fixture.h"

namespace transfer_test {
namespace {

using std::to_string;

class TransferPinsTest : public TransferTest {
protected:
    // The source's "Copied to" rows.
    int64_t CopiedTo(int32_t source) {
        return Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + to_string(source) +
                                 " AND ACTIVITY_TYPE = 0 AND ACTIVITY_DESC LIKE 'Copied to #%'");
    }
};

// The start's tidy drops the mark of a finished copy only once the source
// provably queues the document no more. A count of the queue the library
// refuses is no "not queued": the mark stays, and the next transfer of the
// queued document only finishes what stands, with no copy rebuilt and one
// "Copied to" row in the source; so whether the killed run had written the
// source's part yet or not.
TEST_F(TransferPinsTest, ARefusedCountOfTheQueueKeepsTheMarkOfAFinishedCopy) {
    StartProgram();
    dmsim::InstallQueueTable(Db("DOCS"));
    for (const bool sourceRecorded : {true, false}) {
        SCOPED_TRACE(sourceRecorded ? "killed after the source's part" : "killed before the source's part");
        const int32_t source = MakeDocument(sourceRecorded ? "Lease" : "Deed");
        // Its queue row not ended: the mark stays.
        const int32_t copy = TransferOn(source, {});
        ASSERT_GT(copy, 0) << LogText();
        const auto files = FilePaths("ARCHIVE", copy);
        if (!sourceRecorded) {
            Sql("DOCS", "DELETE FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + to_string(source) +
                            " AND ACTIVITY_DESC LIKE 'Copied to #%'");
        }
        dmsim::QueueDocuments(Db("DOCS"), "ARCHIVE", {source});
        const int64_t documents = Documents("ARCHIVE");

        Faults()
            .On(dmsim::op::kSqlExecute)
            .ForLibrary("DOCS")
            .ForStatement("SELECT COUNT(*) FROM DOCSADM.NEEDS_ARCHIVING")
            .FailStatement(1205, "Transaction was deadlocked on lock resources with another process.");
        ClearLog();
        transfer_->TidyTarget("DOCS", "ARCHIVE");
        ASSERT_EQ(Faults().Fired(dmsim::op::kSqlExecute), 1);
        Faults().Clear();
        EXPECT_EQ(Marks(), 1);
        EXPECT_FALSE(LogHas("whose queue row has ended - its mark goes"));

        ClearLog();
        EXPECT_EQ(Transfer(source), copy) << LogText();
        EXPECT_TRUE(LogHas("finishing what an earlier run left of its transfer"));
        EXPECT_EQ(Documents("ARCHIVE"), documents);
        EXPECT_EQ(FilePaths("ARCHIVE", copy), files);
        EXPECT_EQ(CopiedTo(source), 1);
        EXPECT_EQ(Marks(), 0);
        Sql("DOCS", "DELETE FROM DOCSADM.NEEDS_ARCHIVING");
    }
}

// A source's SECURITY value that cannot be read fails the document on every
// attempt, also on those that leave a recurring failure out (the third, or
// the last one the retry limit allows): passed over, it would read as "no
// trustees", and the secured document would arrive open to everyone. Any
// other value of the profile is left out on those attempts.
TEST_F(TransferPinsTest, TheSecurityValueIsNeverLeftOut) {
    StartProgram();
    struct Case {
        const char* column;
        bool leftOut;  // on an attempt that leaves a recurring failure out
    };
    const Case cases[] = {{"SECURITY", false}, {"TYPE_ID", true}};
    const transfer::Attempt attempts[] = {{0, 0}, {1, 0}, {2, 0}, {5, 0}, {1, 2}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        dmsim::DocumentSpec spec;
        spec.name = std::string("Secured ") + c.column;
        spec.author = "JSMITH";
        spec.documentType = "MEMO";
        spec.versions = {dmsim::Version("secret")};
        spec.trustees = {dmsim::User("JSMITH", 255), dmsim::Group("LEGAL", 45)};
        const int32_t source = docs_->Create(spec);
        Faults().Clear();
        Faults().On(dmsim::op::kColumnValue).ForLibrary("DOCS").ForName(c.column).Raise(13, "DOCSObjects",
                                                                                         "Type mismatch");
        for (const auto& attempt : attempts) {
            SCOPED_TRACE("failures " + to_string(attempt.failures) + ", limit " + to_string(attempt.retryLimit));
            ClearLog();
            const int32_t copy = TransferOn(source, attempt);
            const bool leavesOut = c.leftOut && attempt.LeavesOutRecurring();
            EXPECT_EQ(copy > 0, leavesOut);
            EXPECT_EQ(CopyOf(source), copy);
            EXPECT_EQ(LogHas("is archived into library ARCHIVE without the value of its profile column"), leavesOut);
            if (copy <= 0) continue;
            // Whatever arrives is secured as its source.
            EXPECT_EQ(Column("ARCHIVE", copy, "DEFAULT_RIGHTS"), "1");
            EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.SECURITY S JOIN DOCSADM.PROFILE P ON "
                                       "P.SYSTEM_ID = S.THING WHERE S.PERSONORGROUP = 0 AND P.DOCNUMBER = " +
                                           to_string(copy)),
                      0);
            ASSERT_TRUE(removal_->RemoveDocument("ARCHIVE", copy, "ARCHIVE"));
            ASSERT_TRUE(program_->ConnectLibrary("DOCS"));
        }
    }
}

}  // namespace
}  // namespace transfer_test
