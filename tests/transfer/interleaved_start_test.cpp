// Another computer's run starts while this one fixes up a copy's first
// version, the two interleaved inside each other: the start stopped between
// any two of its steps (the records read, the looks for a document that
// names a file, the take of a record, the file's deletion) while the fix-up
// goes on, and the fix-up stopped between any two of its own (statements
// outside its unit, file deletions and links) while the start goes on. A
// record of a killed run's removal stands beside, so that the start also
// stops at another file while it holds the fix-up's record. Every version
// of the copy names a file that stands, with its source's content, in a
// Copy, a Move and a Transfer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "removal/recorded_files.h"
#include "test_support/interleaving.h"
#include "test_support/other_computer.h"
#include "transfer_fixture.h"

namespace {

using transfer_test::TransferTest;
namespace op = dmsim::op;

struct ModeCase {
    const char* name;
    forms::OptionButton forms::Dorvane::*option;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class InterleavedStartTest : public TransferTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(InterleavedStartTest, EveryVersionOfTheCopyKeepsItsFile) {
    StartProgram();
    (Window().*GetParam().option).Select();
    Window().CheckMetaData.SetValue(0);
    test_support::Computer other(dir_.path(), "PC2", clock_);
    ASSERT_TRUE(other.started);
    core::Program& pc2 = other.app->program;
    ASSERT_TRUE(pc2.ConnectLibrary("ARCHIVE"));
    const std::string storage = Value("ARCHIVE", "SELECT LOCATION FROM DOCSADM.DOCSERVERS");
    ASSERT_FALSE(storage.empty());
    const std::string leftover = storage + "LEFTOVER.DOC";

    // One interleaving: the fix-up hands the turn over after the steps
    // fixUp names, the start after those start names. Answers the fix-up's
    // steps, and the step after which its unit had committed.
    int cases = 0;
    struct Ran {
        int fixUpSteps = 0;
        int committedAt = -1;
        int startSteps = 0;
        bool stoppedEverywhere = false;
    };
    auto run = [&](const std::vector<int>& fixUp, const std::vector<int>& start) {
        // What a killed run's removal left: a record whose file stands.
        std::ofstream(leftover) << "left behind";
        Db("ARCHIVE").Exec("INSERT INTO DOCSADM.COMPONENTS (DOCNUMBER, VERSION_ID, PATH, ALTERNATE_PATH) "
                           "VALUES (-1, 0, 'LEFTOVER.DOC', ?)",
                           {storage});
        ClearLog();
        const int32_t doc = MakeDocument("Lease " + std::to_string(++cases));
        const auto contents = FileContents("DOCS", doc);

        test_support::Interleaving turns(fixUp, start);
        Ran ran;
        bool counting = false;
        bool inUnit = false;
        auto& faults = Faults();
        faults.Clear();
        // The fix-up's steps: from its first read to the first statement
        // after it, outside its unit (a unit holds the library's write lock).
        faults.On(op::kSqlExecute).ForLibrary("ARCHIVE").ForStatement("MIN(CASE WHEN VERSION_LABEL = '1'").Before([&] {
            counting = true;
        });
        faults.On(op::kSqlExecute).ForLibrary("ARCHIVE").ForStatement("SET FORCE_VERSION_RO").Before([&] {
            counting = false;
        });
        auto fixUpStep = [&] {
            if (counting && !inUnit) turns.Step(0);
        };
        faults.On(op::kSqlExecute).ForLibrary("ARCHIVE").Before(fixUpStep);
        faults.On(op::kFileDelete).Before(fixUpStep);
        faults.On(op::kFileLink).Before(fixUpStep);
        faults.On(op::kSqlExecute).ForLibrary("ARCHIVE").ForStatement("BEGIN TRANSACTION").Before([&] {
            if (counting) inUnit = true;
        });
        for (const char* end : {"COMMIT TRANSACTION", "ROLLBACK TRANSACTION"}) {
            faults.On(op::kSqlExecute).ForLibrary("ARCHIVE").ForStatement(end).Before([&] {
                if (inUnit && ran.committedAt < 0) ran.committedAt = turns.Steps(0);
                inUnit = false;
            });
        }
        auto& otherFaults = other.emulator.Faults();
        otherFaults.Clear();
        otherFaults.On(op::kSqlExecute).ForLibrary("ARCHIVE").Before([&] { turns.Step(1); });
        otherFaults.On(op::kFileDelete).Before([&] { turns.Step(1); });

        int32_t result = 0;
        turns.Run([&] { result = Transfer(doc); }, [&] { removal::FinishRecordedRemovals(pc2); });
        faults.Clear();
        otherFaults.Clear();

        // A start that takes over the placeholder's record leaves the
        // copied file its own name, which a later version of the copy may
        // need: that attempt fails, and the next one builds the copy.
        if (result == 0 && CountLines("is another run's to remove") > 0) result = Transfer(doc);
        EXPECT_GT(result, 0) << LogText();
        const int32_t copy = CopyOf(doc);
        EXPECT_EQ(FileContents("ARCHIVE", copy), contents) << other.Story("ARCHIVE") << LogText();
        ran.fixUpSteps = turns.Steps(0);
        ran.startSteps = turns.Steps(1);
        ran.stoppedEverywhere = turns.StoppedEverywhere(0) && turns.StoppedEverywhere(1);
        return ran;
    };

    // Each side alone first: how many steps the fix-up takes.
    const Ran alone = run({}, {});
    ASSERT_GT(alone.committedAt, 0);
    ASSERT_GT(alone.fixUpSteps, alone.committedAt);
    int tried = 0;
    for (int s = 0; !HasFailure(); ++s) {
        bool reached = false;
        // The fix-up stopped at each of its steps while the start runs to
        // its s-th, then the fix-up to its end.
        for (int f = 0; f <= alone.fixUpSteps && !HasFailure(); ++f) {
            SCOPED_TRACE("the fix-up stopped after step " + std::to_string(f) + ", the start after step " +
                         std::to_string(s));
            const Ran ran = run({f}, {s});
            reached = reached || ran.stoppedEverywhere;
            ++tried;
        }
        // Once the fix-up's unit committed, the start holds what it read
        // while the fix-up goes on to each later step.
        for (int f = alone.committedAt + 1; f <= alone.fixUpSteps && !HasFailure(); ++f) {
            SCOPED_TRACE("the fix-up stopped after its unit, the start after step " + std::to_string(s) +
                         ", the fix-up after step " + std::to_string(f));
            const Ran ran = run({alone.committedAt, f}, {s});
            reached = reached || ran.stoppedEverywhere;
            ++tried;
        }
        if (!reached) break;
    }
    EXPECT_GT(tried, 50);
}

INSTANTIATE_TEST_SUITE_P(Modes, InterleavedStartTest,
                         ::testing::Values(ModeCase{"Copy", &forms::Dorvane::OptionCopy},
                                           ModeCase{"Move", &forms::Dorvane::OptionMove},
                                           ModeCase{"Transfer", &forms::Dorvane::OptionTransfer}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
