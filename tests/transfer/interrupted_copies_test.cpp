// What a run killed in the middle of a transfer leaves in the target, and
// how the next transfer of the document puts it right before it builds
// anything: one copy, no row naming a missing file, no file nobody names.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

#include "dmsim/date_text.h"
#include "dmsim/queue_table.h"
#include "removal/first_version_name.h"
#include "transfer/arrival_mark.h"
#include "transfer_fixture.h"

namespace transfer_test {
namespace {

using std::to_string;
namespace fs = std::filesystem;

class InterruptedCopiesTest : public TransferTest {
protected:
    // The emulator's clock as it writes dates, some seconds on.
    std::string ClockText(int secondsLater = 0) {
        return dmsim::FormatUtc(clock_.Now() + std::chrono::seconds(secondsLater));
    }

    // A partial copy of the source in ARCHIVE, as a killed run leaves it:
    // the profile and its first version only.
    int32_t MakePartialCopy(const std::string& name = "Lease") {
        dmsim::DocumentSpec spec;
        spec.name = name;
        spec.versions = {dmsim::Version("first draft")};
        return archive_->Create(spec);
    }

    // A copy of the source in ARCHIVE cut in its first-version fix-up: the
    // placeholder version is gone and the second version is the first by
    // its row. Answers the copy, that version's file and the name the fix-up
    // gives it.
    struct Promoted {
        int32_t copy;
        fs::path file;
        std::string renamed;
    };
    Promoted PromoteSecondVersion(int32_t source) {
        dmsim::DocumentSpec spec;
        spec.name = "Lease";
        spec.versions = {dmsim::Version("placeholder"), dmsim::Version("first draft")};
        const int32_t partial = MarkThenMake(source, [&] { return archive_->Create(spec); });
        const auto files = FilePaths("ARCHIVE", partial);
        const std::string n = to_string(partial);
        Sql("ARCHIVE", "DELETE FROM DOCSADM.COMPONENTS WHERE DOCNUMBER = " + n +
                           " AND VERSION_ID = (SELECT MIN(VERSION_ID) FROM DOCSADM.VERSIONS WHERE DOCNUMBER = " + n +
                           ")");
        Sql("ARCHIVE", "DELETE FROM DOCSADM.VERSIONS WHERE DOCNUMBER = " + n + " AND VERSION = 1");
        fs::remove(files[0]);
        const std::string name = fs::path(files[1]).filename().string();
        auto renamed = removal::FirstVersionFileName(name);
        EXPECT_TRUE(renamed && *renamed != name);
        return {partial, fs::path(files[1]), renamed.value_or(name)};
    }

    // The files of ARCHIVE's storage that no component row names, and the
    // component rows that name no file.
    std::pair<std::set<std::string>, std::set<std::string>> StrayFilesAndRows() {
        std::set<std::string> named;
        auto rows = Db("ARCHIVE").Query(
            "SELECT P.DOCSERVER_LOC || P.PATH || C.PATH FROM DOCSADM.COMPONENTS C JOIN DOCSADM.PROFILE P ON "
            "P.DOCNUMBER = C.DOCNUMBER");
        std::set<std::string> missing;
        for (auto& r : rows.rows) {
            const std::string path = dmsim::AsText(r[0]);
            named.insert(fs::path(path).lexically_normal().string());
            if (!fs::exists(path)) missing.insert(path);
        }
        std::set<std::string> stray;
        for (auto& e : fs::recursive_directory_iterator(Db("ARCHIVE").DocServerLoc())) {
            if (!e.is_regular_file()) continue;
            const std::string path = e.path().lexically_normal().string();
            if (!named.count(path)) stray.insert(path);
        }
        return {stray, missing};
    }
};

// One copy in the end, whatever the killed run got as far as.
TEST_F(InterruptedCopiesTest, TheNextTransferLeavesOneCopy) {
    struct Case {
        const char* name;
        // Makes the leftovers for the source; answers the documents of
        // ARCHIVE that must survive.
        std::function<std::set<int32_t>(int32_t)> leave;
        const char* logged;
        bool metadataOnly = false;
    };
    const Case cases[] = {
        {"half-built copy",
         [this](int32_t source) {
             MarkThenMake(source, [this] { return MakePartialCopy(); });
             return std::set<int32_t>{};
         },
         "left by an interrupted run - removing it"},
        {"half-built copy of a metadata-only run, with the file the DM made for it",
         [this](int32_t source) {
             MarkThenMake(source, [this] { return MakePartialCopy(); });
             return std::set<int32_t>{};
         },
         "left by an interrupted run - removing it", true},
        {"killed between the save and the numbering",
         [this](int32_t source) {
             // Someone's document of the same name made before the run is
             // no leftover of it.
             const int32_t older = MakePartialCopy();
             MarkArrival(source, 0);
             MakePartialCopy();
             return std::set<int32_t>{older};
         },
         "left by an interrupted run - removing it"},
        {"complete copy whose mark stayed",
         [this](int32_t source) {
             // Its queue row not ended.
             EXPECT_GT(TransferOn(source, {}), 0);
             return std::set<int32_t>{};
         },
         "finishing what an earlier run left of its transfer"},
        {"first version renamed, its row not yet",
         [this](int32_t source) {
             // The placeholder is gone, the second version's file carries
             // the first version's name, its row the old one.
             const auto cut = PromoteSecondVersion(source);
             fs::rename(cut.file, cut.file.parent_path() / cut.renamed);
             return std::set<int32_t>{};
         },
         "left by an interrupted run - removing it"},
        {"first version renamed with its row, the old name still beside it",
         [this](int32_t source) {
             // Killed after the row took the new name, before the old one
             // went: both names are the one file.
             const auto cut = PromoteSecondVersion(source);
             fs::create_hard_link(cut.file, cut.file.parent_path() / cut.renamed);
             Sql("ARCHIVE", "UPDATE DOCSADM.COMPONENTS SET PATH = '" + cut.renamed + "' WHERE DOCNUMBER = " +
                                to_string(cut.copy));
             return std::set<int32_t>{};
         },
         "left by an interrupted run - removing it"},
    };
    StartProgram();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t doc : Named("ARCHIVE", "Lease")) ASSERT_TRUE(removal_->RemoveDocument("ARCHIVE", doc, "ARCHIVE"));
        ASSERT_TRUE(program_->ConnectLibrary("DOCS"));
        Window().CheckMetaData.SetValue(c.metadataOnly ? 1 : 0);
        const int32_t source = MakeDocument();
        const auto kept = c.leave(source);
        ClearLog();
        const int32_t copy = Transfer(source);
        ASSERT_GT(copy, 0) << LogText();
        EXPECT_TRUE(LogHas(c.logged)) << LogText();
        std::set<int32_t> expected = kept;
        expected.insert(copy);
        const auto named = Named("ARCHIVE", "Lease");
        EXPECT_EQ(std::set<int32_t>(named.begin(), named.end()), expected);
        EXPECT_EQ(Labels("ARCHIVE", copy), Labels("DOCS", source));
        EXPECT_EQ(Marks(), 0);
        const auto [stray, missing] = StrayFilesAndRows();
        EXPECT_TRUE(stray.empty()) << *stray.begin();
        EXPECT_TRUE(missing.empty()) << *missing.begin();
    }
}

// Killed between the save and the numbering of the mark, a run leaves a
// copy named as the transfer named it: with the library's name appended,
// shortened to fit, or as it was under the option the killed run had. The
// mark keeps that name; a mark of an earlier build, which keeps none, finds
// the copy under each name the transfer gives it now.
TEST_F(InterruptedCopiesTest, AHalfBuiltCopyIsFoundUnderEveryNameTheTransferGivesIt) {
    const std::string longName = "Budget 2019 " + std::string(238, 'x');
    struct Case {
        const char* name;
        std::string source;
        bool append;           // now
        std::string leftName;  // of the copy the killed run left
        bool earlierBuild = false;  // its mark keeps no name
    };
    const Case cases[] = {
        {"with the library's name", "Budget 2019", true, "Budget 2019 - ARCHIVE"},
        {"shortened for the library's name", longName, true, longName.substr(0, 245) + " - ARCHIVE"},
        {"with the library's name, the option cleared since", "Budget 2019", false, "Budget 2019 - ARCHIVE"},
        {"without it, the option set since", "Budget 2019", true, "Budget 2019"},
        {"by an earlier build, with the library's name, the option cleared since", "Budget 2019", false,
         "Budget 2019 - ARCHIVE", true},
        {"by an earlier build, without it, the option set since", "Budget 2019", true, "Budget 2019", true},
    };
    StartProgram();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window().CheckAppendLibName.SetValue(c.append ? 1 : 0);
        const int32_t source = MakeDocument(c.source);
        const int64_t before = Documents("ARCHIVE");
        const int32_t mark = MarkArrival(source, 0, c.leftName);
        if (c.earlierBuild) {
            Sql("ARCHIVE", "UPDATE DOCSADM.ACTIVITYLOG SET KEYSTROKES = 0 WHERE SYSTEM_ID = " + to_string(mark));
        }
        const int32_t left = MakePartialCopy(c.leftName);
        ClearLog();

        const int32_t copy = Transfer(source);

        ASSERT_GT(copy, 0) << LogText();
        EXPECT_FALSE(Exists("ARCHIVE", left));
        EXPECT_EQ(Documents("ARCHIVE"), before + 1);
        EXPECT_EQ(Marks(), 0);
    }
}

// A half-built copy that cannot be removed stops the transfer: nothing new
// is built beside it, and its mark stays for the next try.
TEST_F(InterruptedCopiesTest, AnUnremovableHalfBuiltCopyStopsTheTransfer) {
    StartProgram();
    const int32_t source = MakeDocument();
    const int32_t partial = MarkThenMake(source, [this] { return MakePartialCopy(); });
    Faults()
        .On(dmsim::op::kSqlExecute)
        .ForLibrary("ARCHIVE")
        .ForStatement("DELETE FROM DOCSADM.PROFILE WHERE DOCNUMBER")
        .Times(1)
        .FailStatement(547, "The DELETE statement conflicted with a REFERENCE constrain");
    EXPECT_EQ(Transfer(source), 0);
    EXPECT_TRUE(LogHas("Error: The incomplete copy #" + to_string(partial) + " of document #" + to_string(source) +
                       " in library ARCHIVE could not be removed"));
    EXPECT_EQ(Documents("ARCHIVE"), 1);
    EXPECT_EQ(Marks(), 1);

    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    EXPECT_EQ(Documents("ARCHIVE"), 1);
    EXPECT_EQ(Marks(), 0);
}

// A copy that stands complete while its queue row could not be ended is
// only finished by a later run when the source is as the copy was built
// from it; a source renamed or edited since, within the same minute too, is
// copied again and the copy replaced: one copy, one record of it.
TEST_F(InterruptedCopiesTest, ACopyWhoseRowDidNotEndIsFinishedOnlyWhenItsSourceIsUnchanged) {
    struct Case {
        const char* name;
        const char* edit;  // made to the source after the copy
        const char* nameAfter;
        bool contentChanged;
        bool copiedAgain;
    };
    const Case cases[] = {
        {"renamed", "DOCNAME = 'Lease renamed', LAST_PRF_EDIT_DATE = '2026-03-02 11:00:00.000'", "Lease renamed",
         false, true},
        {"edited within the same minute", "LAST_EDIT_DATE = '2026-03-02 10:00:40.250'", "Lease", true, true},
        {"renamed within the same second", "DOCNAME = 'Lease renamed', LAST_PRF_EDIT_DATE = '2026-03-02 10:00:00.850'",
         "Lease renamed", false, true},
        {"not edited", "", "Lease", false, false},
    };
    StartProgram();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"Lease", "Lease renamed"}) {
            for (int32_t doc : Named("ARCHIVE", name)) ASSERT_TRUE(removal_->RemoveDocument("ARCHIVE", doc, "ARCHIVE"));
        }
        ASSERT_TRUE(program_->ConnectLibrary("DOCS"));
        const int32_t source = MakeDocument();
        const std::string n = to_string(source);
        Sql("DOCS", "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = '2026-03-02 10:00:00.100', LAST_PRF_EDIT_DATE = "
                    "'2026-03-02 10:00:00.050' WHERE DOCNUMBER = " + n);
        // Built and recorded; the run could not end the queue row.
        clock_.Advance(std::chrono::minutes(1));
        ASSERT_GT(transfer_->TransferDocument("DOCS", "ARCHIVE", source), 0) << LogText();
        if (*c.edit) Sql("DOCS", std::string("UPDATE DOCSADM.PROFILE SET ") + c.edit + " WHERE DOCNUMBER = " + n);
        if (c.contentChanged) std::ofstream(FilePaths("DOCS", source).back(), std::ios::trunc) << "edited text";
        ClearLog();

        const int32_t copy = Transfer(source);

        ASSERT_GT(copy, 0) << LogText();
        EXPECT_EQ(LogHas("finishing what an earlier run left of its transfer"), !c.copiedAgain) << LogText();
        EXPECT_EQ(LogHas("was edited since its copy"), c.copiedAgain) << LogText();
        EXPECT_EQ(CopyOf(source), copy);
        EXPECT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE ACTIVITY_TYPE IN (0, 24) AND "
                                   "REF_DOCUMENT = " + n),
                  1);
        EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + n +
                                    " AND ACTIVITY_DESC LIKE 'Copied to%'"),
                  1);
        EXPECT_EQ(Documents("ARCHIVE"), 1);
        EXPECT_EQ(Column("ARCHIVE", copy, "DOCNAME").rfind(c.nameAfter, 0), 0u) << Column("ARCHIVE", copy, "DOCNAME");
        EXPECT_EQ(FileContents("ARCHIVE", copy), FileContents("DOCS", source));
        EXPECT_EQ(Marks(), 0);
    }
}

// A copy that lacks a version whose file is lost, and whose record in the
// source was refused, is no complete copy for the next run: it stays the
// incomplete copy it is, recorded once, and the first complete copy
// replaces it.
TEST_F(InterruptedCopiesTest, AnIncompleteCopyIsNeverFinishedAsComplete) {
    StartProgram();
    const int32_t source = MakeDocument();
    const std::string n = to_string(source);
    const std::string lost = FilePaths("DOCS", source).back();
    const std::string kept = lost + ".kept";
    fs::rename(lost, kept);
    RefuseOnce("DOCS", "INSERT INTO DOCSADM.ACTIVITYLOG");
    EXPECT_EQ(Transfer(source), 0) << LogText();
    Faults().Clear();
    ClearLog();

    EXPECT_EQ(Transfer(source), 0) << LogText();
    EXPECT_FALSE(LogHas("is a complete copy")) << LogText();
    const int32_t incomplete = CopyOf(source);
    ASSERT_GT(incomplete, 0);
    EXPECT_EQ(Documents("ARCHIVE"), 1);
    EXPECT_EQ(Labels("ARCHIVE", incomplete).size(), Labels("DOCS", source).size() - 1);
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + n +
                                " AND ACTIVITY_DESC LIKE 'Copied to%'"),
              1);
    EXPECT_EQ(Marks(), 0);

    fs::rename(kept, lost);
    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    EXPECT_EQ(Documents("ARCHIVE"), 1);
    EXPECT_EQ(Labels("ARCHIVE", copy), Labels("DOCS", source));
}

// The start's tidy leaves the mark of a copy that lacks versions, even once
// its queue row has gone: the source may not record that copy yet, and
// without the mark a later transfer of the document would build a second
// copy beside it rather than replace it.
TEST_F(InterruptedCopiesTest, TheTidyLeavesTheMarkOfAnIncompleteCopy) {
    StartProgram();
    dmsim::InstallQueueTable(Db("DOCS"));
    const int32_t source = MakeDocument();
    int32_t mark = 0;
    const int32_t partial = MarkThenMake(source, [this] { return MakePartialCopy(); }, &mark);
    RecordEntry("ARCHIVE", "DOCS", partial, source, transfer::kActivityCopy, "Copied from #" + to_string(source));
    ASSERT_TRUE(program_->ConnectLibrary("ARCHIVE"));
    ASSERT_TRUE(transfer::NoteCopyState(*program_, mark, transfer::CopyState::Incomplete));
    ASSERT_TRUE(program_->ConnectLibrary("DOCS"));

    transfer_->TidyTarget("DOCS", "ARCHIVE");
    EXPECT_EQ(Marks(), 1);

    const int32_t copy = Transfer(source);
    ASSERT_GT(copy, 0) << LogText();
    EXPECT_EQ(Documents("ARCHIVE"), 1);
    EXPECT_EQ(Labels("ARCHIVE", copy), Labels("DOCS", source));
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + to_string(source) +
                                " AND ACTIVITY_DESC LIKE 'Copied to%'"),
              1);
    EXPECT_EQ(Marks(), 0);
}

// The start's tidy of a target reads the marks of finished copies, then
// their records, then the queue: a read the library refuses leaves the mark
// for the next run, and says so in a Warning line.
TEST_F(InterruptedCopiesTest, ATidyWhoseReadIsRefusedSaysSo) {
    StartProgram();
    dmsim::InstallQueueTable(Db("DOCS"));
    const int32_t source = MakeDocument();
    // Complete, its queue row ended without a word to the transfer.
    ASSERT_GT(TransferOn(source, {0, 0}), 0) << LogText();
    ASSERT_EQ(Marks(), 1);
    for (const char* read : {"WHERE REF_DOCUMENT < 0 AND ACTIVITY_TYPE = 0", "FROM DOCSADM.ACTIVITYLOG A LEFT OUTER JOIN",
                             "FROM DOCSADM.NEEDS_ARCHIVING"}) {
        SCOPED_TRACE(read);
        ClearLog();
        Faults().On(dmsim::op::kSqlExecute).ForStatement(read).Times(1).FailStatement(547, "Refused");

        transfer_->TidyTarget("DOCS", "ARCHIVE");

        Faults().Clear();
        EXPECT_EQ(Marks(), 1);
        EXPECT_EQ(CountLines("the marks of finished copies in library ARCHIVE stay"), 1u) << LogText();
    }
    ClearLog();
    transfer_->TidyTarget("DOCS", "ARCHIVE");
    EXPECT_EQ(Marks(), 0) << LogText();
    EXPECT_EQ(CountLines("Warning"), 0u) << LogText();
}

// A copy a run left unfinished goes only when what stands allows: one that
// holds the only file left of a version, or the archive's edit of the copy
// on either of its dates or both, stays; each says so in an Error line. The
// run is cut as a kill leaves it: after the copy got its source's dates (at
// its arrival entry, the copy whole, marked, unrecorded), or before (at the
// dates' write, the copy's removal refused too: its dates the DM's own);
// from a source whose version file is removed or emptied, and whose dates
// carry milliseconds or not.
TEST_F(InterruptedCopiesTest, AnUnfinishedCopyStaysWhenWhatItHoldsWouldBeLost) {
    enum class Change {
        Nothing,
        EditCopyContent,
        EditCopyProfile,
        EditCopyBoth,
        EditSourceThenCopy,
        // A content edit with the DM's own row of it, by another user or by
        // the program's.
        EditCopyWithDmRow,
        EditCopyUnderProgramsUser,
        // Both dates edited under the program's user, with the DM's row.
        EditBothUnderProgramsUser,
        LoseVersionFile,
        EmptyVersionFile
    };
    // Before the dates: their write refused; at their record: the record's
    // statement refused, which takes the write back with it.
    enum class Cut { AfterTheDates, BeforeTheDates, AtTheirRecord };
    struct Case {
        Change change;
        bool kept;
        const char* logged;
        bool done;  // the document is done with the kept copy
    };
    const char* const removed = "left by an interrupted run - removing it";
    const char* const edited = "was edited after that run - it stays";
    const char* const lost = "holds version(s) 2 that the source no longer holds with a file - it stays";
    const Case changes[] = {
        {Change::Nothing, false, removed, false},
        {Change::EditCopyContent, true, edited, true},
        {Change::EditCopyProfile, true, edited, true},
        {Change::EditCopyBoth, true, edited, true},
        // Edited in the archive, its source later still: the archive's edit
        // is no less lost for that.
        {Change::EditSourceThenCopy, true, edited, true},
        {Change::EditCopyWithDmRow, true, edited, true},
        {Change::EditCopyUnderProgramsUser, true, edited, true},
        {Change::EditBothUnderProgramsUser, true, edited, true},
        {Change::LoseVersionFile, true, lost, false},
        {Change::EmptyVersionFile, true, lost, false},
    };
    StartProgram();
    int index = 0;
    for (const bool move : {false, true}) {
        for (const Cut cut : {Cut::AfterTheDates, Cut::BeforeTheDates, Cut::AtTheirRecord}) {
            for (const auto& c : changes) {
                // Before the dates, the DM's rows of the program's user are
                // the run's own stamps: an edit that writes one then cannot
                // be told from them.
                if (cut != Cut::AfterTheDates && (c.change == Change::EditCopyUnderProgramsUser ||
                                                  c.change == Change::EditBothUnderProgramsUser)) {
                    continue;
                }
                const bool milliseconds = index % 2 == 0;
                SCOPED_TRACE(std::string(move ? "Move" : "Copy") + ", cut " +
                             (cut == Cut::AfterTheDates    ? "after"
                              : cut == Cut::BeforeTheDates ? "before"
                                                           : "at the record of") +
                             " the copy's dates, change " +
                             to_string(static_cast<int>(c.change)) + (milliseconds ? ", dates with milliseconds" : ""));
                const std::string docName = "Lease " + to_string(++index);
                move ? Window().OptionMove.Select() : Window().OptionCopy.Select();
                const int32_t source = MakeDocument(docName);
                const std::string n = to_string(source);
                // Edited twenty seconds after it was made, as a server that
                // keeps milliseconds dates it or as one that does not.
                const std::string sourceEdited = ClockText(20) + (milliseconds ? ".750" : "");
                Sql("DOCS", "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = '" + sourceEdited +
                                "', LAST_PRF_EDIT_DATE = '" + sourceEdited + "' WHERE DOCNUMBER = " + n);
                const auto contents = FileContents("DOCS", source);
                // Each version the DM adds takes two seconds.
                Faults().On(dmsim::op::kProfileAddVersion).ForLibrary("ARCHIVE").Before([this] {
                    clock_.Advance(std::chrono::seconds(2));
                });
                if (cut == Cut::AfterTheDates) {
                    RefuseOnce("ARCHIVE", move ? "'Moved from" : "'Copied from #");
                } else {
                    RefuseOnce("ARCHIVE", cut == Cut::BeforeTheDates ? ", LAST_PRF_EDIT_DATE = " : "ACTIVITY_POSTED = 'D'");
                    RefuseOnce("ARCHIVE", "SELECT P.STATUS, A.APPLICATION FROM");
                }
                EXPECT_EQ(Transfer(source), 0) << LogText();
                Faults().Clear();
                const auto left = Named("ARCHIVE", docName);
                ASSERT_EQ(left.size(), 1u) << LogText();
                const int32_t copy = left[0];
                ASSERT_EQ(CopyOf(source), 0);
                ASSERT_EQ(Marks(), 1);
                const std::string m = to_string(copy);
                // As the copy's dates stood when the run was cut.
                const bool dated = Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + m +
                                                        " AND julianday(LAST_EDIT_DATE) = julianday('" + sourceEdited + "')") == 1;
                ASSERT_EQ(dated, cut == Cut::AfterTheDates);
                // The archivist's edit, a few minutes after the run.
                clock_.Advance(std::chrono::minutes(3));
                const std::string later = ClockText() + ".250";
                const std::string annotate = "UPDATE DOCSADM.PROFILE SET DOCNAME = DOCNAME || ' (annotated)', ";
                auto lose = [&](bool empty) {
                    const auto path = Db("DOCS").Query(
                        "SELECT P.DOCSERVER_LOC || P.PATH || C.PATH FROM DOCSADM.COMPONENTS C JOIN DOCSADM.VERSIONS V "
                        "ON V.VERSION_ID = C.VERSION_ID JOIN DOCSADM.PROFILE P ON P.DOCNUMBER = V.DOCNUMBER WHERE "
                        "V.DOCNUMBER = " + n + " AND V.VERSION_LABEL = '2'");
                    ASSERT_EQ(path.rows.size(), 1u);
                    const std::string file = dmsim::AsText(path.rows[0][0]);
                    if (empty) {
                        std::ofstream(file, std::ios::trunc);
                    } else {
                        fs::remove(file);
                    }
                };
                switch (c.change) {
                    case Change::Nothing: break;
                    case Change::EditCopyContent:
                        Sql("ARCHIVE", annotate + "LAST_EDIT_DATE = '" + later + "' WHERE DOCNUMBER = " + m);
                        break;
                    case Change::EditCopyProfile:
                        Sql("ARCHIVE", annotate + "LAST_PRF_EDIT_DATE = '" + later + "' WHERE DOCNUMBER = " + m);
                        break;
                    case Change::EditCopyBoth:
                        Sql("ARCHIVE", annotate + "LAST_EDIT_DATE = '" + later + "', LAST_PRF_EDIT_DATE = '" + later +
                                           "' WHERE DOCNUMBER = " + m);
                        break;
                    case Change::EditSourceThenCopy:
                        Sql("ARCHIVE", annotate + "LAST_EDIT_DATE = '" + later + "' WHERE DOCNUMBER = " + m);
                        clock_.Advance(std::chrono::minutes(1));
                        Sql("DOCS", "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = '" + ClockText() +
                                        "' WHERE DOCNUMBER = " + n);
                        break;
                    case Change::EditCopyWithDmRow:
                    case Change::EditCopyUnderProgramsUser:
                    case Change::EditBothUnderProgramsUser: {
                        Sql("ARCHIVE", annotate + "LAST_EDIT_DATE = '" + ClockText() + "'" +
                                           (c.change == Change::EditBothUnderProgramsUser
                                                ? ", LAST_PRF_EDIT_DATE = '" + ClockText() + "'"
                                                : std::string()) +
                                           " WHERE DOCNUMBER = " + m);
                        // The mark is typed by the program's user.
                        const std::string own = "(SELECT TYPIST FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT = -" + n + ")";
                        const std::string typist = c.change != Change::EditCopyWithDmRow
                                                       ? own
                                                       : "(SELECT MIN(SYSTEM_ID) FROM DOCSADM.PEOPLE WHERE SYSTEM_ID <> " +
                                                             own + ")";
                        Sql("ARCHIVE", "INSERT INTO DOCSADM.ACTIVITYLOG (SYSTEM_ID, DOCNUMBER, ACTIVITY_TYPE, "
                                       "ACTIVITY_DESC, REF_DOCUMENT, REF_LIBRARY, AUTHOR, TYPIST, VERSION_LABEL, "
                                       "START_DATE) VALUES (" + to_string(5000000 + index) + ", " + m +
                                       ", 3, 'Edited', 0, 0, " + typist + ", " + typist + ", NULL, '" + ClockText() +
                                       "')");
                        break;
                    }
                    case Change::LoseVersionFile: lose(false); break;
                    case Change::EmptyVersionFile: lose(true); break;
                }
                const std::string name = Column("ARCHIVE", copy, "DOCNAME");
                ClearLog();

                const int32_t result = Transfer(source);

                EXPECT_TRUE(LogHas(c.logged)) << LogText();
                EXPECT_EQ(Exists("ARCHIVE", copy), c.kept);
                // A Move keeps its source beside a kept copy.
                EXPECT_EQ(Exists("DOCS", source), c.kept || !move);
                if (!c.kept) {
                    EXPECT_GT(result, 0) << LogText();
                    EXPECT_EQ(Documents("ARCHIVE"), 1);
                    ASSERT_TRUE(removal_->RemoveDocument("ARCHIVE", result, "ARCHIVE"));
                    ASSERT_TRUE(program_->ConnectLibrary("DOCS"));
                    continue;
                }
                EXPECT_EQ(Column("ARCHIVE", copy, "DOCNAME"), name);
                EXPECT_EQ(FileContents("ARCHIVE", copy), contents);
                EXPECT_EQ(Named("ARCHIVE", docName).size() + Named("ARCHIVE", docName + " (annotated)").size(), 1u);
                EXPECT_TRUE(LogHas("Error: Document #" + m + " in library ARCHIVE, the copy of document #" + n +
                                   " of library DOCS that an interrupted run left unfinished"))
                    << LogText();
                if (c.done) {
                    // Kept as an edited earlier copy is: recorded, as a
                    // Copy's (the source stays), and the document done.
                    EXPECT_EQ(result, copy) << LogText();
                    EXPECT_EQ(CopyOf(source), copy);
                    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + n +
                                                " AND ACTIVITY_DESC = 'Copied to #" + m + "'"),
                              1);
                    EXPECT_EQ(Marks(), 0);
                    if (c.change == Change::EditCopyContent) {
                        // An earlier copy like any other from then on.
                        ClearLog();
                        EXPECT_EQ(Transfer(source), copy) << LogText();
                        EXPECT_TRUE(LogHas("was edited more recently than document #" + n)) << LogText();
                        EXPECT_EQ(Documents("ARCHIVE"), 1);
                    }
                } else {
                    // Nothing is built beside it, and it stays on every later
                    // try.
                    EXPECT_EQ(result, 0);
                    EXPECT_EQ(Documents("ARCHIVE"), 1);
                    EXPECT_EQ(Marks(), 1);
                    EXPECT_EQ(Transfer(source), 0);
                    EXPECT_EQ(TransferOn(source, {4, 0}), 0);
                    EXPECT_EQ(FileContents("ARCHIVE", copy), contents);
                    EXPECT_EQ(Documents("ARCHIVE"), 1);
                }
                Sql("ARCHIVE", "DELETE FROM DOCSADM.ACTIVITYLOG WHERE REF_DOCUMENT < 0");
                ASSERT_TRUE(removal_->RemoveDocument("ARCHIVE", copy, "ARCHIVE"));
                ASSERT_TRUE(program_->ConnectLibrary("DOCS"));
            }
        }
    }
}

// A source without an edit date: the copy keeps the DM's stamp there, and
// the mark records it as the run's own, however long the copy's versions
// took. A copy cut after its dates and left untouched is removed and built
// anew, never kept as an edited one.
TEST_F(InterruptedCopiesTest, ADateTheSourceLacksIsTheRunsOwnStamp) {
    StartProgram();
    for (const std::string column : {"LAST_EDIT_DATE", "LAST_PRF_EDIT_DATE"}) {
        SCOPED_TRACE("the source's " + column + " is empty");
        const std::string docName = "Undated " + column;
        const int32_t source = MakeDocument(docName);
        Sql("DOCS", "UPDATE DOCSADM.PROFILE SET " + column + " = NULL WHERE DOCNUMBER = " + to_string(source));
        // Each version the DM adds takes two seconds.
        Faults().On(dmsim::op::kProfileAddVersion).ForLibrary("ARCHIVE").Before([this] {
            clock_.Advance(std::chrono::seconds(2));
        });
        RefuseOnce("ARCHIVE", "'Copied from #");
        EXPECT_EQ(Transfer(source), 0) << LogText();
        Faults().Clear();
        ASSERT_EQ(Named("ARCHIVE", docName).size(), 1u) << LogText();
        clock_.Advance(std::chrono::minutes(3));
        ClearLog();

        const int32_t copy = Transfer(source);

        EXPECT_GT(copy, 0) << LogText();
        EXPECT_TRUE(LogHas("left by an interrupted run - removing it")) << LogText();
        EXPECT_FALSE(LogHas("edited after that run")) << LogText();
        EXPECT_EQ(Named("ARCHIVE", docName).size(), 1u);
        ASSERT_TRUE(removal_->RemoveDocument("ARCHIVE", copy, "ARCHIVE"));
        ASSERT_TRUE(program_->ConnectLibrary("DOCS"));
    }
}

// A DM stamp that falls on the source's date is still the run's: a copy cut
// before its dates were written, saved in the very second its source was
// edited, is removed and built anew, not kept as an edited one.
TEST_F(InterruptedCopiesTest, AStampThatFallsOnTheSourcesDateIsTheRunsOwn) {
    StartProgram();
    const int32_t source = MakeDocument("Lease stamped");
    const std::string n = to_string(source);
    // The transfer begins a minute on, when the DM saves the copy.
    const std::string saved = ClockText(60);
    Sql("DOCS", "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = '" + saved + "', LAST_PRF_EDIT_DATE = '" + saved +
                    "' WHERE DOCNUMBER = " + n);
    Faults().On(dmsim::op::kProfileAddVersion).ForLibrary("ARCHIVE").Before([this] {
        clock_.Advance(std::chrono::seconds(2));
    });
    RefuseOnce("ARCHIVE", ", LAST_PRF_EDIT_DATE = ");
    RefuseOnce("ARCHIVE", "SELECT P.STATUS, A.APPLICATION FROM");
    EXPECT_EQ(Transfer(source), 0) << LogText();
    Faults().Clear();
    const auto left = Named("ARCHIVE", "Lease stamped");
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(Count("ARCHIVE", "SELECT COUNT(*) FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + to_string(left[0]) +
                                   " AND julianday(LAST_PRF_EDIT_DATE) = julianday('" + saved + "')"),
              1)
        << "the DM's stamp is not the source's date";
    clock_.Advance(std::chrono::minutes(3));
    ClearLog();

    EXPECT_GT(Transfer(source), 0) << LogText();

    EXPECT_TRUE(LogHas("left by an interrupted run - removing it")) << LogText();
    EXPECT_FALSE(LogHas("edited after that run"));
    EXPECT_EQ(Named("ARCHIVE", "Lease stamped").size(), 1u);
}

// A copy kept unfinished is never open wider than its source: a restricted
// source's copy, cut before its security and edited since, keeps its edit
// under its source's default rights and trustees; where those cannot be
// written, under the program's user alone, with an Error line.
TEST_F(InterruptedCopiesTest, AKeptCopyIsNeverOpenWiderThanItsSource) {
    StartProgram();
    int index = 0;
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "its source's security refused" : "its source's security written");
        const std::string docName = "Restricted " + to_string(++index);
        dmsim::DocumentSpec spec;
        spec.name = docName;
        spec.author = "JSMITH";
        spec.versions = {dmsim::Version("secret")};
        spec.trustees = {dmsim::User("JSMITH", 255), dmsim::Group("LEGAL", 45)};
        const int32_t source = docs_->Create(spec);
        RefuseOnce("ARCHIVE", "UPDATE DOCSADM.PROFILE SET DEFAULT_RIGHTS");
        RefuseOnce("ARCHIVE", "SELECT P.STATUS, A.APPLICATION FROM");
        EXPECT_EQ(Transfer(source), 0) << LogText();
        Faults().Clear();
        const auto left = Named("ARCHIVE", docName);
        ASSERT_EQ(left.size(), 1u);
        const int32_t copy = left[0];
        clock_.Advance(std::chrono::minutes(3));
        Sql("ARCHIVE", "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = '" + ClockText() + "' WHERE DOCNUMBER = " +
                           to_string(copy));
        if (refused) RefuseOnce("ARCHIVE", "UPDATE DOCSADM.PROFILE SET DEFAULT_RIGHTS = 1");
        ClearLog();

        EXPECT_EQ(Transfer(source), copy) << LogText();

        EXPECT_TRUE(LogHas("was edited after that run - it stays")) << LogText();
        EXPECT_EQ(Column("ARCHIVE", copy, "DEFAULT_RIGHTS"), "1");
        const std::vector<std::string> trustees =
            refused ? std::vector<std::string>{"DMADMIN:255"} : std::vector<std::string>{"JSMITH:255", "LEGAL:45"};
        EXPECT_EQ(Trustees("ARCHIVE", copy), trustees);
        EXPECT_EQ(LogHas("Error: The security of document #" + to_string(copy) +
                         " in library ARCHIVE could not be made that of its source"),
                  refused)
            << LogText();
        Faults().Clear();
    }
}

// A mark of an earlier build does not know its source's dates, and its run
// wrote the copy's dates once the DM's own rows of the copy were gone: a
// date that is still the source's is the run's, and the copy goes; any
// other cannot tell an edit from the run's own work, and the copy stays,
// recorded, with a line that says so.
TEST_F(InterruptedCopiesTest, AnUnfinishedCopyWhoseDatesCannotTellStays) {
    struct Case {
        const char* name;
        bool sourceDates;  // else a date later than the source's
        bool kept;
    };
    const Case cases[] = {{"the source's dates", true, false}, {"a later date", false, true}};
    StartProgram();
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string docName = "Lease " + to_string(++index);
        const int32_t source = MakeDocument(docName);
        const std::string n = to_string(source);
        clock_.Advance(std::chrono::minutes(1));
        int32_t mark = 0;
        const int32_t copy = MarkThenMake(source, [&] { return MakePartialCopy(docName); }, &mark);
        const std::string m = to_string(copy);
        Sql("ARCHIVE", "UPDATE DOCSADM.ACTIVITYLOG SET ELAPSED_TIME = NULL, TYPE_TIME = NULL, ACTIVITY_POSTED = NULL "
                       "WHERE SYSTEM_ID = " + to_string(mark));
        Sql("ARCHIVE", "DELETE FROM DOCSADM.ACTIVITYLOG WHERE DOCNUMBER = " + m +
                           " AND ACTIVITY_TYPE NOT IN (0, 24, 25)");
        const auto dates =
            Db("DOCS").Query("SELECT LAST_EDIT_DATE, LAST_PRF_EDIT_DATE FROM DOCSADM.PROFILE WHERE DOCNUMBER = " + n);
        clock_.Advance(std::chrono::minutes(3));
        Sql("ARCHIVE", "UPDATE DOCSADM.PROFILE SET LAST_EDIT_DATE = '" +
                           (c.sourceDates ? dmsim::AsText(dates.rows[0][0]) : ClockText()) +
                           "', LAST_PRF_EDIT_DATE = '" + dmsim::AsText(dates.rows[0][1]) + "' WHERE DOCNUMBER = " + m);
        ClearLog();

        const int32_t result = Transfer(source);

        EXPECT_EQ(Exists("ARCHIVE", copy), c.kept) << LogText();
        EXPECT_EQ(Documents("ARCHIVE"), 1);
        EXPECT_EQ(LogHas("Error: Document #" + m + " in library ARCHIVE, the copy of document #" + n +
                         " of library DOCS that an interrupted run left unfinished, may have been edited after that "
                         "run (its dates cannot tell) - it stays as it stands"),
                  c.kept)
            << LogText();
        EXPECT_EQ(Marks(), 0);
        if (c.kept) {
            EXPECT_EQ(result, copy) << LogText();
            EXPECT_EQ(CopyOf(source), copy);
        } else {
            EXPECT_GT(result, 0) << LogText();
            EXPECT_EQ(Labels("ARCHIVE", result), Labels("DOCS", source));
        }
        ASSERT_TRUE(removal_->RemoveDocument("ARCHIVE", c.kept ? copy : result, "ARCHIVE"));
        ASSERT_TRUE(program_->ConnectLibrary("DOCS"));
    }
}

// An unfinished copy edited after its source that was to replace the copy
// the source records stays beside it, unrecorded: neither is given up on
// the run's word, and the document is tried again.
TEST_F(InterruptedCopiesTest, AnEditedUnfinishedCopyBesideTheRecordedOneLeavesBoth) {
    StartProgram();
    const int32_t source = MakeDocument();
    const int32_t recorded = Transfer(source);
    ASSERT_GT(recorded, 0) << LogText();
    // The next run's copy, cut before it replaced the recorded one, with
    // the source's dates; then edited in the archive.
    const auto dates = Db("DOCS").Query("SELECT LAST_EDIT_DATE, LAST_PRF_EDIT_DATE FROM DOCSADM.PROFILE WHERE "
                                        "DOCNUMBER = " + to_string(source));
    const int32_t unfinished = MarkThenMake(source, [this] { return MakePartialCopy(); });
    Sql("ARCHIVE", "UPDATE DOCSADM.PROFILE SET LAST_PRF_EDIT_DATE = '" + dmsim::AsText(dates.rows[0][1]) +
                       "', LAST_EDIT_DATE = '2031-01-01 10:00:00.250' WHERE DOCNUMBER = " + to_string(unfinished));
    ClearLog();

    EXPECT_EQ(Transfer(source), 0) << LogText();

    EXPECT_TRUE(LogHas("and document #" + to_string(recorded) + " stands there as its copy too - both stay"))
        << LogText();
    EXPECT_TRUE(Exists("ARCHIVE", recorded));
    EXPECT_TRUE(Exists("ARCHIVE", unfinished));
    EXPECT_EQ(CopyOf(source), recorded);
    EXPECT_EQ(Marks(), 1);
}

// A failed transfer takes its mark with it; a finished one leaves none.
TEST_F(InterruptedCopiesTest, MarksLastOnlyWhileACopyIsUnderConstruction) {
    StartProgram();
    const int32_t source = MakeDocument();
    Faults().On(dmsim::op::kProfileAddVersion).ForLibrary("ARCHIVE").Refuse(-2147217900, "Version refused");
    EXPECT_EQ(Transfer(source), 0);
    EXPECT_EQ(Documents("ARCHIVE"), 0);
    EXPECT_EQ(Marks(), 0);
    Faults().Clear();
    EXPECT_GT(Transfer(source), 0);
    EXPECT_EQ(Marks(), 0);
}

// Check-out folders whose transfer died with its process go; one whose
// owner still holds its lock stays.
TEST_F(InterruptedCopiesTest, CheckOutFoldersOfADeadRunAreRemoved) {
    StartProgram();
    Window().CheckEncryption.SetValue(1);
    const fs::path root = TempRoot();
    fs::create_directories(root / "Dorvane_7_1");
    std::ofstream(root / "Dorvane_7_1" / "ABC01!.DOC") << "left behind";
    std::ofstream(root / "Dorvane_7_1.lock");
    fs::create_directories(root / "Dorvane_8_1");
    const int held = ::open((root / "Dorvane_8_1.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    EXPECT_GT(Transfer(MakeDocument()), 0) << LogText();
    EXPECT_TRUE(LogHas("Removed 1 temporary folder(s) left by an earlier run"));
    EXPECT_FALSE(fs::exists(root / "Dorvane_7_1"));
    EXPECT_FALSE(fs::exists(root / "Dorvane_7_1.lock"));
    EXPECT_TRUE(fs::exists(root / "Dorvane_8_1"));
    ::close(held);
}

}  // namespace
}  // namespace transfer_test
