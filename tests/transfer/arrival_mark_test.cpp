// Whether a copy a run left unfinished was edited since: judged from what the
// run recorded with its write of the copy's dates, whatever the DM's rows
// beside it say; before that record, from the DM's stamps of the run.

#include "transfer/arrival_mark.h"

#include <gtest/gtest.h>

#include <string>

#include "transfer/date_values.h"

namespace transfer {
namespace {

// What the mark says of the copy's dates.
enum class Record { Written, Pending, EarlierBuild };

struct JudgeCase {
    const char* name;
    Record record;
    SourceEdits source;  // the source's dates the mark keeps ("" none)
    SourceEdits left;    // the copy's dates the mark recorded the run left ("" none)
    SourceEdits copy;    // the copy's dates now
    RunStamps run;
    CopyEdit expected;
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

class JudgeCopyEditTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeCopyEditTest, FromWhatTheRunRecordedItWrote) {
    const JudgeCase& c = GetParam();
    ArrivalMark mark;
    mark.EditsKnown = true;
    mark.ContentEdited = DaySerial(c.source.Content);
    mark.ProfileEdited = DaySerial(c.source.Profile);
    mark.ContentLeft = DaySerial(c.left.Content);
    mark.ProfileLeft = DaySerial(c.left.Profile);
    mark.DatesRecorded = c.record == Record::Written;
    mark.DatesPending = c.record == Record::Pending;
    EXPECT_EQ(JudgeCopyEdit(mark, c.copy, c.source, c.run), c.expected);
}

// The source's dates, the copy's creation and the DM's stamps as the run
// made them, and an archivist's edit three minutes later.
const char* const kSource = "2020-03-01 09:00:00.750";
const char* const kCreated = "2021-03-05 14:30:00";
const char* const kStamped = "2021-03-05 14:30:07";
const char* const kEdited = "2021-03-05 14:33:00";
// The run's stamps: its DM rows up to the last version it added, or only
// the creation once its history copy took those rows away.
const RunStamps kDmRows{DaySerial(kStamped), true};
const RunStamps kCreationOnly{DaySerial(kCreated), false};
// An archivist's edit under the program's own user, with the DM's row of
// it: the run's stamps would reach the edit.
const RunStamps kOwnUsersEditRow{DaySerial(kEdited), true};

INSTANTIATE_TEST_SUITE_P(
    Cases, JudgeCopyEditTest,
    ::testing::Values(
        // Recorded with the write: any other date is an edit, whoever's DM
        // rows stand beside it.
        JudgeCase{"DatesWritten", Record::Written, {kSource, kSource}, {}, {kSource, kSource}, kCreationOnly,
                  CopyEdit::None},
        JudgeCase{"ProfileEditedAfterTheDates", Record::Written, {kSource, kSource}, {}, {kSource, kEdited},
                  kCreationOnly, CopyEdit::Edited},
        JudgeCase{"EditedUnderTheProgramsUserAfterTheDates", Record::Written, {kSource, kSource}, {},
                  {kEdited, kSource}, kOwnUsersEditRow, CopyEdit::Edited},
        JudgeCase{"BothEditedUnderTheProgramsUserAfterTheDates", Record::Written, {kSource, kSource}, {},
                  {kEdited, kEdited}, kOwnUsersEditRow, CopyEdit::Edited},
        // The source has no such date: the copy keeps the DM's stamp,
        // recorded as the run's, however long after the creation.
        JudgeCase{"NoSourceDateStampRecorded", Record::Written, {kSource, ""}, {"", kStamped}, {kSource, kStamped},
                  kCreationOnly, CopyEdit::None},
        JudgeCase{"NoSourceContentDateStampRecorded", Record::Written, {"", kSource}, {kStamped, ""},
                  {kStamped, kSource}, kCreationOnly, CopyEdit::None},
        JudgeCase{"NoSourceDateEditedSince", Record::Written, {kSource, ""}, {"", kStamped}, {kSource, kEdited},
                  kCreationOnly, CopyEdit::Edited},
        // Not written yet: the DM's stamps of the run, whatever they equal.
        JudgeCase{"DatesNotYetWritten", Record::Pending, {kSource, kSource}, {}, {kStamped, kCreated}, kDmRows,
                  CopyEdit::None},
        JudgeCase{"EditedBeforeTheDates", Record::Pending, {kSource, kSource}, {}, {kEdited, kCreated}, kDmRows,
                  CopyEdit::Edited},
        JudgeCase{"AStampOnTheSourcesDate", Record::Pending, {kCreated, kCreated}, {}, {kStamped, kCreated}, kDmRows,
                  CopyEdit::None},
        JudgeCase{"NoStampsToTellBy", Record::Pending, {kSource, kSource}, {}, {kStamped, kCreated}, RunStamps{},
                  CopyEdit::Untold},
        // A mark of an earlier build, as that build judged it.
        JudgeCase{"EarlierBuildDatesWritten", Record::EarlierBuild, {kSource, kSource}, {}, {kSource, kSource},
                  kCreationOnly, CopyEdit::None},
        JudgeCase{"EarlierBuildEditedAfterTheDates", Record::EarlierBuild, {kSource, kSource}, {},
                  {kSource, kEdited}, kCreationOnly, CopyEdit::Edited}),
    [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace transfer
