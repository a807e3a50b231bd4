/*
 * Checks the date helpers of transfer/date_values.h by feeding fixed strings and variants and
 * comparing exact outputs. The helpers cover statement text, SQL literals for each server kind,
 * day serials with their millisecond precision, and counts of calendar minute boundaries between
 * two dates. Each test stands alone, and most are tables of cases run in one loop.
 */
#include "transfer/date_values.h"

#include <gtest/gtest.h>

#include <string>

namespace transfer {
namespace {

// Impossible dates such as 30 February, and text that is no date, come back unchanged rather than
// rolled over. Empty, default and null variants all give empty text.
TEST(DateValuesTest, StatementDateReadsBothFormsAndKeepsOtherText) {
    struct Case {
        dm::Variant in;
        std::string out;
    };
    const Case cases[] = {
        {dm::Variant("2021-03-05 14:30:09"), "05-Mar-2021 14:30:09"},
        {dm::Variant("2021-12-31"), "31-Dec-2021 00:00:00"},
        {dm::Variant("07-Feb-2020 08:01:02"), "07-Feb-2020 08:01:02"},
        {dm::Variant("2021-02-30 10:00:00"), "2021-02-30 10:00:00"},
        // 2000 is a leap year, 1900 is not.
        {dm::Variant("2000-02-29 12:00:00"), "29-Feb-2000 12:00:00"},
        {dm::Variant("29-Feb-2000 12:00:00"), "29-Feb-2000 12:00:00"},
        {dm::Variant("1900-02-29 12:00:00"), "1900-02-29 12:00:00"},
        {dm::Variant("29-Feb-1900 12:00:00"), "29-Feb-1900 12:00:00"},
        {dm::Variant("not a date"), "not a date"},
        {dm::Variant(""), ""},
        {dm::Variant(), ""},
        {dm::Variant::Null(), ""},
    };
    // The input's text is streamed with each failure so the failing row is named.
    for (const auto& c : cases) EXPECT_EQ(StatementDate(c.in), c.out) << c.in.ToText();
}

// SQL Server takes a date back in the one form every language and date
// format reads alike; Oracle in the form its template names.
TEST(DateValuesTest, SqlDateWritesWhatEveryServerLanguageReadsAlike) {
    struct Case {
        bool oracle;
        std::string in;
        std::string out;
    };
    // Milliseconds are padded or cut to three digits, so .5 becomes .500 and .0071234 becomes
    // .007. Surrounding spaces are trimmed, an inner quote is doubled, and blank text becomes
    // NULL.
    const Case cases[] = {
        {false, "2026-12-11 10:00:00", "TRY_CAST('20261211 10:00:00.000' AS DATETIME)"},
        {false, "11-Dec-2026 10:00:00", "TRY_CAST('20261211 10:00:00.000' AS DATETIME)"},
        {false, " 2026-12-25T23:59:58.5 ", "TRY_CAST('20261225 23:59:58.500' AS DATETIME)"},
        {false, "2026-12-25 23:59:58.0071234", "TRY_CAST('20261225 23:59:58.007' AS DATETIME)"},
        {false, "2026-12-25", "TRY_CAST('20261225 00:00:00.000' AS DATETIME)"},
        {false, "2026-02-30 10:00:00", "TRY_CAST('2026-02-30 10:00:00' AS DATETIME)"},
        {false, "it's no date", "TRY_CAST('it''s no date' AS DATETIME)"},
        {false, "  ", "NULL"},
        {true, "11-Dec-2026 10:00:00", "TO_DATE('11-Dec-2026 10:00:00', 'RRRR-MON-DD HH24:MI:SS')"},
        {true, "", "NULL"},
    };
    for (const auto& c : cases) EXPECT_EQ(SqlDate(c.oracle, c.in), c.out) << c.in;
}

// A date read to the millisecond, in either form, is kept to the
// millisecond as a day serial; no date reads as none.
TEST(DateValuesTest, DaySerialsKeepTheMillisecond) {
    // The T separator and the space form give the same serial.
    EXPECT_TRUE(SameInstant(DaySerial("2026-03-02T10:00:00.850"), DaySerial("2026-03-02 10:00:00.850")));
    EXPECT_FALSE(SameInstant(DaySerial("2026-03-02 10:00:00.850"), DaySerial("2026-03-02 10:00:00.050")));
    // One millisecond apart is already a different instant, so SameInstant compares finer than
    // whole seconds.
    EXPECT_FALSE(SameInstant(DaySerial("2026-03-02 10:00:00.001"), DaySerial("2026-03-02 10:00:00")));
    // DaySerialText survives a round trip through stod even at the last millisecond of a late
    // date.
    EXPECT_TRUE(SameInstant(std::stod(DaySerialText(DaySerial("2099-12-31 23:59:59.999"))),
                            DaySerial("2099-12-31 23:59:59.999")));
    // Empty or unreadable text gives -1.
    EXPECT_EQ(DaySerial(""), -1);
    EXPECT_EQ(DaySerial("no date"), -1);
    // With 2 the column is returned bare; with 1 it is wrapped in CONVERT to VARCHAR(23) text.
    EXPECT_EQ(ExactDateColumn(2, "LAST_EDIT_DATE"), "LAST_EDIT_DATE");
    EXPECT_EQ(ExactDateColumn(1, "LAST_EDIT_DATE"), "CONVERT(VARCHAR(23), LAST_EDIT_DATE, 126)");
}

TEST(DateValuesTest, MinuteBoundariesCountCalendarMinutes) {
    auto between = [](const char* a, const char* b) { return MinuteBoundaries(dm::Variant(a), dm::Variant(b)); };
    EXPECT_EQ(between("2021-03-05 10:00:59", "2021-03-05 10:01:00"), 1);
    EXPECT_EQ(between("2021-03-05 10:00:00", "2021-03-05 10:00:59"), 0);
    // Reversed order gives a negative count.
    EXPECT_EQ(between("2021-03-05 10:01:00", "2021-03-05 10:00:59"), -1);
    EXPECT_EQ(between("2021-02-28 23:59:00", "2021-03-01 00:00:00"), 1);
    // From 28 February 23:59 the span covers all of 29 February 2000, giving 1 + 1440. 1900 has no
    // 29 February, so it gives only 1.
    EXPECT_EQ(between("2000-02-28 23:59:00", "2000-03-01 00:00:00"), 1 + 1440);
    EXPECT_EQ(between("1900-02-28 23:59:00", "1900-03-01 00:00:00"), 1);
    EXPECT_EQ(between("2000-02-29 23:59:00", "2000-03-01 00:00:00"), 1);
    // No date reads as the zero date, long ago.
    EXPECT_GT(MinuteBoundaries(dm::Variant(), dm::Variant("2021-03-05 10:00:00")), 0);
    EXPECT_LT(MinuteBoundaries(dm::Variant("2021-03-05 10:00:00"), dm::Variant()), 0);
}

}  // namespace
}  // namespace transfer
