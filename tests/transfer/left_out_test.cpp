// A failure that recurs on every attempt: on an attempt that leaves such a
// failure out, a step the copy can stand without is left out (the copy
// stands, an Error line names the step and the refused statement), and
// every other step still fails the document. A first attempt fails either.

#include "transfer_fixture.h"

namespace transfer_test {
namespace {

using std::to_string;

using LeftOutTest = TransferTest;

TEST_F(LeftOutTest, OnlyTheStepsACopyCanStandWithoutAreLeftOut) {
    StartProgram();
    Window().CheckMakeReadOnlyTarget.SetValue(1);
    struct Case {
        const char* name;
        const char* library;
        const char* statement;  // a part of the statement the library refuses
        const char* without;    // what the copy goes without; none: the document fails
    };
    const Case cases[] = {
        {"people columns", "ARCHIVE", "SET AUTHOR = (SELECT", "its author and typist"},
        {"dates", "ARCHIVE", "SET CREATION_DATE = TRY_CAST", "its dates"},
        {"read-only mark of the copy", "ARCHIVE", "SET READONLY = 'Y', STATUS = 19", "its read-only mark"},
        {"people links of the source", "DOCS", "FTBNAME = 'PEOPLE'", "its author and typist"},
        {"history of the source", "DOCS", "B ON B.SYSTEM_ID = A.AUTHOR", "its history"},
        {"related items of the source", "DOCS", "RELATED R WHERE (R.ITEM1", "its related items"},
        {"security of the copy", "ARCHIVE", "SECURITY (PERSONORGROUP, ACCESSRIGHTS, THING)", nullptr},
        {"record of the copy", "ARCHIVE", "'Copied from #", nullptr},
        {"trustees of the source", "DOCS", "S.ACCESSRIGHTS FROM", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dmsim::DocumentSpec spec;
        spec.name = c.name;
        spec.author = "JSMITH";
        spec.typist = "MJONES";
        spec.versions = {dmsim::Version("text")};
        spec.trustees = {dmsim::User("JSMITH", 255)};
        const int32_t source = docs_->Create(spec);
        Faults().Clear();
        Faults().On(dmsim::op::kSqlExecute).ForLibrary(c.library).ForStatement(c.statement).FailStatement(
            547, "The statement conflicted with a constraint.");
        // A first failure fails the document whatever the step.
        ClearLog();
        EXPECT_EQ(TransferOn(source, {0, 0}), 0) << LogText();
        EXPECT_EQ(CopyOf(source), 0);
        // An Error entry names the refused statement: on its line, or, for a
        // read raised as a DM error, in the description under it.
        bool named = false;
        const auto lines = PlainLogLines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind("Error: ", 0) != 0) continue;
            named |= lines[i].find(c.statement) != std::string::npos ||
                     (i + 1 < lines.size() && lines[i + 1].find(c.statement) != std::string::npos);
        }
        EXPECT_TRUE(named) << LogText();

        ClearLog();
        const int32_t copy = TransferOn(source, {2, 0});
        const std::string line = "Error: Document #" + to_string(source) + " of library DOCS is archived into "
                                 "library ARCHIVE without ";
        if (!c.without) {
            EXPECT_EQ(copy, 0) << LogText();
            EXPECT_FALSE(LogHas(line)) << LogText();
            EXPECT_EQ(CopyOf(source), 0);
            continue;
        }
        ASSERT_GT(copy, 0) << LogText();
        EXPECT_EQ(CopyOf(source), copy);
        EXPECT_EQ(transfer_->StepsLeftOut(), 1);
        named = false;
        for (const auto& l : PlainLogLines()) {
            if (l.rfind(line + c.without + ", left out on attempt 3: library " + c.library + " refused ", 0) == 0 &&
                l.find(c.statement) != std::string::npos && l.find("SQL Error #547") != std::string::npos) {
                named = true;
            }
        }
        EXPECT_TRUE(named) << LogText();
        EXPECT_FALSE(LogHas("will be tried again")) << LogText();
    }
}

// The limit's last attempt leaves a recurring failure out when it comes
// before the third; the first attempt never does.
TEST_F(LeftOutTest, TheLastAttemptTheLimitAllowsLeavesOut) {
    StartProgram();
    Faults().On(dmsim::op::kSqlExecute).ForLibrary("ARCHIVE").ForStatement("SET CREATION_DATE = TRY_CAST")
        .FailStatement(547, "The statement conflicted with a constraint.");
    const int32_t source = MakeDocument();
    EXPECT_EQ(TransferOn(source, {0, 1}), 0);
    EXPECT_GT(TransferOn(source, {1, 1}), 0) << LogText();
    EXPECT_TRUE(LogHas("without its dates, left out on attempt 2: ")) << LogText();
}

// A copy whose dates were left out keeps the DM's stamps, and the DM's own
// rows of it that tell them from an edit: the untouched copy a cut run left
// is removed and built anew, not kept as edited, whether its source has a
// profile date or not, and whether the run was cut at the copy's security
// or after its history (at its arrival entry). Its removal is refused at the
// cut.
TEST_F(LeftOutTest, DatesLeftOutAreNoSignTheRunWroteThem) {
    StartProgram();
    int index = 0;
    for (const bool undated : {true, false}) {
        for (const char* cut : {"SECURITY (PERSONORGROUP, ACCESSRIGHTS, THING)", "'Copied from #"}) {
            SCOPED_TRACE(std::string(undated ? "no profile date, " : "") + "cut at " + cut);
            const int32_t source = MakeDocument("Lease " + to_string(++index));
            if (undated) {
                Sql("DOCS", "UPDATE DOCSADM.PROFILE SET LAST_PRF_EDIT_DATE = NULL WHERE DOCNUMBER = " +
                                to_string(source));
            }
            Faults().On(dmsim::op::kProfileAddVersion).ForLibrary("ARCHIVE").Before([this] {
                clock_.Advance(std::chrono::seconds(2));
            });
            Faults().On(dmsim::op::kSqlExecute).ForLibrary("ARCHIVE").ForStatement("SET CREATION_DATE = TRY_CAST")
                .FailStatement(547, "The statement conflicted with a constraint.");
            RefuseOnce("ARCHIVE", cut);
            RefuseOnce("ARCHIVE", "SELECT P.STATUS, A.APPLICATION FROM");
            EXPECT_EQ(TransferOn(source, {2, 0}), 0) << LogText();
            ASSERT_EQ(Documents("ARCHIVE"), 1) << LogText();
            Faults().Clear();
            clock_.Advance(std::chrono::minutes(3));
            ClearLog();

            const int32_t copy = TransferOn(source, {0, 0});

            EXPECT_GT(copy, 0) << LogText();
            EXPECT_TRUE(LogHas("left by an interrupted run - removing it")) << LogText();
            EXPECT_FALSE(LogHas("edited after that run")) << LogText();
            EXPECT_EQ(Documents("ARCHIVE"), 1);
            ASSERT_TRUE(removal_->RemoveDocument("ARCHIVE", copy, "ARCHIVE"));
            ASSERT_TRUE(program_->ConnectLibrary("DOCS"));
        }
    }
}

// A Move whose copy went without something a failure that recurred left out
// keeps its source on every path: the copy's mark says so, and a run that
// finishes the Move, long after the attempt that left it out, reads it
// there. Here the source's record of the Move is refused the first time.
TEST_F(LeftOutTest, AMoveFinishedLaterKeepsItsSourceWhenItsCopyWentWithoutSomething) {
    StartProgram();
    Window().OptionMove.Select();
    const int32_t source = MakeDocument();
    const std::string n = to_string(source);
    const int64_t history = Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + n);
    Faults().On(dmsim::op::kSqlExecute).ForLibrary("ARCHIVE").ForStatement("ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, "
                                                                           "VERSION_LABEL").Times(1)
        .FailStatement(547, "The statement conflicted with a constraint.");
    RefuseOnce("DOCS", "'Moved to ARCHIVE'");
    EXPECT_EQ(TransferOn(source, {2, 0}), 0) << LogText();
    const int32_t copy = CopyOf(source);
    ASSERT_GT(copy, 0) << LogText();
    Faults().Clear();
    ClearLog();

    EXPECT_EQ(TransferOn(source, {0, 0}), copy) << LogText();

    EXPECT_TRUE(LogHas("finishing what an earlier run left of its transfer")) << LogText();
    EXPECT_TRUE(LogHas("Error: Document #" + n + " is NOT moved and stays in library DOCS")) << LogText();
    EXPECT_TRUE(Exists("DOCS", source));
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + n +
                                " AND ACTIVITY_TYPE <> 0"),
              history);
}

// A name the target's form rejects is never left out: on an attempt that
// leaves recurring failures out too, the document fails with its failure
// lines only, and no line says it was archived.
TEST_F(LeftOutTest, ARejectedNameFailsTheDocumentOnEveryAttempt) {
    StartProgram();
    Faults().On(dmsim::op::kColumnSetValue).ForLibrary("ARCHIVE").ForName("DOCNAME").Raise(
        -2147217150, "DOCSObjects", "The name is not valid for this form");
    const int32_t source = MakeDocument();
    for (const transfer::Attempt attempt : {transfer::Attempt{0, 0}, transfer::Attempt{2, 0}}) {
        ClearLog();
        EXPECT_EQ(TransferOn(source, attempt), 0) << LogText();
        EXPECT_TRUE(LogHas("did not take the name")) << LogText();
        EXPECT_FALSE(LogHas("is archived into library")) << LogText();
        EXPECT_EQ(CopyOf(source), 0);
        EXPECT_EQ(Documents("ARCHIVE"), 0);
    }
}

}  // namespace
}  // namespace transfer_test
