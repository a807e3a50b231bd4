// The pending rows view, opened from the menu on a chosen library: its
// list, the popup's items, removing and resetting rows.

#include <gtest/gtest.h>

#include "dmsim/emulator.h"
#include "dmsim/fault_ops.h"
#include "forms/key_codes.h"
#include "forms/main_window.h"
#include "queueadmin/queueadmin_fixture.h"

namespace queueadmin {
namespace {

// Adds the helpers every test here uses: reading the list back as text, opening the view on DOCS,
// and seeding a queue of four rows.
class SummaryTest : public QueueAdminTest {
protected:
    // Joins each row's first five cells with '|', in the order SID, target, retries, locked by,
    // status, as the reset test shows; an empty cell leaves two bars together, so (7, "O''BRIEN")
    // reads "7|O'BRIEN|0||0".
    static std::vector<std::string> Rows(const forms::ListView& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) {
            std::string row;
            for (int c = 0; c < 5; ++c) {
                if (c) row += '|';
                row += list.CellText(i, c);
            }
            out.push_back(row);
        }
        return out;
    }

    // Both answers must be registered before the click, because the view runs as a modal inside
    // it; checks made after InView therefore see the view closed. The dynamic_cast to a reference
    // throws std::bad_cast if that modal is another window.
    void InView(std::function<void(forms::DorvaneSummary&)> steps) {
        ui_.AnswerChoiceByText("DOCS");
        ui_.OnModal("Dorvane_Summary", [steps](forms::Window& w) { steps(dynamic_cast<forms::DorvaneSummary&>(w)); });
        window_->MNDorvaneDisplayRows.Click();
    }

    // Seeds DOCS with four rows out of list order, two of them locked with retries and one whose
    // target holds an apostrophe. Only document 100 gets a profile. ARCHIVE2 is left connected, so
    // the tests can check that the view switches to DOCS and back.
    void StartWithRows() {
        CreateSite();
        dmsim::InstallQueueTable(site_.Db("DOCS"));
        AddQueueRow(100, "ARCHIVE");
        AddQueueRow(100, "ARCHIVE2", -1, "OTHERPC", 2);
        AddQueueRow(99, "ARCHIVE", 0, "SYSTEM", 5);
        AddQueueRow(7, "O''BRIEN");
        AddDocument(100);
        StartProgram({});
        ASSERT_TRUE(program_->ConnectLibrary("ARCHIVE2"));
        window_->LabelStatus.SetCaption("Ready");
    }
};

TEST_F(SummaryTest, ListsTheQueueAndEnablesThePopupBySelection) {
    StartWithRows();
    bool shown = false;
    InView([&](forms::DorvaneSummary& w) {
        shown = true;
        EXPECT_EQ(Connected(), "DOCS");
        EXPECT_EQ(window_->LabelStatus.Caption(), "Displaying Pending Rows in library DOCS...");
        EXPECT_EQ(w.Caption(), "Pending rows in library DOCS (Total: 4)");
        // The list is ordered by SID and then target, not by insertion order: 7, 99, then the two
        // rows of 100.
        EXPECT_EQ(Rows(w.ListResults), (std::vector<std::string>{"7|O'BRIEN|0||0", "99|ARCHIVE|5|SYSTEM|0",
                                                                 "100|ARCHIVE|0||0", "100|ARCHIVE2|2|OTHERPC|-1"}));
        int popups = 0;
        w.popupRequested.Connect([&] { ++popups; });
        auto enabled = [&] {
            return std::make_pair(w.MNDisplayProfile.Enabled(), w.MNRemove.Enabled());
        };
        // A right click raises the popup even with nothing selected, with both items disabled; one
        // selected row enables both, and all four selected enable only Remove.
        w.ListResults.mouseUp.Emit(forms::mouse::RightButton, 0);
        EXPECT_EQ(enabled(), std::make_pair(false, false));
        w.ListResults.SetSelected(1, true);
        w.ListResults.mouseUp.Emit(forms::mouse::RightButton, 0);
        EXPECT_EQ(enabled(), std::make_pair(true, true));
        w.MNSelectAll.Click();
        w.ListResults.mouseUp.Emit(forms::mouse::RightButton, 0);
        EXPECT_EQ(enabled(), std::make_pair(false, true));
        w.ListResults.mouseUp.Emit(forms::mouse::LeftButton, 0);
        EXPECT_EQ(popups, 3);
        w.MNDeselectAll.Click();
        EXPECT_EQ(w.ListResults.SelectedCount(), 0);

        // The profile of the row's document, from the library shown.
        w.ListResults.SetSelected(3, true);
        // Row 3 targets ARCHIVE2, yet the profile is read from DOCS, the library the view lists.
        w.MNDisplayProfile.Click();
        EXPECT_EQ(ui_.ShownTexts(), (std::vector<std::string>{"Profile\nDocument #100 in library DOCS"}));

        w.keyDown.Emit(forms::keys::Escape, 0);
        EXPECT_FALSE(w.IsOpen());
    });
    EXPECT_TRUE(shown);
    // Closing the view reconnects the library connected before it opened and restores the status
    // caption.
    EXPECT_EQ(Connected(), "ARCHIVE2");
    EXPECT_EQ(window_->LabelStatus.Caption(), "Ready");
}

TEST_F(SummaryTest, RemovesAndResetsTheSelectedRows) {
    StartWithRows();
    InView([&](forms::DorvaneSummary& w) {
        auto& list = w.ListResults;
        // Reset: the lock and retries go; the status cell waits for F5.
        list.SetSelected(3, true);
        // The prompts below show the reset being confirmed and then reporting one row; the list
        // drops retries and lock at once but keeps status -1.
        w.MNReset.Click();
        EXPECT_EQ(Rows(list)[3], "100|ARCHIVE2|0||-1");
        list.SetSelected(3, false);

        // Delete with a shift key does nothing; No changes nothing.
        list.SetSelected(0, true);
        list.SetSelected(1, true);
        // Shift+Delete raises no prompt at all; the prompt list below has no entry for it.
        w.keyDown.Emit(forms::keys::Delete, forms::keys::ShiftMask);
        // The queued No answers only the next box, so the plain Delete that follows is cancelled
        // and the one after it asks again and goes through.
        ui_.AnswerMessages({platform::mb::AnswerNo});
        w.keyDown.Emit(forms::keys::Delete, 0);
        EXPECT_EQ(list.Count(), 4);
        // A target with an apostrophe is removed like any other.
        w.keyDown.Emit(forms::keys::Delete, 0);
        // Rows 0 and 1 were SIDs 7 and 99, the first being the O'BRIEN row.
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"100|ARCHIVE|0||0", "100|ARCHIVE2|0||-1"}));
        // F5 reloads from the table, where the reset had already set the status to 0.
        w.keyDown.Emit(forms::keys::F5, 0);
        EXPECT_EQ(Rows(list)[1], "100|ARCHIVE2|0||0");
    });
    // QueueRows gives SID, target, status and lock owner; an empty lock leaves a trailing space.
    EXPECT_EQ(QueueRows(), (std::vector<std::string>{"100 ARCHIVE 0 ", "100 ARCHIVE2 0 "}));
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"Are you sure you want to reset 1 selected row(s) in NEEDS_ARCHIVING?",
                                                   "1 row(s) reset in NEEDS_ARCHIVING",
                                                   "Are you sure you want to remove 2 selected row(s) from NEEDS_ARCHIVING?",
                                                   "Are you sure you want to remove 2 selected row(s) from NEEDS_ARCHIVING?",
                                                   "2 row(s) removed from NEEDS_ARCHIVING"}));
}

// A row leaves the list only when its DELETE removed it: one a run took
// meanwhile, or one whose DELETE failed, stays; the failure is named.
TEST_F(SummaryTest, ARowLeavesTheListOnlyWhenItsDeleteRemovedIt) {
    StartWithRows();
    InView([&](forms::DorvaneSummary& w) {
        auto& list = w.ListResults;
        // Deletes SID 7 under the open view, so the view's own DELETE for it later affects no row.
        Db("DOCS").Exec("DELETE FROM DOCSADM.NEEDS_ARCHIVING WHERE SID = 7");
        emulator_->Faults().On(dmsim::op::kSqlExecute).ForStatement("WHERE SID = 99 ").FailStatement(
            1205, "Transaction was deadlocked");
        w.MNSelectAll.Click();
        // Selects SIDs 7, 99 and 100 for ARCHIVE; only the last is removed, and 7 and 99 stay
        // beside the unselected ARCHIVE2 row.
        list.SetSelected(3, false);
        w.MNRemove.Click();
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"7|O'BRIEN|0||0", "99|ARCHIVE|5|SYSTEM|0",
                                                        "100|ARCHIVE2|2|OTHERPC|-1"}));
    });
    EXPECT_EQ(QueueRows(), (std::vector<std::string>{"99 ARCHIVE 0 SYSTEM", "100 ARCHIVE2 -1 OTHERPC"}));
    // The first box is the confirmation; the second names the failed row and its SQL error before
    // the count, which is 1 and not 3.
    ASSERT_EQ(ui_.Messages().size(), 2u);
    EXPECT_EQ(ui_.Messages()[1].prompt, "Error: Unable to remove the row of document 99 for target library ARCHIVE "
                                        "(SQL Error #1205: Transaction was deadlocked);\r\n"
                                        "1 row(s) removed from NEEDS_ARCHIVING");
}

// A command whose every statement failed says so first: its box never
// opens with "0 row(s)" as if there were nothing to do.
TEST_F(SummaryTest, AFailedCommandsBoxOpensWithTheFailure) {
    StartWithRows();
    const std::string failure = " the row of document 99 for target library ARCHIVE (SQL Error #1205: Transaction was "
                                "deadlocked);\r\n";
    // Each case pairs a pointer to one of the view's menu items, called through .* below, with the
    // text of its result box.
    struct Case {
        forms::MenuItem forms::DorvaneSummary::*command;
        std::string box;
    };
    const Case cases[] = {
        {&forms::DorvaneSummary::MNRemove, "Error: Unable to remove" + failure + "0 row(s) removed from NEEDS_ARCHIVING"},
        {&forms::DorvaneSummary::MNReset, "Error: Unable to reset" + failure + "0 row(s) reset in NEEDS_ARCHIVING"},
    };
    // Armed before the view opens and never cleared, so both commands fail on row 99 alike.
    emulator_->Faults().On(dmsim::op::kSqlExecute).ForStatement("WHERE SID = 99 ").FailStatement(
        1205, "Transaction was deadlocked");
    InView([&](forms::DorvaneSummary& w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.box);
            // Clears the previous pass's boxes, so each pass sees only its own confirmation and
            // result.
            ui_.ClearMessages();
            // Row 1 is SID 99; on the second pass it is still listed, because the failed remove
            // left it.
            w.ListResults.SetSelected(1, true);
            (w.*c.command).Click();
            ASSERT_EQ(ui_.Messages().size(), 2u);
            EXPECT_EQ(ui_.Messages()[1].prompt, c.box);
            EXPECT_EQ(ui_.Messages()[1].buttons, platform::mb::Critical);
        }
    });
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.NEEDS_ARCHIVING WHERE SID = 99"), 1);
}

// A row without a document number is counted in the caption and listed,
// so that it can be removed here; nothing else can act on it.
TEST_F(SummaryTest, ARowWithoutANumberIsListedAndCanBeRemoved) {
    StartWithRows();
    // A row with a NULL SID, three retries and no lock.
    Db("DOCS").Exec("INSERT INTO DOCSADM.NEEDS_ARCHIVING (SID, STATUS, LOCKED_BY, RETRY_COUNT, TARGET_LIBRARY, "
                    "TABLE_NAME) VALUES (NULL, 0, '', 3, 'ARCHIVE', 'PROFILE')");
    InView([&](forms::DorvaneSummary& w) {
        auto& list = w.ListResults;
        EXPECT_EQ(w.Caption(), "Pending rows in library DOCS (Total: 5)");
        ASSERT_EQ(list.Count(), 5);
        EXPECT_EQ(Rows(list)[0], "|ARCHIVE|3||0");
        list.SetSelected(0, true);
        // Reset and profile both do nothing here: the reset is confirmed but reports no count, the
        // row keeps its three retries, and no profile text is shown.
        w.MNReset.Click();
        w.MNDisplayProfile.Click();
        EXPECT_EQ(Rows(list)[0], "|ARCHIVE|3||0");
        // Delete removes it, leaving the four rows seeded at the start.
        w.keyDown.Emit(forms::keys::Delete, 0);
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"7|O'BRIEN|0||0", "99|ARCHIVE|5|SYSTEM|0", "100|ARCHIVE|0||0",
                                                        "100|ARCHIVE2|2|OTHERPC|-1"}));
    });
    EXPECT_TRUE(ui_.ShownTexts().empty());
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.NEEDS_ARCHIVING WHERE SID IS NULL"), 0);
    EXPECT_EQ(Count("DOCS", "SELECT COUNT(*) FROM DOCSADM.NEEDS_ARCHIVING"), 4);
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"Are you sure you want to reset 1 selected row(s) in NEEDS_ARCHIVING?",
                                                   "Are you sure you want to remove 1 selected row(s) from NEEDS_ARCHIVING?",
                                                   "1 row(s) removed from NEEDS_ARCHIVING"}));
}

TEST_F(SummaryTest, ALibraryWithoutTheQueueIsRefused) {
    StartProgram();
    window_->LabelStatus.SetCaption("Ready");
    // Nothing in this test installs a queue table, so choosing ARCHIVE is refused with a message
    // before any view opens, and the connection and status are left as they were.
    ui_.AnswerChoiceByText("ARCHIVE");
    window_->MNDorvaneDisplayRows.Click();
    EXPECT_TRUE(ui_.ModalWindows().empty());
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"Dorvane is not setup in ARCHIVE."}));
    EXPECT_EQ(Connected(), "DOCS");
    EXPECT_EQ(window_->LabelStatus.Caption(), "Ready");
}

}  // namespace
}  // namespace queueadmin
